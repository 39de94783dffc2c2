/*
 * Converts between numbers, dates and text. Numbers are written in shortest round-trip form,
 * rounding is half-even through decimal text, and the readers of whole numbers, doubles and dates
 * are strict. Every reader first runs asciiDigits, which maps any script's decimal digits to ASCII
 * and replaces other non-ASCII characters with a byte no rule accepts, so the parsers only see
 * ASCII. The throwing variants wrap the optional readers.
 */
#include "Text.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantorix {

QString numberText(double value) {
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    char buf[400];
    // Fixed format without a precision gives the shortest digits that read back exactly. 400
    // characters hold any double in this form. A whole value such as 100 prints as "100", hence
    // the ".0" added below.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    std::string s(buf, res.ptr);
    if (s.find('.') == std::string::npos)
        s += ".0";
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

double roundHalfEven(double value, int places) {
    if (!std::isfinite(value))
        return value;
    // to_chars with a precision rounds the exact binary value, ties to even.
    char buf[400];
    // from_chars then picks the double nearest that decimal text. For example,
    // roundHalfEven(1.125, 2) formats "1.12" and reads back 1.12.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, places);
    double out = 0;
    std::from_chars(buf, res.ptr, out);
    return out;
}

namespace {

std::vector<char32_t> codePoints(const QString& text) {
    std::vector<char32_t> out;
    const auto ucs4 = text.toUcs4();
    out.assign(ucs4.begin(), ucs4.end());
    return out;
}

bool isBlank(char32_t c) {
    return QChar::isSpace(c);
}

// Digit value of any script's decimal digit, or -1.
int digitOf(char32_t c) {
    if (QChar::category(c) != QChar::Number_DecimalDigit)
        return -1;
    return QChar::digitValue(c);
}

// Trims blanks and turns every decimal digit into its ASCII form; anything else is kept.
std::string asciiDigits(const QString& text, bool trim) {
    auto cps = codePoints(text);
    std::size_t b = 0, e = cps.size();
    // readDate passes false, so blanks around a date make it fail.
    if (trim) {
        while (b < e && isBlank(cps[b]))
            ++b;
        while (e > b && isBlank(cps[e - 1]))
            --e;
    }
    std::string out;
    for (std::size_t i = b; i < e; ++i) {
        int d = digitOf(cps[i]);
        if (d >= 0)
            out += char('0' + d);
        else if (cps[i] < 0x80)
            out += char(cps[i]);
        else
            out += '\x01'; // never valid in any rule
    }
    return out;
}

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::optional<long long> readWholeNumber(const QString& text) {
    const std::string s = asciiDigits(text, true);
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    // An empty or blank text, or a lone sign, has no digits and reads as nothing.
    if (i == s.size())
        return std::nullopt;
    long long value = 0;
    bool saturated = false;
    for (; i < s.size(); ++i) {
        if (!isAsciiDigit(s[i]))
            return std::nullopt;
        int d = s[i] - '0';
        // Tests before multiplying whether value*10+d would pass LLONG_MAX. For example,
        // "9223372036854775808" saturates at its last digit. Later digits are still checked but
        // ignored.
        if (!saturated && value > (LLONG_MAX - d) / 10)
            saturated = true;
        if (!saturated)
            value = value * 10 + d;
    }
    if (saturated)
        return negative ? LLONG_MIN : LLONG_MAX;
    return negative ? -value : value;
}

std::optional<double> readDouble(const QString& text) {
    const std::string s = asciiDigits(text, true);
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    // This scan only checks the shape: an optional sign, then digits with an optional point and at
    // least one digit, then an optional exponent that has digits. ".5" and "5." pass; "." and
    // "inf" do not.
    std::size_t intDigits = 0, fracDigits = 0;
    while (i < s.size() && isAsciiDigit(s[i]))
        ++i, ++intDigits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isAsciiDigit(s[i]))
            ++i, ++fracDigits;
    }
    if (intDigits + fracDigits == 0)
        return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        std::size_t expDigits = 0;
        while (i < s.size() && isAsciiDigit(s[i]))
            ++i, ++expDigits;
        if (expDigits == 0)
            return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt;
    // from_chars takes no leading '+'.
    const char* first = s.data() + (s[0] == '+' ? 1 : 0);
    double value = 0;
    auto res = std::from_chars(first, s.data() + s.size(), value);
    if (res.ec == std::errc::result_out_of_range) {
        // Overflow reads as infinity and underflow as zero, as a correctly rounded read would.
        return std::strtod(std::string(first, s.data() + s.size()).c_str(), nullptr);
    }
    if (res.ec != std::errc() || res.ptr != s.data() + s.size())
        return std::nullopt;
    return value;
}

