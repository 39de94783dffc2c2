/*
 * Pins how a file name splits into stem and extension, which names count as candidates, and how
 * baseNameOf takes the last path component.
 */
#include "scans/Candidates.h"

#include <gtest/gtest.h>

using namespace vantorix;

// The extension starts at the last dot, except when every dot leads the name: .png and ..png have
// none. A trailing dot is itself the extension, as in photo. giving '.', and a..png splits into a.
// and .png.
TEST(ExtensionRule, StemAndExtension) {
    const struct {
        const char* name;
        const char* stem;
        const char* extension;
    } cases[] = {
        {"cat.JPG", "cat", ".JPG"}, {"a.b.png", "a.b", ".png"}, {".hidden.png", ".hidden", ".png"},
        {".png", ".png", ""},       {"..png", "..png", ""},     {"photo.", "photo", "."},
        {"noext", "noext", ""},     {"a..png", "a.", ".png"},   {"猫咪.jpeg", "猫咪", ".jpeg"},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(stemOf(name), QString::fromUtf8(c.stem)) << c.name;
        EXPECT_EQ(extensionOf(name), QString::fromUtf8(c.extension)) << c.name;
    }
}

// Only the all-lower or all-upper forms of jpg, jpeg and png qualify, so a.Png fails; .png fails
// because it has no extension at all.
TEST(CandidateTest, ExactExtensionsOnly) {
    for (const char* yes : {"a.jpg", "a.jpeg", "a.png", "a.JPG", "a.JPEG", "a.PNG", "x.y.PNG", ".h.jpg"})
        EXPECT_TRUE(isCandidate(QString::fromUtf8(yes))) << yes;
    for (const char* no :
         {"a.Png", "a.Jpg", "a.jPEG", ".png", "..jpg", "a.bmp", "a.gif", "a.", "jpg", "a.jpg.txt"})
        EXPECT_FALSE(isCandidate(QString::fromUtf8(no))) << no;
}

// Either slash or backslash ends a component, even when both are mixed in one path.
TEST(BaseName, LastComponentAfterEitherSeparator) {
    EXPECT_EQ(baseNameOf("C:/pics\\sub/cat01.jpg"), "cat01.jpg");
    EXPECT_EQ(baseNameOf("D:\\a\\b.png"), "b.png");
    EXPECT_EQ(baseNameOf("plain.png"), "plain.png");
}
