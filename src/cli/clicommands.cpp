/*
 * Runs and declares the nelo-cli commands that list ports, detect, read and program a driver, and
 * describe a firmware file. Each command parses its words by its own declaration, answers a help
 * request, and checks what it can of arguments and files before it opens a CliLink, so that a bad
 * call costs no exchange with the driver. Failures go through the output's fail, whose result
 * becomes the exit status. After a long exchange the commands ask whether the tool was lost before
 * they judge the results. Functions and declarations change together, since options are looked up
 * by their literal spelling.
 */
#include "cli/clicommands.h"

#include "cli/clicommand.h"

#include "cli/cliargs.h"
#include "cli/clienvironment.h"
#include "cli/clilink.h"
#include "cli/exitcode.h"
#include "cli/produce.h"
#include "cli/progressreport.h"
#include "cli/records.h"
#include "core/firmware/blprotocol.h"
#include "core/firmware/hexfile.h"
#include "core/link/portcatalogue.h"
#include "production/firmwareupdate.h"
#include "production/profileapply.h"
#include "core/report/reportfile.h"
#include "pdf/reportpdf.h"
#include "core/report/settingsreport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>

namespace CliCommands {

namespace {

// Reads a command's words by its declared syntax: false (the refusal on
// stderr) for an unknown option or a missing value.
bool parse(CliOutput &io, const QString &command, const QStringList &args, CliArgs *parsed)
{
    // The command's name must be in the registry: find returns null for any other, and its result
    // is used at once.
    QString error;
    if (CliArgs::read(args, CliRegistry::find(command)->syntax(), parsed, &error))
        return true;
    io.fail(ExitCode::Usage, error);
    return false;
}

int printHelp(CliOutput &io, const QString &command)
{
    // Help that was asked for is a result, so it goes to the normal output and ends with success,
    // unlike the refusals in parse.
    io.out() << CliRegistry::find(command)->helpText();
    return ExitCode::Success;
}

const BootloaderInfo &bootloaderOf(DriverFamily family)
{
    // Bootloaders are described apart from the families, so the lookup takes two steps: from the
    // family to its bootloader, then to that bootloader's properties.
    return bootloaderInfo(familyInfo(family).bootloader);
}

QString hexErrorText(HexFile::Error e)
{
    return FirmwareUpdate::hexErrorText(e);
}

// Reads a firmware file for `family`; an empty image counts as unusable.
int loadHex(CliOutput &io, const QString &path, DriverFamily family, HexFile::Image *image)
{
    // An empty refusal means that the image was filled in; otherwise the text is reported and the
    // file-error status returned.
    const QString refusal = FirmwareUpdate::readImage(path, family, image);
    return refusal.isEmpty() ? ExitCode::Success : io.fail(ExitCode::FileError, refusal);
}

quint32 le32(const QByteArray &info, int offset)
{
    // Builds a little-endian value from its highest byte down: the bytes 78 56 34 12 give
    // 0x12345678. The caller must make sure that offset + 3 lies within the data.
    quint32 v = 0;
    // The cast to quint8 matters: a plain char of 0x80 or more may be negative, and its sign bits
    // would overwrite the bytes already shifted up.
    for (int i = 3; i >= 0; --i)
        v = v << 8 | quint8(info.at(offset + i));
    return v;
}

QString hex32(quint32 v)
{
    // Padded with zeros to eight digits, so 31 is shown as 0x0000001f.
    return QStringLiteral("0x%1").arg(v, 8, 16, QLatin1Char('0'));
}

// Finds the tool and detects the driver; *code is the failure's exit status.
bool findAndDetect(CliOutput &io, CliLink &cli, const Global &global, DetectOutcome *outcome,
                   int *code)
{
    if (!cli.findTool()) {
        // The reasons that the ports were passed over serve both messages below. A scan with
        // --verbose adds nothing here, since the ports and reasons have already been listed.
        const QStringList passed = cli.passedOver();
        QString message = QStringLiteral("cannot find the DALI interface tool");
        // A named port is the one the operator means: say what is wrong
        // with it. A scan lists its ports with --verbose.
        if (!global.port.isEmpty() && !passed.isEmpty())
            message += QStringLiteral(": ") + passed.join(QStringLiteral("; "));
        else if (!global.verbose && !passed.isEmpty())
            message += QStringLiteral(" (--verbose lists each port tried and why)");
        *code = io.fail(ExitCode::NoTool, message);
        return false;
    }
    *outcome = cli.detect();
    *code = ExitCode::Success;
    // True means only that the tool was found and the detection ran. No driver, an unknown family
    // or update mode arrive in *outcome, which the caller must still judge.
    return true;
}

// Detection for a command that needs the driver's application running.
bool detectFamily(CliOutput &io, CliLink &cli, const Global &global, DriverFamily *family,
                  int *code)
{
    DetectOutcome outcome;
    if (!findAndDetect(io, cli, global, &outcome, code))
        return false;
    // An outcome without a family, update mode included, ends the command with the status and the
    // text that belong to that outcome.
    if (CliLink::outcomeFamily(outcome, family))
        return true;
    *code = io.fail(CliLink::outcomeExitCode(outcome), CliLink::outcomeText(outcome));
    return false;
}

QString tr(const char *text)
{
    // The commands are free functions without a QObject's tr, so they share the translation
    // context "nelo-cli". Without a matching translation Qt returns the source text itself.
    return QCoreApplication::translate("nelo-cli", text);
}

// The ending of every command whose tool went away under it.
int toolLostFail(CliOutput &io, const CliLink &cli)
{
    return io.fail(ExitCode::NoTool, cli.toolLostText());
}

// A profile or firmware file must be a regular file: opening a FIFO waits for
// a writer for good, and a directory or a device is no file to read. Success,
// or the file-error status with its message (`missing` when there is nothing).
int refuseUnlessRegularFile(CliOutput &io, const QString &path, const QString &missing)
{
    // QFileInfo follows symbolic links: a link to a regular file passes, and a link whose target
    // is gone counts as missing.
    const QFileInfo info(path);
    if (!info.exists())
        return io.fail(ExitCode::FileError, path + ": " + missing);
    if (!info.isFile())
        return io.fail(ExitCode::FileError, path + tr(": not a regular file"));
    return ExitCode::Success;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // An existing file is truncated on opening. The flush is part of the test because write may
    // only fill QFile's buffer, and a full disk can show up first when the buffer is written out.
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

} // namespace

int ports(CliEnvironment &env, const Global &, const QStringList &args)
{
    CliOutput &io = env.output;
    CliArgs p;
    if (!parse(io, QStringLiteral("ports"), args, &p))
        return ExitCode::Usage;
    if (p.help)
        return printHelp(io, QStringLiteral("ports"));
    // The command's syntax keeps stray words as positionals instead of refusing them, so a command
    // without arguments has to turn them away itself.
    if (!p.words.isEmpty())
        return io.fail(ExitCode::Usage, QStringLiteral("ports: takes no arguments"));
    // The list comes from the environment's port source; no CliLink is made, so neither a tool nor
    // a driver is needed.
    for (const PortInfo &port : env.systemPorts->ports())
        io.out() << port.name << " - " << port.description << '\n';
    return ExitCode::Success;
}

int detect(CliEnvironment &env, const Global &global, const QStringList &args)
{
    CliOutput &io = env.output;
    CliArgs p;
    if (!parse(io, QStringLiteral("detect"), args, &p))
        return ExitCode::Usage;
    if (p.help)
        return printHelp(io, QStringLiteral("detect"));
    if (!p.words.isEmpty())
        return io.fail(ExitCode::Usage, QStringLiteral("detect: takes no arguments"));
    CliLink cli(global.port, global.verbose, env);
    DetectOutcome outcome;
    int code = ExitCode::Success;
    if (!findAndDetect(io, cli, global, &outcome, &code))
        return code;
    // Set only when outcomeFamily returns true, and read only in that branch.
    DriverFamily family;
    // Update mode is a valid answer here and ends with success, while read and apply treat the
    // same outcome as a failure because they need a family.
    if (outcome == DetectOutcome::UpdateMode) {
        io.out() << "port: " << cli.portName() << "\ndriver: update mode\n";
    } else if (CliLink::outcomeFamily(outcome, &family)) {
        io.out() << "port: " << cli.portName() << "\ndriver: " << familyInfo(family).name << '\n';
    } else {
        return io.fail(CliLink::outcomeExitCode(outcome), CliLink::outcomeText(outcome));
    }
    return ExitCode::Success;
}

// Reads the main window's settings, or with --all the whole report. The steps after the reading
// are ordered: a lost tool discards everything, then the result is printed, then the report files
// are written, and only then does a value that failed set the exit status. A partial reading is
// therefore still printed and saved, and the status with its message tells a script that it is
// incomplete.
int read(CliEnvironment &env, const Global &global, const QStringList &args)
{
    CliOutput &io = env.output;
    CliArgs p;
    if (!parse(io, QStringLiteral("read"), args, &p))
        return ExitCode::Usage;
    if (p.help)
        return printHelp(io, QStringLiteral("read"));
    if (!p.words.isEmpty())
        return io.fail(ExitCode::Usage, QStringLiteral("read: unexpected ") + p.words.first());
    // --json is missing from the list below because it works with both kinds of reading; the
    // listed options only make sense for the full report.
    const bool all = p.has("--all");
    for (const char *option : {"--html", "--pdf", "--customer", "--site", "--technician",
                               "--note"}) {
        // The test is for the option, not its value, so even an option given with an empty text is
        // refused without --all.
        if (p.has(QLatin1String(option)) && !all)
            return io.fail(ExitCode::Usage,
                           QStringLiteral("read: %1 needs --all").arg(QLatin1String(option)));
    }
    // An option given twice counts with its last value. An empty path stands for "no such file
    // wanted" in all the steps below.
    const QString htmlPath = p.value("--html");
    const QString pdfPath = p.value("--pdf");
    // Unwritable report files are found out before the minute of reading.
    for (const QString &path : {htmlPath, pdfPath}) {
        if (!path.isEmpty() && !ReportFile::canWrite(path))
            return io.fail(ExitCode::FileError, path + tr(": cannot write the file"));
    }
    // The PDF is drawn with Qt's GUI classes, which need a QGuiApplication. The cast gives null
    // when the run created only a QCoreApplication, and the refusal then comes before the reading
    // instead of after it.
    if (!pdfPath.isEmpty() && !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return io.fail(ExitCode::FileError, pdfPath + tr(": no PDF writer in this run"));
    const ReportFields fields{p.value("--customer"), p.value("--site"),
                              p.value("--technician"), p.value("--note")};
    const bool json = p.has("--json");
    CliLink cli(global.port, global.verbose, env);
    DriverFamily family;
    int code = ExitCode::Success;
    if (!detectFamily(io, cli, global, &family, &code))
        return code;

    cli.link().setOperation(all ? QStringLiteral("read --all") : QStringLiteral("read"));
    // Starts true and is handed to the readers by address; it is judged at the very end, after the
    // output.
    bool allRead = true;
    // Taken before the reading, so the report carries the time at which it began and not the time
    // at which the files were written.
    const QDateTime started = env.now();
    QJsonObject result;
    // The identity heads the text; the rest follows it in key order.
    const QStringList identityKeys = {"port", "family", "firmwareVersion"};
    if (all) {
        // The read takes half a minute or more: on a terminal the identity
        // comes first and a bar shows how far it is.
        const bool terminal = io.outIsTerminal();
        ProgressReport progress(io);
        SettingsReport::Watch watch;
        // In text mode the identity is printed as soon as it is known, and the final print leaves
        // these keys out. With --json an extra line would spoil a piped result, so a short one
        // appears on a terminal only.
        watch.identified = [&](const QJsonObject &identity) {
            if (!json) {
                // Each key is printed as an object of its own, since QJsonObject sorts its keys:
                // one object would show family, firmwareVersion, port instead of port first.
                for (const QString &key : identityKeys)
                    io.out() << SettingsReport::text({{key, identity.value(key)}});
            } else if (terminal) {
                io.out() << tr("reading %1 (firmware %2) on %3\n")
                                .arg(identity.value("family").toString(),
                                     identity.value("firmwareVersion").isNull()
                                         ? tr("version not read")
                                         : identity.value("firmwareVersion").toString(),
                                     identity.value("port").toString());
            }
        };
        // Multiplying before dividing keeps the integer percentage: 3 of 12 gives 25, while 3 / 12
        // first would give 0. Without a terminal no step callback is set.
        if (terminal)
            watch.step = [&](int done, int total) { progress.show(100 * done / total); };
        result = SettingsReport::readAll(
            cli.link(), family, cli.portName(), &allRead,
            p.has("--addressed-reads") ? SettingsReport::BankReads::Addressed
                                                  : SettingsReport::BankReads::Fast,
            watch);
        // Closes the progress display before anything else is printed.
        progress.finish();
        // One filled field is enough to add the handover part. With all four empty the key is left
        // out altogether.
        if (!fields.customer.isEmpty() || !fields.site.isEmpty() || !fields.technician.isEmpty()
            || !fields.note.isEmpty())
            result.insert("handover", SettingsReport::handover(fields));
    } else {
        // The short reading puts together its top level by hand, and holds no firmware version
        // because none is read here.
        result.insert("schemaVersion", SettingsReport::SchemaVersion);
        result.insert("port", cli.portName());
        result.insert("family", QString::fromLatin1(familyInfo(family).name));
        result.insert("settings", SettingsReport::driverSettings(cli.link(), family, &allRead));
    }
    // Values that failed because the port went away are no reading.
    if (cli.toolLost())
        return toolLostFail(io, cli);
    if (json) {
        io.out() << QJsonDocument(result).toJson(QJsonDocument::Indented);
    } else {
        // The JSON keeps schemaVersion for programs that parse it; the text drops it. The identity
        // keys are removed only after --all, where they were already printed; a plain read still
        // shows its port and family here.
        QJsonObject rest = result;
        rest.remove(QStringLiteral("schemaVersion"));
        if (all) {
            for (const QString &key : identityKeys)
                rest.remove(key);
        }
        io.out() << SettingsReport::text(rest);
    }
    if (all && (!htmlPath.isEmpty() || !pdfPath.isEmpty())) {
        // Built once and rendered for each format, so the HTML and the PDF show the same values.
        QJsonObject report =
            SettingsReport::report(result, started, SettingsReport::programVersion(), fields);
        const QList<QPair<QString, ReportFile::Format>> files = {
            {htmlPath, ReportFile::Format::Html}, {pdfPath, ReportFile::Format::Pdf}};
        for (const auto &file : files) {
            if (file.first.isEmpty())
                continue;
            // No bytes means that rendering failed, and it is reported like a failed write.
            // Returning here skips the check for missing values below, so the file error decides
            // the status; a file written earlier in the loop stays.
            const QByteArray bytes = ReportPdf::render(report, file.second);
            if (bytes.isEmpty() || !ReportFile::write(file.first, bytes))
                return io.fail(ExitCode::FileError, file.first + tr(": cannot write the file"));
        }
    }
    if (!allRead)
        return io.fail(ExitCode::Communication, QStringLiteral("some values could not be read"));
    return ExitCode::Success;
}

// Writes a profile in two passes: every setting is sent first, then what the driver holds is
// compared with the profile. File and family are checked before the first write, so a refused
// profile leaves the driver's settings as they were.
int apply(CliEnvironment &env, const Global &global, const QStringList &args)
{
    CliOutput &io = env.output;
    CliArgs p;
    if (!parse(io, QStringLiteral("apply"), args, &p))
        return ExitCode::Usage;
    if (p.help)
        return printHelp(io, QStringLiteral("apply"));
    if (p.words.size() != 1)
        return io.fail(ExitCode::Usage, QStringLiteral("apply: give one profile file"));
    const QString path = p.words.first();
    DriverFamily fileFamily;
    ProfileValues values;
    // Gives one text per problem, and an empty list when the profile was loaded.
    const QStringList refusal = ProfileApply::loadStrict(path, &fileFamily, &values);
    if (!refusal.isEmpty()) {
        // Prints all refusals but the last, which goes through fail so that the exit status comes
        // with it: of three, two are printed here and the third below.
        for (int i = 0; i + 1 < refusal.size(); ++i)
            io.err() << "nelo-cli: " << refusal.at(i) << '\n';
        return io.fail(ExitCode::FileError, refusal.last());
    }

    CliLink cli(global.port, global.verbose, env);
    DriverFamily family;
    int code = ExitCode::Success;
    if (!detectFamily(io, cli, global, &family, &code))
        return code;
    // The file's family was settled by loading the profile, the driver's by detection. They have
    // to agree before values meant for one family are sent to another.
    if (family != fileFamily)
        return io.fail(ExitCode::FamilyMismatch,
                       QStringLiteral("the driver is %1 but the profile is for %2")
                           .arg(familyInfo(family).name, familyInfo(fileFamily).name));
    cli.link().setOperation(QStringLiteral("apply ") + QFileInfo(path).fileName());
    // The callback only reports each setting as it is handled; the returned flag decides the
    // outcome.
    const bool ok = ProfileApply::apply(cli.link(), family, values,
                                        [&io](const QString &name, bool written) {
                                            io.out() << name << ": "
                                                     << (written ? "written" : "FAILED") << '\n';
                                        });
    if (cli.toolLost())
        return toolLostFail(io, cli);
    // Worded "sent" and not "written" because the dim level is not among the settings the driver
    // confirms. The line is printed even when another write has failed.
    io.out() << "dimLevel: sent " << values.dimLevel << '\n';
    // Ending here means that the read-back runs only after all the writes were confirmed.
    if (!ok)
        return io.fail(ExitCode::Communication,
                       QStringLiteral("the driver did not confirm every write"));
    // A driver can echo a write's byte and still not keep it: what counts is
    // what it holds afterwards.
    QStringList differing;
    ProfileApply::readBack(cli.link(), family, values,
                           [&differing, &io](const QString &name, const QString &difference) {
                               // An empty difference means that the location holds the profile's
                               // value. Names that differ are collected, so the final message
                               // lists them together instead of stopping at the first.
                               if (difference.isEmpty()) {
                                   io.out() << name << ": " << tr("verified") << '\n';
                               } else {
                                   io.out() << name << ": " << tr("DIFFERS") << " ("
                                            << difference << ")\n";
                                   differing.append(name);
                               }
                           });
    // Asked again because the port can also vanish during the read-back, and differences seen then
    // would wrongly blame the driver.
    if (cli.toolLost())
        return toolLostFail(io, cli);
    if (!differing.isEmpty())
        return io.fail(ExitCode::Communication,
                       tr("the driver does not hold what was written: %1")
                           .arg(differing.join(QStringLiteral(", "))));
    return ExitCode::Success;
}

// Updates the firmware in a fixed order: check the file, find the driver, compare families, enter
// update mode, download. The checks of file and family come before enterFromApp, since from there
// on the driver has left its application and a refusal would leave it in update mode.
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
    // Only a starting value: --family or the detected family replaces it before the image is
    // checked or sent.
    DriverFamily family = DriverFamily::ThreeChannel;
    const bool named = p.has("--family");
    if (named && !familyFromShortName(p.value("--family"), &family))
        return io.fail(ExitCode::Usage, QStringLiteral("flash: --family is r3c, r2c or r1c"));

    // A file that cannot be flashed is refused before the driver is touched.
    HexFile::Image image;
    // Captures family by reference and so uses the value at the time of the call. It runs once,
    // either below for a named family or after detection, and fills image for the download.
    auto checkImage = [&]() {
        const QString refusal = FirmwareUpdate::checkImage(path, family, &image);
        return refusal.isEmpty() ? ExitCode::Success : io.fail(ExitCode::FileError, refusal);
    };
    // Before the driver is touched, with --family or without.
    const int fileCode =
        refuseUnlessRegularFile(io, path, hexErrorText(HexFile::Error::CannotOpen));
    if (fileCode != ExitCode::Success)
        return fileCode;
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
    if (!findAndDetect(io, cli, global, &outcome, &code)) {
        // A bootloader hung in a broken download silences the tool's port.
        bool silent = false;
        // One port that stayed silent is enough for the hint, whatever the outcome on the others.
        for (const PortProbe &probe : cli.link().lastScan())
            silent = silent || probe.outcome == PortProbe::NoReply;
        if (silent) {
            io.err() << "nelo-cli: if a firmware download was interrupted, the driver may need a "
                        "power cycle (switch its AC power off and on)\n";
        }
        // The hint does not alter the status; it is still the one findAndDetect set.
        return code;
    }
    UARTSerial &link = cli.link();
    link.setOperation(QStringLiteral("flash ") + QFileInfo(path).fileName());
    DriverFamily detected;
    // A known family means that the driver runs its application, so it must be switched to update
    // mode before the download.
    if (CliLink::outcomeFamily(outcome, &detected)) {
        // A wrong --family is refused while the driver still runs its application.
        if (named && detected != family)
            return io.fail(ExitCode::FamilyMismatch,
                           QStringLiteral("the driver is %1, not %2")
                               .arg(familyInfo(detected).name, familyInfo(family).name));
        if (!named) {
            // So far the file was only known to have undamaged records. Now that the family is
            // known the full check runs, still before update mode is entered.
            family = detected;
            const int c = checkImage();
            if (c != ExitCode::Success)
                return c;
        }
        io.err() << "Entering update mode...\n";
        // A failed switch has two causes with different statuses: the tool went away, or the
        // driver did not enter update mode.
        if (!Bootloader::enterFromApp(link))
            return cli.toolLost() ? toolLostFail(io, cli)
                                  : io.fail(ExitCode::FlashFailed,
                                            QStringLiteral("Enter bootloader from app failed."));
    } else if (outcome == DetectOutcome::UpdateMode) {
        // A driver in update mode does not tell its family, so nothing could be checked against
        // the image. With --family the image was already checked above, and the driver needs no
        // switching.
        if (!named)
            return io.fail(ExitCode::Usage,
                           QStringLiteral("the driver is in update mode: name its family with "
                                          "--family"));
    } else {
        return io.fail(CliLink::outcomeExitCode(outcome), CliLink::outcomeText(outcome));
    }

    // These notes go to the error stream, which leaves the normal output for the result.
    io.err() << "Setting baudrate, erasing flash, downloading " << image.appSize << " bytes\n";
    ProgressReport progress(io);
    // Shown at once, because the next value comes only when the download calls back.
    progress.show(0);
    const FirmwareUpdate::Result result = FirmwareUpdate::download(
        link, family, image, [&progress](int percent) { progress.show(percent); });
    progress.finish();
    // A lost tool prints two messages, the download's own and the general one, and ends with the
    // no-tool status rather than the flash failure.
    if (result == FirmwareUpdate::Result::ToolLost) {
        io.err() << "nelo-cli: " << FirmwareUpdate::failureText(result) << '\n';
        return toolLostFail(io, cli);
    }
    if (result != FirmwareUpdate::Result::Done)
        return io.fail(ExitCode::FlashFailed, FirmwareUpdate::failureText(result));
    io.out() << "Firmware update successfully.\n";
    return ExitCode::Success;
}

// Describes a firmware file without a tool or driver. The description is printed before the
// optional output files are written, so it appears even when one of them fails.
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
    // The word reader's syntax does not carry which options are required, so a missing --family is
    // refused here and not by parse.
    if (!familyFromShortName(p.value("--family"), &family))
        return io.fail(ExitCode::Usage,
                       QStringLiteral("hex-info: --family r3c, r2c or r1c is required"));
    const QString path = p.words.first();
    const int fileCode =
        refuseUnlessRegularFile(io, path, hexErrorText(HexFile::Error::CannotOpen));
    if (fileCode != ExitCode::Success)
        return fileCode;
    HexFile::Image image;
    // Fills image with the application, its checksum and addresses, and the information area that
    // the rest of the function reads.
    const int code = loadHex(io, path, family, &image);
    if (code != ExitCode::Success)
        return code;

