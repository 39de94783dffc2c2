/*
 * Gathers the calls that differ between Windows and POSIX systems: path text conversion, file
 * identity and time stamps, local-time text, desktop requests and terminal checks. Each function
 * picks its branch at compile time. On POSIX, statx is used where the headers define STATX_BTIME,
 * with stat as the fallback. Desktop requests start a process and return without waiting; on POSIX
 * a detached thread reaps the child and reports an early failing exit through the callback.
 */
#include "Platform.h"

#ifdef _WIN32
#include <QProcess>
#endif

#include <cerrno>
#include <cmath>
#include <ctime>
#include <stdexcept>
#include <system_error>

#ifdef _WIN32
// clang-format off
#include <windows.h> // before shellapi.h, which needs its types
#include <shellapi.h>
// clang-format on
#include <io.h>
#else
#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
// The process environment, handed unchanged to each child that posix_spawnp starts.
extern char** environ;
#endif

namespace vantorix::platform {

QChar pathSeparator() {
#ifdef _WIN32
    return QLatin1Char('\\');
#else
    return QLatin1Char('/');
#endif
}

QString joinText(const QString& folder, const QString& name) {
    // Either slash counts as a trailing separator on every system; on Windows, "a" + "b" gives
    // "a\b" while "a/" + "b" gives "a/b".
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder + name;
    return folder + pathSeparator() + name;
}

std::filesystem::path toPath(const QString& text) {
#ifdef _WIN32
    return std::filesystem::path(text.toStdWString());
#else
    const QByteArray bytes = text.toUtf8();
    return std::filesystem::path(std::string(bytes.constData(), std::size_t(bytes.size())));
#endif
}

QString toText(const std::filesystem::path& path) {
#ifdef _WIN32
    return QString::fromStdWString(path.native());
#else
    const std::string& s = path.native();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
#endif
}

double fileTimeStamp(const std::filesystem::path& file) {
#ifdef _WIN32
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data))
        throw std::system_error(int(GetLastError()), std::system_category(), "file time");
    ULARGE_INTEGER t;
    t.LowPart = data.ftCreationTime.dwLowDateTime;
    t.HighPart = data.ftCreationTime.dwHighDateTime;
    // FILETIME counts 100-nanosecond ticks, so dividing by 1e7 gives seconds, and the fixed offset
    // moves them to the Unix epoch.
    return double(t.QuadPart) / 1e7 - 11644473600.0;
#else
#ifdef STATX_BTIME
    struct statx sx;
    // Flags 0 follow symbolic links; stx_mask tells which of the requested times the file system
    // actually filled.
    if (statx(AT_FDCWD, file.c_str(), 0, STATX_BTIME | STATX_CTIME, &sx) == 0) {
        if (sx.stx_mask & STATX_BTIME)
            return double(sx.stx_btime.tv_sec) + sx.stx_btime.tv_nsec / 1e9;
        return double(sx.stx_ctime.tv_sec) + sx.stx_ctime.tv_nsec / 1e9;
    }
    // ENOSYS means the kernel lacks statx, so plain stat takes over; any other failure throws.
    if (errno != ENOSYS)
        throw std::system_error(errno, std::generic_category(), "file time");
#endif
    struct stat st;
    if (::stat(file.c_str(), &st) != 0)
        throw std::system_error(errno, std::generic_category(), "file time");
    return double(st.st_ctim.tv_sec) + st.st_ctim.tv_nsec / 1e9;
#endif
}

