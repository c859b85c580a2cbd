#pragma once
// What `nelo-cli read` reads, as one JSON object, and its text form.

#include "driverwin/settingsmap.h"

#include <QJsonObject>
#include <QString>

class UARTSerial;

namespace SettingsReport {

// The driver settings of the family's main window. A value that could not be
// read is null and clears *allRead.
QJsonObject driverSettings(UARTSerial &link, DriverFamily family, bool *allRead);
// How addOnData reads its runs of bank bytes: a DTR0 load per run
// (BankAccess::readRunFast), or one addressed read per byte as the windows do.
enum class BankReads { Fast, Addressed };
// The DALI configuration with status and bank-0 identity, bank 1, banks
// 202 and 203, and banks 205 to 207, one member each.
QJsonObject addOnData(UARTSerial &link, bool *allRead, BankReads reads = BankReads::Fast);

// "key: value" lines, nested objects indented under their key.
QString text(const QJsonObject &object, int indent = 0);

} // namespace SettingsReport
