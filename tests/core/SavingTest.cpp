/*
 * Tests saveP, which copies the file of each listed row into a saveP folder under the folder text
 * in state.values.var2, giving each copy a fand_ prefix. It also tests mycopyfile, the copier
 * saveP relies on. The fixture writes plain text files so that copies can be compared byte for
 * byte, and lists them with treePrint. FakeWindow records every message box and can run code when
 * one is shown. The tests use that hook to look at the disk, or to change state, partway through a
 * save.
 */
#include "results/Saving.h"
#include "common/AppState.h"
#include "platform/Platform.h"
#include "scans/ResultRows.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using test::DiagnosticCapture;
using test::FakeWindow;
using test::readBytes;
using test::writeText;

// The message each successfully copied row's box carries.
const QString kSaved = QStringLiteral("图片已成功加前缀fand_保存");

class SavingTest : public ::testing::Test {
  protected:
    // The search folder exists before each test, but saveP inside it does not; the empty-table
    // test relies on that.
    SavingTest() {
        fs::create_directories(search);
        // saveP takes its target folder from var2; one test changes var2 partway through a save to
        // show it is read again for each row.
        state.values.var2 = platform::toText(search);
    }
    // Writes `content` to folder/name and lists it as a scan would.
    fs::path list(const std::string& folder, const std::string& name, const std::string& content) {
        const fs::path dirPath = dir / folder;
        fs::create_directories(dirPath);
        const fs::path file = dirPath / name;
        writeText(file, content);
        treePrint(state.tree, 100.0,
                  RowSource{platform::toText(dirPath), platform::toText(file.filename()), file, 1, 1}, {});
        return file;
    }
    // Lists the names now in search/saveP; directory_iterator throws if the folder is absent, so
    // call this only after a save that created it.
    std::set<std::string> saved() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(search / "saveP"))
            names.insert(entry.path().filename().string());
        return names;
    }
    QStringList titles() const {
        QStringList out;
        for (const auto& box : window.boxes)
            out << box.title;
        return out;
    }

    test::TempDir dir;
    fs::path search = dir / "search";
    FakeWindow window;
    AppState state{window};
};

// Each row gets a box of its own, shown after that row's copy is written and before the next row's
// copy starts.
TEST_F(SavingTest, CopiesEveryRowWithItsOwnBox) {
    const fs::path a = list("one", "cat.jpg", "first");
    list("two", "dog.png", "second");
    DiagnosticCapture diag;
    // Each box comes after its own row's copy, and closing it (any answer) goes on.
    std::vector<bool> dogThereAtBox;
    window.onMessageBox = [&](const QString&, const QString&) {
        // At the first box only the cat copy exists; at the second, dog has been copied too,
        // giving {false, true}.
        dogThereAtBox.push_back(fs::exists(search / "saveP" / "fand_dog.png"));
    };
    saveP(state);
    EXPECT_EQ(titles(), QStringList({"成功", "成功"}));
    EXPECT_EQ(window.boxes[0].message, kSaved);
    EXPECT_EQ(dogThereAtBox, (std::vector<bool>{false, true}));
    EXPECT_EQ(readBytes(search / "saveP" / "fand_cat.jpg"), "first");
    EXPECT_EQ(readBytes(search / "saveP" / "fand_dog.png"), "second");
    // One diagnostic line per copied row, in the form "copy <source> -> <target>".
    ASSERT_EQ(diag.lines.size(), 2);
    EXPECT_EQ(diag.lines[0],
              "copy " + platform::toText(a) + " -> " + platform::toText(search / "saveP" / "fand_cat.jpg"));
}

// A clash inserts " (2)" before the extension, checked against names already used in this save:
// the second cat.jpg becomes fand_cat (2).jpg, so the file really named cat (2).jpg moves on to
// fand_cat (2) (2).jpg.
TEST_F(SavingTest, SameNameFromTwoFoldersKeepsBothAndALaterSaveReplacesThem) {
    const fs::path first = list("one", "cat.jpg", "from one");
    list("two", "cat.jpg", "from two");
    list("three", "cat (2).jpg", "own name");
    saveP(state);
    EXPECT_EQ(saved(), (std::set<std::string>{"fand_cat.jpg", "fand_cat (2).jpg", "fand_cat (2) (2).jpg"}));
    EXPECT_EQ(readBytes(search / "saveP" / "fand_cat.jpg"), "from one");
    EXPECT_EQ(readBytes(search / "saveP" / "fand_cat (2).jpg"), "from two");
    EXPECT_EQ(readBytes(search / "saveP" / "fand_cat (2) (2).jpg"), "own name");

    // A second save replaces the first one's copies instead of adding numbered ones.
    writeText(first, "changed");
    saveP(state);
    EXPECT_EQ(saved().size(), 3u);
    EXPECT_EQ(readBytes(search / "saveP" / "fand_cat.jpg"), "changed");
    // Each of the two saves showed three success boxes, making six.
    EXPECT_EQ(titles().count("成功"), 6);
}

