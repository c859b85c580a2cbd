#pragma once
// What a station reads of a driver to know it: the product index that names
// its family, and the identity its record carries (GTIN, identification
// number, firmware version, product index), read until two readings agree.

#include "core/startup/driverdetect.h"

#include <QString>

class UARTSerial;

namespace DriverIdentity {

// One reading of a driver's identity.
struct Identity
{
    QString gtin, identification, firmwareVersion, productIndex;
    bool operator==(const Identity &o) const
    {
        return gtin == o.gtin && identification == o.identification
               && firmwareVersion == o.firmwareVersion && productIndex == o.productIndex;
    }
};

// The identity two readings in a row agree on, into *identity; the first
// reading takes `detectedIndex` as its product index when it is not -1.
// The empty text on success, else why no identity could be had.
QString readIdentity(UARTSerial &link, int detectedIndex, Identity *identity);

// The detection's second half on the line: the product index in one fast
// run, and the family it names. *productIndex is -1 when it was not read.
DetectOutcome readFamily(UARTSerial &link, int *productIndex);

} // namespace DriverIdentity
