#pragma once
// Memory banks 202 and 203, energy reporting: a scale byte followed by the
// value, for active and apparent energy and power.

#include <QString>
#include <QVector>

namespace EnergyBank {

// Where each value lives is the item table's (addon/bankitems.h): the
// value's bytes follow its scale byte, and the item's width counts both.

// The power of ten of a scale byte: 250 to 255 stand for -6 to -1, every
// other byte is a non-negative exponent of its own value.
int exponent(int scaleByte);

// The shown quantity of a read: bytes[0] is the scale byte, the rest the
// value, most significant first.
QString valueText(const QVector<int> &bytes);

} // namespace EnergyBank
