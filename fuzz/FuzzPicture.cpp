// Opens arbitrary bytes as a picture and runs every measure on it. Any outcome but an
// ImageError (or success) is a finding.
#include "image/Picture.h"
#include "measures/Colour.h"
#include "measures/Dhash.h"
#include "measures/Histogram.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

using namespace vantorix;

namespace {
std::filesystem::path scratchFile() {
    const char* dir = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    return std::filesystem::path(dir) / ("vantorix-fuzz-" + std::to_string(getpid()) + ".bin");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
    initImageLibrary((*argv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path file = scratchFile();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    try {
        const Picture p = Picture::open(file);
        // Keep each run short: a header may claim a huge picture that decodes slowly.
        if (static_cast<long long>(p.width()) * p.height() > 4'000'000)
            return 0;
        for (GridSize g : {kGridFine, kGridCoarse})
            (void)Dhash::codeOf(p, g);
        (void)histogramOf(p, kHistogramSize);
        (void)Colour::get_dominant_color(p, kColourBox);
        (void)Colour::BWecolor(p, kBlackWhiteBox);
        (void)resize(p, 250, 165);
    } catch (const ImageError&) {
    }
    return 0;
}
