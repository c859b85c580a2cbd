#include "core/firmware/firmwareupdate.h"

#include "core/firmware/blprotocol.h"
#include "core/link/uartdrv.h"

#include <QCoreApplication>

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

namespace {

QString noteText(const char *text)
{
    return QCoreApplication::translate("FirmwareUpdate", text);
}

// The tool went away under the update: nothing more can be sent.
bool lostNoted(UARTSerial &link)
{
    if (!link.toolPortLost())
        return false;
    link.note(noteText("the DALI interface tool was lost: the download stops here; the driver "
                       "waits in update mode"));
    return true;
}

} // namespace

Result transfer(UARTSerial &link, const QByteArray &app, const std::function<void(int)> &progress)
{
    if (Bootloader::download(link, app, progress))
        return Result::Done;
    // The bootloader is not to blame for a tool that went away.
    if (lostNoted(link))
        return Result::ToolLost;
    Bootloader::resetBaudRate(link);
    if (Bootloader::toolAnswers(link))
        return Result::DownloadFailed;
    // A bootloader left waiting for the rest of a block swallows the tool's
    // frames: end its wait, then reset the baud rate it missed. Only a
    // bootloader that hangs for good (or a tool that hangs) keeps the tool
    // silent; only switching the driver off and on ends the former.
    link.note(noteText("the tool does not answer its check: ending the wait of a bootloader "
                       "cut off inside a block"));
    Bootloader::releaseBlockWait(link);
    if (lostNoted(link))
        return Result::ToolLost;
    Bootloader::resetBaudRate(link);
    if (Bootloader::toolAnswers(link))
        return Result::DownloadFailed;
    link.note(noteText("the tool still does not answer: the bootloader or the tool hangs"));
    return Result::BootloaderStuck;
}

Result writeInformation(UARTSerial &link, BootloaderKind kind, const QByteArray &info,
                        const std::function<void()> &written)
{
    if (Bootloader::writeInfo(link, kind, info, written) == Bootloader::InfoResult::Written)
        return Result::Done;
    if (lostNoted(link))
        return Result::ToolLost;
    link.note(noteText("the bootloader did not acknowledge the firmware information"));
    return Result::InfoFailed;
}

Result download(UARTSerial &link, DriverFamily family, const HexFile::Image &image,
                const std::function<void(int)> &progress)
{
    const BootloaderInfo &bootloader = bootloaderOf(family);
    Bootloader::prepare(link, bootloader.baudAckPolls);
    Result result = transfer(link, image.app, progress);
    if (result != Result::Done)
        return result;
    result = writeInformation(link, bootloader.kind, image.info, [&progress] {
        if (progress)
            progress(100);
    });
    if (result == Result::Done)
        Bootloader::exitUpdate(link);
    return result;
}

UARTSerial::HeldPortHandler releaseHeldPort(UARTSerial &link, bool wrongReplyToo)
{
    return [&link, wrongReplyToo](const QString &, PortProbe::Outcome outcome) {
        if (outcome != PortProbe::NoReply && !wrongReplyToo)
            return false;
        link.note(noteText("releasing a bootloader that may wait inside a block"));
        Bootloader::releaseBlockWait(link);
        return true;
    };
}

bool recoverTool(UARTSerial &link)
{
    if (link.toolPortLost()) {
        const QString port = link.portName();
        if (port.isEmpty())
            return false;
        // The tool is back on the port it was found on, or it is not; the
        // bootloader may take the check as block bytes (or the check may
        // complete the block, and its refusal come back).
        link.scanPorts({port}, releaseHeldPort(link, true));
        return link.ConnectedState;
    }
    if (Bootloader::toolAnswers(link))
        return true;
    Bootloader::releaseBlockWait(link);
    return Bootloader::toolAnswers(link);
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