// A file listed twice yields a single copy, and saving a link that points at its own copy leaves
// that copy's content intact.
TEST_F(SavingTest, OneFileListedTwiceOrLinkedToItsCopyIsNeitherDuplicatedNorEmptied) {
    const fs::path cat = list("one", "cat.jpg", "cat");
    list("one", "cat.jpg", "cat"); // the same file again, as a nested search can leave it
    saveP(state);
    EXPECT_EQ(saved(), std::set<std::string>{"fand_cat.jpg"});

    // A listed link that points at the copy it would be saved as.
    fs::create_directories(dir / "links");
    // dir/links/cat.jpg resolves to the very file it would be saved as, so source and target are
    // the same file.
    fs::create_symlink(search / "saveP" / "fand_cat.jpg", dir / "links" / "cat.jpg");
    state.tree.clear();
    state.tree.append(ResultRow{{"100.0", platform::toText(dir / "links"), "cat", ".jpg", "", "", "", ""},
                                dir / "links" / "cat.jpg"});
    saveP(state);
    EXPECT_EQ(readBytes(search / "saveP" / "fand_cat.jpg"), "cat");
    // Two boxes come from the first save, one per listed row even though only one copy resulted,
    // and one from the link row.
    EXPECT_EQ(titles().count("成功"), 3);
    EXPECT_EQ(readBytes(cat), "cat");
}

// A missing file writes a "not exist!" line and shows a failure box naming it, and the rows after
// it are still saved.
TEST_F(SavingTest, MissingFileGetsItsOwnMessageAndTheSaveGoesOn) {
    const fs::path gone = list("one", "gone.jpg", "x");
    list("one", "kept.jpg", "kept");
    fs::remove(gone);
    DiagnosticCapture diag;
    saveP(state);
    EXPECT_EQ(diag.lines.value(0), platform::toText(gone) + " not exist!");
    ASSERT_EQ(titles(), QStringList({"啊欧", "成功"}));
    EXPECT_TRUE(window.boxes[0].message.contains(platform::toText(gone)));
    EXPECT_EQ(saved(), std::set<std::string>{"fand_kept.jpg"});
}

TEST_F(SavingTest, SearchFolderIsReadForEveryRow) {
    list("one", "a.jpg", "a");
    list("one", "b.jpg", "b");
    const fs::path other = dir / "deep" / "er";
    // Runs after row a is saved, so row b lands under the new folder; saveP creates that folder's
    // missing parents.
    window.onMessageBox = [&](const QString&, const QString&) {
        state.values.var2 = platform::toText(other);
    };
    saveP(state);
    EXPECT_TRUE(fs::exists(search / "saveP" / "fand_a.jpg"));
    EXPECT_EQ(readBytes(other / "saveP" / "fand_b.jpg"), "b");
}

TEST_F(SavingTest, EmptyFolderTextAndEmptyTable) {
    saveP(state); // empty table: nothing copied, no box
    EXPECT_TRUE(window.boxes.empty());
    EXPECT_FALSE(fs::exists(search / "saveP"));

    list("one", "a.jpg", "a");
    // An empty folder text stops the save before any copy; tabsAtBox shows that tab 0 is selected
    // only after the box closes.
    state.values.var2.clear();
    std::vector<int> tabsAtBox;
    window.onMessageBox = [&](const QString&, const QString&) { tabsAtBox = window.tabs; };
    saveP(state);
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].title, "啊欧");
    EXPECT_EQ(window.boxes[0].message, "用此功能，【文件夹】的路径请完整填写");
    EXPECT_TRUE(tabsAtBox.empty());
    EXPECT_EQ(window.tabs, std::vector<int>{0});
}