std::optional<QDate> readDate(const QString& text) {
    const std::string s = asciiDigits(text, false);
    std::size_t i = 0;
    // digits reads between minCount and maxCount digits and advances i. A one- or two-digit month
    // both read, and a fifth year digit makes the following dash check fail.
    auto digits = [&](std::size_t minCount, std::size_t maxCount) -> std::optional<int> {
        std::size_t n = 0;
        int v = 0;
        while (i < s.size() && n < maxCount && isAsciiDigit(s[i])) {
            v = v * 10 + (s[i] - '0');
            ++i, ++n;
        }
        if (n < minCount)
            return std::nullopt;
        return v;
    };
    auto dash = [&] {
        if (i < s.size() && s[i] == '-') {
            ++i;
            return true;
        }
        return false;
    };
    auto year = digits(4, 4);
    if (!year || !dash())
        return std::nullopt;
    auto month = digits(1, 2);
    if (!month || !dash())
        return std::nullopt;
    auto day = digits(1, 2);
    if (!day || i != s.size())
        return std::nullopt;
    if (*year < 1)
        return std::nullopt;
    QDate date(*year, *month, *day);
    // QDate checks the day against its month and leap years, so a 31st in a 30-day month gives
    // nothing.
    if (!date.isValid())
        return std::nullopt;
    return date;
}

long long wholeNumberOrThrow(const QString& text) {
    if (auto v = readWholeNumber(text))
        return *v;
    throw ReadError("not a whole number: " + text.toStdString());
}

double doubleOrThrow(const QString& text) {
    if (auto v = readDouble(text))
        return *v;
    throw ReadError("not a number: " + text.toStdString());
}

QDate dateOrThrow(const QString& text) {
    if (auto v = readDate(text))
        return *v;
    throw ReadError("not a date: " + text.toStdString());
}

QString errorReasonText(const std::error_code& error) {
    // A zero code, meaning no error, still gets a phrase, so a message box never shows an empty
    // reason.
    if (!error)
        return QStringLiteral("原因不明");
    // Comparing the portable condition rather than the raw code lets the same checks match each
    // platform's error numbers.
    const std::error_condition c = error.default_error_condition();
    if (c == std::errc::permission_denied || c == std::errc::operation_not_permitted)
        return QStringLiteral("没有权限");
    if (c == std::errc::no_space_on_device)
        return QStringLiteral("磁盘已满");
    if (c == std::errc::read_only_file_system)
        return QStringLiteral("磁盘是只读的");
    if (c == std::errc::no_such_file_or_directory)
        return QStringLiteral("路径不存在");
    if (c == std::errc::not_a_directory || c == std::errc::file_exists)
        return QStringLiteral("路径上有同名的文件挡住了");
    if (c == std::errc::is_a_directory)
        return QStringLiteral("那是一个文件夹");
    if (c == std::errc::too_many_symbolic_link_levels)
        return QStringLiteral("符号链接绕成了圈");
    if (c == std::errc::filename_too_long)
        return QStringLiteral("路径太长");
    // Any other error falls back to the system's message, decoded from the local 8-bit encoding.
    return QStringLiteral("系统错误：") + QString::fromLocal8Bit(error.message().c_str());
}

} // namespace vantorix
