#pragma once
// The firmware update as the update dialog, `nelo-cli flash` and the
// production line all run it: the file checked against the family before any
// driver is touched, then the download and the firmware information of a
// driver in update mode, and the recovery of a download that was cut off.

#include "core/common/familytable.h"
#include "core/firmware/hexfile.h"
#include "core/link/uartdrv.h"

#include <QString>
#include <functional>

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

// The steps of an update, for a front that runs them on different threads.
// The erase and the download (`progress` hears each block's percentage).
// After a failure the line is recovered: the baud rate reset and, when the
// tool stays silent, a bootloader left waiting inside a block released. Done,
// DownloadFailed, BootloaderStuck or ToolLost; the record of the traffic
// says why it failed.
Result transfer(UARTSerial &link, const QByteArray &app, const std::function<void(int)> &progress);
// After a good transfer: the firmware information of the bootloader `kind`,
// ending with the baud-rate reset (`written` is called once every item was
// acknowledged). Done, InfoFailed or ToolLost.
Result writeInformation(UARTSerial &link, BootloaderKind kind, const QByteArray &info,
                        const std::function<void()> &written);

// On a driver in update mode: baud rate, erase and download (`progress` hears
// each block's percentage), then the firmware information (`progress` hears
// 100 once it is written). Leaves update mode only on success.
Result download(UARTSerial &link, DriverFamily family, const HexFile::Image &image,
                const std::function<void(int)> &progress);

// Before an operation on a tool that may be gone or held by a cut download:
// a lost tool's port is opened again when the tool is back (a serial port or
// a network tool), and a tool that does not answer its check is freed from a
// bootloader waiting inside a block. True when the tool answers.
bool recoverTool(UARTSerial &link);
// For a scan of the ports (UARTSerial::scanPorts): on a port where the tool
// stays silent (and, with `wrongReplyToo`, where it answers wrongly), ends
// the wait of a bootloader cut off in a block there.
UARTSerial::HeldPortHandler releaseHeldPort(UARTSerial &link, bool wrongReplyToo);
// The operator's message for a failure (empty for Done).
QString failureText(Result result);

} // namespace FirmwareUpdate
