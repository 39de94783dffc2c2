/*
 * Tests the text helpers. numberText writes the shortest text that reads back as the same double,
 * and roundHalfEven rounds the exact binary value. readWholeNumber, readDouble and readDate return
 * an empty optional for text they reject.
 */
#include "common/Text.h"

#include <gtest/gtest.h>

#include <climits>

using namespace vantorix;

// A whole value always carries a ".0", and small values such as 1e-5 are written out without an
// exponent.
TEST(NumberText, ShortestRoundTripWithAPoint) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {100, "100.0"},
        {97.62, "97.62"},
        {0.04 * 2499, "99.96000000000001"},
        {0, "0.0"},
        {85, "85.0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-2.5, "-2.5"},
        {1e-5, "0.00001"},
        {2.346, "2.346"},
        {123456789.0, "123456789.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numberText(c.value).toStdString(), c.text) << c.value;
}

// Ties go to the even digit only when the stored double is an exact tie: 1.125 and 0.125 are
// exact, so they give 1.12; 2.675 is stored slightly below, so it gives 2.67.
TEST(NumberText, RoundsTheExactValueHalfToEven) {
    const struct {
        double value;
        int places;
        double expected;
    } cases[] = {
        {1.125, 2, 1.12},
        {1.375, 2, 1.38},
        {2.675, 2, 2.67} /* 2.67499999... */,
        {0.04 * 2499, 2, 99.96},
        {100 - 2.38 * 6, 2, 85.72},
        {0.5, 0, 0.0},
        {1.5, 0, 2.0},
        {2.0005, 3, 2.001} /* 2.000500000000000167 */,
        {0.125, 2, 0.12},
        {1152 / 1024.0, 2, 1.12},
        {102399 / 1024.0, 2, 100.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roundHalfEven(c.value, c.places), c.expected) << c.value << " to " << c.places;
    // Rounding 100 - 2.38 * 5 to two places gives the double nearest 88.1, which numberText prints
    // without a trailing zero.
    EXPECT_EQ(numberText(roundHalfEven(100 - 2.38 * 5, 2)).toStdString(), "88.1");
}

// Surrounding whitespace, a sign and decimal digits from other scripts are accepted. Points,
// exponents, separators and suffixes are rejected, and a value that overflows becomes LLONG_MAX.
TEST(ReadingRules, WholeNumbers) {
    const struct {
        const char* text;
        std::optional<long long> value;
    } cases[] = {
        {"85", 85},
        {" 85 ", 85},
        {"+7", 7},
        {"-3", -3},
        {"０８５", 85} /* full-width */,
        {"٨٥", 85} /* Arabic-Indic */,
        {"\t12\n", 12},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"8.5", std::nullopt},
        {"1e2", std::nullopt},
        {"8 5", std::nullopt},
        {"1_000", std::nullopt},
        {"+", std::nullopt},
        {"85%", std::nullopt},
        {"99999999999999999999999", LLONG_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readWholeNumber(QString::fromUtf8(c.text)), c.value) << c.text;
    // A digit outside the Basic Multilingual Plane (mathematical bold seven).
    EXPECT_EQ(readWholeNumber(QString::fromUcs4(U"\U0001D7D5")), 7);
}

// A point may open or close the number, and an exponent and full-width digits are accepted.
// Infinity, NaN, a dangling exponent, a lone point and a comma as decimal mark are rejected.
TEST(ReadingRules, Doubles) {
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"100", 100.0},
        {" 1.38 ", 1.38},
        {"-0.5", -0.5},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e3", 1000.0},
        {"2.5E-1", 0.25},
        {"１.５", 1.5},
        {"+2", 2.0},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"--", std::nullopt},
        {"1.2.3", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e", std::nullopt},
        {".", std::nullopt},
        {"1,5", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readDouble(QString::fromUtf8(c.text)), c.value) << c.text;
}

// Dates must be exactly a four-digit year, then a month and a day of one or two digits each,
// joined by '-', with no surrounding space. Impossible calendar days and year zero are rejected,
// while full-width digits are accepted.
TEST(ReadingRules, Dates) {
    const struct {
        const char* text;
        std::optional<QDate> value;
    } cases[] = {
        {"2020-05-07", QDate(2020, 5, 7)},     {"2020-5-7", QDate(2020, 5, 7)},
        {"2020-02-29", QDate(2020, 2, 29)},    {"２０２０-０５-０７", QDate(2020, 5, 7)},
        {"2019-02-29", std::nullopt},          {"2020-13-01", std::nullopt},
        {"2020-04-31", std::nullopt},          {" 2020-05-07", std::nullopt},
        {"2020-05-07 ", std::nullopt},         {"20-05-07", std::nullopt},
        {"2020/05/07", std::nullopt},          {"2020-005-07", std::nullopt},
        {"2020-05-07 12:00:00", std::nullopt}, {"", std::nullopt},
        {"0000-01-01", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readDate(QString::fromUtf8(c.text)), c.value) << c.text;
}
