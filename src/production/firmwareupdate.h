#pragma once
// A firmware update as nelo-cli runs it, for `flash` and for the production
// line: the file checked against the family before any driver is touched,
// then the download and the firmware information of a driver in update mode.

#include "core/common/familytable.h"
#include "core/firmware/hexfile.h"

#include <QString>
#include <functional>

class UARTSerial;

namespace FirmwareUpdate {

QString hexErrorText(HexFile::Error e);

// Reads every record of a HEX file, for any family: empty when each is
// readable with its correct checksum and the file is whole, else the refusal
// (with the path and the line).
QString checkRecords(const QString &path);
// Reads a HEX file for the family's flash window. Empty on success, else the
// refusal (with the path); an image without application bytes is refused.
QString readImage(const QString &path, DriverFamily family, HexFile::Image *image);
// readImage, and the information area must give the image's size.
QString checkImage(const QString &path, DriverFamily family, HexFile::Image *image);

// The version the image's information area gives the driver, empty when
// its layout is not known.
QString fileVersion(const HexFile::Image &image);

enum class Result {
    Done,
    DownloadFailed,   // the bootloader is back at its commands
    BootloaderStuck,  // after a failed download the tool is silent: power cycle needed
    InfoFailed,
    ToolLost,         // the tool's port went away: nothing more could be sent
};

// On a driver in update mode: baud rate, erase and download (`progress` hears
// each block's percentage), then the firmware information (`progress` hears
// 100 once it is written). Leaves update mode only on success.
Result download(UARTSerial &link, DriverFamily family, const HexFile::Image &image,
                const std::function<void(int)> &progress);
// The operator's message for a failure (empty for Done).
QString failureText(Result result);

} // namespace FirmwareUpdate
