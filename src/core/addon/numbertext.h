#pragma once
// Decimal entries of the memory-bank fields and the texts that show stored
// numbers: scaled by a power of ten, in tenths, hundredths or with an offset.

#include <QString>
#include <QtGlobal>

namespace NumberText {

enum class Entry {
    Ok,
    NotDecimal, // empty, or a character other than the digits 0 to 9
    TooLarge,   // more than 64 bits: refused rather than wrapped
};

// Reads a field's text as an unsigned number. Only the ASCII digits count;
// signs, blanks and other scripts' digits make the text not decimal.
Entry parseDecimal(const QString &text, quint64 *value);

// value x 10^exponent. A non-negative exponent gives the exact integer, however
// large; a negative one the number rounded half up to three decimals, without
// trailing zeros but with at least one decimal (123, -2 gives 1.23; 10, -1
// gives 1.0; 5, -6 gives 0.0). Exact decimal arithmetic throughout, so no
// digit is lost to floating point.
QString scaled(quint64 value, int exponent);

inline QString tenths(quint64 stored) { return scaled(stored, -1); }
inline QString hundredths(quint64 stored) { return scaled(stored, -2); }
// A temperature byte stored with an offset of 60 degrees.
inline QString minus60(int stored) { return QString::number(stored - 60); }

} // namespace NumberText