    // The bytes below are read at fixed offsets, the highest being 136, so the area must be at
    // least that long.
    const QByteArray &info = image.info;
    // The last address is inclusive, hence the minus one: a first address of 0x1000 and a size of
    // 0x200 give 0x11ff.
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
    if (bootloaderOf(family).layout10Only || quint8(info.at(128)) == 10)
        layout = 10;
    else if (quint8(info.at(136)) == 11)
        layout = 11;
    // Cannot happen for a bootloader that takes layout 10 only, since the choice above then skips
    // the marker bytes.
    if (layout == 0) {
        io.out() << "layout: none (byte 128 is not 10, byte 136 is not 11)\n";
    } else {
        // Both layouts hold the same three values at different offsets: the size field is at 72 in
        // layout 10 and at 56 in layout 11.
        const bool ten = layout == 10;
        io.out() << "layout: " << layout << '\n'
                 << "image size field: " << le32(info, ten ? 72 : 56) << '\n'
                 << "information word: " << hex32(le32(info, ten ? 40 : 8)) << '\n'
                 << "version: " << quint8(info.at(ten ? 32 : 0)) << '\n';
    }
    // Only reported: a "no" leaves the exit status at success.
    io.out() << "size matches: "
             << (Bootloader::sizeMatches(info, image.appSize) ? "yes" : "no") << '\n';

