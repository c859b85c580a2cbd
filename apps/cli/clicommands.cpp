/*
 * Implements the commands of a command-line tool for DALI LED drivers, plus its usage and help
 * texts. A command first deals with --help, then parses its arguments and checks its files, and
 * only after that opens a CliLink and detects the driver, so bad input is refused before hardware
 * is involved. Results go to stdout and messages to stderr through two shared streams, and each
 * command returns an ExitCode status. After an exchange with the driver, a lost tool is tested
 * before other failures, because values that failed along with the port say nothing about the
 * driver. The ports and hex-info commands open no CliLink.
 */
#include "clicommands.h"

#include "core/firmware/blprotocol.h"
#include "clilink.h"
#include "exitcode.h"
#include "production/firmwareupdate.h"
#include "core/firmware/hexfile.h"
#include "core/link/portcatalogue.h"
#include "produce.h"
#include "records.h"
#include "production/profileapply.h"
#include "progressreport.h"
#include "core/report/reportfile.h"
#include "pdf/reportpdf.h"
#include "core/report/settingsreport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QMap>
#include <QSet>
#include <QTextStream>

#include <cstdio>

namespace CliCommands {

namespace {

// One buffered stream serves all messages, so their order on stderr is the order of the calls.
// Text stays in the buffer until a flush, which is why code that prints a notice before a long
// step flushes it at once.
QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Buffered separately from err(), so without a flush the two outputs can appear in a different
// order from the one they were written in.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Returns the code it was given, which lets a command end with `return fail(...)` and keeps
// message and status together. It flushes itself, so callers need no flush for the message.
int fail(int code, const QString &message)
{
    err() << "nelo-cli: " << message << '\n';
    err().flush();
    return code;
}

// A command's arguments: its flags, its options with a value, the rest.
struct Parsed
{
    QSet<QString> flags;
    // Keyed by the option with its dashes, such as "--family". A repeated option replaces the
    // earlier value, so the last one counts.
    QMap<QString, QString> values;
    // Also receives words with a single dash, since parse() rejects only unknown words that begin
    // with "--".
    QStringList positionals;
};

// False (with the message on stderr) for an unknown option or a missing value.
bool parse(const QString &command, const QStringList &args, const QStringList &flags,
           const QStringList &valued, Parsed *parsed)
{
    // Exact matches against the two lists come before the "--" test; in the other order every
    // known option would be reported as unknown.
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (flags.contains(a)) {
            parsed->flags.insert(a);
        } else if (valued.contains(a)) {
            if (i + 1 >= args.size()) {
                fail(ExitCode::Usage, command + ": " + a + " needs a value");
                return false;
            }
            // The increment reads the value and also moves the loop past it, so the value is not
            // examined as an option. With `--customer --json`, the customer becomes "--json" and
            // the flag is not set.
            parsed->values.insert(a, args.at(++i));
        } else if (a.startsWith(QLatin1String("--"))) {
            fail(ExitCode::Usage, command + ": unknown option " + a);
            return false;
        } else {
            parsed->positionals.append(a);
        }
    }
    return true;
}

// Commands ask this before parse(), which would refuse "--help" as an unknown option and take "-h"
// for a positional argument.
bool wantsHelp(const QStringList &args)
{
    return args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"));
}

int printHelp(const QString &command)
{
    out() << commandHelp(command);
    out().flush();
    return ExitCode::Success;
}

const BootloaderInfo &bootloaderOf(DriverFamily family)
{
    return bootloaderInfo(familyInfo(family).bootloader);
}

// Supplies the wording for a missing file that flash() and hexInfo() hand to
// refuseUnlessRegularFile().
QString hexErrorText(HexFile::Error e)
{
    return FirmwareUpdate::hexErrorText(e);
}

// Reads a firmware file for `family`; an empty image counts as unusable.
int loadHex(const QString &path, DriverFamily family, HexFile::Image *image)
{
    // An empty refusal means success. Otherwise it is the text to show, and the image must not be
    // used.
    const QString refusal = FirmwareUpdate::readImage(path, family, image);
    return refusal.isEmpty() ? ExitCode::Success : fail(ExitCode::FileError, refusal);
}

// Builds the value from the highest byte down, so the byte at `offset` ends up lowest. Bytes 10 27
// 00 00 (hex) give 0, 0, 0x27 and then 0x2710, which is 10000. The caller must make sure that
// offset + 3 lies inside the array.
quint32 le32(const QByteArray &info, int offset)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | quint8(info.at(offset + i));
    // The quint8 cast in the loop matters where char is signed: a byte such as 0xF0 would
    // otherwise widen to a negative number and set all the higher bits.
    return v;
}

