#pragma once
// Writing a saved profile to the driver, as the main window's write buttons
// would after loading it.

#include "core/driver/profile.h"

#include <QString>
#include <QStringList>
#include <functional>

class UARTSerial;

namespace ProfileApply {

// The family whose profile file name `path` carries; false for other names.
bool familyOfFile(const QString &path, DriverFamily *family);

// Reads a profile to be written with nobody looking, so nothing falls back
// to a default: a regular file whose name names a family, every value
// present, well-formed and in range. Empty on success; otherwise the
// messages to show, each bad key with its line, the last one saying that
// nothing was sent. With `given` the family is that one and the file may
// have any name (a customer's own), unless the name names another family.
QStringList loadStrict(const QString &path, DriverFamily *family, ProfileValues *values,
                       const DriverFamily *given = nullptr);

// Writes channels, address mode, bus power, output current, OTP with NTC
// type, each verified, then sends the dim level. `step` hears each setting's
// name and whether the driver confirmed it. True when every write was. Once
// the tool is lost (StationTool::lost) nothing more is sent or reported.
bool apply(UARTSerial &link, DriverFamily family, const ProfileValues &values,
           const std::function<void(const QString &, bool)> &step);

// apply for the production line: the same settings and bytes, written in
// one run per bank under one write access (BankAccess::writeBanksFast). The
// channel mask and the output current share bank 3 and its unlock, so the
// RECALL MAX LEVEL that the current needs goes first; the other banks take
// their unlock key alone. The dim level is sent last, and the link's frame
// pause taken after it. `step` hears each setting once all runs are done.
bool applyInRuns(UARTSerial &link, DriverFamily family, const ProfileValues &values,
                 const std::function<void(const QString &, bool)> &step);

// After apply: reads back every location apply wrote (the lock bytes aside)
// and compares it with the byte written, so a driver that confirms a write
// without storing it is caught. `step` hears each setting's name and its
// first difference, empty when the driver holds what was written. True when
// it holds every byte; false without a word once the tool is lost.
bool readBack(UARTSerial &link, DriverFamily family, const ProfileValues &values,
              const std::function<void(const QString &, const QString &)> &step);

} // namespace ProfileApply
