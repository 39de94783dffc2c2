#include "Sieve.h"

#include "common/Text.h"
#include "scans/ResultRows.h"

#include <vector>

namespace vantorix {

namespace {

QString dimensionPart(const ResultRow& row, int part) {
    const QStringList parts = row.dimensions().split(QLatin1Char('*'));
    if (part >= parts.size())
        throw ReadError("no height in: " + row.dimensions().toStdString());
    return parts[part];
}

// The tests in their order. `limits` hands out each limit only when its test is reached,
// so a limit is read just for the rows that passed every earlier test.
template <class Limits> bool passes(const ResultRow& row, Limits& limits) {
    if (const auto min = limits.minSizeKb()) {
        if (!(rowSizeKb(row) >= *min))
            return false;
    }
    if (const auto min = limits.minWidth()) {
        if (!(*min <= rowWidth(row)))
            return false;
    }
    if (const auto min = limits.minHeight()) {
        if (!(*min <= rowHeight(row)))
            return false;
    }
    if (const auto first = limits.firstDate()) {
        if (!(*first <= rowDate(row)))
            return false;
    }
    if (const auto last = limits.lastDate()) {
        if (!(rowDate(row) <= *last))
            return false;
    }
    return true;
}

struct GivenLimits {
    const SieveLimits& l;
    std::optional<double> minSizeKb() const { return l.minSizeKb; }
    std::optional<long long> minWidth() const { return l.minWidth; }
    std::optional<long long> minHeight() const { return l.minHeight; }
    std::optional<QDate> firstDate() const { return l.firstDate; }
    std::optional<QDate> lastDate() const { return l.lastDate; }
};

// The limits as the controls show them at the moment each is needed.
struct BoundLimits {
    const BoundValues& v;
    std::optional<double> minSizeKb() const { return doubleOrThrow(v.var7); }
    std::optional<long long> minWidth() const { return wholeNumberOrThrow(v.var8_1); }
    std::optional<long long> minHeight() const { return wholeNumberOrThrow(v.var8_2); }
    std::optional<QDate> firstDate() const { return dateOrThrow(v.var9_1); }
    std::optional<QDate> lastDate() const { return dateOrThrow(v.var9_2); }
};

} // namespace

double rowSizeKb(const ResultRow& row) {
    return doubleOrThrow(row.sizeKb());
}

long long rowWidth(const ResultRow& row) {
    return wholeNumberOrThrow(dimensionPart(row, 0));
}

long long rowHeight(const ResultRow& row) {
    return wholeNumberOrThrow(dimensionPart(row, 1));
}

QDate rowDate(const ResultRow& row) {
    const QString& stamp = row.time();
    qsizetype end = 0;
    while (end < stamp.size() && !stamp[end].isSpace())
        ++end;
    return dateOrThrow(stamp.left(end));
}

bool rowPasses(const ResultRow& row, const SieveLimits& limits) {
    GivenLimits given{limits};
    return passes(row, given);
}

void sieve(AppState& state) {
    const BoundValues& v = state.values;
    // A text of blanks is not empty: it passes here and fails where a row reaches its test.
    for (const QString* limit : {&v.var7, &v.var8_1, &v.var8_2, &v.var9_1, &v.var9_2}) {
        if (limit->isEmpty()) {
            state.window.selectTab(1);
            state.window.messageBox(kTitleOops, QStringLiteral("【文件限制】请完整填写"));
            return;
        }
    }
    // A limit that does not read would end the filter part way through the rows; each is
    // checked before any row, and named.
    struct Limit {
        const QString* text;
        bool ok;
        const char* message;
    };
    const Limit limits[] = {
        {&v.var7, readDouble(v.var7).has_value(),
         "【图片大小】无法识别：“%1”。请填写一个数字（单位KB），例如100。"},
        {&v.var8_1, readWholeNumber(v.var8_1).has_value(),
         "【最小尺寸】的宽度无法识别：“%1”。请填写一个整数（单位像素），例如60。"},
        {&v.var8_2, readWholeNumber(v.var8_2).has_value(),
         "【最小尺寸】的高度无法识别：“%1”。请填写一个整数（单位像素），例如40。"},
        {&v.var9_1, readDate(v.var9_1).has_value(),
         "【日期区间】的起始日期无法识别：“%1”。请按“年-月-日”填写一个存在的日期，例如2020-05-07。"},
        {&v.var9_2, readDate(v.var9_2).has_value(),
         "【日期区间】的结束日期无法识别：“%1”。请按“年-月-日”填写一个存在的日期，例如2020-05-07。"},
    };
    for (const Limit& limit : limits) {
        if (!limit.ok) {
            state.window.selectTab(1);
            state.window.messageBox(kTitleOops, QString::fromUtf8(limit.message).arg(*limit.text));
            return;
        }
    }
    // Every row is tested before the table changes, so a failed reading leaves it whole.
    BoundLimits bound{v};
    std::vector<ResultRow> kept;
    for (int i = 0; i < state.tree.size(); ++i) {
        if (passes(state.tree.row(i), bound))
            kept.push_back(state.tree.row(i));
    }
    delButton(state.tree);
    for (ResultRow& row : kept)
        state.tree.append(std::move(row));
}

} // namespace vantorix
