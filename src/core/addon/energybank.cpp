/*
 * Turns the bytes of one energy reading into display text, the first byte giving the power of ten
 * for the rest.
 */
#include "core/addon/energybank.h"

#include "core/addon/numbertext.h"

namespace EnergyBank {

namespace {

constexpr int FirstNegativeScale = 250;

} // namespace

int exponent(int scaleByte)
{
    return scaleByte >= FirstNegativeScale ? scaleByte - 256 : scaleByte;
}

QString valueText(const QVector<int> &bytes)
{
    if (bytes.isEmpty())
        return QString();
    quint64 value = 0;
    for (int i = 1; i < bytes.size(); ++i)
        value = (value << 8) | quint64(bytes.at(i) & 0xFF);
    // Bytes 254, 0, 123 give the value 123 with exponent -2, shown as 1.23.
    return NumberText::scaled(value, exponent(bytes.first()));
}

} // namespace EnergyBank
