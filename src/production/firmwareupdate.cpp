#include "production/firmwareupdate.h"

#include "production/stationtool.h"
#include "core/firmware/blprotocol.h"
#include "core/link/uartdrv.h"

namespace FirmwareUpdate {

namespace {

const BootloaderInfo &bootloaderOf(DriverFamily family)
{
    return bootloaderInfo(familyInfo(family).bootloader);
}

} // namespace

QString hexErrorText(HexFile::Error e)
{
    switch (e) {
    case HexFile::Error::CannotOpen:
        return QStringLiteral("cannot open the file");
    case HexFile::Error::NotText:
        return QStringLiteral("not a text file");
    case HexFile::Error::BadRecord:
        return QStringLiteral("a record is not valid Intel HEX");
    case HexFile::Error::BadChecksum:
        return QStringLiteral("the record's checksum is wrong: the file is damaged, nothing "
                              "was sent");
    case HexFile::Error::LineTooLong:
        return QStringLiteral("a line is too long for Intel HEX");
    case HexFile::Error::TooManyLines:
        return QStringLiteral("too many lines for a firmware file");
    case HexFile::Error::NoEndRecord:
        return QStringLiteral("no end-of-file record (cut off?)");
    case HexFile::Error::None:
        break;
    }
    return QString();
}

namespace {

// The file read for a flash window: empty on success, else the refusal with
// the path and the line to blame.
QString readFor(const QString &path, quint32 windowStart, HexFile::Image *image)
{
    int line = 0;
    const HexFile::Error e = HexFile::readFile(path, windowStart, image, &line);
    if (e == HexFile::Error::None)
        return QString();
    return path + (line > 0 ? QStringLiteral(":%1").arg(line) : QString()) + ": "
           + hexErrorText(e);
}

} // namespace

QString checkRecords(const QString &path)
{
    // Whether a record is readable and whole does not depend on the window.
    HexFile::Image image;
    return readFor(path, HexFile::AppWindowStartR1C2C, &image);
}

QString readImage(const QString &path, DriverFamily family, HexFile::Image *image)
{
    const QString refusal = readFor(path, bootloaderOf(family).appWindowStart, image);
    if (!refusal.isEmpty())
        return refusal;
    if (image->appSize == 0)
        return path + ": no application bytes in the family's flash window";
    return QString();
}

QString checkImage(const QString &path, DriverFamily family, HexFile::Image *image)
{
    const QString refusal = readImage(path, family, image);
    if (!refusal.isEmpty())
        return refusal;
    if (!Bootloader::sizeMatches(image->info, image->appSize))
        return path + ": the information area does not give the image's size";
    return QString();
}

Result download(UARTSerial &link, DriverFamily family, const HexFile::Image &image,
                const std::function<void(int)> &progress)
{
    const BootloaderInfo &bootloader = bootloaderOf(family);
    Bootloader::prepare(link, bootloader.baudAckPolls);
    if (!Bootloader::download(link, image.app, progress)) {
        // The bootloader is not to blame for a tool that went away.
        if (StationTool::lost(link))
            return Result::ToolLost;
        Bootloader::resetBaudRate(link);
        if (Bootloader::toolAnswers(link))
            return Result::DownloadFailed;
        // A bootloader left waiting for the rest of a block swallows the
        // tool's frames: end its wait, then reset the baud rate it missed.
        // Only a bootloader that hangs for good keeps the tool silent; only
        // switching the driver off and on ends that.
        Bootloader::releaseBlockWait(link);
        if (StationTool::lost(link))
            return Result::ToolLost;
        Bootloader::resetBaudRate(link);
        return Bootloader::toolAnswers(link) ? Result::DownloadFailed : Result::BootloaderStuck;
    }
    const Bootloader::InfoResult info =
        Bootloader::writeInfo(link, bootloader.kind, image.info, [&progress] { progress(100); });
    if (info != Bootloader::InfoResult::Written)
        return StationTool::lost(link) ? Result::ToolLost : Result::InfoFailed;
    Bootloader::exitUpdate(link);
    return Result::Done;
}

QString failureText(Result result)
{
    switch (result) {
    case Result::DownloadFailed:
        return QStringLiteral("Firmware update failed.");
    case Result::BootloaderStuck:
        return QStringLiteral("Firmware update failed. The tool does not answer after the "
                              "interrupted download: the driver may need a power cycle "
                              "(switch its AC power off and on).");
    case Result::InfoFailed:
        return QStringLiteral("Write firmware information failed.");
    case Result::ToolLost:
        return QStringLiteral("Firmware update failed: the DALI interface tool was lost. The "
                              "driver waits in update mode; connect the tool and flash again "
                              "with --family.");
    case Result::Done:
        break;
    }
    return QString();
}

} // namespace FirmwareUpdate

namespace FirmwareUpdate {

QString fileVersion(const HexFile::Image &image)
{
    // The layout byte of the information area tells where its version byte is.
    const QByteArray &info = image.info;
    const auto byteAt = [&info](int i) { return i < info.size() ? quint8(info.at(i)) : -1; };
    if (byteAt(128) == 10)
        return QString::number(byteAt(32));
    if (byteAt(136) == 11)
        return QString::number(byteAt(0));
    return QString();
}

} // namespace FirmwareUpdate
