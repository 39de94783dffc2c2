/*
 * Checks search and folder-scan requests before a scan starts, and converts requests to and from
 * the bound values. Each check returns the first Refusal it finds, which carries its kind, the
 * message the window shows and a system reason. The order is: empty paths, the picture, the
 * folder, the threshold, then a full decode of the picture for its preview. The file system is
 * examined with error codes, so a missing path and one that cannot be examined lead to different
 * refusals.
 */
#include "Requests.h"

#include "Messages.h"
#include "common/Text.h"
#include "image/Picture.h"
#include "platform/Platform.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace vantorix {

namespace fs = std::filesystem;
using namespace messages;

namespace {

QString systemText(const std::error_code& ec) {
    return QString::fromLocal8Bit(ec.message());
}

QString systemText(std::errc e) {
    return systemText(std::make_error_code(e));
}

const QString kNoPathGiven = QStringLiteral("no path given");

// Only an error other than "not there" means the path exists but cannot be examined.
bool cannotExamine(const std::error_code& ec) {
    // Not found and not-a-directory (a path component that is a file) both mean the path is
    // absent. Any other error, such as a permission error, means the path may exist but cannot be
    // looked at.
    return ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory;
}

// What keeps the sought picture from being used; its pixels are not decoded here.
std::optional<Refusal> pictureRefusal(const QString& pictureText) {
    const fs::path picture = platform::toPath(pictureText);
    std::error_code ec;
    const fs::file_status st = fs::status(picture, ec);
    if (!fs::exists(st)) {
        if (cannotExamine(ec))
            return Refusal{RefusalKind::PictureUnreadable,
                           kPictureUnreadable.arg(errorReasonText(ec), pictureText), systemText(ec)};
        return Refusal{RefusalKind::PictureMissing, kPictureMissing.arg(pictureText),
                       systemText(std::errc::no_such_file_or_directory)};
    }
    if (fs::is_directory(st))
        return Refusal{RefusalKind::PictureIsFolder, kPictureIsFolder.arg(pictureText),
                       systemText(std::errc::is_a_directory)};
    std::optional<QString> failure;
    try {
        // Opened only to see whether the file reads as a picture; the result is discarded.
        Picture::open(picture);
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown failure");
    }
    if (failure) {
        const Refusal unsupported{RefusalKind::PictureUnsupported, kPictureUnsupported, *failure};
        // Only a regular file is tried for reading: opening a pipe would wait for a writer.
        if (!fs::is_regular_file(st))
            return unsupported;
        // Opening the file again separates an unreadable file from an unsupported format. If this
        // plain open fails, errno gives the reason for the PictureUnreadable refusal.
        std::ifstream in(picture, std::ios::binary);
        if (!in) {
            const std::error_code why(errno, std::generic_category());
            return Refusal{RefusalKind::PictureUnreadable,
                           kPictureUnreadable.arg(errorReasonText(why), pictureText), systemText(why)};
        }
        return unsupported;
    }
    return std::nullopt;
}

// What keeps the search folder from being listed.
std::optional<Refusal> folderRefusal(const QString& folderText) {
    const fs::path folder = platform::toPath(folderText);
    std::error_code ec;
    const fs::file_status st = fs::status(folder, ec);
    if (!fs::exists(st)) {
        if (cannotExamine(ec))
            return Refusal{RefusalKind::FolderUnlistable,
                           kFolderUnlistable.arg(errorReasonText(ec), folderText), systemText(ec)};
        return Refusal{RefusalKind::FolderMissing, kFolderMissing.arg(folderText),
                       systemText(std::errc::no_such_file_or_directory)};
    }
    if (!fs::is_directory(st))
        return Refusal{RefusalKind::FolderNotFolder, kFolderNotFolder.arg(folderText),
                       systemText(std::errc::not_a_directory)};
    // Opening the listing is the test that the folder can be read; the iterator itself is not
    // used.
    const fs::directory_iterator listing(folder, ec);
    if (ec)
        return Refusal{RefusalKind::FolderUnlistable, kFolderUnlistable.arg(errorReasonText(ec), folderText),
                       systemText(ec)};
    return std::nullopt;
}

} // namespace

