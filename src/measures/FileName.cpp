#include "FileName.h"

#include <unordered_map>
#include <vector>

namespace vantorix {

namespace {

// Code points of a UTF-16 text. A surrogate without its partner stays a character of its
// own (Windows allows such names), so two different broken names never compare equal.
std::vector<char32_t> codePoints(const QString& text) {
    std::vector<char32_t> out;
    out.reserve(std::size_t(text.size()));
    const QChar* s = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = s[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(s[i + 1].unicode())) {
            out.push_back(QChar::surrogateToUcs4(u, s[i + 1].unicode()));
            ++i;
        } else {
            out.push_back(u);
        }
    }
    return out;
}

} // namespace

double characterOverlapRatio(const QString& a, const QString& b) {
    const std::vector<char32_t> first = codePoints(a);
    const std::vector<char32_t> second = codePoints(b);
    const std::size_t length = first.size() + second.size();
    if (length == 0)
        return 1.0;
    std::unordered_map<char32_t, long long> left;
    for (char32_t c : second)
        ++left[c];
    std::size_t matches = 0;
    for (char32_t c : first)
        if (left[c]-- > 0)
            ++matches;
    return double(2 * matches) / double(length);
}

} // namespace vantorix
