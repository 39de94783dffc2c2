#pragma once

#include <QString>

#include <deque>
#include <filesystem>
#include <optional>
#include <vector>

namespace vantorix {

// A file the scans visit. `path` is the path exactly as the system listed it, for every
// file operation; the texts are for the table and the error list.
struct Candidate {
    QString folderText; // column b
    QString name;       // file name as text
    std::filesystem::path path;
    QString pathText; // folderText joined with name
};

// The whole-tree walk: depth first, each folder's files (in listing order) before its
// subfolders; links to folders are not entered; folders that cannot be listed are skipped.
class TreeWalk {
  public:
    explicit TreeWalk(const QString& folderText);
    std::optional<Candidate> next();

  private:
    struct Folder {
        QString text;
        std::filesystem::path path;
    };
    void listFolder(const Folder& folder);

    std::vector<Folder> m_pending; // a stack: the next folder to list is at the back
    std::deque<Candidate> m_ready;
};

// The single-folder listing: every entry of the folder whose name passes the candidate
// test, subfolders included. Throws std::filesystem::filesystem_error when the folder
// cannot be listed.
std::vector<Candidate> listSingleFolder(const QString& folderText);

} // namespace vantorix
