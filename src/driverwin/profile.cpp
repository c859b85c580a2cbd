/*
 * Saves and loads one driver family's settings as a key/value profile. save() clears the store,
 * writes the keys the family uses, syncs, and then reads the file from disk to confirm that the
 * keys arrived. load() does the reverse and accepts hand-edited or damaged files: a missing or
 * unusable value is replaced by a fallback or a limit, so loading reports no error. The
 * single-channel family has no address mode, channel choice or channel state, so both directions
 * skip those keys.
 */
#include "profile.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSettings>
#include <QStringList>

namespace {

const QString kAddressMode = QStringLiteral("AddressMode");
const QString kBusPower = QStringLiteral("DALIBusPower");
const QString kCurrentChannel = QStringLiteral("CurrentProgrammingChannel");
const QString kCurrentValue = QStringLiteral("CurrentProgrammingValue");
const QString kOtpTrigger = QStringLiteral("OTPTriggerPoint");
const QString kDimLevel = QStringLiteral("CurrentDimLevel");
const QString kNtcType = QStringLiteral("NTCType");
const QString kChannelState = QStringLiteral("ChannelState");

constexpr int MaxLevel = 254;

QString text(const QSettings &file, const QString &key, const QString &fallback)
{
    // QSettings reads a value with an unquoted comma as a list, and a list of several items
    // converts to an empty string. The digit checks in load() then replace it with the default.
    return file.value(key, fallback).toString();
}

// A whole number, signed or not; false for anything else.
bool number(const QString &value, qint64 *out)
{
    // toLongLong() returns 0 on failure, so the output is overwritten even when the result is
    // false.
    bool ok = false;
    *out = value.toLongLong(&ok);
    return ok;
}

// A two-item list: a number other than 0 selects the second item.
int twoItemIndex(const QSettings &file, const QString &key)
{
    qint64 v = 0;
    // A missing key or plain text gives 0, while "-1" gives 1.
    return number(text(file, key, QStringLiteral("0")), &v) && v != 0 ? 1 : 0;
}

// True when the file on disk sets every one of the keys.
bool holdsKeys(const QString &path, const QStringList &keys)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QSet<QString> set;
    // Lines are split by hand because the QSettings object could answer from memory. A section
    // header such as [General] has no equals sign and is skipped.
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        const int eq = line.indexOf('=');
        if (eq > 0)
            set.insert(QString::fromUtf8(line.left(eq).trimmed()));
    }
    for (const QString &key : keys)
        if (!set.contains(key))
            return false;
    return true;
}

} // namespace

namespace Profile {

QString filePath(const QString &directory, DriverFamily family)
{
    return QDir(directory).filePath(QString::fromLatin1(familyInfo(family).profileFile));
}

bool save(QSettings &file, DriverFamily family, const ProfileValues &values)
{
    const bool multiChannel = family != DriverFamily::SingleChannel;
    QStringList written;
    const auto put = [&](const QString &key, const QVariant &value) {
        file.setValue(key, value);
        written.append(key);
    };
    // Clearing first removes keys left by another family's profile, which would otherwise survive
    // beside the new ones.
    file.clear();
    if (multiChannel)
        put(kAddressMode, values.addressMode);
    put(kBusPower, values.busPower);
    if (multiChannel)
        put(kCurrentChannel, values.currentChannel);
    put(kCurrentValue, values.current);
    put(kOtpTrigger, values.otpTrigger);
    put(kDimLevel, values.dimLevel);
    put(kNtcType, values.ntcType);
    if (multiChannel)
        put(kChannelState, values.channelState);
    // The write must reach the disk before the status and the file itself are checked.
    file.sync();
    // Reading a malformed old file leaves a FormatError in the status, but the
    // write replaces that file whole. Only a write that failed, or a file that
    // does not hold the keys afterwards, is a failed save.
    if (file.status() == QSettings::AccessError)
        return false;
    return holdsKeys(file.fileName(), written);
}

ProfileValues load(const QSettings &file, DriverFamily family)
{
    ProfileValues v;
    const ProfileValues defaults;

    if (family != DriverFamily::SingleChannel) {
        const QString state = text(file, kChannelState, QStringLiteral("7"));
        if (family == DriverFamily::ThreeChannel) {
            const QStringList known{QStringLiteral("1"), QStringLiteral("3"),
                                    QStringLiteral("5"), QStringLiteral("7")};
            // Unlisted states fall back to 7, so "2" becomes 7.
            v.channelState = known.contains(state) ? state.toInt() : 7;
        } else {
            // Anything but "1" gives 3, including the "7" that stands for a missing key.
            v.channelState = state == QLatin1String("1") ? 1 : 3;
        }

        v.addressMode = twoItemIndex(file, kAddressMode);

        const int lastChannel = family == DriverFamily::ThreeChannel ? 3 : 2;
        qint64 channel = 0;
        // Text that is no number gives 0, but a number out of range gives 1. With two channels,
        // "2" is kept and "3" becomes 1.
        if (!number(text(file, kCurrentChannel, QStringLiteral("0")), &channel))
            v.currentChannel = 0;
        else if (channel >= 0 && channel <= lastChannel)
            v.currentChannel = static_cast<int>(channel);
        else
            v.currentChannel = 1;
    }

    v.busPower = twoItemIndex(file, kBusPower);

    const QString current = text(file, kCurrentValue, defaults.current);
    // The digits are kept as text and not limited here; "-5" or an empty value gives the default.
    v.current = isDecimalDigits(current) ? current : defaults.current;
    const QString trigger = text(file, kOtpTrigger, defaults.otpTrigger);
    v.otpTrigger = isDecimalDigits(trigger) ? trigger : defaults.otpTrigger;

    v.ntcType = twoItemIndex(file, kNtcType);

    const QString level = text(file, kDimLevel, QString::number(defaults.dimLevel));
    // "300" becomes 254. decimalValue() stops at 1000000000, so very long digit strings are capped
    // as well.
    v.dimLevel = isDecimalDigits(level)
                     ? static_cast<int>(qMin<qint64>(decimalValue(level), MaxLevel))
                     : defaults.dimLevel;
    return v;
}

} // namespace Profile
