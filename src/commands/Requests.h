#pragma once

#include "common/AppState.h"
#include "image/RgbaImage.h"

#include <QString>

#include <optional>

namespace vantorix {

// What a search is asked to do, each value already read from its source.
struct SearchRequest {
    QString picture; // the sought picture, as typed
    QString folder;  // the search folder, as typed
    int measure = 0; // a row of the measure table (scans/Measures.h)
    // The lowest score listed; empty when the text given was no whole number.
    std::optional<long long> threshold = 85;
    bool singleFolder = false; // the search folder alone (the no-recursion option)
};

// What a folder-only scan (black and white, duplicates) is asked to do.
struct FolderScanRequest {
    QString folder;
};

// Which check refused a request.
enum class RefusalKind {
    PictureEmpty,
    FolderEmpty,
    PictureMissing,
    PictureIsFolder,
    PictureUnreadable,  // exists, but cannot be examined or read
    PictureUnsupported, // read, but no picture format this program opens
    FolderMissing,
    FolderNotFolder,
    FolderUnlistable,
    BadThreshold,
    PictureUndecodable, // its header reads, its pixels do not
};

struct Refusal {
    RefusalKind kind;
    QString message; // the sentence the window shows, naming what was typed
    QString reason;  // the system's own account of the failure; may be empty
};

// True for the refusals of an empty path: the window then shows its first tab.
bool isEmptyPathRefusal(RefusalKind kind);
// True for the refusals of the sought picture, false for those of the folder or threshold.
bool isPictureRefusal(RefusalKind kind);
bool isFolderRefusal(RefusalKind kind);

// Every check the search makes before it changes anything, in order: both paths given, the
// picture, the folder, the threshold, then the picture's pixels. When `soughtPreview` is given
// and nothing is refused, it receives the picture fitted to the upper preview (the decode that
// checks the pixels).
std::optional<Refusal> checkSearch(const SearchRequest& request, RgbaImage* soughtPreview = nullptr);
// The checks of the folder-only scans: the folder given, then the folder.
std::optional<Refusal> checkFolderScan(const FolderScanRequest& request);

// The window's bound values as a request, and a request written into them (what the scans
// read while they run).
SearchRequest searchRequestOf(const BoundValues& values);
FolderScanRequest folderScanRequestOf(const BoundValues& values);
void writeRequest(const SearchRequest& request, BoundValues& values);

} // namespace vantorix
