// nelo-cli hex-info: what a firmware file holds, and its two parts as files.

#include "cli/cliargs.h"
#include "cli/clicommand.h"
#include "cli/clienvironment.h"
#include "cli/commands/commandsupport.h"
#include "cli/exitcode.h"
#include "core/common/outputtarget.h"
#include "core/firmware/blprotocol.h"
#include "core/firmware/firmwareupdate.h"

#include <QFile>
#include <QSaveFile>

namespace CliCommands {

namespace {

// Goes through the family table, so the layout rule belongs to the bootloader and not to the
// family itself.
const BootloaderInfo &bootloaderOf(DriverFamily family)
{
    return bootloaderInfo(familyInfo(family).bootloader);
}

// Reads a firmware file for `family`; an empty image counts as unusable.
int loadHex(CliOutput &io, const QString &path, DriverFamily family, HexFile::Image *image)
{
    const QString refusal = FirmwareUpdate::readImage(path, family, image);
    return refusal.isEmpty() ? ExitCode::Success : io.fail(ExitCode::FileError, refusal);
}

// Reads four bytes, lowest first, starting from the highest: 78 56 34 12 gives 0x12345678. The
// cast to quint8 matters where char is signed, as a byte of 0xFF would otherwise set all the bits
// above it. The caller keeps offset + 3 inside the array.
quint32 le32(const QByteArray &info, int offset)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | quint8(info.at(offset + i));
    return v;
}

// Pads to eight digits, so 0x1A becomes 0x0000001a and the addresses line up.
QString hex32(quint32 v)
{
    return QStringLiteral("0x%1").arg(v, 8, 16, QLatin1Char('0'));
}

// The whole file or none: a failed write leaves no cut-off image behind.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and puts it in place on commit(). If the open or the
    // write fails, && stops before the commit and a file already at `path` stays as it was.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

// Works on files alone, so the global options go unused and no link is made. Both output paths and
// the input are checked before anything is printed, and the two parts are written only after the
// whole description.
int hexInfo(CliEnvironment &env, const Global &, const QStringList &args)
{
    CliOutput &io = env.output;
    CliArgs p;
    if (!parse(io, QStringLiteral("hex-info"), args, &p))
        return ExitCode::Usage;
    if (p.help)
        return printHelp(io, QStringLiteral("hex-info"));
    if (p.words.size() != 1)
        return io.fail(ExitCode::Usage, QStringLiteral("hex-info: give one HEX file"));
    DriverFamily family;
    // Needed even though no driver is asked: the family decides how the file is read and which
    // layout rule applies.
    if (!familyFromShortName(p.value("--family"), &family))
        return io.fail(ExitCode::Usage,
                       QStringLiteral("hex-info: --family r3c, r2c or r1c is required"));
    const QString path = p.words.first();
    // Opening a FIFO for the image would wait for a reader for good.
    for (const char *option : {"--image", "--info"}) {
        // An option that was not given yields an empty refusal and passes. Both are tried before
        // the HEX file is read, so a bad --info path is refused before the --image file is
        // written.
        const QString refused = p.has(QLatin1String(option))
                                    ? OutputTarget::refusal(p.value(QLatin1String(option)))
                                    : QString();
        if (!refused.isEmpty())
            return io.fail(ExitCode::FileError, refused);
    }
    const int fileCode =
        refuseUnlessRegularFile(io, path, hexErrorText(HexFile::Error::CannotOpen));
    if (fileCode != ExitCode::Success)
        return fileCode;
    HexFile::Image image;
    const int code = loadHex(io, path, family, &image);
    if (code != ExitCode::Success)
        return code;

    const QByteArray &info = image.info;
    // The last address is that of the last byte: a start of 0x1000 and a size of 0x100 give
    // 0x000010ff. The subtraction needs a size of at least 1, which holds because loadHex()
    // refuses an empty image.
    io.out() << "file: " << path << '\n'
             << "family: " << familyInfo(family).name << '\n'
             << "size: " << image.appSize << " bytes\n"
             << "checksum: " << hex32(image.checksum) << '\n'
             << "first address: " << hex32(image.firstAddress) << '\n'
             << "last address: " << hex32(image.firstAddress + image.appSize - 1) << '\n'
             << "information area: " << hex32(HexFile::InfoAreaStart) << ", "
             << HexFile::InfoAreaSize << " bytes\n";
    // The three-channel bootloader always takes layout 10; the other one
    // goes by the marker bytes, 10 winning when both are set.
    int layout = 0;
    // With layout10Only the marker bytes are not looked at. Otherwise 10 in byte 128 gives layout
    // 10, and 11 in byte 136 counts only when the first test fails; with neither, `layout` stays 0
    // and no fields are read.
    if (bootloaderOf(family).layout10Only || quint8(info.at(128)) == 10)
        layout = 10;
    else if (quint8(info.at(136)) == 11)
        layout = 11;
    if (layout == 0) {
        io.out() << "layout: none (byte 128 is not 10, byte 136 is not 11)\n";
    } else {
        // Only 10 and 11 get here, so one flag picks every offset. Layout 10 has the size at 72,
        // the information word at 40 and the version at 32; layout 11 has them at 56, 8 and 0.
        const bool ten = layout == 10;
        io.out() << "layout: " << layout << '\n'
                 << "image size field: " << le32(info, ten ? 72 : 56) << '\n'
                 << "information word: " << hex32(le32(info, ten ? 40 : 8)) << '\n'
                 << "version: " << quint8(info.at(ten ? 32 : 0)) << '\n';
    }
    // Shown for information only: a "no" changes neither the exit status nor the writing of the
    // files.
    io.out() << "size matches: "
             << (Bootloader::sizeMatches(info, image.appSize) ? "yes" : "no") << '\n';

    // The parts are written one after the other, so when --info fails, an image written just
    // before stays on disk.
    if (p.has("--image") && !writeFile(p.value("--image"), image.app))
        return io.fail(ExitCode::FileError, p.value("--image") + ": cannot write");
    if (p.has("--info") && !writeFile(p.value("--info"), info))
        return io.fail(ExitCode::FileError, p.value("--info") + ": cannot write");
    return ExitCode::Success;
}

} // namespace

