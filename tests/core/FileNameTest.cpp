#include "measures/FileName.h"

#include <gtest/gtest.h>

namespace vantorix {
namespace {

struct NameCase {
    const char* a;
    const char* b;
    double ratio;
};

TEST(FileNameTest, CharacterOverlapRatio) {
    const NameCase cases[] = {
        {"cat01", "cat02", 0.8},
        {"aab", "abb", 0.6666666666666666}, // a repeated letter matches only as often as in both
        {"photo", "photo_copy", 0.6666666666666666},
        {"IMG_1", "img_1", 0.4}, // letter case counts
        {"DSC0001", "DSC0010", 1.0},
        {"abc", "cab", 1.0},
        {"猫咪", "小猫", 0.5},
        {"abc", "xyz", 0.0},
        {"", "abc", 0.0},
        {"", "", 1.0},
        {"a b.c", "c.b a", 1.0}, // blanks and dots are characters like any other
        // One character outside the Basic Multilingual Plane is one character, not two.
        {"\U0001F431a", "\U0001F431b", 0.5},
        {"\U0001F431", "\U0001F436", 0.0}, // both start with the same high surrogate
    };
    for (const NameCase& c : cases) {
        const QString a = QString::fromUtf8(c.a);
        const QString b = QString::fromUtf8(c.b);
        EXPECT_EQ(characterOverlapRatio(a, b), c.ratio) << c.a << " / " << c.b;
        EXPECT_EQ(characterOverlapRatio(b, a), c.ratio) << c.b << " / " << c.a;
    }
}

TEST(FileNameTest, UnpairedSurrogatesAreCharactersOfTheirOwn) {
    const QString loneHigh(QChar(char16_t(0xD83D)));
    const QString loneLow(QChar(char16_t(0xDC31)));
    EXPECT_EQ(characterOverlapRatio(loneHigh, loneLow), 0.0);
    EXPECT_EQ(characterOverlapRatio(loneHigh + QStringLiteral("x"), loneHigh + QStringLiteral("y")), 0.5);
}

} // namespace
} // namespace vantorix