// Pads to eight digits with zeros, so 4096 prints as 0x00001000 and addresses line up in length.
QString hex32(quint32 v)
{
    return QStringLiteral("0x%1").arg(v, 8, 16, QLatin1Char('0'));
}

// Finds the tool and detects the driver; *code is the failure's exit status.
bool findAndDetect(CliLink &cli, const Global &global, DetectOutcome *outcome, int *code)
{
    // Both ways out set *code, but *outcome is filled in only when the tool was found, so callers
    // must look at the return value first.
    if (!cli.findTool()) {
        const QStringList passed = cli.passedOver();
        QString message = QStringLiteral("cannot find the DALI interface tool");
        // A named port is the one the operator means: say what is wrong
        // with it. A scan lists its ports with --verbose.
        if (!global.port.isEmpty() && !passed.isEmpty())
            message += QStringLiteral(": ") + passed.join(QStringLiteral("; "));
        else if (!global.verbose && !passed.isEmpty())
            message += QStringLiteral(" (--verbose lists each port tried and why)");
        *code = fail(ExitCode::NoTool, message);
        return false;
    }
    *outcome = cli.detect();
    *code = ExitCode::Success;
    return true;
}

// Detection for a command that needs the driver's application running.
bool detectFamily(CliLink &cli, const Global &global, DriverFamily *family, int *code)
{
    // Fails in two stages: no tool gives findAndDetect()'s status, and a tool whose driver yields
    // no family gives the status and text belonging to the outcome. The message is already printed
    // when this returns false, so callers just return *code.
    DetectOutcome outcome;
    if (!findAndDetect(cli, global, &outcome, code))
        return false;
    if (CliLink::outcomeFamily(outcome, family))
        return true;
    *code = fail(CliLink::outcomeExitCode(outcome), CliLink::outcomeText(outcome));
    return false;
}

// Looks the text up under the context "nelo-cli". Without a matching translation Qt returns the
// text unchanged, so English is the fallback.
QString tr(const char *text)
{
    return QCoreApplication::translate("nelo-cli", text);
}

// The ending of every command whose tool went away under it.
int toolLostFail(const CliLink &cli)
{
    return fail(ExitCode::NoTool, cli.toolLostText());
}

// A profile or firmware file must be a regular file: opening a FIFO waits for
// a writer for good, and a directory or a device is no file to read. Success,
// or the file-error status with its message (`missing` when there is nothing).
int refuseUnlessRegularFile(const QString &path, const QString &missing)
{
    // QFileInfo follows symbolic links: a link to a regular file passes, and a dangling link
    // counts as missing.
    const QFileInfo info(path);
    if (!info.exists())
        return fail(ExitCode::FileError, path + ": " + missing);
    if (!info.isFile())
        return fail(ExitCode::FileError, path + tr(": not a regular file"));
    return ExitCode::Success;
}

// The flush is part of the test because QFile buffers writes: a full disk may show only when the
// buffer is handed to the system. Opening with WriteOnly empties an existing file first.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

} // namespace

QString usage()
{
    return QStringLiteral(
        "Usage: nelo-cli [--port NAME] [--verbose] COMMAND [ARGS]\n"
        "Reads and programs DALI LED drivers through the DALI interface tool.\n"
        "\n"
        "Commands:\n"
        "  ports                         list the serial ports with their descriptions\n"
        "  detect                        find the tool, report the driver family or update mode\n"
        "  read [--all] [--json]         read the driver settings (and the DALI data)\n"
        "  read --all --html FILE        ...and save it as an HTML report too\n"
        "  read --all --pdf FILE         ...or as a PDF report\n"
        "  apply PROFILE.ini             write a saved profile's settings, verified\n"
        "  flash FILE.hex [--family F]   update the driver's firmware\n"
        "  hex-info FILE.hex --family F  describe a firmware file\n"
        "  produce --profile P.ini [--firmware F.hex] [--log L.csv] [--port NAME]...\n"
        "          [--count N]           program driver after driver on a production line\n"
        "  records [--db DB] [--order W] [--since TIME] [--csv FILE | --json | --html FILE]\n"
        "                                the production records: export, yield report\n"
        "\n"
        "Options (before or after the command):\n"
        "  --port NAME   use this port only (a device path such as /dev/pts/3 works);\n"
        "                without it every serial port is tried as the program does\n"
        "  --verbose     the link's log and the detection steps on stderr, and each\n"
        "                port passed over and why\n"
        "  --help        this text; COMMAND --help describes a command\n"
        "\n"
        "Exit status:\n")
           + ExitCode::helpList() + QStringLiteral("Messages go to stderr, results to stdout.\n");
}

