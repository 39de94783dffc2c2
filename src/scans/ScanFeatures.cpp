/*
 * Gives each scan its picture features through the feature cache. get looks up the file's identity
 * and returns a stored value, or else opens the picture, runs the measure's computation and stores
 * the outcome, failures included. Calls run on worker threads; the identities they meet are noted
 * in per-thread stripes, which walkCompleted gathers so the cache can prune entries under the
 * walked folder whose files were not met. The free functions pack each measure's result into a
 * FeatureValue and unpack it again.
 */
#include "ScanFeatures.h"

#include "image/Picture.h"
#include "platform/Platform.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace vantorix {

namespace {

// A failure is remembered only when it belongs to the file's content: a file that cannot
// be opened now (permissions) may open later without any change to its size or time.
bool contentFailure(const fs::path& path) {
    // True when the file opens for reading, so the decode failure lies in its bytes rather than in
    // access to it.
    std::ifstream in(path, std::ios::binary);
    return in.good();
}

} // namespace

ScanFeatures::ScanFeatures(Feature feature, bool noteFiles, std::shared_ptr<FeatureCache> cache)
    : m_cache(std::move(cache)), m_feature(feature), m_noteFiles(noteFiles) {
    // When the working directory cannot be read, the base stays empty and a relative path is
    // stored as it is.
    std::error_code ec;
    if (m_cache)
        m_base = fs::current_path(ec);
}

ScanFeatures::~ScanFeatures() {
    if (m_cache)
        m_cache->endReads();
}

FeatureValue ScanFeatures::get(const fs::path& path, const Compute& compute,
                               std::optional<platform::FileIdentity>* seenAs) {
    std::optional<platform::FileIdentity> id;
    if (m_cache) {
        // The identity is taken before any reading, so a file that changes during the decode no
        // longer matches it when the outcome is stored.
        id = platform::fileIdentity(path);
        if (seenAs)
            *seenAs = id;
        if (id) {
            if (m_noteFiles) {
                // Stripe chosen by the hashed thread id modulo 16, so workers on different threads
                // mostly lock different stripes.
                SeenStripe& stripe =
                    m_seen[std::hash<std::thread::id>{}(std::this_thread::get_id()) % m_seen.size()];
                std::lock_guard lock(stripe.mutex);
                stripe.files.emplace_back(id->device, id->inode);
            }
            if (std::optional<FeatureValue> hit = m_cache->lookup(*id, m_feature)) {
                // A remembered failure throws just as a fresh one would, so a warm cache keeps the
                // same failed paths.
                if (hit->failed)
                    throw ImageError("the picture did not read when last tried, and has not changed since");
                return std::move(*hit);
            }
        }
    }
    // Stored only when the file did not change while it was read.
    const auto remember = [&](Feature feature, FeatureValue value) {
        // The identity is read again after the work; a size or time that moved means the value may
        // describe neither version, so nothing is stored.
        if (id && platform::fileIdentity(path) == id)
            m_cache->store(*id, (path.is_absolute() ? path : m_base / path).lexically_normal(), feature,
                           std::move(value));
    };
    std::optional<Picture> picture;
    try {
        picture.emplace(Picture::open(path));
    } catch (const ImageError&) {
        // An open failure is remembered under the header feature, where every measure finds it; a
        // file that will not even open for reading is not remembered.
        if (id && contentFailure(path)) {
            FeatureValue failed;
            failed.failed = true;
            remember(Feature::Header, std::move(failed));
        }
        throw;
    }
    FeatureValue value;
    try {
        value = compute(*picture);
    } catch (const ImageError&) {
        if (id) {
            FeatureValue failed;
            failed.failed = true;
            failed.width = picture->width();
            failed.height = picture->height();
            remember(m_feature, std::move(failed));
        }
        throw;
    }
    // The pixel size comes from the picture, not from the computation, so computeNothing still
    // yields a size.
    value.width = picture->width();
    value.height = picture->height();
    if (id)
        remember(m_feature, value);
    return value;
}

void ScanFeatures::walkCompleted(const QString& folderText) {
    if (!m_cache || !m_noteFiles)
        return;
    const fs::path folder = platform::toPath(folderText);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;
    for (SeenStripe& stripe : m_seen) {
        std::lock_guard lock(stripe.mutex);
        seen.insert(seen.end(), stripe.files.begin(), stripe.files.end());
        stripe.files = {};
    }
    // The folder is made absolute and normalised the same way stored paths are, so the prune
    // compares like with like.
    m_cache->prune((folder.is_absolute() ? folder : m_base / folder).lexically_normal(), std::move(seen));
}

FeatureValue codeFeature(const DiffCode& code) {
    FeatureValue v;
    // A fine-grid code keeps all its words; any other code is held in number as its first word, 0
    // for an empty code.
    if (code.size() == kFineCodeBits)
        v.words = code.words();
    else
        v.number = code.words().empty() ? 0 : code.words()[0];
    return v;
}

DiffCode codeOfFeature(FeatureValue value, GridSize grid) {
    // Bit count from the grid: w 9 and h 8 give (9-1)*8 = 64, the most one number holds; any
    // larger count other than the fine size throws.
    const int bits = (grid.w - 1) * grid.h;
    if (bits == kFineCodeBits)
        return DiffCode(std::move(value.words), bits);
    if (bits > 64)
        throw std::logic_error("no cached code of this grid size");
    return DiffCode({value.number}, bits);
}

FeatureValue histogramFeature(const RgbHistogram& histogram) {
    FeatureValue v;
    v.counts.assign(histogram.begin(), histogram.end());
    return v;
}

RgbHistogram histogramOfFeature(const FeatureValue& value) {
    RgbHistogram h{};
    // Copies as many counts as both hold; a shorter stored list leaves the rest zero, and a longer
    // one is cut.
    std::copy_n(value.counts.begin(), std::min(value.counts.size(), h.size()), h.begin());
    return h;
}

FeatureValue colourFeature(Rgb colour) {
    FeatureValue v;
    // Packs the three channels into 24 bits: r 1, g 2, b 3 give 65536 + 512 + 3 = 66051.
    v.number = std::uint64_t(colour.r) << 16 | std::uint64_t(colour.g) << 8 | colour.b;
    return v;
}

Rgb colourOfFeature(const FeatureValue& value) {
    return Rgb{std::uint8_t(value.number >> 16), std::uint8_t(value.number >> 8), std::uint8_t(value.number)};
}

ScanFeatures::Compute computeCode(GridSize grid) {
    return [grid](const Picture& p) { return codeFeature(Dhash::codeOf(p, grid)); };
}

ScanFeatures::Compute computeHistogram() {
    return [](const Picture& p) { return histogramFeature(histogramOf(p, kHistogramSize)); };
}

ScanFeatures::Compute computeColour(GridSize box) {
    return [box](const Picture& p) { return colourFeature(Colour::get_dominant_color(p, box)); };
}

ScanFeatures::Compute computeNothing() {
    return [](const Picture&) { return FeatureValue{}; };
}

} // namespace vantorix
