#pragma once
// Profile files: the values of a main window kept in a Qt INI file, one
// fixed file name per driver family, in a directory the operator picks.

#include "core/driver/settingsmap.h"

#include <QList>
#include <QString>

class QSettings;

// The values a profile keeps, as the main windows show them.
struct ProfileValues
{
    int addressMode = 0;    // address-mode list: 0 single, 1 multiple addresses
    int busPower = 0;       // bus-power list: 0 disable, 1 enable
    int currentChannel = 0; // current channel list: 0 All, 1 CH01, 2 CH02, 3 CH03
    QString current = QStringLiteral("2000");   // mA, as typed
    QString otpTrigger = QStringLiteral("100"); // degrees Celsius, as typed
    int dimLevel = 254;
    int ntcType = 0; // NTC list: 0 = 33K, 1 = 10K
    // A window value, not the driver's mask: 1, plus 2 when CH02 is checked,
    // plus 4 when CH03 is checked (the two-channel window has no CH03).
    int channelState = 7;
};

// The keys of a profile, as its file names them.
namespace ProfileKey {
constexpr char AddressMode[] = "AddressMode";
constexpr char BusPower[] = "DALIBusPower";
constexpr char CurrentChannel[] = "CurrentProgrammingChannel";
constexpr char CurrentValue[] = "CurrentProgrammingValue";
constexpr char OtpTrigger[] = "OTPTriggerPoint";
constexpr char DimLevel[] = "CurrentDimLevel";
constexpr char NtcType[] = "NTCType";
constexpr char ChannelState[] = "ChannelState";
} // namespace ProfileKey

namespace Profile {

// A key of the family whose value load did not take as the file holds it:
// the window shows another value (a default, the nearest it can show).
struct Fallback
{
    QString key;
    bool missing; // the file does not set the key
    QString held; // what the file holds otherwise
};

QString filePath(const QString &directory, DriverFamily family);

// Removes every key the file holds and writes the family's keys. False when
// the file could not be written, so the operator is not told it was kept.
bool save(QSettings &file, DriverFamily family, const ProfileValues &values);

// The family's values; a missing or ill-formed key gives its default. Texts
// that are not plain digits fall back, the channel states come back as one of
// the states the window can show, the level at most 254. Each key of the
// family that is missing, or whose value is not the one loaded, is added to
// *fallbacks in the order in which a profile is written.
ProfileValues load(const QSettings &file, DriverFamily family,
                   QList<Fallback> *fallbacks = nullptr);

// One thing wrong with a key of a profile read by readStrict.
struct Problem
{
    QString key;
    int line; // 1-based line of the key in the file; 0 when the key is missing
    QString text;
};

// The family's values for writing to a driver with nobody looking: unlike
// load, nothing falls back. Every key of the family must be present in the
// general section once, as plain digits, within its range (the window's
// values: list indexes, 700 to 2000 mA, 70 to 130 degrees, level 0 to 254,
// the channel states the window can show). False with every problem, in the
// order of the file's lines, missing keys last. A key that differs from one
// of the family's keys only in letter case is a problem too. Other keys of no
// use to the family are ignored. `path` must name a readable regular file.
bool readStrict(const QString &path, DriverFamily family, ProfileValues *values,
                QList<Problem> *problems);

} // namespace Profile
