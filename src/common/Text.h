#pragma once

#include <QDate>
#include <QString>

#include <optional>
#include <stdexcept>
#include <system_error>

namespace vantorix {

// The number text: the shortest decimal that reads back as the same double, with at
// least one digit after the point (100 -> "100.0", 0.04 * 2499 -> "99.96000000000001").
QString numberText(double value);

// The double nearest to the exact value of `value` rounded to `places` decimals, ties
// to even (1.125 -> 1.12, 1.375 -> 1.38).
double roundHalfEven(double value, int places);

// Reading rules. Decimal digits of any script count; blanks around whole numbers and
// doubles are allowed. A text that breaks its rule gives nothing.
// A whole number beyond the 64-bit range saturates, which keeps every comparison right.
std::optional<long long> readWholeNumber(const QString& text);
std::optional<double> readDouble(const QString& text);
// "%Y-%m-%d": four-digit year, one- or two-digit month and day, the day must exist.
std::optional<QDate> readDate(const QString& text);

// The same readings for callers whose failure ends the command: they throw ReadError.
class ReadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
long long wholeNumberOrThrow(const QString& text);
double doubleOrThrow(const QString& text);
QDate dateOrThrow(const QString& text);

// Why a file operation failed, as a short plain phrase for a message box ("没有权限").
QString errorReasonText(const std::error_code& error);

} // namespace vantorix
