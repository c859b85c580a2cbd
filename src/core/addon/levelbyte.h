#pragma once
// Output levels as the driver keeps them in its profile banks: one byte spans 0 to 100 %.

#include <QtGlobal>

namespace LevelByte {

constexpr int MaxPercent = 100;
constexpr int MaxByte = 255;

// num / den rounded to the nearest integer, a tie going to the even one.
// The driver's tools round this way, so a profile written and read back
// here shows the values it was written with. num >= 0, den > 0.
qint64 divideHalfEven(qint64 num, qint64 den);

// The byte that stores a level in percent, or -1 for a level outside 0 to
// 100 %, which no byte can hold (it must not be sent wrapped).
int fromPercent(int percent);
// The level in percent of a stored byte (0 to 255).
int toPercent(int byte);

} // namespace LevelByte
