/*
 * Checks, limits and converts setting values before they go to a driver, without touching the
 * link.
 */
#include "core/driver/settingsmap.h"

bool isDecimalDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

int clampCurrent(qint64 mA)
{
    return static_cast<int>(qBound<qint64>(SettingsMap::CurrentMin, mA, SettingsMap::CurrentMax));
}

int clampOtpTrigger(qint64 celsius)
{
    return static_cast<int>(qBound<qint64>(SettingsMap::OtpMin, celsius, SettingsMap::OtpMax));
}

int threeChannelMask(int box, bool enable, bool otherChecked)
{
    // Box 2 switched on with box 3 checked gives 3 + 4 = 7; switched off, 1 + 4 = 5.
    if (box == 2)
        return (enable ? 3 : 1) + (otherChecked ? 4 : 0);
    return (enable ? 5 : 1) + (otherChecked ? 2 : 0);
}

int twoChannelMask(bool enable)
{
    return enable ? 5 : 1;
}

qint64 decimalValue(const QString &digits)
{
    constexpr qint64 bound = 1000000000;
    qint64 v = 0;
    for (QChar c : digits) {
        v = v * 10 + (c.unicode() - '0');
        // Checked after each digit, so v stays far below the qint64 limit however long the text
        // is.
        if (v > bound)
            return bound;
    }
    return v;
}