// One text field of every family, in the table's order (R3C, R2C, R1C).
QStringList familyTexts(const char *FamilyInfo::*field)
{
    // The pointer to member selects the column, so one loop serves both the family names and the
    // profile file names.
    QStringList texts;
    for (const FamilyInfo &f : allFamilies())
        texts.append(QString::fromLatin1(f.*field));
    return texts;
}

// "a, b or c".
QString orList(QStringList items)
{
    // Takes the last item from its own copy of the list, which must not be empty. For a, b, c the
    // rest joins to "a, b" and " or c" follows; a single item leaves the rest empty and is
    // returned alone.
    const QString last = items.takeLast();
    return items.isEmpty() ? last : items.join(QStringLiteral(", ")) + " or " + last;
}

// An unknown command gets a null string instead of an error, so the caller has to know the name is
// valid.
QString commandHelp(const QString &command)
{
    // The texts below use positions 0 to 2 of both lists, so the family table must hold at least
    // three entries, and changing its order changes the order shown in the help.
    const QStringList names = familyTexts(&FamilyInfo::name);
    const QStringList files = familyTexts(&FamilyInfo::profileFile);
    if (command == QLatin1String("ports"))
        return QStringLiteral("Usage: nelo-cli ports\n"
                              "Lists the system's serial ports, one \"NAME - DESCRIPTION\" "
                              "a line.\n");
    if (command == QLatin1String("detect"))
        return QStringLiteral(
            "Usage: nelo-cli [--port NAME] detect\n"
            "Finds the tool and reports the port and the driver: its family (%1,\n"
            "%2, %3) or \"update mode\". Exit 0 for both; 3, 4 or 5 otherwise.\n")
            .arg(names.at(0), names.at(1), names.at(2));
    if (command == QLatin1String("read"))
        return QStringLiteral(
            "Usage: nelo-cli [--port NAME] read [--all] [--json]\n"
            "       nelo-cli [--port NAME] read --all [--json] [--html FILE] [--pdf FILE]\n"
            "                [--customer TEXT] [--site TEXT] [--technician TEXT] [--note TEXT]\n"
            "Reads every setting of the family's main window: channel mask, address mode,\n"
            "bus power, output current per channel, NTC type, OTP trigger point, dim level.\n"
            "  --all   also the firmware version, the DALI configuration with status and\n"
            "          bank-0 identity, banks 1, 202, 203, 205, 206, 207 and the CLO and\n"
            "          STD profiles (banks 5 and 6); takes about a minute\n"
            "  --json  one JSON object instead of text\n"
            "  --html FILE  also writes the report as an HTML page: the values in tables,\n"
            "          the two profiles drawn; exit 8 when FILE cannot be written\n"
            "  --pdf FILE   the same report as a PDF on A4\n"
            "  --customer, --site, --technician, --note TEXT  the report's handover fields\n"
            "          (also in the JSON, as \"handover\")\n"
            "On a terminal the identity (port, family, firmware version) comes first and a\n"
            "bar shows the progress of --all; a log or pipe gets only the result.\n"
            "A value that cannot be read is shown as failed (null in JSON); exit 9 then.\n");
    if (command == QLatin1String("apply"))
        return QStringLiteral(
            "Usage: nelo-cli [--port NAME] apply PROFILE.ini\n"
            "Writes a profile saved by the program. Its file name names the family\n"
            "(%1, %2, %3); the driver is\n"
            "detected first and must be of that family (exit 6 otherwise). Channels,\n"
            "address mode, bus power, output current and OTP with NTC type are written and\n"
            "confirmed by the driver (exit 9 when one is not); the dim level is sent last.\n"
            "Then each location written is read back (exit 9 naming a setting that differs).\n"
            "A profile with a missing, ill-formed or out-of-range value is refused before\n"
            "anything is sent: every bad key is listed with its line, exit 8.\n")
            .arg(files.at(0), files.at(1), files.at(2));
    if (command == QLatin1String("flash"))
        return QStringLiteral(
            "Usage: nelo-cli [--port NAME] flash FILE.hex [--family r3c|r2c|r1c]\n"
            "Updates the driver's firmware as the update dialog does. A driver running its\n"
            "application is put into update mode; a driver already in update mode needs\n"
            "--family. Shows a progress bar on a terminal, \"progress N%\" lines otherwise,\n"
            "writes the firmware information and leaves update mode.\n");
    if (command == QLatin1String("hex-info"))
        return QStringLiteral(
            "Usage: nelo-cli hex-info FILE.hex --family r3c|r2c|r1c [--image OUT.bin]\n"
            "                [--info OUT.bin]\n"
            "Shows the image's size, checksum, first and last address, and the information\n"
            "area's layout and values. --image writes the application image, --info the\n"
            "2048-byte information area.\n");
    if (command == QLatin1String("produce"))
        return Produce::help();
    if (command == QLatin1String("records"))
        return Records::help();
    return QString();
}

