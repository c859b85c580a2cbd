// libFuzzer harness for the profile reader: profile files come from customers
// and other PCs. Whatever a file holds, the strict reader either refuses it
// with its problems or gives values in the ranges a driver takes, and the
// window's lenient reader always gives values the window can show.

#include "core/driver/profile.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// The highest DALI arc power level.
constexpr int MaxLevel = 254;

void check(bool ok)
{
    if (!ok)
        std::abort();
}

bool inRange(const QString &text, int min, int max)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok && n >= min && n <= max;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    check(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("configNELO_R3C.ini"));
    {
        QFile file(path);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        check(file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size));
    }
    const int lines = int(std::count(data, data + size, '\n') + std::count(data, data + size, '\r'));
    for (DriverFamily family :
         {DriverFamily::ThreeChannel, DriverFamily::TwoChannel, DriverFamily::SingleChannel}) {
        const int channels = familyInfo(family).channels.size();
        ProfileValues values;
        QList<Profile::Problem> problems;
        if (Profile::readStrict(path, family, &values, &problems)) {
            check(problems.isEmpty());
            check(inRange(values.current, SettingsMap::CurrentMin, SettingsMap::CurrentMax));
            check(inRange(values.otpTrigger, SettingsMap::OtpMin, SettingsMap::OtpMax));
            check(values.dimLevel >= 0 && values.dimLevel <= MaxLevel);
            check(values.currentChannel >= 0 && values.currentChannel <= channels);
            check(values.addressMode == 0 || values.addressMode == 1);
            check(values.busPower == 0 || values.busPower == 1);
            check(values.ntcType == 0 || values.ntcType == 1);
            check(values.channelState >= 1 && values.channelState <= 7
                  && (values.channelState & 1));
        } else {
            check(!problems.isEmpty());
            for (const Profile::Problem &p : problems)
                check(p.line >= 0 && p.line <= lines + 1 && !p.text.isEmpty());
        }

        const QSettings settings(path, QSettings::IniFormat);
        const ProfileValues shown = Profile::load(settings, family);
        check(shown.dimLevel >= 0 && shown.dimLevel <= MaxLevel);
        check(shown.currentChannel >= 0 && shown.currentChannel <= channels);
        check(shown.channelState >= 1 && shown.channelState <= 7);
        for (const QString &digits : {shown.current, shown.otpTrigger}) {
            check(!digits.isEmpty());
            for (QChar c : digits)
                check(c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        }
    }
    return 0;
}