bool isEmptyPathRefusal(RefusalKind kind) {
    return kind == RefusalKind::PictureEmpty || kind == RefusalKind::FolderEmpty;
}

bool isPictureRefusal(RefusalKind kind) {
    switch (kind) {
    case RefusalKind::PictureEmpty:
    case RefusalKind::PictureMissing:
    case RefusalKind::PictureIsFolder:
    case RefusalKind::PictureUnreadable:
    case RefusalKind::PictureUnsupported:
    case RefusalKind::PictureUndecodable:
        return true;
    default:
        return false;
    }
}

bool isFolderRefusal(RefusalKind kind) {
    switch (kind) {
    case RefusalKind::FolderEmpty:
    case RefusalKind::FolderMissing:
    case RefusalKind::FolderNotFolder:
    case RefusalKind::FolderUnlistable:
        return true;
    default:
        return false;
    }
}

std::optional<Refusal> checkSearch(const SearchRequest& request, RgbaImage* soughtPreview) {
    // Empty paths are refused before anything touches the file system, and both get the same
    // message naming both paths.
    if (request.picture.isEmpty())
        return Refusal{RefusalKind::PictureEmpty, kFillPictureAndFolder, kNoPathGiven};
    if (request.folder.isEmpty())
        return Refusal{RefusalKind::FolderEmpty, kFillPictureAndFolder, kNoPathGiven};
    if (auto refusal = pictureRefusal(request.picture))
        return refusal;
    if (auto refusal = folderRefusal(request.folder))
        return refusal;
    // A threshold that is not a whole number from 0 to 100 would fail every candidate or
    // list nothing; refuse it up front.
    if (const auto& t = request.threshold; !t || *t < 0 || *t > 100)
        return Refusal{RefusalKind::BadThreshold, kBadThreshold, QString()};
    // The upper preview decodes the whole picture: a picture whose header reads but whose
    // pixels do not is refused here, before anything changes.
    try {
        // Scaled to 250 by 165 for the upper preview. soughtPreview may be null when the caller
        // wants only the check.
        RgbaImage preview = resize(Picture::open(platform::toPath(request.picture)), 250, 165);
        if (soughtPreview)
            *soughtPreview = std::move(preview);
    } catch (const std::exception& e) {
        return Refusal{RefusalKind::PictureUndecodable, kPictureUndecodable.arg(request.picture),
                       QString::fromLocal8Bit(e.what())};
    } catch (...) {
        return Refusal{RefusalKind::PictureUndecodable, kPictureUndecodable.arg(request.picture),
                       QStringLiteral("unknown failure")};
    }
    return std::nullopt;
}

// Only the folder is checked; an empty one gets the folder-only message.
std::optional<Refusal> checkFolderScan(const FolderScanRequest& request) {
    if (request.folder.isEmpty())
        return Refusal{RefusalKind::FolderEmpty, kFillFolder, kNoPathGiven};
    return folderRefusal(request.folder);
}

SearchRequest searchRequestOf(const BoundValues& values) {
    // var1 holds the picture, var2 the folder, var3 the threshold as text and var5 the
    // single-folder flag, matching how writeRequest stores them.
    return SearchRequest{values.var1, values.var2, values.numberChosen, readWholeNumber(values.var3),
                         values.var5};
}

FolderScanRequest folderScanRequestOf(const BoundValues& values) {
    return FolderScanRequest{values.var2};
}

void writeRequest(const SearchRequest& request, BoundValues& values) {
    values.var1 = request.picture;
    values.var2 = request.folder;
    values.numberChosen = request.measure;
    // A missing threshold is stored as an empty text. A threshold of 85 becomes "85", which
    // searchRequestOf reads back through readWholeNumber.
    values.var3 = request.threshold ? QString::number(*request.threshold) : QString();
    values.var5 = request.singleFolder;
}

} // namespace vantorix