// Only lists what the system reports. No port is opened here through a CliLink, so it needs
// neither the tool nor a driver.
int ports(const QStringList &args)
{
    if (wantsHelp(args))
        return printHelp(QStringLiteral("ports"));
    Parsed p;
    if (!parse(QStringLiteral("ports"), args, {}, {}, &p))
        return ExitCode::Usage;
    if (!p.positionals.isEmpty())
        return fail(ExitCode::Usage, QStringLiteral("ports: takes no arguments"));
    for (const PortInfo &port : SystemPortCatalogue().ports())
        out() << port.name << " - " << port.description << '\n';
    out().flush();
    return ExitCode::Success;
}

// Unlike the commands that go through detectFamily(), this one treats update mode as a valid
// answer and exits with success. That is why it calls findAndDetect() and sorts the outcomes
// itself.
int detect(const Global &global, const QStringList &args)
{
    if (wantsHelp(args))
        return printHelp(QStringLiteral("detect"));
    Parsed p;
    if (!parse(QStringLiteral("detect"), args, {}, {}, &p))
        return ExitCode::Usage;
    if (!p.positionals.isEmpty())
        return fail(ExitCode::Usage, QStringLiteral("detect: takes no arguments"));
    CliLink cli(global.port, global.verbose);
    DetectOutcome outcome;
    int code = ExitCode::Success;
    if (!findAndDetect(cli, global, &outcome, &code))
        return code;
    // Left unset on purpose until outcomeFamily() returns true; it has no meaning in the
    // update-mode branch.
    DriverFamily family;
    if (outcome == DetectOutcome::UpdateMode) {
        out() << "port: " << cli.portName() << "\ndriver: update mode\n";
    } else if (CliLink::outcomeFamily(outcome, &family)) {
        out() << "port: " << cli.portName() << "\ndriver: " << familyInfo(family).name << '\n';
    } else {
        return fail(CliLink::outcomeExitCode(outcome), CliLink::outcomeText(outcome));
    }
    out().flush();
    return ExitCode::Success;
}

