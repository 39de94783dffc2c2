/*
 * Tests the two ways candidates are listed: TreeWalk, which is pulled one candidate at a time, and
 * listSingleFolder, which reads a single folder. The tests cover walk order, how folder and path
 * texts are joined, that links to folders are neither listed nor entered, missing or file roots,
 * and names that are not valid text. They also check that the single-folder listing takes
 * subfolders named like pictures but does not go below them.
 */
#include "scans/Enumeration.h"
#include "platform/Platform.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace vantorix;
namespace fs = std::filesystem;

namespace {
// Drains the walk: next() yields candidates until it returns an empty optional.
std::vector<Candidate> walkAll(const QString& root) {
    TreeWalk walk(root);
    std::vector<Candidate> out;
    while (auto c = walk.next())
        out.push_back(*c);
    return out;
}
} // namespace

TEST(TreeWalk, FilesOfAFolderBeforeItsSubfoldersDepthFirst) {
    test::TempDir dir;
    fs::create_directories(dir / "b" / "deep");
    fs::create_directories(dir / "c");
    for (const char* f : {"1.jpg", "b/2.png", "b/deep/3.JPG", "c/4.jpeg", "c/skip.gif", "b/x.Png"})
        test::writeText(dir / f, "x");

    // skip.gif and x.Png fail the exact-extension rule, which leaves four candidates. 1.jpg comes
    // first because a folder's own files precede its subfolders.
    const auto all = walkAll(dir.text());
    // Within one folder the order is the file system's; across folders it is fixed.
    std::vector<QString> names;
    for (const auto& c : all)
        names.push_back(c.name);
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], "1.jpg");
    const auto posOf = [&](const char* n) {
        return std::find(names.begin(), names.end(), n) - names.begin();
    };
    // b and its subfolder are walked completely before or after c, never interleaved.
    const auto b2 = posOf("2.png"), b3 = posOf("3.JPG"), c4 = posOf("4.jpeg");
    // 3.JPG follows 2.png directly because b/deep is walked right after b's own files.
    EXPECT_EQ(b3, b2 + 1);
    EXPECT_TRUE(c4 < b2 || c4 > b3);

    const QChar sep = platform::pathSeparator();
    for (const auto& c : all) {
        // pathText joins folderText and the name with the platform separator.
        EXPECT_EQ(c.pathText, c.folderText + sep + c.name);
        EXPECT_TRUE(fs::exists(c.path)) << c.path;
    }
    const auto deep = all[std::size_t(b3)];
    EXPECT_EQ(deep.folderText, dir.text() + sep + "b" + sep + "deep");
}

TEST(TreeWalk, FolderTextsJoinWithoutDoubling) {
    test::TempDir dir;
    fs::create_directories(dir / "sub");
    test::writeText(dir / "sub" / "a.png", "x");
    // The root's trailing slash serves as the separator before sub, so no second one is added. The
    // file name is still joined with the platform separator.
    const auto all = walkAll(dir.text() + "/");
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].folderText, dir.text() + "/sub");
    EXPECT_EQ(all[0].pathText, dir.text() + "/sub" + platform::pathSeparator() + "a.png");
}

TEST(TreeWalk, LinksToFoldersAreNotEnteredAndMissingRootsGiveNothing) {
    test::TempDir dir;
    fs::create_directories(dir / "real");
    test::writeText(dir / "real" / "a.jpg", "x");
    // link.jpg links to a folder and is named like a picture, and loop points back to the root.
    // Neither is listed or followed, so only real/a.jpg appears.
    fs::create_directory_symlink(dir / "real", dir / "link.jpg");
    fs::create_directory_symlink(dir.path(), dir / "real" / "loop");
    const auto all = walkAll(dir.text());
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].name, "a.jpg");

    // A root that does not exist, or that names a file, yields no candidates and no exception.
    EXPECT_TRUE(walkAll(dir.text() + "/missing").empty());
    EXPECT_TRUE(walkAll(dir.text() + "/real/a.jpg").empty());
}

TEST(TreeWalk, NamesThatAreNotValidTextStillOpen) {
    test::TempDir dir;
    // The name holds bytes that are not valid UTF-8, yet the candidate's path must be the exact
    // path on disk.
    const fs::path odd = dir.path() / std::string("bad\xff\xfename.jpg");
    test::writeText(odd, "x");
    const auto all = walkAll(dir.text());
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].path, odd);
    EXPECT_TRUE(fs::exists(all[0].path));
}

TEST(SingleFolderListing, TakesSubfoldersNamedLikePicturesAndNothingBelow) {
    test::TempDir dir;
    // 2019.jpg is a folder, and the single listing takes it by its name alone; sub/inner.jpg lies
    // below and is not reached.
    fs::create_directories(dir / "2019.jpg");
    fs::create_directories(dir / "sub");
    test::writeText(dir / "sub" / "inner.jpg", "x");
    test::writeText(dir / "top.png", "x");
    const auto list = listSingleFolder(dir.text());
    std::set<QString> names;
    for (const auto& c : list) {
        names.insert(c.name);
        EXPECT_EQ(c.folderText, dir.text());
    }
    EXPECT_EQ(names, (std::set<QString>{"2019.jpg", "top.png"}));
    // Unlike TreeWalk, a missing folder throws filesystem_error here.
    EXPECT_THROW(listSingleFolder(dir.text() + "/missing"), fs::filesystem_error);
}
