#pragma once
// Writing a saved profile to the driver, as the main window's write buttons
// would after loading it.

#include "profile.h"

#include <QString>
#include <functional>

class UARTSerial;

namespace ProfileApply {

// The family whose profile file name `path` carries; false for other names.
bool familyOfFile(const QString &path, DriverFamily *family);

// Writes channels, address mode, bus power, output current, OTP with NTC
// type, each verified, then sends the dim level. `step` hears each setting's
// name and whether the driver confirmed it. True when every write was.
bool apply(UARTSerial &link, DriverFamily family, const ProfileValues &values,
           const std::function<void(const QString &, bool)> &step);

} // namespace ProfileApply