// Reads in one of two ways: with --all, readAll() builds the whole result and reports progress
// through callbacks; without it, the result is put together here from the port, the family and the
// driver settings. Output comes first and the status last, so a partly failed read still prints
// what it got and still writes its report files.
int read(const Global &global, const QStringList &args)
{
    if (wantsHelp(args))
        return printHelp(QStringLiteral("read"));
    Parsed p;
    // --addressed-reads (not in the help) reads every bank byte on its own, as
    // the windows do; the read benchmark compares the two ways with it.
    if (!parse(QStringLiteral("read"), args, {"--all", "--json", "--addressed-reads"},
               {"--html", "--pdf", "--customer", "--site", "--technician", "--note"}, &p))
        return ExitCode::Usage;
    if (!p.positionals.isEmpty())
        return fail(ExitCode::Usage, QStringLiteral("read: unexpected ") + p.positionals.first());
    // The report files and handover fields exist only in the full read, so giving one of them
    // without --all is a usage error instead of being silently ignored.
    const bool all = p.flags.contains("--all");
    for (const char *option : {"--html", "--pdf", "--customer", "--site", "--technician",
                               "--note"}) {
        if (p.values.contains(QLatin1String(option)) && !all)
            return fail(ExitCode::Usage,
                        QStringLiteral("read: %1 needs --all").arg(QLatin1String(option)));
    }
    // An option that was not given yields an empty path, and an empty path means "no such file
    // wanted" in all the tests below.
    const QString htmlPath = p.values.value("--html");
    const QString pdfPath = p.values.value("--pdf");
    // Unwritable report files are found out before the minute of reading.
    for (const QString &path : {htmlPath, pdfPath}) {
        if (!path.isEmpty() && !ReportFile::canWrite(path))
            return fail(ExitCode::FileError, path + tr(": cannot write the file"));
    }
    // main() creates a QGuiApplication only when it sees --pdf among the arguments. The cast gives
    // null for a plain QCoreApplication, and the run stops here rather than after the long read.
    if (!pdfPath.isEmpty() && !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return fail(ExitCode::FileError, pdfPath + tr(": no PDF writer in this run"));
    // The values are assigned by position, so their order must match the order of the members of
    // ReportFields.
    const ReportFields fields{p.values.value("--customer"), p.values.value("--site"),
                              p.values.value("--technician"), p.values.value("--note")};
    const bool json = p.flags.contains("--json");
    CliLink cli(global.port, global.verbose);
    DriverFamily family;
    int code = ExitCode::Success;
    if (!detectFamily(cli, global, &family, &code))
        return code;

    cli.link().setOperation(all ? QStringLiteral("read --all") : QStringLiteral("read"));
    // Starts true and is handed to the readers. It is tested at the very end, after the output, so
    // that missing values change the exit status without holding back the others.
    bool allRead = true;
    // Taken before the first value is read, so the report carries the time the reading began, not
    // the time it was rendered.
    const QDateTime started = QDateTime::currentDateTime();
    QJsonObject result;
    // The identity heads the text; the rest follows it in key order.
    const QStringList identityKeys = {"port", "family", "firmwareVersion"};
    if (all) {
        // The read takes half a minute or more: on a terminal the identity
        // comes first and a bar shows how far it is.
        const bool terminal = ProgressReport::stdoutIsTerminal();
        ProgressReport progress(terminal);
        SettingsReport::Watch watch;
        // Called with the identity while the read is still going on. Text output prints the three
        // identity lines here and leaves them out later. With --json a readable line appears only
        // on a terminal, so a pipe or file receives nothing but the JSON object.
        watch.identified = [&](const QJsonObject &identity) {
            if (!json) {
                for (const QString &key : identityKeys)
                    out() << SettingsReport::text({{key, identity.value(key)}});
            } else if (terminal) {
                // The version can be null when it could not be read, and toString() would then
                // leave an empty gap in the line, hence the replacement wording.
                out() << tr("reading %1 (firmware %2) on %3\n")
                             .arg(identity.value("family").toString(),
                                  identity.value("firmwareVersion").isNull()
                                      ? tr("version not read")
                                      : identity.value("firmwareVersion").toString(),
                                  identity.value("port").toString());
            }
            out().flush();
        };
        // Without a terminal the step callback stays unset. The percentage is an integer division
        // that rounds down, so 3 of 8 steps show as 37; `total` must not be 0.
        if (terminal)
            watch.step = [&](int done, int total) { progress.show(100 * done / total); };
        result = SettingsReport::readAll(
            cli.link(), family, cli.portName(), &allRead,
            p.flags.contains("--addressed-reads") ? SettingsReport::BankReads::Addressed
                                                  : SettingsReport::BankReads::Fast,
            watch);
        // Ends the bar before the results are printed, since both share stdout.
        progress.finish();
        // With all four fields empty the key is left out altogether, so a reader of the JSON must
        // treat "handover" as optional.
        if (!fields.customer.isEmpty() || !fields.site.isEmpty() || !fields.technician.isEmpty()
            || !fields.note.isEmpty())
            result.insert("handover", SettingsReport::handover(fields));
    } else {
        result.insert("schemaVersion", SettingsReport::SchemaVersion);
        result.insert("port", cli.portName());
        result.insert("family", QString::fromLatin1(familyInfo(family).name));
        result.insert("settings", SettingsReport::driverSettings(cli.link(), family, &allRead));
    }
    // Values that failed because the port went away are no reading.
    if (cli.toolLost())
        return toolLostFail(cli);
    if (json) {
        out() << QJsonDocument(result).toJson(QJsonDocument::Indented);
    } else {
        // Works on a copy because the report below is built from the full result, including the
        // keys removed here for the text output.
        QJsonObject rest = result;
        rest.remove(QStringLiteral("schemaVersion"));
        // Only the full read has already printed the identity, through the callback. The short
        // read prints port and family here together with the settings.
        if (all) {
            for (const QString &key : identityKeys)
                rest.remove(key);
        }
        out() << SettingsReport::text(rest);
    }
    out().flush();
    if (all && (!htmlPath.isEmpty() || !pdfPath.isEmpty())) {
        // Built once and rendered for each format, so the HTML and PDF files hold the same values
        // and the same start time.
        QJsonObject report =
            SettingsReport::report(result, started, SettingsReport::programVersion(), fields);
        const QList<QPair<QString, ReportFile::Format>> files = {
            {htmlPath, ReportFile::Format::Html}, {pdfPath, ReportFile::Format::Pdf}};
        for (const auto &file : files) {
            if (file.first.isEmpty())
                continue;
            // Empty bytes mean that rendering failed, which is reported like a failed write. This
            // return comes before the test of allRead, so a run with both problems ends with the
            // file error (8), not the communication error (9).
            const QByteArray bytes = ReportPdf::render(report, file.second);
            if (bytes.isEmpty() || !ReportFile::write(file.first, bytes))
                return fail(ExitCode::FileError, file.first + tr(": cannot write the file"));
        }
    }
    if (!allRead)
        return fail(ExitCode::Communication, QStringLiteral("some values could not be read"));
    return ExitCode::Success;
}

// Works in two passes over the same values: ProfileApply::apply() writes them and reports what the
// driver confirmed, then readBack() compares what the driver holds. The second pass runs only when
// every write was confirmed.
int apply(const Global &global, const QStringList &args)
{
    if (wantsHelp(args))
        return printHelp(QStringLiteral("apply"));
    Parsed p;
    if (!parse(QStringLiteral("apply"), args, {}, {}, &p))
        return ExitCode::Usage;
    if (p.positionals.size() != 1)
        return fail(ExitCode::Usage, QStringLiteral("apply: give one profile file"));
    const QString path = p.positionals.first();
    DriverFamily fileFamily;
    ProfileValues values;
    // The list holds one message for each problem found, and an empty list means that the family
    // and the values are usable.
    const QStringList refusal = ProfileApply::loadStrict(path, &fileFamily, &values);
    if (!refusal.isEmpty()) {
        // Prints all messages but the last, which goes through fail() so that it also supplies the
        // status and the flush. With three messages the loop prints the first two.
        for (int i = 0; i + 1 < refusal.size(); ++i)
            err() << "nelo-cli: " << refusal.at(i) << '\n';
        return fail(ExitCode::FileError, refusal.last());
    }

    CliLink cli(global.port, global.verbose);
    DriverFamily family;
    int code = ExitCode::Success;
    if (!detectFamily(cli, global, &family, &code))
        return code;
    // Must come before the first write: the values belong to the profile's family and are written
    // with the detected one.
    if (family != fileFamily)
        return fail(ExitCode::FamilyMismatch,
                    QStringLiteral("the driver is %1 but the profile is for %2")
                        .arg(familyInfo(family).name, familyInfo(fileFamily).name));
    cli.link().setOperation(QStringLiteral("apply ") + QFileInfo(path).fileName());
    // The callback prints and flushes a line per setting as it is done, so a run that breaks off
    // still shows how far it got. `ok` covers the writes as a whole.
    const bool ok = ProfileApply::apply(cli.link(), family, values,
                                        [](const QString &name, bool written) {
                                            out() << name << ": "
                                                  << (written ? "written" : "FAILED") << '\n';
                                            out().flush();
                                        });
    if (cli.toolLost())
        return toolLostFail(cli);
    // Says "sent", not "written", because this value has no confirmation of its own. It stands
    // before the test of `ok`, so the line also appears when another setting failed.
    out() << "dimLevel: sent " << values.dimLevel << '\n';
    out().flush();
    if (!ok)
        return fail(ExitCode::Communication,
                    QStringLiteral("the driver did not confirm every write"));
    // A driver can echo a write's byte and still not keep it: what counts is
    // what it holds afterwards.
    QStringList differing;
    // An empty difference means the setting matches. The names that differ are collected instead
    // of stopping at the first, so the final message lists them together.
    ProfileApply::readBack(cli.link(), family, values,
                           [&differing](const QString &name, const QString &difference) {
                               if (difference.isEmpty()) {
                                   out() << name << ": " << tr("verified") << '\n';
                               } else {
                                   out() << name << ": " << tr("DIFFERS") << " ("
                                         << difference << ")\n";
                                   differing.append(name);
                               }
                               out().flush();
                           });
    // The link can also go away during the read-back, so it is tested again before the differences
    // are judged.
    if (cli.toolLost())
        return toolLostFail(cli);
    if (!differing.isEmpty())
        return fail(ExitCode::Communication,
                    tr("the driver does not hold what was written: %1")
                        .arg(differing.join(QStringLiteral(", "))));
    return ExitCode::Success;
}

// The order protects the driver: the file is checked before the link is opened, and the image is
// accepted for a known family before the driver leaves its application. Once update mode is
// entered, only the download itself remains.
int flash(const Global &global, const QStringList &args)
{
    if (wantsHelp(args))
        return printHelp(QStringLiteral("flash"));
    Parsed p;
    if (!parse(QStringLiteral("flash"), args, {}, {"--family"}, &p))
        return ExitCode::Usage;
    if (p.positionals.size() != 1)
        return fail(ExitCode::Usage, QStringLiteral("flash: give one HEX file"));
    const QString path = p.positionals.first();
    // A starting value only. It is replaced by --family or by the detected family, and a driver in
    // update mode without --family ends the command before the value is used for a download.
    DriverFamily family = DriverFamily::ThreeChannel;
    const bool named = p.values.contains("--family");
    if (named && !familyFromShortName(p.values.value("--family"), &family))
        return fail(ExitCode::Usage, QStringLiteral("flash: --family is r3c, r2c or r1c"));

    // A file that cannot be flashed is refused before the driver is touched.
    HexFile::Image image;
    // Captures by reference, so it uses whatever `family` holds when it is called. It therefore
    // runs after the family is settled: before the link is opened when --family is given,
    // otherwise after detection. On success it leaves `image` filled for the download.
    auto checkImage = [&]() {
        const QString refusal = FirmwareUpdate::checkImage(path, family, &image);
        return refusal.isEmpty() ? ExitCode::Success : fail(ExitCode::FileError, refusal);
    };
    // Before the driver is touched, with --family or without.
    const int fileCode =
        refuseUnlessRegularFile(path, hexErrorText(HexFile::Error::CannotOpen));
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
            return fail(ExitCode::FileError, damaged);
    }

    CliLink cli(global.port, global.verbose);
    DetectOutcome outcome;
    int code = ExitCode::Success;
    if (!findAndDetect(cli, global, &outcome, &code)) {
        // A bootloader hung in a broken download silences the tool's port.
        bool silent = false;
        // One port that gave no reply is enough to print the hint; the exit status stays the one
        // from findAndDetect().
        for (const PortProbe &probe : cli.link().lastScan())
            silent = silent || probe.outcome == PortProbe::NoReply;
        if (silent) {
            err() << "nelo-cli: if a firmware download was interrupted, the driver may need a "
                     "power cycle (switch its AC power off and on)\n";
            err().flush();
        }
        return code;
    }
    UARTSerial &link = cli.link();
    link.setOperation(QStringLiteral("flash ") + QFileInfo(path).fileName());
    DriverFamily detected;
    // A family in the outcome means the application is running and the driver must first be
    // switched to update mode. The other accepted outcome is a driver already waiting there.
    if (CliLink::outcomeFamily(outcome, &detected)) {
        if (named && detected != family)
            return fail(ExitCode::FamilyMismatch,
                        QStringLiteral("the driver is %1, not %2")
                            .arg(familyInfo(detected).name, familyInfo(family).name));
        // The full check happens now that the family is known, and still before update mode is
        // entered, so a file for another family leaves the driver running as it was.
        if (!named) {
            family = detected;
            const int c = checkImage();
            if (c != ExitCode::Success)
                return c;
        }
        err() << "Entering update mode...\n";
        err().flush();
        // A lost tool and a driver that refuses look the same from the return value alone, so
        // toolLost() decides between status 3 and status 10.
        if (!Bootloader::enterFromApp(link))
            return cli.toolLost() ? toolLostFail(cli)
                                  : fail(ExitCode::FlashFailed,
                                         QStringLiteral("Enter bootloader from app failed."));
    } else if (outcome == DetectOutcome::UpdateMode) {
        // In update mode the detection gives no family, so the user has to name it; the image
        // cannot be checked without it.
        if (!named)
            return fail(ExitCode::Usage,
                        QStringLiteral("the driver is in update mode: name its family with "
                                       "--family"));
    } else {
        return fail(CliLink::outcomeExitCode(outcome), CliLink::outcomeText(outcome));
    }

    // On every path that reaches this line checkImage() has succeeded, so the image and its size
    // are valid. The notice goes to stderr, which keeps stdout for the progress and the result.
    err() << "Setting baudrate, erasing flash, downloading " << image.appSize << " bytes\n";
    err().flush();
    ProgressReport progress(ProgressReport::stdoutIsTerminal());
    progress.show(0);
    // Blocks until the download ends and calls back with percentages meanwhile. The callback
    // refers to the local `progress`, which outlives the call.
    const FirmwareUpdate::Result result = FirmwareUpdate::download(
        link, family, image, [&progress](int percent) { progress.show(percent); });
    progress.finish();
    // Prints two messages: how far the update failed, then the loss of the tool. The status is
    // NoTool, not FlashFailed, so a script can tell a lost port from a failed download.
    if (result == FirmwareUpdate::Result::ToolLost) {
        err() << "nelo-cli: " << FirmwareUpdate::failureText(result) << '\n';
        return toolLostFail(cli);
    }
    if (result != FirmwareUpdate::Result::Done)
        return fail(ExitCode::FlashFailed, FirmwareUpdate::failureText(result));
    out() << "Firmware update successfully.\n";
    out().flush();
    return ExitCode::Success;
}

