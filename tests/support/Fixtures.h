#pragma once

#include "common/ResultTable.h"
#include "common/Window.h"
#include "image/RgbaImage.h"
#include "scans/Enumeration.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vantorix::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    QString text() const;
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

  private:
    std::filesystem::path m_path;
};

// A picture made by `pixel(x, y)` -> RGBA.
RgbaImage makeImage(int width, int height, const std::function<std::array<std::uint8_t, 4>(int, int)>& pixel);
// A smooth, textured test picture; `seed` varies it.
RgbaImage photoLike(int width, int height, int seed);
RgbaImage solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255);

// Writes a picture; the format comes from `format` ("jpg" or "png"), not from the name.
void writeImage(const RgbaImage& image, const std::filesystem::path& file, const std::string& format,
                int quality = 90, bool withAlpha = false);
void writeText(const std::filesystem::path& file, const std::string& content);
std::string readBytes(const std::filesystem::path& file);

// The table's row files and row identifiers, top to bottom.
std::vector<std::filesystem::path> rowFiles(const ResultTable& table);
std::vector<std::uint64_t> rowIdentifiers(const ResultTable& table);

// The candidates in the order a scan meets them: the whole tree, or the folder alone.
std::vector<Candidate> walkOrder(const QString& folder, bool singleFolder = false);

// Less common ways a picture is stored, as cameras, editors and the web write them.
enum class Encoding { CmykJpeg, ProgressiveJpeg, Png16, PalettePngWithAlpha, GreyAlphaPng };
void writeEncoded(const RgbaImage& image, const std::filesystem::path& file, Encoding encoding);

// A JPEG of `image` at quality 90 (one grey band when `grey`), and a lossless PNG of exactly
// the pixels a standard decoder gives for it: the same picture in two formats.
void writeJpegTwins(const RgbaImage& image, bool grey, const std::filesystem::path& jpeg,
                    const std::filesystem::path& png);

// A PNG whose header chunk (checksum correct) claims width x height; no pixel data follow.
void writePngHeader(const std::filesystem::path& file, std::uint32_t width, std::uint32_t height);

// The first `bytes` bytes of `source`, written to `target`.
void writeTruncated(const std::filesystem::path& source, const std::filesystem::path& target,
                    std::size_t bytes);

// A folder of the things a user's disk holds besides plain pictures. Every candidate the
// walk or the listing meets is described with what a scan must make of it.
struct HostileEntry {
    enum Kind {
        Good,       // a picture every measure scores
        HeaderOnly, // its header opens but its pixels do not decode
        Bad,        // nothing of it opens
        FolderLike, // a folder (or link to one) named like a picture: only the listing takes it
    };
    std::filesystem::path path; // as on disk
    QString pathText;           // as the scans form it from the folder text
    Kind kind;
    bool topLevel; // directly inside the root, so the single-folder listing meets it
};
std::vector<HostileEntry> makeHostileTree(const std::filesystem::path& root, const QString& rootText);

// `count` pictures "mix<i>" beside each other, JPEG and PNG: photograph-like ones and grey
// ones; with `unreadable`, every seventh from the fourth on is text under a picture's name.
void writeMixedPictures(const std::filesystem::path& folder, int count, bool unreadable);

// A window that records what the commands do and answers every message box at once.
class FakeWindow : public Window {
  public:
    void setStatusText(const QString& text) override { status = text; }
    void setProgressText(const QString& text) override {
        progress = text;
        progressHistory.append(text);
    }
    void selectTab(int index) override { tabs.push_back(index); }
    void messageBox(const QString& title, const QString& message) override {
        boxes.push_back({title, message});
        if (onMessageBox)
            onMessageBox(title, message);
    }
    void processEvents() override {
        ++eventCalls;
        if (onProcessEvents)
            onProcessEvents();
    }
    bool closing() const override { return closed; }
    void showPreview(Preview which, const RgbaImage& picture) override {
        (which == Preview::Upper ? upper : lower) = picture;
        previews.push_back({which, picture.width, picture.height});
    }
    void openDocument(const std::filesystem::path& file) override {
        if (onOpenDocument)
            onOpenDocument(file);
        opened.push_back(file);
    }
    void showFolder(const std::filesystem::path& folder) override { folders.push_back(folder); }

    struct Box {
        QString title;
        QString message;
    };
    struct Shown {
        Preview which;
        int width;
        int height;
    };
    QString status = QStringLiteral("耗时");
    QString progress = QStringLiteral("无任务");
    QStringList progressHistory;
    std::vector<int> tabs;
    std::vector<Box> boxes;
    int eventCalls = 0;
    bool closed = false;
    RgbaImage upper, lower;
    std::vector<Shown> previews;
    std::vector<std::filesystem::path> opened, folders;
    std::function<void()> onProcessEvents;
    std::function<void(const QString&, const QString&)> onMessageBox;
    std::function<void(const std::filesystem::path&)> onOpenDocument;
};

// Captures the diagnostic lines while alive.
class DiagnosticCapture {
  public:
    DiagnosticCapture();
    ~DiagnosticCapture();
    QStringList lines;
};

} // namespace vantorix::test