CliCommand hexInfoCommand()
{
    using V = ProgramOption::Value;
    CliCommand c;
    c.name = QStringLiteral("hex-info");
    c.summary = QStringLiteral("describe a firmware file");
    c.arguments = {{QStringLiteral("FILE.hex"), QStringLiteral("the firmware, an Intel HEX file")}};
    // Passes true for `required`, unlike apply and flash, which can learn the family from the file
    // name or the driver.
    c.options = {familyOption(QStringLiteral("the family the firmware is for"), true),
                 {QStringLiteral("--image"), QStringLiteral("OUT.bin"),
                  QStringLiteral("writes the application image"), V::File},
                 {QStringLiteral("--info"), QStringLiteral("OUT.bin"),
                  QStringLiteral("writes the 2048-byte information area"), V::File}};
    c.description = QStringList{QStringLiteral(
        "Shows the image's size, checksum, first and last address, and the information area's "
        "layout and values.")};
    c.exits = {{ExitCode::Success, {}},
               {ExitCode::Usage, {}},
               {ExitCode::FileError, QStringLiteral("the HEX file is unusable, or OUT.bin cannot "
                                                    "be written")}};
    c.examples = QStringList{QStringLiteral("nelo-cli hex-info app.hex --family r1c --image app.bin "
                                 "--info info.bin"),
                  QStringLiteral("describe a firmware file and save its two parts")};
    // usesTool is not set here, as it is for the commands that make a CliLink.
    c.run = hexInfo;
    return c;
}

} // namespace CliCommands
