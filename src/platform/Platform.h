#pragma once

#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

// Everything that differs between Windows and other systems lives here.
namespace vantorix::platform {

// The separator the walk puts between a folder text and a name.
QChar pathSeparator();

// Folder-text join: one separator, none when `folder` already ends in '/' or '\'.
QString joinText(const QString& folder, const QString& name);

// A path the user typed to the path the system opens, and a system path to display text.
// Display text of a name that is not valid text is lossy; keep the path for opening.
std::filesystem::path toPath(const QString& text);
QString toText(const std::filesystem::path& path);

// What identifies a file's content on its file system: the file (device and inode, on
// Windows volume serial and file index, so renames and hard links keep it) and its state
// (size, modification time in nanoseconds). Follows symbolic links. Empty when the file
// cannot be examined or is no regular file.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> fileIdentity(const std::filesystem::path& file);

// A path as bytes that keep every name the system can give (on Windows UTF-8); for
// storing and for prefix comparisons.
std::string pathBytes(const std::filesystem::path& path);

// Birth time where the file system keeps one, else the status-change time (Windows: the
// creation time), in seconds since the epoch. Throws std::system_error.
double fileTimeStamp(const std::filesystem::path& file);

// A regular file's identity and time stamp from one examination of it (a result row of a
// file already measured needs both). Empty when the file cannot be examined or is no
// regular file.
struct FileFacts {
    FileIdentity identity;
    double timeStamp = 0;
};
std::optional<FileFacts> fileFacts(const std::filesystem::path& file);

// "%Y-%m-%d %H:%M:%S" in local time, the fraction of a second dropped.
QString localTimeText(double secondsSinceEpoch);

// Why the desktop did not open a file or folder.
enum class DesktopRefusal {
    NoOpener,      // the program that hands requests to the desktop is missing
    NoApplication, // no application is registered for the type
    Missing,       // the file or folder is not there
    Failed,        // any other refusal
};
class DesktopError : public std::runtime_error {
  public:
    explicit DesktopError(DesktopRefusal r);
    DesktopRefusal refusal;
};
// Told, on a thread of its own, of a refusal that comes after the request was handed over.
using LateRefusal = std::function<void(DesktopRefusal)>;

// Ask the desktop to open a document with its registered application. Does not wait;
// throws DesktopError when the request cannot be handed over, and calls `late` when the
// desktop refuses it within a few seconds.
void openDocument(const std::filesystem::path& file, LateRefusal late = {});
// Show a folder in the file manager, the folder passed as one argument, no shell; the same
// reporting as openDocument.
void showFolder(const std::filesystem::path& folder, LateRefusal late = {});

// True when the file descriptor `fd` is a terminal.
bool isTerminal(int fd);

} // namespace vantorix::platform
