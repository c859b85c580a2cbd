#pragma once
// Memory banks 202 and 203, energy reporting: a scale byte followed by the
// value, for active and apparent energy and power.

#include <QString>
#include <QVector>

namespace EnergyBank {

struct EnergyValue
{
    int bank;
    int scaleLocation; // the value's bytes follow it
    int width;
};
constexpr EnergyValue ActiveEnergy{202, 4, 6};
constexpr EnergyValue ActivePower{202, 11, 4};
constexpr EnergyValue ApparentEnergy{203, 4, 6};
constexpr EnergyValue ApparentPower{203, 11, 4};

// The power of ten of a scale byte: 250 to 255 stand for -6 to -1, every
// other byte is a non-negative exponent of its own value.
int exponent(int scaleByte);

// The shown quantity of a read: bytes[0] is the scale byte, the rest the
// value, most significant first.
QString valueText(const QVector<int> &bytes);

} // namespace EnergyBank
