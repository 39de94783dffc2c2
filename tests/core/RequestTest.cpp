/*
 * Tests the checks that run before a search or a folder scan. Each check returns an empty
 * optional, or a refusal with a kind and a user message. It also tests the conversion between the
 * window's bound text values and a SearchRequest, in both directions. The search check also fills
 * a preview image when it passes.
 */
#include "commands/Requests.h"
#include "common/Text.h"
#include "platform/Platform.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

using namespace vantorix;
namespace fs = std::filesystem;

namespace {

class SearchChecks : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each file is built to fail one check: a folder named like a picture, a text file, and a
        // PNG with only a header.
        test::writeImage(test::photoLike(64, 48, 3), dir / "sought.jpg", "jpg");
        fs::create_directories(dir / "tree");
        fs::create_directories(dir / "folder.jpg");
        test::writeText(dir / "notes.txt", "no picture");
        test::writePngHeader(dir / "header-only.png", 64, 48);
    }
    QString at(const char* name) const { return platform::toText(dir / name); }

    test::TempDir dir;
};

TEST_F(SearchChecks, EachRefusalNamesItsCheckAndItsMessage) {
    const QString sought = at("sought.jpg");
    const QString tree = at("tree");
    // Going by the round-trip test, the request fields in order are picture, folder, measure,
    // threshold and singleFolder. An empty threshold optional means the text was not a whole
    // number.
    struct Case {
        const char* what;
        SearchRequest request;
        RefusalKind kind;
        QString message;
    };
    const Case cases[] = {
        {"empty picture",
         {"", tree},
         RefusalKind::PictureEmpty,
         "用此功能，【图片】以及【文件夹】的路径请完整填写"},
        {"empty folder",
         {sought, ""},
         RefusalKind::FolderEmpty,
         "用此功能，【图片】以及【文件夹】的路径请完整填写"},
        {"missing picture",
         {at("missing.jpg"), tree},
         RefusalKind::PictureMissing,
         "【所寻图片】不存在：" + at("missing.jpg")},
        {"picture is a folder",
         {at("folder.jpg"), tree},
         RefusalKind::PictureIsFolder,
         "【所寻图片】是一个文件夹，不是图片：" + at("folder.jpg")},
        {"no picture format",
         {at("notes.txt"), tree},
         RefusalKind::PictureUnsupported,
         "【所寻图片】格式不支持，可能是后缀名与实际格式不符导致的无法处理！"},
        {"missing folder",
         {sought, at("missing")},
         RefusalKind::FolderMissing,
         "【文件夹】不存在：" + at("missing")},
        {"folder is a file",
         {sought, sought},
         RefusalKind::FolderNotFolder,
         "【文件夹】不是文件夹，而是一个文件：" + sought},
        {"threshold no whole number",
         {sought, tree, 0, std::nullopt},
         RefusalKind::BadThreshold,
         "【相似程度】请填写整数（0到100）"},
        {"threshold above 100",
         {sought, tree, 0, 101},
         RefusalKind::BadThreshold,
         "【相似程度】请填写整数（0到100）"},
        {"threshold below 0",
         {sought, tree, 0, -1},
         RefusalKind::BadThreshold,
         "【相似程度】请填写整数（0到100）"},
        {"pixels that do not decode",
         {at("header-only.png"), tree},
         RefusalKind::PictureUndecodable,
         "【所寻图片】无法解码，文件可能已损坏或不完整：" + at("header-only.png")},
        // The checks run in order: the picture before the folder, both before the threshold.
        {"missing picture and folder",
         {at("missing.jpg"), at("missing"), 0, 500},
         RefusalKind::PictureMissing,
         "【所寻图片】不存在：" + at("missing.jpg")},
        {"missing folder, bad threshold",
         {sought, at("missing"), 0, 500},
         RefusalKind::FolderMissing,
         "【文件夹】不存在：" + at("missing")},
    };
    // Every refusal leaves the preview untouched, even when the picture's header could be read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RgbaImage preview;
        const auto refusal = checkSearch(c.request, &preview);
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->kind, c.kind);
        EXPECT_EQ(refusal->message, c.message);
        EXPECT_EQ(preview.width, 0);
    }
}

