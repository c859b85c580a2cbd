#pragma once
// What `nelo-cli read` and the add-on window's report read, as one JSON
// object, and its text form.

#include "core/common/reportfields.h"
#include "core/driver/settingsmap.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <functional>

class UARTSerial;

namespace SettingsReport {

// The version of the JSON layout, "schemaVersion" at the top of every read
// --all object; docs/report.schema.json describes it.
constexpr int SchemaVersion = 2;

// The driver settings of the family's main window. A value that could not be
// read is null and clears *allRead.
QJsonObject driverSettings(UARTSerial &link, DriverFamily family, bool *allRead);
// How addOnData reads its runs of bank bytes: a DTR0 load per run
// (BankAccess::readRunFast), or one addressed read per byte as the windows do.
enum class BankReads { Fast, Addressed };
// The DALI configuration with status and bank-0 identity, bank 1, banks
// 202 and 203, and banks 205 to 207, one member each.
QJsonObject addOnData(UARTSerial &link, bool *allRead, BankReads reads = BankReads::Fast);

// The constant lumen output profile (bank 5): the enable byte, the eight
// steps and the current time of each channel the family keeps.
QJsonObject cloProfile(UARTSerial &link, DriverFamily family, bool *allRead);
// The smart timer dim profile (bank 6): mode, midnight shift and five steps.
// The step times count from the stored mode's base, so they are null when the
// mode cannot be read.
QJsonObject stdProfile(UARTSerial &link, bool *allRead);

// The name the report gives a smart timer dim mode (index of the window's
// selector), and the index of a name, -1 for none.
QString stdModeName(int index);
int stdModeIndex(const QString &name);

// How a long read is watched: `stop` is asked between the runs of reads (a
// stopped read returns what it has, which is not a report), and `step` hears
// after each part how many of the total are done.
struct Watch
{
    std::function<bool()> stop;
    std::function<void(int done, int total)> step;
    // Told once the driver's identity is known (port, family, firmware
    // version), before the long part of the read.
    std::function<void(const QJsonObject &identity)> identified;
};
// The firmware version of bank 0 as "major.minor", null when it cannot be read.
QJsonValue firmwareVersion(UARTSerial &link, bool *allRead);
// `read --all`: "schemaVersion", port, family and firmware version, the
// driver settings, addOnData, "clo" and "std".
QJsonObject readAll(UARTSerial &link, DriverFamily family, const QString &port, bool *allRead,
                    BankReads reads = BankReads::Fast, const Watch &watch = {});
// The number of values of an object, nested ones included, that could not
// be read (its nulls).
int failedCount(const QJsonObject &object);
// A saved report: `read --all` with the time it was made (ISO 8601 with the
// offset), the program's version, the number of values that failed and the
// handover fields (customer, site, technician, note).
QJsonObject report(const QJsonObject &readAll, const QDateTime &time, const QString &version,
                   const ReportFields &fields = {});
// The handover fields as the report's "handover" object.
QJsonObject handover(const ReportFields &fields);
// The program's version, as the report names it (ProgramVersion::full()).
QString programVersion();

// "key: value" lines, nested objects indented under their key.
QString text(const QJsonObject &object, int indent = 0);

} // namespace SettingsReport
