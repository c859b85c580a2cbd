#include "core/addon/numbertext.h"

#include <limits>

namespace NumberText {

namespace {

constexpr int ShownDecimals = 3;
// 10^19 is the largest power of ten below 2^64.
constexpr int MaxDigits = 19;

quint64 powerOfTen(int n)
{
    quint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

} // namespace

Entry parseDecimal(const QString &text, quint64 *value)
{
    if (text.isEmpty())
        return Entry::NotDecimal;
    constexpr quint64 max = std::numeric_limits<quint64>::max();
    quint64 number = 0;
    bool tooLarge = false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return Entry::NotDecimal;
        const quint64 digit = quint64(c.unicode() - '0');
        // Keep scanning after an overflow: a later letter still makes the
        // text not decimal, which is the more useful notice.
        if (tooLarge || number > (max - digit) / 10)
            tooLarge = true;
        else
            number = number * 10 + digit;
    }
    if (tooLarge)
        return Entry::TooLarge;
    *value = number;
    return Entry::Ok;
}

QString scaled(quint64 value, int exponent)
{
    if (exponent >= 0) {
        QString text = QString::number(value);
        if (value != 0)
            text += QString(exponent, QLatin1Char('0'));
        return text;
    }
    int decimals = -exponent;
    if (decimals > ShownDecimals + MaxDigits) {
        // Below half a thousandth for every 64-bit value.
        value = 0;
        decimals = ShownDecimals;
    } else if (decimals > ShownDecimals) {
        // Round half up to three decimals.
        const quint64 divisor = powerOfTen(decimals - ShownDecimals);
        const quint64 rest = value % divisor;
        value /= divisor;
        if (rest >= divisor - rest)
            ++value;
        decimals = ShownDecimals;
    }
    const quint64 unit = powerOfTen(decimals);
    QString fraction =
        QString::number(value % unit).rightJustified(decimals, QLatin1Char('0'));
    while (fraction.size() > 1 && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    return QString::number(value / unit) + QLatin1Char('.') + fraction;
}

} // namespace NumberText
