/*
 * Converts levels between percent and byte, both directions sharing one rounding rule.
 */
#include "core/addon/levelbyte.h"

namespace LevelByte {

qint64 divideHalfEven(qint64 num, qint64 den)
{
    const qint64 quotient = num / den;
    const qint64 twiceRest = 2 * (num % den);
    if (twiceRest > den || (twiceRest == den && quotient % 2 != 0))
        return quotient + 1;
    return quotient;
}

int fromPercent(int percent)
{
    if (percent < 0 || percent > MaxPercent)
        return -1;
    // 50 % gives 12750 / 100, a tie at 127.5 that goes to 128; toPercent turns 128 back into 50.
    return int(divideHalfEven(qint64(percent) * MaxByte, MaxPercent));
}

int toPercent(int byte)
{
    return int(divideHalfEven(qint64(byte) * MaxPercent, MaxByte));
}

} // namespace LevelByte
