/*
 * Defines the table of measures the searches use and the functions that start a search by one of
 * them. Each measure names the feature to store, how to compute it, and a score factory. The
 * factory reads the sought picture's feature once and returns a closure that scores each
 * candidate's feature value or name. The search starters pick rows by position, so the row order
 * is fixed.
 */
#include "Candidates.h"
#include "Measures.h"
#include "Search.h"
#include "measures/Colour.h"
#include "measures/Dhash.h"
#include "measures/FileName.h"
#include "measures/Histogram.h"

namespace vantorix {

namespace {

// The sought code is computed once and held through a shared pointer, so every copy of the closure
// shares it. Each candidate is scored by passing compCode's result on its own code to scoreOf.
template <GridSize grid, double (*scoreOf)(int)> CandidateScore codeScore(const SoughtPicture& sought) {
    const auto code = std::make_shared<const DiffCode>(codeOfFeature(sought.feature(), grid));
    return [code](const FeatureValue& v, const QString&) {
        return scoreOf(Dhash::compCode(*code, codeOfFeature(v, grid)));
    };
}

CandidateScore histogramScore(const SoughtPicture& sought) {
    const auto histogram = std::make_shared<const RgbHistogram>(histogramOfFeature(sought.feature()));
    // The histogram comparison result is multiplied by 100.
    return [histogram](const FeatureValue& v, const QString&) {
        return 100 * compareHistograms(*histogram, histogramOfFeature(v));
    };
}

CandidateScore colourScore(const SoughtPicture& sought) {
    const Rgb colour = colourOfFeature(sought.feature());
    return [colour](const FeatureValue& v, const QString&) {
        return colourSimilarity(colour, colourOfFeature(v));
    };
}

CandidateScore nameScore(const SoughtPicture& sought) {
    // The candidate is still opened, for its pixel size (header); a file that is no picture
    // fails there.
    const QString stem = stemOf(baseNameOf(sought.pathText));
    // This closure ignores the feature value and compares only the name stems.
    return [stem](const FeatureValue&, const QString& name) {
        return 100 * characterOverlapRatio(stem, stemOf(name));
    };
}

// The positions matter: 0 is dhash, 1 histogram, 2 colour and 3 name. Only the dhash row has a
// second, single-folder search measure, built on the coarse code.
constexpr Measure kMeasureRows[] = {
    {"dhash",
     "特征码识图（纹理）",
     {Feature::FineCode, [] { return computeCode(kGridFine); }, codeScore<kGridFine, scoreFine>, false},
     SearchMeasure{Feature::CoarseCode, [] { return computeCode(kGridCoarse); },
                   codeScore<kGridCoarse, scoreCoarse>, true}},
    {"histogram",
     "直方图识图（灰度明暗）",
     {Feature::Histogram, [] { return computeHistogram(); }, histogramScore, false},
     std::nullopt},
    {"colour",
     "主色调识图（色调）",
     {Feature::Colour200, [] { return computeColour(kColourBox); }, colourScore, false},
     std::nullopt},
    {"name", "文件名相似度（文件名）", {Feature::Header, computeNothing, nameScore, false}, std::nullopt},
};

} // namespace

constinit const std::span<const Measure> kMeasures{kMeasureRows};

// Out-of-range indices give null, for example -1, or 4 with the four rows here.
const Measure* measureAt(int index) {
    if (index < 0 || std::size_t(index) >= kMeasures.size())
        return nullptr;
    return &kMeasures[std::size_t(index)];
}

void startSearch01(AppState& state) {
    // This dereferences the optional, which holds a value only in row 0.
    searchBy(state, *kMeasures[0].singleFolder);
}

void startSearch0(AppState& state) {
    searchBy(state, kMeasures[0].search);
}

void startSearch1(AppState& state) {
    searchBy(state, kMeasures[1].search);
}

void startSearch2(AppState& state) {
    searchBy(state, kMeasures[2].search);
}

void startSearch3(AppState& state) {
    searchBy(state, kMeasures[3].search);
}

} // namespace vantorix