TEST_F(SearchChecks, AUsableRequestPassesWithItsPreview) {
    // Both ends, 0 and 100, are accepted, and the preview fits within 250 by 165.
    for (const long long threshold : {0LL, 85LL, 100LL}) {
        RgbaImage preview;
        EXPECT_FALSE(checkSearch({at("sought.jpg"), at("tree"), 3, threshold, true}, &preview));
        EXPECT_GT(preview.width, 0);
        EXPECT_LE(preview.width, 250);
        EXPECT_LE(preview.height, 165);
    }
}

// The empty-folder message here names only the folder, unlike the search check's message.
TEST_F(SearchChecks, FolderScansCheckTheFolderAlone) {
    const struct {
        QString folder;
        std::optional<RefusalKind> kind;
        QString message;
    } cases[] = {
        {"", RefusalKind::FolderEmpty, "用此功能，【文件夹】的路径请完整填写"},
        {at("missing"), RefusalKind::FolderMissing, "【文件夹】不存在：" + at("missing")},
        {at("notes.txt"), RefusalKind::FolderNotFolder,
         "【文件夹】不是文件夹，而是一个文件：" + at("notes.txt")},
        {at("tree"), std::nullopt, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        const auto refusal = checkFolderScan({c.folder});
        ASSERT_EQ(refusal.has_value(), c.kind.has_value());
        if (refusal) {
            EXPECT_EQ(refusal->kind, *c.kind);
            EXPECT_EQ(refusal->message, c.message);
        }
    }
}

TEST_F(SearchChecks, AFolderThatCannotBeListedIsRefusedWithTheReason) {
    // With no permission bits the folder exists but cannot be listed. The probe tells whether that
    // holds for the user running the test.
    fs::permissions(dir / "tree", fs::perms::none);
    std::error_code ec;
    const fs::directory_iterator probe(dir / "tree", ec);
    const bool listable = !ec;
    const auto refusal = checkFolderScan({at("tree")});
    // Permissions are restored before any assertion, so the temporary folder can still be removed
    // if an assertion fails.
    fs::permissions(dir / "tree", fs::perms::owner_all);
    if (listable)
        GTEST_SKIP() << "permission bits do not bind this user";
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->kind, RefusalKind::FolderUnlistable);
    EXPECT_TRUE(refusal->message.startsWith("【文件夹】无法打开（")) << refusal->message.toStdString();
    EXPECT_TRUE(refusal->message.endsWith("）：" + at("tree")));
    EXPECT_FALSE(refusal->reason.isEmpty());
}

TEST(SearchRequests, TheBoundValuesAndARequestRoundTrip) {
    BoundValues values;
    values.var1 = "a.jpg";
    values.var2 = "folder";
    // Full-width digits parse as 70. writeRequest then writes the number back as ASCII "70".
    values.var3 = "７０"; // the window reads any script's digits
    values.numberChosen = 2;
    values.var5 = true;
    const SearchRequest request = searchRequestOf(values);
    EXPECT_EQ(request.picture, "a.jpg");
    EXPECT_EQ(request.folder, "folder");
    EXPECT_EQ(request.threshold, 70);
    EXPECT_EQ(request.measure, 2);
    EXPECT_TRUE(request.singleFolder);

    BoundValues written;
    writeRequest(request, written);
    EXPECT_EQ(written.var3, "70");
    EXPECT_EQ(searchRequestOf(written).threshold, 70);
    EXPECT_EQ(written.var1, values.var1);
    EXPECT_EQ(written.var2, values.var2);
    EXPECT_EQ(written.numberChosen, 2);
    EXPECT_TRUE(written.var5);

    // A decimal is not a whole number, so the threshold is empty.
    values.var3 = "8.5";
    EXPECT_FALSE(searchRequestOf(values).threshold);
}

} // namespace
