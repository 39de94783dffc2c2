#pragma once

#include "cache/FeatureCache.h"
#include "measures/Colour.h"
#include "measures/Dhash.h"
#include "measures/Histogram.h"
#include "platform/Platform.h"

#include <QString>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace vantorix {

class Picture;

// A scan's way to the feature cache. Each file's feature comes from the cache when it holds
// one for the file as it is now, else from `compute` on the opened picture, and is then
// stored. A failure throws either way, so the scan loop sees the very same outcome with a
// cold cache, a warm one or none. Also notes every file met, for pruning after a walk.
class ScanFeatures {
  public:
    // Works on the picture opened from the file's header; throws ImageError.
    using Compute = std::function<FeatureValue(const Picture&)>;

    // `cache` null: every feature is computed. `noteFiles`: remember what is met for
    // walkCompleted.
    ScanFeatures(Feature feature, bool noteFiles, std::shared_ptr<FeatureCache> cache = activeCache());
    ~ScanFeatures();
    ScanFeatures(const ScanFeatures&) = delete;
    ScanFeatures& operator=(const ScanFeatures&) = delete;

    // The feature and pixel size of the picture at `path`; may run on any thread. With a
    // cache, `seenAs` receives the file's identity as it was examined for the answer.
    FeatureValue get(const std::filesystem::path& path, const Compute& compute,
                     std::optional<platform::FileIdentity>* seenAs = nullptr);

    // A whole-tree walk of `folderText` met every candidate: entries under that folder whose
    // file it did not meet are dropped.
    void walkCompleted(const QString& folderText);

  private:
    std::shared_ptr<FeatureCache> m_cache;
    Feature m_feature;
    bool m_noteFiles;
    std::filesystem::path m_base; // turns relative paths into the absolute ones stored
    // Files met, in stripes chosen by thread, so workers noting files do not queue on one lock.
    struct SeenStripe {
        std::mutex mutex;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> files;
    };
    std::array<SeenStripe, 16> m_seen;
};

// The features of each measure, as the cache keeps them.
FeatureValue codeFeature(const DiffCode& code);
DiffCode codeOfFeature(FeatureValue value, GridSize grid);
FeatureValue histogramFeature(const RgbHistogram& histogram);
RgbHistogram histogramOfFeature(const FeatureValue& value);
FeatureValue colourFeature(Rgb colour);
Rgb colourOfFeature(const FeatureValue& value);

// The computations, each for one feature.
ScanFeatures::Compute computeCode(GridSize grid);
ScanFeatures::Compute computeHistogram();
ScanFeatures::Compute computeColour(GridSize box);
ScanFeatures::Compute computeNothing(); // the header alone

} // namespace vantorix
