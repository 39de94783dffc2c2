/*
 * Walks folders to gather the files that pass the candidate test, either lazily over a whole tree
 * or eagerly over one folder. TreeWalk keeps a stack of folders still to list and a queue of
 * candidates already found. Each call to next lists folders from the stack until the queue holds
 * something. Listing a folder queues its candidates and pushes its subfolders onto the stack.
 */
#include "Enumeration.h"

#include "Candidates.h"
#include "platform/Platform.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace vantorix {

namespace {
// `path` is the folder's path joined with the name, as the listing gave it.
Candidate makeCandidate(const QString& folderText, QString name, fs::path path) {
    Candidate c;
    c.folderText = folderText;
    c.name = std::move(name);
    c.path = std::move(path);
    // The display text is joined from the folder text and the name rather than taken from `path`,
    // so it keeps the folder text exactly as the caller gave it.
    c.pathText = platform::joinText(folderText, c.name);
    return c;
}
} // namespace

TreeWalk::TreeWalk(const QString& folderText) {
    m_pending.push_back(Folder{folderText, platform::toPath(folderText)});
}

void TreeWalk::listFolder(const Folder& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder.path, ec);
    if (ec)
        return;
    std::vector<Folder> subfolders;
    // An error while advancing ends this folder's listing, but the candidates and subfolders
    // gathered so far are kept.
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        const fs::directory_entry& entry = *it;
        QString nameText = platform::toText(entry.path().filename());
        std::error_code typeError;
        const bool isFolder = entry.is_directory(typeError);
        if (isFolder) {
            // A link to a folder counts as a folder but is not entered.
            std::error_code linkError;
            if (!entry.is_symlink(linkError))
                subfolders.push_back(Folder{platform::joinText(folder.text, nameText), entry.path()});
            continue;
        }
        if (isCandidate(nameText))
            m_ready.push_back(makeCandidate(folder.text, std::move(nameText), entry.path()));
    }
    // The stack pops from the back, so reversing makes the first-listed subfolder the next one
    // listed: a, b, c are pushed as c, b, a, and a comes out first.
    std::reverse(subfolders.begin(), subfolders.end());
    for (auto& sub : subfolders)
        m_pending.push_back(std::move(sub));
}

std::optional<Candidate> TreeWalk::next() {
    // A folder may yield no candidates, so folders keep being listed until one does or the stack
    // is empty.
    while (m_ready.empty()) {
        if (m_pending.empty())
            return std::nullopt;
        Folder folder = std::move(m_pending.back());
        m_pending.pop_back();
        listFolder(folder);
    }
    Candidate c = std::move(m_ready.front());
    m_ready.pop_front();
    return c;
}

std::vector<Candidate> listSingleFolder(const QString& folderText) {
    const fs::path folder = platform::toPath(folderText);
    std::vector<Candidate> out;
    // The iterator is built without an error code, so a folder that cannot be listed throws
    // instead of being skipped.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        QString name = platform::toText(entry.path().filename());
        if (isCandidate(name))
            out.push_back(makeCandidate(folderText, std::move(name), entry.path()));
    }
    return out;
}

} // namespace vantorix