// Unlike a missing file, a copy that fails ends the whole save: one success box per earlier copy,
// then a final failure box, and c is never copied.
TEST_F(SavingTest, ACopyThatFailsEndsTheSaveWithABoxNamingFileAndReason) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        int copiedBefore;
        std::function<QString(const fs::path& failed)> message;
    };
    const QString collection = platform::toText(search / "saveP");
    // A 300-character folder name is over the 255-byte name limit of common file systems, so
    // creating the collection folder fails.
    const std::string longName(300, 'x');
    const Case cases[] = {
        {"a file named saveP in the way", [&] { writeText(search / "saveP", "in the way"); }, 0,
         [&](const fs::path& f) {
             return QStringLiteral("保存中断：“%1”没有保存，因为“%2”是一个文件，不是文件夹，无法在里面保存。"
                                   "此前已保存0个文件，后面的文件没有保存。")
                 .arg(platform::toText(f), collection);
         }},
        {"the second copy cannot be written",
         [&] { fs::create_directories(search / "saveP" / "fand_b.jpg"); }, 1,
         [&](const fs::path& f) {
             return QStringLiteral("保存中断：“%1”没有保存，因为无法写入“%2”（那是一个文件夹）。"
                                   "此前已保存1个文件，后面的文件没有保存。")
                 .arg(platform::toText(f), platform::toText(search / "saveP" / "fand_b.jpg"));
         }},
        {"the collection folder cannot be made",
         [&] { state.values.var2 = platform::toText(search / longName); }, 0,
         [&](const fs::path& f) {
             return QStringLiteral("保存中断：“%1”没有保存，因为无法创建文件夹“%2”（路径太长）。"
                                   "此前已保存0个文件，后面的文件没有保存。")
                 .arg(platform::toText(f), platform::toText(search / longName / "saveP"));
         }},
    };
    // Each case starts from a fresh search folder, an empty table and no boxes, since earlier
    // cases leave files and boxes behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(search);
        fs::create_directories(search);
        state.values.var2 = platform::toText(search);
        state.tree.clear();
        window.boxes.clear();
        const fs::path a = list("one", "a.jpg", "a");
        const fs::path b = list("one", "b.jpg", "b");
        list("one", "c.jpg", "c");
        c.arrange();
        EXPECT_NO_THROW(saveP(state));
        ASSERT_EQ(int(window.boxes.size()), c.copiedBefore + 1);
        EXPECT_EQ(window.boxes.back().title, "啊欧");
        // The failing row is a when nothing was copied before it, otherwise b.
        EXPECT_EQ(window.boxes.back().message, c.message(c.copiedBefore == 0 ? a : b));
        EXPECT_FALSE(fs::exists(search / "saveP" / "fand_c.jpg"));
    }
}

// Names are handled as bytes, so a name with a byte that is not valid UTF-8 keeps that byte in its
// copy.
TEST_F(SavingTest, NameThatIsNotValidTextIsCopiedUnderItsOwnBytes) {
    list("one", "caf\xff.jpg", "bytes");
    saveP(state);
    EXPECT_EQ(readBytes(search / "saveP" / "fand_caf\xff.jpg"), "bytes");
}

// mycopyfile creates missing parent folders, copies contents but not the executable bit, and
// overwrites an existing target.
TEST(MyCopyFile, CopiesContentsOnlyAndReplaces) {
    test::TempDir dir;
    const fs::path source = dir / "src.bin";
    std::string content(300000, '\0');
    // i * 31 gives varying bytes, zeros among them, so a copy that stopped at a zero byte or
    // dropped a block would differ.
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = char(i * 31);
    writeText(source, content);
    // Making the source executable shows that the bit is not carried over to the copy.
    fs::permissions(source, fs::perms::owner_all | fs::perms::group_exec);
    const fs::path destination = dir / "a" / "b" / "dst.bin";
    mycopyfile(source, destination);
    EXPECT_EQ(readBytes(destination), content);
    EXPECT_EQ(fs::status(destination).permissions() & fs::perms::owner_exec, fs::perms::none);

    // An empty source must empty the target, not leave the earlier 300000 bytes.
    writeText(source, "");
    mycopyfile(source, destination);
    EXPECT_EQ(readBytes(destination), "");

    DiagnosticCapture diag;
    mycopyfile(dir / "a", dir / "c" / "x"); // a folder is no file to copy
    // A folder as source takes the same "not exist!" path as a missing file and creates no parent
    // folders for the target.
    EXPECT_EQ(diag.lines, QStringList{platform::toText(dir / "a") + " not exist!"});
    EXPECT_FALSE(fs::exists(dir / "c"));
}

} // namespace
} // namespace vantorix
