/*
 * Formats the kept result rows for standard output. They are written either as tab-separated
 * lines, with escapeField keeping each row on one line, or as one compact JSON object keyed by
 * jsonFieldNames. Both keep the order given and take each field from the row's texts.
 */
#include "Output.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace vantorix::cli {

QString escapeField(const QString& text) {
    const auto special = [](QChar c) {
        return c == QLatin1Char('\\') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
               c == QLatin1Char('\r');
    };
    // A text without any of the four characters is returned as it is.
    if (std::none_of(text.begin(), text.end(), special))
        return text;
    QString escaped;
    escaped.reserve(text.size());
    // For example, the three characters a, tab, b become the four characters a, backslash, t, b.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            escaped += QStringLiteral("\\\\");
            break;
        case '\t':
            escaped += QStringLiteral("\\t");
            break;
        case '\n':
            escaped += QStringLiteral("\\n");
            break;
        case '\r':
            escaped += QStringLiteral("\\r");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

void writeLines(QTextStream& out, const std::vector<const ResultRow*>& rows) {
    for (const ResultRow* row : rows) {
        for (int c = 0; c < kColumnCount; ++c) {
            if (c > 0)
                out << '\t';
            out << escapeField(row->texts[std::size_t(c)]);
        }
        out << '\n';
    }
}

const std::array<QString, kColumnCount>& jsonFieldNames() {
    // Indexed by column number, so the order must follow the table's columns: index 0 is the score
    // and 7 the remark.
    static const std::array<QString, kColumnCount> names{
        QStringLiteral("score"),     QStringLiteral("folder"),  QStringLiteral("name"),
        QStringLiteral("extension"), QStringLiteral("size_kb"), QStringLiteral("dimensions"),
        QStringLiteral("time"),      QStringLiteral("remark")};
    return names;
}

void writeJson(QTextStream& out, const std::vector<const ResultRow*>& rows, const QStringList& errors,
               double elapsedSeconds) {
    QJsonArray jsonRows;
    for (const ResultRow* row : rows) {
        QJsonObject object;
        for (int c = 0; c < kColumnCount; ++c)
            object.insert(jsonFieldNames()[std::size_t(c)], row->texts[std::size_t(c)]);
        jsonRows.append(object);
    }
    QJsonObject document;
    document.insert(QStringLiteral("rows"), jsonRows);
    document.insert(QStringLiteral("errors"), QJsonArray::fromStringList(errors));
    // elapsed_s is written as a JSON number of seconds, not as text.
    document.insert(QStringLiteral("elapsed_s"), elapsedSeconds);
    out << QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact)) << '\n';
}

} // namespace vantorix::cli
