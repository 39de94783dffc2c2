// Assembles, once, a folder tree of real photographs for the scan benchmark: every source
// wallpaper as 12-megapixel and 1920 x 1080 JPEGs at quality 90, PNGs of several sizes, and
// rescaled, recompressed and slightly cropped copies, mirrored once more for variety.
//
//   corpus_builder [--max N] OUTPUT SOURCE_FOLDER...
#include <vips/vips8>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using vips::VImage;
namespace fs = std::filesystem;

namespace {

// Collects every regular file over 100 KiB whose extension is .jpg, .jpeg, .png or .JPG; the match
// is case-sensitive, so other upper-case forms are passed over.
std::vector<fs::path> sources(const std::vector<fs::path>& roots) {
    std::vector<fs::path> out;
    for (const auto& root : roots) {
        std::error_code ec;
        // A directory error ends the walk of that root without throwing; the remaining roots are
        // still walked.
        for (auto it = fs::recursive_directory_iterator(root, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            const auto ext = it->path().extension().string();
            if (it->is_regular_file() &&
                (ext == ".jpg" || ext == ".jpeg" || ext == ".png" || ext == ".JPG") &&
                it->file_size() > 100 * 1024)
                out.push_back(it->path());
        }
    }
    // Sorting fixes the order, so each source keeps the same p-number and set folder from run to
    // run, whatever order the directories list in.
    std::sort(out.begin(), out.end());
    return out;
}

// Scales and crops to exactly w x h, filling the frame.
VImage cover(const VImage& in, int w, int h) {
    // The larger ratio makes both sides reach at least w x h: a 6000 x 4000 source for 4000 x 3000
    // gives max(0.667, 0.75) = 0.75, so 4500 x 3000, then a centred crop from left 250, top 0.
    const double scale = std::max(double(w) / in.width(), double(h) / in.height());
    VImage s = in.resize(scale);
    // The min keeps the crop inside the resized image should rounding leave it a pixel short of w
    // or h.
    const int left = (s.width() - w) / 2, top = (s.height() - h) / 2;
    return s.crop(left, top, std::min(w, s.width() - left), std::min(h, s.height() - top));
}

// Removes the fraction from every side: 1920 x 1080 at 0.03 drops 57 and 32 pixels per side,
// leaving 1806 x 1016.
VImage cropBorder(const VImage& in, double fraction) {
    const int dx = int(in.width() * fraction), dy = int(in.height() * fraction);
    return in.crop(dx, dy, in.width() - 2 * dx, in.height() - 2 * dy);
}

// A .png extension picks PNG; any other is saved as JPEG at the given quality.
void save(const VImage& im, const fs::path& file, int quality = 90) {
    fs::create_directories(file.parent_path());
    if (file.extension() == ".png")
        im.pngsave(file.c_str());
    else
        im.jpegsave(file.c_str(), VImage::option()->set("Q", quality));
}

} // namespace

int main(int argc, char** argv) {
    if (VIPS_INIT(argv[0]))
        return 1;
    std::vector<std::string> args(argv + 1, argv + argc);
    std::size_t maxSources = std::size_t(-1);
    // --max is recognised only as the first argument.
    if (args.size() >= 2 && args[0] == "--max") {
        maxSources = std::stoul(args[1]);
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: %s [--max N] OUTPUT SOURCE_FOLDER...\n", argv[0]);
        return 2;
    }
    const fs::path out = args[0];
    auto files = sources(std::vector<fs::path>(args.begin() + 1, args.end()));
    if (files.size() > maxSources) {
        // Spread the choice over all folders rather than taking the first ones.
        std::vector<fs::path> spread;
        // Takes evenly spaced indices across the sorted list: 1000 files with --max 10 keep 0,
        // 100, ..., 900.
        for (std::size_t k = 0; k < maxSources; ++k)
            spread.push_back(files[k * files.size() / maxSources]);
        files = std::move(spread);
    }
    std::printf("%zu source pictures\n", files.size());
    int written = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Each source is brought to three 8-bit sRGB bands: alpha flattened onto white, extra
        // bands dropped, then cast, so both savers get the same layout.
        VImage src = VImage::new_from_file(files[i].c_str()).colourspace(VIPS_INTERPRETATION_sRGB);
        if (src.has_alpha())
            src = src.flatten(VImage::option()->set("background", std::vector<double>{255, 255, 255}));
        if (src.bands() > 3)
            src = src.extract_band(0, VImage::option()->set("n", 3));
        src = src.cast(VIPS_FORMAT_UCHAR);
        for (int mirrored = 0; mirrored < 2; ++mirrored) {
            const VImage base = mirrored ? src.fliphor() : src;
            const std::string stem = "p" + std::to_string(i) + (mirrored ? "m" : "");
            // Sources rotate through six set folders by index; mirrored copies sit in a sibling
            // folder with an m in their names.
            const fs::path dir = out / ("set" + std::to_string(i % 6)) / (mirrored ? "mirrored" : "plain");
            const VImage big = cover(base, 4000, 3000);
            const VImage hd = cover(base, 1920, 1080);
            save(big, dir / "camera" / (stem + "_12mp.jpg"));
            save(cropBorder(big, 0.02), dir / "camera" / "edits" / (stem + "_12mp_crop.jpg"));
            save(hd, dir / (stem + "_1080.jpg"));
            save(hd, dir / "copies" / (stem + "_1080_q60.jpg"), 60);
            save(cropBorder(hd, 0.03), dir / "copies" / (stem + "_1080_crop.jpg"));
            save(hd.resize(0.5), dir / "copies" / (stem + "_960.jpg"));
            save(hd.resize(1.0 / 3), dir / "copies" / "small" / (stem + "_640.jpg"), 75);
            save(cover(base, 1280, 720), dir / "png" / (stem + "_720.png"));
            save(cover(base, 800, 600), dir / "png" / (stem + "_800.png"));
            save(cover(base, 1920, 1080), dir / "png" / (stem + "_1080.png"));
            save(cover(base, 400, 300), dir / "png" / "thumbs" / (stem + "_400.png"));
            // Eleven saves per orientation, so 22 files per source.
            written += 11;
        }
        std::printf("\r%d pictures", written);
        std::fflush(stdout);
    }
    std::printf("\n");
    vips_shutdown();
    return 0;
}
