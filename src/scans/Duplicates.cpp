#include "SpecialScans.h"

#include "Grouping.h"
#include "Pipeline.h"
#include "ResultRows.h"
#include "ScanFeatures.h"
#include "ScanLoop.h"
#include "common/Text.h"
#include "image/Picture.h"
#include "measures/Dhash.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

namespace vantorix {

namespace {

// What the scan keeps of a coded picture besides its code.
struct Coded {
    QString folderText;
    QString name;
    std::filesystem::path path;
};

} // namespace

void _S_Repeat(AppState& state) {
    ResultTable& tree = state.tree;

    // Pass 1: code every candidate once; a failure takes no index.
    const QString folder = state.values.var2;
    std::vector<std::uint64_t> codes;
    std::vector<Coded> pictures;
    auto features = std::make_shared<ScanFeatures>(Feature::CoarseCode, true);
    OrderedPipeline<std::uint64_t> pipeline(
        treeWalkSource(folder),
        [features, compute = computeCode(kGridCoarse)](const Candidate& c) {
            return features->get(c.path, compute).number;
        },
        state.window);
    scanLoop<std::uint64_t>(state, pipeline, kProgressWalk,
                            [&](const Candidate& c, const std::uint64_t& code) {
                                pictures.push_back(Coded{c.folderText, c.name, c.path});
                                codes.push_back(code);
                            });
    // The user closed the window: the program is ending, and a partial listing helps no one.
    // A scan the user stopped goes on to group the pictures coded so far.
    if (state.window.closing())
        return;
    if (pipeline.finished())
        features->walkCompleted(folder);

    // Pass 2: the groups. No events are processed from here on.
    const Grouping groups = groupFast(codes);
    std::vector<std::size_t> members(codes.size(), 0);
    for (std::size_t leader : groups.leader)
        ++members[leader];

    // Pass 3: every picture of a group of two or more, in index order, the bare group index
    // as its remark. No guard: a file that vanished since pass 1 ends the command here.
    std::unordered_set<std::uint64_t> listed;
    ScanFeatures sizes(Feature::Header, false);
    const ScanFeatures::Compute headerOnly = computeNothing();
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const std::size_t leader = groups.leader[i];
        if (members[leader] < 2)
            continue;
        const Coded& c = pictures[i];
        // The header again, from the cache while the file is as it was in pass 1.
        const FeatureValue header = sizes.get(c.path, headerOnly);
        treePrint(tree, groups.similarity[i],
                  RowSource{c.folderText, c.name, c.path, header.width, header.height},
                  QString::number(leader));
        listed.insert(tree.identifier(tree.size() - 1));
    }

    // Pass 4: the groups in ascending group index, each in index order, remarks "组" + index.
    // Rows that other commands added while pass 1 processed events are told apart by their
    // identifiers, not their texts, and kept unchanged after the groups, in their order.
    struct Kept {
        ResultRow row;
        long long group; // -1 for rows of other commands
    };
    std::vector<Kept> rows;
    rows.reserve(std::size_t(tree.size()));
    for (int r = 0; r < tree.size(); ++r) {
        const bool ours = listed.count(tree.identifier(r)) != 0;
        rows.push_back(Kept{tree.row(r), ours ? wholeNumberOrThrow(tree.row(r).remark()) : -1});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Kept& a, const Kept& b) {
        if ((a.group < 0) != (b.group < 0))
            return b.group < 0;
        return a.group < b.group;
    });
    tree.clear();
    for (Kept& k : rows) {
        if (k.group >= 0)
            k.row.texts[7] = QStringLiteral("组") + k.row.texts[7];
        tree.append(std::move(k.row));
    }
}

} // namespace vantorix