std::optional<FileFacts> fileFacts(const std::filesystem::path& file) {
#if defined(_WIN32) || !defined(STATX_BTIME)
    const std::optional<FileIdentity> id = fileIdentity(file);
    if (!id)
        return std::nullopt;
    try {
        return FileFacts{*id, fileTimeStamp(file)};
    } catch (const std::system_error&) {
        return std::nullopt;
    }
#else
    struct statx sx;
    constexpr unsigned kNeeded = STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME;
    // A file system that leaves out a needed field, or a file that is no regular file, gives an
    // empty result rather than zeros.
    if (statx(AT_FDCWD, file.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0 ||
        (sx.stx_mask & kNeeded) != kNeeded || !S_ISREG(sx.stx_mode))
        return std::nullopt;
    FileFacts facts;
    // Rebuilds the combined device number from major and minor, the form stat reports in st_dev.
    facts.identity.device = std::uint64_t(makedev(sx.stx_dev_major, sx.stx_dev_minor));
    facts.identity.inode = sx.stx_ino;
    facts.identity.size = std::int64_t(sx.stx_size);
    // For example, 1 s and 500000000 ns give 1500000000.
    facts.identity.modifiedNs = std::int64_t(sx.stx_mtime.tv_sec) * 1'000'000'000 + sx.stx_mtime.tv_nsec;
    const statx_timestamp& t = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime;
    facts.timeStamp = double(t.tv_sec) + t.tv_nsec / 1e9;
    return facts;
#endif
}

std::optional<FileIdentity> fileIdentity(const std::filesystem::path& file) {
#ifdef _WIN32
    // Reading attributes is enough. The share flags keep other handles from blocking the open.
    // Backup semantics lets directories open, and they are then rejected below.
    const HANDLE h = CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    // The handle is closed before the check, so no path through here leaks it.
    CloseHandle(h);
    if (!ok || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    FileIdentity id;
    id.device = info.dwVolumeSerialNumber;
    id.inode = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    id.size = std::int64_t((std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    // 100-nanosecond ticks.
    id.modifiedNs = std::int64_t((std::uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                 info.ftLastWriteTime.dwLowDateTime) *
                    100;
    return id;
#else
    struct stat st;
    // stat follows symbolic links; directories and other non-regular files give an empty result.
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    FileIdentity id;
    id.device = std::uint64_t(st.st_dev);
    id.inode = std::uint64_t(st.st_ino);
    id.size = std::int64_t(st.st_size);
    id.modifiedNs = std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return id;
#endif
}

std::string pathBytes(const std::filesystem::path& path) {
#ifdef _WIN32
    // u8string yields char8_t, so the UTF-8 bytes are copied into a plain string.
    const auto u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
#else
    return path.native();
#endif
}

QString localTimeText(double secondsSinceEpoch) {
    // A non-finite value is refused before the conversion to time_t.
    if (!std::isfinite(secondsSinceEpoch))
        throw std::runtime_error("time stamp out of range");
    // floor drops the fraction toward minus infinity: 1.9 becomes 1, and -0.5 becomes -1.
    const std::time_t t = std::time_t(std::floor(secondsSinceEpoch));
    std::tm tm{};
#ifdef _WIN32
    if (localtime_s(&tm, &t) != 0)
        throw std::runtime_error("time stamp out of range");
#else
    if (!localtime_r(&t, &tm))
        throw std::runtime_error("time stamp out of range");
#endif
    char buf[64];
    // strftime returns the count of characters written, and 0 when the text does not fit, which
    // leaves an empty result.
    const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return QString::fromLatin1(buf, qsizetype(n));
}

DesktopError::DesktopError(DesktopRefusal r)
    : std::runtime_error("the desktop refused the request"), refusal(r) {}

#ifndef _WIN32
namespace {
// Starts a program with raw byte arguments (a path need not be valid text) and does not
// wait for it; a detached thread reaps it so no zombie is left. An opener that fails soon
// after the start is reported to `late`; later it is the application's own exit.
void spawnDetached(const char* program, const std::string& argument, LateRefusal late) {
    // argv needs mutable char pointers, so the program and argument are copied into local strings.
    std::string prog = program;
    std::string arg = argument;
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t pid = 0;
    // A nonzero result means the child could not be started, as when xdg-open is not on PATH.
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0)
        throw DesktopError(DesktopRefusal::NoOpener);
    // The clock starts before the thread, so the window is measured from the start of the child.
    const auto started = std::chrono::steady_clock::now();
    std::thread([pid, started, late = std::move(late)] {
        int status = 0;
        // An interrupted wait is retried until the child is reaped.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // Without a callback, or when more than 10 seconds have passed, the exit is not reported.
        if (!late || std::chrono::steady_clock::now() - started > std::chrono::seconds(10))
            return;
        // A child killed by a signal, or one that exits with 0, reports nothing.
        if (!WIFEXITED(status) || WEXITSTATUS(status) == 0)
            return;
        // The exit statuses of xdg-open.
        switch (WEXITSTATUS(status)) {
        case 2:
            late(DesktopRefusal::Missing);
            break;
        case 3:
            late(DesktopRefusal::NoApplication);
            break;
        default:
            late(DesktopRefusal::Failed);
            break;
        }
    }).detach();
}
} // namespace
#endif

void openDocument(const std::filesystem::path& file, LateRefusal late) {
    std::error_code ec;
    // An error while checking also counts as missing, since exists then returns false.
    if (!std::filesystem::exists(file, ec))
        throw DesktopError(DesktopRefusal::Missing);
#ifdef _WIN32
    (void)late;
    // ShellExecuteW signals success with a value above 32, so the specific codes are tested before
    // the general one.
    const auto r = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (r == SE_ERR_NOASSOC || r == SE_ERR_ASSOCINCOMPLETE)
        throw DesktopError(DesktopRefusal::NoApplication);
    if (r == ERROR_FILE_NOT_FOUND || r == ERROR_PATH_NOT_FOUND)
        throw DesktopError(DesktopRefusal::Missing);
    if (r <= 32)
        throw DesktopError(DesktopRefusal::Failed);
#else
    // The path goes to xdg-open as one argument; no shell sees it.
    spawnDetached("xdg-open", file.native(), std::move(late));
#endif
}

void showFolder(const std::filesystem::path& folder, LateRefusal late) {
#ifdef _WIN32
    (void)late;
    // Unlike openDocument, no existence check precedes the start; only a failure to start the
    // process throws.
    if (!QProcess::startDetached(QStringLiteral("explorer"), {QString::fromStdWString(folder.native())}))
        throw DesktopError(DesktopRefusal::NoOpener);
#else
    spawnDetached("xdg-open", folder.native(), std::move(late));
#endif
}

bool isTerminal(int fd) {
#ifdef _WIN32
    return _isatty(fd) != 0;
#else
    return isatty(fd) != 0;
#endif
}

} // namespace vantorix::platform
