// nelo-cli flash: the firmware update of the update dialog.

#include "cli/cliargs.h"
#include "cli/clicommand.h"
#include "cli/clienvironment.h"
#include "cli/clilink.h"
#include "cli/commands/commandsupport.h"
#include "cli/exitcode.h"
#include "cli/progressreport.h"
#include "core/firmware/blprotocol.h"
#include "core/firmware/firmwareupdate.h"

#include <QFileInfo>

namespace CliCommands {

namespace {

// The image must be checked for the right family before the driver leaves its application. With
// --family that happens before the link is made; without it, the records are checked first and the
// rest once the driver has told its family. From there both ways join: update mode is entered if
// needed, then the download runs with `family` and `image` set.
int flash(CliEnvironment &env, const Global &global, const QStringList &args)
{
    CliOutput &io = env.output;
    CliArgs p;
    if (!parse(io, QStringLiteral("flash"), args, &p))
        return ExitCode::Usage;
    if (p.help)
        return printHelp(io, QStringLiteral("flash"));
    if (p.words.size() != 1)
        return io.fail(ExitCode::Usage, QStringLiteral("flash: give one HEX file"));
    const QString path = p.words.first();
    // The starting value never reaches a download: --family replaces it here, a detected family
    // replaces it later, and a driver in update mode without --family is refused.
    DriverFamily family = DriverFamily::ThreeChannel;
    const bool named = p.has("--family");
    if (named && !familyFromShortName(p.value("--family"), &family))
        return io.fail(ExitCode::Usage, QStringLiteral("flash: --family is r3c, r2c or r1c"));

    // A file that cannot be flashed is refused before the driver is touched.
    HexFile::Image image;
    // Captures by reference, so it checks against the family held at the moment of the call. Call
    // it only once `family` is settled; it also fills `image`, which the download needs.
    auto checkImage = [&]() {
        const QString refusal = FirmwareUpdate::checkImage(path, family, &image);
        return refusal.isEmpty() ? ExitCode::Success : io.fail(ExitCode::FileError, refusal);
    };
    // Before the driver is touched, with --family or without.
    const int fileCode =
        refuseUnlessRegularFile(io, path, hexErrorText(HexFile::Error::CannotOpen));
    if (fileCode != ExitCode::Success)
        return fileCode;
    // With the family known, the whole check is done now and not repeated after detection.
    if (named) {
        const int c = checkImage();
        if (c != ExitCode::Success)
            return c;
    } else {
        // The family comes from the driver, but a damaged file is refused
        // before the driver is asked anything.
        const QString damaged = FirmwareUpdate::checkRecords(path);
        if (!damaged.isEmpty())
            return io.fail(ExitCode::FileError, damaged);
    }

    CliLink cli(global.port, global.verbose, env);
    DetectOutcome outcome;
    int code = ExitCode::Success;
    // A download cut off in a block (a pulled tool, a dropped connection)
    // leaves the bootloader taking the tool's check as the block's bytes.
    if (!findAndDetect(io, cli, global, &outcome, &code, true)) {
        // A bootloader hung in a broken download silences the tool's port.
        bool silent = false;
        // One silent port among those scanned is enough for the hint. It only adds to the message
        // findAndDetect() has written; the exit status stays the same.
        for (const PortProbe &probe : cli.link().lastScan())
            silent = silent || probe.outcome == PortProbe::NoReply;
        if (silent) {
            io.err() << "nelo-cli: if a firmware download was interrupted, the driver may need a "
                        "power cycle (switch its AC power off and on)\n";
        }
        return code;
    }
    UARTSerial &link = cli.link();
    link.setOperation(QStringLiteral("flash ") + QFileInfo(path).fileName());
    DriverFamily detected;
    // A family is known only while the driver runs its application, so this branch is the one that
    // has to switch it to update mode.
    if (CliLink::outcomeFamily(outcome, &detected)) {
        // Comes before enterFromApp(), so a driver of the wrong family is left running its
        // application.
        if (named && detected != family)
            return io.fail(ExitCode::FamilyMismatch,
                           QStringLiteral("the driver is %1, not %2")
                               .arg(familyInfo(detected).name, familyInfo(family).name));
        if (!named) {
            family = detected;
            // This check, too, has to precede update mode: a file that is sound but made for
            // another family is refused while the driver still runs its application.
            const int c = checkImage();
            if (c != ExitCode::Success)
                return c;
        }
        // Progress goes to stderr throughout; stdout gets only the closing line of a successful
        // update.
        io.err() << "Entering update mode...\n";
        // A failed switch has two causes with different exit statuses: a tool that went away gives
        // NoTool, a driver that did not follow gives FlashFailed.
        if (!Bootloader::enterFromApp(link))
            return cli.toolLost() ? toolLostFail(io, cli)
                                  : io.fail(ExitCode::FlashFailed,
                                            QStringLiteral("Enter bootloader from app failed."));
    } else if (outcome == DetectOutcome::UpdateMode) {
        // In update mode the driver does not tell its family, so there is nothing to check the
        // image against. With --family the image was checked before detection, and the download
        // can start at once.
        if (!named)
            return io.fail(ExitCode::Usage,
                           QStringLiteral("the driver is in update mode: name its family with "
                                          "--family"));
    } else {
        return io.fail(CliLink::outcomeExitCode(outcome), CliLink::outcomeText(outcome));
    }

    io.err() << "Setting baudrate, erasing flash, downloading " << image.appSize << " bytes\n";
    ProgressReport progress(io);
    // Shows the start at once, without waiting for the first report from the download.
    progress.show(0);
    const FirmwareUpdate::Result result = FirmwareUpdate::download(
        link, family, image, [&progress](int percent) { progress.show(percent); });
    // Called whatever the result, so the progress display is closed before a message or the
    // closing line follows.
    progress.finish();
    // Writes two lines: what the loss means for the update, then the message that every command
    // gives for a lost tool, with its exit status.
    if (result == FirmwareUpdate::Result::ToolLost) {
        io.err() << "nelo-cli: " << FirmwareUpdate::failureText(result) << '\n';
        return toolLostFail(io, cli);
    }
    if (result != FirmwareUpdate::Result::Done)
        return io.fail(ExitCode::FlashFailed, FirmwareUpdate::failureText(result));
    io.out() << "Firmware update successfully.\n";
    return ExitCode::Success;
}

} // namespace

// The name ties this declaration to flash(), which finds its syntax and help by the same string.
CliCommand flashCommand()
{
    CliCommand c;
    c.name = QStringLiteral("flash");
    c.summary = QStringLiteral("update the driver's firmware");
    c.arguments = {{QStringLiteral("FILE.hex"), QStringLiteral("the firmware, an Intel HEX file")}};
    // Not marked as required, since the words alone cannot tell whether the driver will be in
    // update mode; flash() asks for it once detection has shown that.
    c.options = {familyOption(QStringLiteral(
        "the driver's family: checked against the driver, and needed for a driver already in "
        "update mode"))};
    c.description = QStringList{QStringLiteral(
        "Updates the driver's firmware as the update dialog does. A driver running its "
        "application is put into update mode; a driver already in update mode needs --family. "
        "Shows a progress bar on a terminal, \"progress N%\" lines otherwise, writes the "
        "firmware information and leaves update mode. A file with a damaged record is refused "
        "before anything is sent.")};
    c.exits = {{ExitCode::Success, {}},
               {ExitCode::Usage, {}},
               {ExitCode::NoTool, {}},
               {ExitCode::NoDriver, {}},
               {ExitCode::UnknownFamily, {}},
               {ExitCode::FamilyMismatch, QStringLiteral("the driver's family differs from "
                                                         "--family")},
               {ExitCode::FileError, QStringLiteral("the HEX file is unreadable or unusable "
                                                    "for the family")},
               {ExitCode::FlashFailed, {}}};
    c.examples = QStringList{QStringLiteral("nelo-cli flash app.hex"),
                  QStringLiteral("update a driver that runs its application"),
                  QStringLiteral("nelo-cli flash app.hex --family r1c"),
                  QStringLiteral("finish the update of a driver left in update mode")};
    c.usesTool = true;
    c.run = flash;
    return c;
}

} // namespace CliCommands
