#include "profileapply.h"

#include "driverops.h"

#include <QFileInfo>

namespace ProfileApply {

namespace {

// The channel list entry of the two-channel window that stands for output 3.
constexpr int TwoChannelListCH02 = 2;
constexpr int TwoChannelOutputOfCH02 = 3;

} // namespace

bool familyOfFile(const QString &path, DriverFamily *family)
{
    const QString name = QFileInfo(path).fileName();
    for (DriverFamily f :
         {DriverFamily::ThreeChannel, DriverFamily::TwoChannel, DriverFamily::SingleChannel}) {
        if (name.compare(QLatin1String(familyInfo(f).profileFile), Qt::CaseInsensitive) == 0) {
            *family = f;
            return true;
        }
    }
    return false;
}

bool apply(UARTSerial &link, DriverFamily family, const ProfileValues &values,
           const std::function<void(const QString &, bool)> &step)
{
    using DriverOps::Verify;
    bool all = true;
    auto report = [&](const QString &name, bool ok) {
        all = all && ok;
        step(name, ok);
    };

    const int current = clampCurrent(decimalValue(values.current));
    if (family == DriverFamily::SingleChannel) {
        report(QStringLiteral("busPower"),
               DriverOps::writeBusPower(link, values.busPower, Verify::Judge));
        report(QStringLiteral("outputCurrent"),
               DriverOps::programSingleCurrent(link, current, Verify::Judge));
    } else {
        // The profile's channel state carries CH02 as 2 and CH03 as 4; the
        // three-channel mask has the same bits, the two-channel driver's CH02
        // is its output 3.
        const int mask = family == DriverFamily::ThreeChannel
                             ? values.channelState
                             : twoChannelMask(values.channelState & 2);
        report(QStringLiteral("channelMask"),
               DriverOps::writeChannelMask(link, mask, Verify::Judge));
        const int pause =
            family == DriverFamily::ThreeChannel ? SettingsMap::AddressModeUnlockPauseMs : 0;
        report(QStringLiteral("addressMode"),
               DriverOps::writeAddressMode(link, values.addressMode, pause, Verify::Judge));
        report(QStringLiteral("busPower"),
               DriverOps::writeBusPower(link, values.busPower, Verify::Judge));
        int channel = values.currentChannel;
        if (family == DriverFamily::TwoChannel && channel == TwoChannelListCH02)
            channel = TwoChannelOutputOfCH02;
        report(QStringLiteral("outputCurrent"),
               DriverOps::programOutputCurrent(link, channel, current, Verify::Judge) == 0);
    }
    const int trigger = clampOtpTrigger(decimalValue(values.otpTrigger));
    report(QStringLiteral("otp"),
           DriverOps::writeOtp(link, trigger, values.ntcType, Verify::Judge));
    // Last, since programming the current recalls the maximum level. DALI
    // answers nothing to a direct level, so there is nothing to confirm.
    DriverOps::directArcPower(link, values.dimLevel);
    return all;
}

} // namespace ProfileApply