    // The two files are independent. When the second cannot be written, the first stays on disk.
    if (p.has("--image") && !writeFile(p.value("--image"), image.app))
        return io.fail(ExitCode::FileError, p.value("--image") + ": cannot write");
    if (p.has("--info") && !writeFile(p.value("--info"), info))
        return io.fail(ExitCode::FileError, p.value("--info") + ": cannot write");
    return ExitCode::Success;
}

namespace {

// One text field of every family, in the table's order (R3C, R2C, R1C).
QStringList familyTexts(const char *FamilyInfo::*field)
{
    // The field is a pointer to member, so one loop serves short names, full names and profile
    // file names. The help texts then follow the family table when it changes.
    QStringList texts;
    for (const FamilyInfo &f : allFamilies())
        texts.append(QString::fromLatin1(f.*field));
    return texts;
}

// "a, b or c".
QString orList(QStringList items)
{
    // "r3c", "r2c", "r1c" become "r3c, r2c or r1c", and a single item is returned alone. The list
    // must not be empty for takeLast; it is passed by value, so the caller's list keeps its items.
    const QString last = items.takeLast();
    return items.isEmpty() ? last : items.join(QStringLiteral(", ")) + " or " + last;
}

// Shared by flash and hex-info, so both show the same choices, joined as in r3c|r2c|r1c. The
// required flag affects the usage line, not the parsing.
ProgramOption familyOption(const QString &description, bool required = false)
{
    ProgramOption o{QStringLiteral("--family"), familyTexts(&FamilyInfo::shortName).join('|'),
                    description, ProgramOption::Value::Family};
    o.required = required;
    return o;
}

} // namespace

// usesTool keeps its default of false, so the usage line does not offer --port and --verbose.
CliCommand portsCommand()
{
    CliCommand c;
    c.name = QStringLiteral("ports");
    c.summary = QStringLiteral("list the serial ports with their descriptions");
    c.description = QStringList{QStringLiteral(
        "Lists the system's serial ports, one \"NAME - DESCRIPTION\" a line.")};
    // Empty braces leave the meaning to the program's table; a text is given only where a command
    // needs its own wording.
    c.exits = {{ExitCode::Success, {}}, {ExitCode::Usage, {}}};
    c.run = ports;
    return c;
}

CliCommand detectCommand()
{
    CliCommand c;
    c.name = QStringLiteral("detect");
    c.summary = QStringLiteral("find the tool, report the driver family or update mode");
    c.description = QStringList{
        QStringLiteral("Finds the tool and reports the port and the driver: its family (%1) or "
                       "\"update mode\".")
            .arg(orList(familyTexts(&FamilyInfo::name)))};
    // Update mode is part of success here, which is why no wrong-mode status is declared.
    c.exits = {{ExitCode::Success, QStringLiteral("a driver of a known family or in update mode")},
               {ExitCode::Usage, {}},
               {ExitCode::NoTool, {}},
               {ExitCode::NoDriver, {}},
               {ExitCode::UnknownFamily, {}}};
    c.usesTool = true;
    c.run = detect;
    return c;
}

CliCommand readCommand()
{
    using V = ProgramOption::Value;
    CliCommand c;
    c.name = QStringLiteral("read");
    c.summary = QStringLiteral("read the driver settings (and the DALI data)");
    c.description = QStringList{
        QStringLiteral("Reads every setting of the family's main window: channel mask, address "
                       "mode, bus power, output current per channel, NTC type, OTP trigger "
                       "point, dim level."),
        QStringLiteral("On a terminal the identity (port, family, firmware version) comes first "
                       "and a bar shows the progress of --all; a log or pipe gets only the "
                       "result. A value that cannot be read is shown as failed (null in JSON).")};
    // Added to the help of the options that read refuses without --all. The list in read and these
    // texts have to be kept in step.
    const QString needsAll = QStringLiteral("; needs --all");
    // An option with a value names its kind at the end, such as V::File. Those that stop at the
    // description take no value and are parsed as flags.
    c.options = {
        {QStringLiteral("--all"), QString(),
         QStringLiteral("also the firmware version, the DALI configuration with status and "
                        "bank-0 identity, banks 1, 202, 203, 205, 206, 207 and the CLO and STD "
                        "profiles (banks 5 and 6); takes about a minute")},
        {QStringLiteral("--json"), QString(), QStringLiteral("one JSON object instead of text")},
        {QStringLiteral("--html"), QStringLiteral("FILE"),
         QStringLiteral("also writes the report as an HTML page: the values in tables, the two "
                        "profiles drawn")
             + needsAll,
         V::File},
        {QStringLiteral("--pdf"), QStringLiteral("FILE"),
         QStringLiteral("the same report as a PDF on A4") + needsAll, V::File},
        {QStringLiteral("--customer"), QStringLiteral("TEXT"),
         QStringLiteral("the report's customer (also in the JSON, as \"handover\")") + needsAll,
         V::Text},
        {QStringLiteral("--site"), QStringLiteral("TEXT"),
         QStringLiteral("the report's site") + needsAll, V::Text},
        {QStringLiteral("--technician"), QStringLiteral("TEXT"),
         QStringLiteral("the report's technician") + needsAll, V::Text},
        {QStringLiteral("--note"), QStringLiteral("TEXT"),
         QStringLiteral("the report's note") + needsAll, V::Text},
    };
    // Reads every bank byte on its own, as the windows do; the read
    // benchmark compares the two ways with it.
    ProgramOption addressed{QStringLiteral("--addressed-reads"), QString(),
                            QStringLiteral("every bank byte read on its own")};
    // Hidden keeps it out of the usage line, yet the parser still accepts it because syntax()
    // passes hidden options on.
    addressed.hidden = true;
    c.options.append(addressed);
    // These statuses are documentation and do not bind the function, so a new ending in read needs
    // its entry here. The wrong-mode status comes from a driver found in update mode.
    c.exits = {{ExitCode::Success, {}},
               {ExitCode::Usage, {}},
               {ExitCode::NoTool, {}},
               {ExitCode::NoDriver, {}},
               {ExitCode::UnknownFamily, {}},
               {ExitCode::WrongMode, {}},
               {ExitCode::FileError, QStringLiteral("the HTML or PDF file cannot be written")},
               {ExitCode::Communication, QStringLiteral("a value could not be read")}};
    c.examples = QStringList{QStringLiteral("nelo-cli --port /dev/ttyUSB0 read --json"),
                  QStringLiteral("the main window's settings as JSON"),
                  QStringLiteral("nelo-cli read --all --html report.html --pdf report.pdf "
                                 "--customer \"Acme Lighting\""),
                  QStringLiteral("everything, with the report as HTML and PDF")};
    c.usesTool = true;
    c.run = read;
    return c;
}

CliCommand applyCommand()
{
    CliCommand c;
    c.name = QStringLiteral("apply");
    c.summary = QStringLiteral("write a saved profile's settings, verified");
    // The help quotes the profile file names of the family table, as a profile's family is taken
    // from its file name.
    c.arguments = {{QStringLiteral("PROFILE.ini"),
                    QStringLiteral("a profile saved by the program; its file name names the "
                                   "family (%1)")
                        .arg(orList(familyTexts(&FamilyInfo::profileFile)))}};
    c.description = QStringList{QStringLiteral(
        "Writes a profile saved by the program. The driver is detected first and must be of the "
        "profile's family. Channels, address mode, bus power, output current and OTP with NTC "
        "type are written and confirmed by the driver; the dim level is sent last. Then each "
        "location written is read back. A profile with a missing, ill-formed or out-of-range "
        "value is refused before anything is sent, every bad key listed with its line.")};
    // The communication status covers two endings, an unconfirmed write and a read-back that
    // differs. Only the message tells them apart.
    c.exits = {{ExitCode::Success, {}},
               {ExitCode::Usage, {}},
               {ExitCode::NoTool, {}},
               {ExitCode::NoDriver, {}},
               {ExitCode::UnknownFamily, {}},
               {ExitCode::FamilyMismatch, QStringLiteral("the driver is of another family than "
                                                         "the profile")},
               {ExitCode::WrongMode, {}},
               {ExitCode::FileError, QStringLiteral("the profile is unreadable, names no family "
                                                    "or has a bad value")},
               {ExitCode::Communication, QStringLiteral("a write was not confirmed, or the "
                                                        "driver does not hold what was written")}};
    c.examples = QStringList{QStringLiteral("nelo-cli apply configNELO_R3C.ini"),
                  QStringLiteral("write a saved profile to the driver and read it back")};
    c.usesTool = true;
    c.run = apply;
    return c;
}

CliCommand flashCommand()
{
    CliCommand c;
    c.name = QStringLiteral("flash");
    c.summary = QStringLiteral("update the driver's firmware");
    c.arguments = {{QStringLiteral("FILE.hex"), QStringLiteral("the firmware, an Intel HEX file")}};
    // Not marked as required, because a driver that runs its application reveals its own family.
    // The need for it in update mode can only be seen after detection, so flash checks it at run
    // time.
    c.options = {familyOption(QStringLiteral(
        "the driver's family: checked against the driver, and needed for a driver already in "
        "update mode"))};
    c.description = QStringList{QStringLiteral(
        "Updates the driver's firmware as the update dialog does. A driver running its "
        "application is put into update mode; a driver already in update mode needs --family. "
        "Shows a progress bar on a terminal, \"progress N%\" lines otherwise, writes the "
        "firmware information and leaves update mode. A file with a damaged record is refused "
        "before anything is sent.")};
    // No wrong-mode status is declared, as flash accepts a driver in update mode; a failed switch
    // or download ends with the flash failure.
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

CliCommand hexInfoCommand()
{
    using V = ProgramOption::Value;
    CliCommand c;
    c.name = QStringLiteral("hex-info");
    c.summary = QStringLiteral("describe a firmware file");
    c.arguments = {{QStringLiteral("FILE.hex"), QStringLiteral("the firmware, an Intel HEX file")}};
    // Required here, since there is no driver to ask. This also puts --family ahead of FILE.hex in
    // the usage line.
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
    // usesTool stays false: the command works on the file alone, and its usage line shows no link
    // options.
    c.run = hexInfo;
    return c;
}

} // namespace CliCommands