// Works from the file alone. The description is printed and flushed before any output file is
// written, so it is available even when --image or --info fails.
int hexInfo(const QStringList &args)
{
    if (wantsHelp(args))
        return printHelp(QStringLiteral("hex-info"));
    Parsed p;
    if (!parse(QStringLiteral("hex-info"), args, {}, {"--family", "--image", "--info"}, &p))
        return ExitCode::Usage;
    if (p.positionals.size() != 1)
        return fail(ExitCode::Usage, QStringLiteral("hex-info: give one HEX file"));
    DriverFamily family;
    if (!familyFromShortName(p.values.value("--family"), &family))
        return fail(ExitCode::Usage,
                    QStringLiteral("hex-info: --family r3c, r2c or r1c is required"));
    const QString path = p.positionals.first();
    const int fileCode =
        refuseUnlessRegularFile(path, hexErrorText(HexFile::Error::CannotOpen));
    if (fileCode != ExitCode::Success)
        return fileCode;
    HexFile::Image image;
    // Must succeed before anything is printed: the fixed offsets into the information area and the
    // last address both rely on a loaded, non-empty image.
    const int code = loadHex(path, family, &image);
    if (code != ExitCode::Success)
        return code;

    const QByteArray &info = image.info;
    // The last address is inclusive, hence the minus one: a first address of 0x1000 and a size of
    // 0x200 bytes give 0x000011ff. For size 0 the subtraction would point below the start.
    out() << "file: " << path << '\n'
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
    // Without a recognised layout there is no telling which offsets apply, so the fields are left
    // out instead of printing unrelated bytes.
    if (layout == 0) {
        out() << "layout: none (byte 128 is not 10, byte 136 is not 11)\n";
    } else {
        // The layout picks the offsets: size, word and version sit at 72, 40 and 32 in layout 10,
        // and at 56, 8 and 0 in layout 11. The first two are four-byte values read by le32(), the
        // version a single byte.
        const bool ten = layout == 10;
        out() << "layout: " << layout << '\n'
              << "image size field: " << le32(info, ten ? 72 : 56) << '\n'
              << "information word: " << hex32(le32(info, ten ? 40 : 8)) << '\n'
              << "version: " << quint8(info.at(ten ? 32 : 0)) << '\n';
    }
    // Information only: a "no" does not change the exit status.
    out() << "size matches: "
          << (Bootloader::sizeMatches(info, image.appSize) ? "yes" : "no") << '\n';
    out().flush();

    // The application image is written first, and a failure there returns before the --info file
    // is attempted.
    if (p.values.contains("--image") && !writeFile(p.values.value("--image"), image.app))
        return fail(ExitCode::FileError, p.values.value("--image") + ": cannot write");
    if (p.values.contains("--info") && !writeFile(p.values.value("--info"), info))
        return fail(ExitCode::FileError, p.values.value("--info") + ": cannot write");
    return ExitCode::Success;
}

} // namespace CliCommands
