#include "Saving.h"

#include "RowActions.h"
#include "common/Diagnostics.h"
#include "common/Text.h"
#include "platform/Platform.h"

#include <cerrno>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace vantorix {

namespace fs = std::filesystem;

namespace {

const QString kSavedTitle = QStringLiteral("成功");
const QString kSavedMessage = QStringLiteral("图片已成功加前缀fand_保存");

// A row's file name split into stem and extension as the system spells them, so that a
// name which is not valid text is copied under its own bytes.
std::pair<fs::path, fs::path> nameParts(const ResultRow& row) {
    const fs::path ext = platform::toPath(row.extension());
    if (!row.file.empty()) {
        const fs::path::string_type name = row.file.filename().native();
        const fs::path::string_type& e = ext.native();
        if (name.size() >= e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0)
            return {fs::path(name.substr(0, name.size() - e.size())), ext};
        return {fs::path(name), fs::path()};
    }
    return {platform::toPath(row.stem()), ext};
}

fs::path savedName(const std::pair<fs::path, fs::path>& parts, int copyNumber) {
    fs::path name = "fand_";
    name += parts.first;
    if (copyNumber > 1)
        name += " (" + std::to_string(copyNumber) + ")";
    name += parts.second;
    return name;
}

bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

// The files one save has written, with the file each was copied from. A row must not
// overwrite a copy that an earlier row of the same save made from another file, also where
// the file system ignores letter case or the search folder text changed between rows to
// another name of the same folder, so "the same file" is decided by the file system.
class WrittenFiles {
  public:
    // True when `destination` holds the copy of a file other than `source` made by this save.
    bool takenByOther(const fs::path& destination, const fs::path& source) const {
        const auto range = m_byName.equal_range(key(destination));
        for (auto it = range.first; it != range.second; ++it) {
            if (sameFile(destination, it->second.first))
                return !sameFile(source, it->second.second);
        }
        return false;
    }
    void add(const fs::path& destination, const fs::path& source) {
        m_byName.emplace(key(destination), std::make_pair(destination, source));
    }

  private:
    static QString key(const fs::path& file) { return platform::toText(file.filename()).toCaseFolded(); }
    std::multimap<QString, std::pair<fs::path, fs::path>> m_byName;
};

std::error_code lastError() {
    return std::error_code(errno, std::generic_category());
}

void copyContents(const fs::path& source, const fs::path& destination) {
    errno = 0;
    std::ifstream in(source, std::ios::binary);
    if (!in)
        throw SaveError(SaveError::SourceUnreadable, source, lastError());
    errno = 0;
    std::ofstream out(destination, std::ios::binary | std::ios::trunc);
    if (!out)
        throw SaveError(SaveError::DestinationUnwritable, destination, lastError());
    std::vector<char> buffer(std::size_t(1) << 18);
    while (in) {
        in.read(buffer.data(), std::streamsize(buffer.size()));
        const std::streamsize got = in.gcount();
        errno = 0;
        if (got > 0 && !out.write(buffer.data(), got))
            throw SaveError(SaveError::DestinationUnwritable, destination, lastError());
    }
    if (in.bad())
        throw SaveError(SaveError::SourceUnreadable, source, lastError());
    errno = 0;
    out.close();
    if (!out)
        throw SaveError(SaveError::DestinationUnwritable, destination, lastError());
}

QString saveFailureText(const fs::path& source, const SaveError& e, int copied) {
    const QString where = platform::toText(e.where);
    QString why;
    switch (e.kind) {
    case SaveError::FolderBlocked:
        why = QStringLiteral("“%1”是一个文件，不是文件夹，无法在里面保存").arg(where);
        break;
    case SaveError::FolderNotMade:
        why = QStringLiteral("无法创建文件夹“%1”（%2）").arg(where, errorReasonText(e.reason));
        break;
    case SaveError::SourceUnreadable:
        why = QStringLiteral("无法读取这个文件（%1）").arg(errorReasonText(e.reason));
        break;
    case SaveError::DestinationUnwritable:
        why = QStringLiteral("无法写入“%1”（%2）").arg(where, errorReasonText(e.reason));
        break;
    }
    return QStringLiteral("保存中断：“%1”没有保存，因为%2。此前已保存%3个文件，后面的文件没有保存。")
        .arg(platform::toText(source), why)
        .arg(copied);
}

} // namespace

SaveError::SaveError(Kind k, fs::path w, std::error_code r)
    : std::runtime_error("cannot save into " + w.string() + ": " + r.message()), kind(k), where(std::move(w)),
      reason(r) {}

bool copyIfPresent(const fs::path& source, const fs::path& destination) {
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) {
        diag(platform::toText(source) + QStringLiteral(" not exist!"));
        return false;
    }
    const fs::path folder = destination.parent_path();
    if (!folder.empty()) {
        // The nearest part of the folder that exists must be a folder.
        for (fs::path part = folder; !part.empty(); part = part.parent_path()) {
            const fs::file_status st = fs::status(part, ec);
            if (fs::exists(st)) {
                if (!fs::is_directory(st))
                    throw SaveError(SaveError::FolderBlocked, part,
                                    std::make_error_code(std::errc::not_a_directory));
                break;
            }
            if (part == part.parent_path())
                break;
        }
        fs::create_directories(folder, ec);
        if (ec)
            throw SaveError(SaveError::FolderNotMade, folder, ec);
    }
    // Writing a file over itself (through a link) would empty it before it is read.
    if (!sameFile(source, destination))
        copyContents(source, destination);
    diag(QStringLiteral("copy ") + platform::toText(source) + QStringLiteral(" -> ") +
         platform::toText(destination));
    return true;
}

void mycopyfile(const fs::path& source, const fs::path& destination) {
    copyIfPresent(source, destination);
}

void saveP(AppState& state) {
    Window& w = state.window;
    if (state.values.var2.isEmpty()) {
        w.messageBox(kTitleOops, QStringLiteral("用此功能，【文件夹】的路径请完整填写"));
        w.selectTab(0);
        return;
    }
    // The rows as they stand now: each copy waits for its box to be closed.
    std::vector<ResultRow> rows;
    rows.reserve(std::size_t(state.tree.size()));
    for (int i = 0; i < state.tree.size(); ++i)
        rows.push_back(state.tree.row(i));

    WrittenFiles written;
    int copied = 0;
    for (const ResultRow& row : rows) {
        const fs::path source = rowFile(row);
        // The search folder is read anew for every row.
        const fs::path folder = platform::toPath(state.values.var2) / "saveP";
        const auto parts = nameParts(row);
        fs::path destination = folder / savedName(parts, 1);
        for (int n = 2; written.takenByOther(destination, source); ++n)
            destination = folder / savedName(parts, n);

        bool present = false;
        try {
            present = copyIfPresent(source, destination);
        } catch (const SaveError& e) {
            w.messageBox(kTitleOops, saveFailureText(source, e, copied));
            return;
        }
        if (present) {
            ++copied;
            written.add(destination, source);
            w.messageBox(kSavedTitle, kSavedMessage);
        } else {
            w.messageBox(kTitleOops, QStringLiteral("文件不存在，未能保存：") + platform::toText(source));
        }
    }
}

} // namespace vantorix
