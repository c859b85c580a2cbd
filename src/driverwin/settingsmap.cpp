/*
 * Holds the fixed table of driver families and the small conversions between settings on screen
 * and numbers for the driver. The functions keep no state. Digit strings should pass
 * isDecimalDigits() before decimalValue() converts them, since the conversion itself checks
 * nothing.
 */
#include "driverwin/settingsmap.h"

namespace {
const FamilyInfo kFamilies[] = {
    {DriverFamily::ThreeChannel, 81, "NELO-R3C", "NELO-R3C Programmming Tool V0.4",
     "configNELO_R3C.ini"},
    {DriverFamily::TwoChannel, 6029, "NELO-R2C", "NELO-R2C Programmming Tool V0.4",
     "configNELO_R2C.ini"},
    {DriverFamily::SingleChannel, 86, "NELO-R1C", "NELO-R1C Programmming Tool V0.4",
     "configNELO_R1D.ini"},
};
} // namespace

const FamilyInfo &familyInfo(DriverFamily family)
{
    for (const FamilyInfo &f : kFamilies)
        if (f.family == family)
            return f;
    // A family outside the table gets the first entry, because a reference must be returned.
    return kFamilies[0];
}

bool familyFromProductIndex(int productIndex, DriverFamily *family)
{
    switch (productIndex) {
    case 129:
    case 5854:
        *family = DriverFamily::ThreeChannel;
        return true;
    case 6029:
        *family = DriverFamily::TwoChannel;
        return true;
    case 134:
        *family = DriverFamily::SingleChannel;
        return true;
    default:
        // The output is left untouched here, so callers must test the result first.
        return false;
    }
}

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
    // Bit 0 stays set. Box 2 controls the bit worth 2 and the other box the bit worth 4, so
    // enabling box 2 with the other checked gives 3 + 4 = 7.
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
        // Checking after each digit keeps the sum far below overflow, however long the text is.
        if (v > bound)
            return bound;
    }
    return v;
}
