#include "SpecialScans.h"

#include "Grouping.h"
#include "Pipeline.h"
#include "ResultRows.h"
#include "ScanFeatures.h"
#include "ScanLoop.h"
#include "WorkerPool.h"
#include "common/Text.h"
#include "image/Picture.h"
#include "measures/Dhash.h"
#include "platform/Platform.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>
#include <stdexcept>

namespace vantorix {

namespace {

// What a worker hands back for one candidate of pass 1.
struct CodeResult {
    std::uint64_t code = 0;
    int width = 0;
    int height = 0;
    std::optional<platform::FileIdentity> seenAs; // with a cache: the file as it was coded
};

// What the scan keeps of a coded picture besides its code.
struct Coded {
    QString folderText;
    QString name;
    std::filesystem::path path;
    int width = 0;
    int height = 0;
    std::optional<platform::FileIdentity> seenAs;
};

} // namespace

void _S_Repeat(AppState& state) {
    ResultTable& tree = state.tree;

    // Pass 1: code every candidate once; a failure takes no index.
    const QString folder = state.values.var2;
    std::vector<std::uint64_t> codes;
    std::vector<Coded> pictures;
    auto features = std::make_shared<ScanFeatures>(Feature::CoarseCode, true);
    OrderedPipeline<CodeResult> pipeline(
        treeWalkSource(folder),
        [features, compute = computeCode(kGridCoarse)](const Candidate& c) {
            CodeResult r;
            const FeatureValue v = features->get(c.path, compute, &r.seenAs);
            r.code = v.number;
            r.width = v.width;
            r.height = v.height;
            return r;
        },
        state.window);
    scanLoop<CodeResult>(state, pipeline, kProgressWalk, [&](const Candidate& c, const CodeResult& r) {
        pictures.push_back(Coded{c.folderText, c.name, c.path, r.width, r.height, r.seenAs});
        codes.push_back(r.code);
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
    // as its remark. No guard: a file that vanished since pass 1 ends the command here. No
    // events run meanwhile, so the rows after those of other commands are this scan's.
    // groupOf: each row's group index, rows of other commands last.
    constexpr long long kOthers = std::numeric_limits<long long>::max();
    std::vector<long long> groupOf(std::size_t(tree.size()), kOthers);
    ScanFeatures sizes(Feature::Header, false);
    const ScanFeatures::Compute headerOnly = computeNothing();
    const auto listed = [&](std::size_t i) { return members[groups.leader[i]] >= 2; };
    // The files as they are now, examined on every thread at once (an examination costs more
    // than forming the row); what they show is used in index order below.
    std::vector<std::optional<platform::FileFacts>> facts(codes.size());
    WorkerPool::instance().forEachIndex(codes.size(), [&](std::size_t i) {
        if (listed(i) && pictures[i].seenAs)
            facts[i] = platform::fileFacts(pictures[i].path);
    });
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (!listed(i))
            continue;
        const std::size_t leader = groups.leader[i];
        const Coded& c = pictures[i];
        // The header again. A file still as pass 1 coded it has the size pass 1 read (what the
        // cache would answer); else it is read anew, and a file gone by now throws.
        RowSource source{c.folderText, c.name, c.path, c.width, c.height};
        if (facts[i] && facts[i]->identity == *c.seenAs) {
            source.facts = &*facts[i];
        } else {
            const FeatureValue header = sizes.get(c.path, headerOnly);
            source.width = header.width;
            source.height = header.height;
        }
        treePrint(tree, groups.similarity[i], source, QString::number(leader));
        groupOf.push_back((long long)leader);
    }

    // Pass 4: the groups in ascending group index, each in index order, remarks "组" + index.
    // Rows that other commands added while pass 1 processed events come first in the table
    // and are kept unchanged after the groups, in their order.
    std::vector<std::size_t> order(groupOf.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&groupOf](std::size_t a, std::size_t b) { return groupOf[a] < groupOf[b]; });
    std::vector<ResultRow> taken = tree.takeAll();
    for (const std::size_t r : order) {
        ResultRow& row = taken[r];
        if (groupOf[r] != kOthers)
            row.texts[7] = QStringLiteral("组") + row.texts[7];
        tree.append(std::move(row));
    }
}

} // namespace vantorix
