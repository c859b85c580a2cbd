// nelo-cli read: the driver's settings, and with --all everything it holds,
// as text, JSON and the report.

#include "cli/cliargs.h"
#include "cli/clicommand.h"
#include "cli/clienvironment.h"
#include "cli/clilink.h"
#include "cli/commands/commandsupport.h"
#include "cli/exitcode.h"
#include "cli/progressreport.h"
#include "core/common/outputtarget.h"
#include "core/report/reportfile.h"
#include "core/report/settingsreport.h"
#include "pdf/reportpdf.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>

namespace CliCommands {

namespace {

// The identity heads the text; the rest follows it in key order.
const QStringList IdentityKeys = {"port", "family", "firmwareVersion"};

// Refuses the options the command line got wrong, and report files that
// cannot be written (found out before the minute of reading). The exit
// status, or -1 to go on.
int refusedOptions(CliOutput &io, const CliArgs &p)
{
    const bool all = p.has("--all");
    // Only the first stray word is named; the command takes options and nothing else.
    if (!p.words.isEmpty())
        return io.fail(ExitCode::Usage, QStringLiteral("read: unexpected ") + p.words.first());
    // These options only feed the report files and the handover block, which exist only with
    // --all. The first one in this order that was given is named: "read --note x --pdf a.pdf"
    // answers "read: --pdf needs --all".
    for (const char *option : {"--html", "--pdf", "--customer", "--site", "--technician",
                               "--note"}) {
        if (p.has(QLatin1String(option)) && !all)
            return io.fail(ExitCode::Usage,
                           QStringLiteral("read: %1 needs --all").arg(QLatin1String(option)));
    }
    const QString pdfPath = p.value("--pdf");
    for (const QString &path : {p.value("--html"), pdfPath}) {
        // An empty path means the option has no file to check. Otherwise writeProblem answers with
        // a reason, and any text in it ends the command before the tool is touched.
        const QString refused = path.isEmpty() ? QString() : OutputTarget::writeProblem(path);
        if (!refused.isEmpty())
            return io.fail(ExitCode::FileError, refused);
    }
    // Qt's PDF drawing needs a QGuiApplication. The cast gives null when the process runs on a
    // plain QCoreApplication, and finding that out here saves reading everything for a file that
    // cannot be made. HTML has no such need.
    if (!pdfPath.isEmpty() && !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return io.fail(ExitCode::FileError, pdfPath + tr(": no PDF writer in this run"));
    // The caller takes anything from 0 up as an exit status, so "go on" has to be negative.
    return -1;
}

// Everything the driver holds. The read takes about 40 seconds: on a
// terminal the identity comes first and a bar shows how far it is.
QJsonObject readEverything(CliOutput &io, CliLink &cli, DriverFamily family, bool json,
                           bool addressed, bool *allRead)
{
    const bool terminal = io.outIsTerminal();
    ProgressReport progress(io);
    // The callbacks put into watch capture locals and parameters by reference. That holds because
    // they are handed to readAll as an argument and used during this call; they must not be kept
    // beyond it.
    SettingsReport::Watch watch;
    watch.identified = [&](const QJsonObject &identity) {
        // Text output shows the identity here even into a file or pipe, because printResult drops
        // these keys whenever --all is set. Change one side and the other must follow, or the
        // lines vanish or appear twice. With --json the identity is only a line for someone
        // watching a terminal; a pipe must get nothing but the JSON object.
        if (!json) {
            // Each key goes out in an object of its own. QJsonObject keeps its keys sorted, so a
            // single object would give family, firmwareVersion, port instead of the port first.
            for (const QString &key : IdentityKeys)
                io.out() << SettingsReport::text({{key, identity.value(key)}});
        } else if (terminal) {
            // A null firmware version means it was not read; toString() would turn that into an
            // empty pair of brackets, so it gets words of its own.
            io.out() << tr("reading %1 (firmware %2) on %3\n")
                            .arg(identity.value("family").toString(),
                                 identity.value("firmwareVersion").isNull()
                                     ? tr("version not read")
                                     : identity.value("firmwareVersion").toString(),
                                 identity.value("port").toString());
        }
    };
    // The steps after a lost tool fail at once; the bar stays where the
    // reading stopped.
    if (terminal)
        watch.step = [&](int done, int total) {
            // The percentage is whole numbers, multiplied before dividing: step 3 of 8 gives 300 /
            // 8 = 37. Dividing first would show 0 until the last step.
            if (!cli.toolLost())
                progress.show(100 * done / total);
        };
    const QJsonObject result = SettingsReport::readAll(
        cli.link(), family, cli.portName(), allRead,
        addressed ? SettingsReport::BankReads::Addressed : SettingsReport::BankReads::Fast,
        watch);
    // Runs before the caller prints the result, and also when no step callback was set and no bar
    // was drawn.
    progress.finish();
    return result;
}

// The result as JSON, or as text without what the terminal has already shown.
void printResult(CliOutput &io, const QJsonObject &result, bool json, bool all)
{
    // JSON goes out whole, with schemaVersion and the identity, even if a terminal has already
    // shown the identity as a line of text.
    if (json) {
        io.out() << QJsonDocument(result).toJson(QJsonDocument::Indented);
        return;
    }
    // The keys are taken out of a copy, since the caller still passes the full result on to the
    // report files.
    QJsonObject rest = result;
    rest.remove(QStringLiteral("schemaVersion"));
    // Only readEverything shows the identity ahead of time. A plain read has printed nothing yet,
    // so its port and family must stay in.
    if (all) {
        for (const QString &key : IdentityKeys)
            rest.remove(key);
    }
    io.out() << SettingsReport::text(rest);
}

// The HTML and PDF report files asked for; the exit status.
int writeReports(CliOutput &io, const CliArgs &p, const QJsonObject &result,
                 const QDateTime &started, const ReportFields &fields)
{
    const QString htmlPath = p.value("--html");
    const QString pdfPath = p.value("--pdf");
    if (htmlPath.isEmpty() && pdfPath.isEmpty())
        return ExitCode::Success;
    // Both formats are rendered from this one report, so they carry the same values and the same
    // start time.
    QJsonObject report =
        SettingsReport::report(result, started, SettingsReport::programVersion(), fields);
    const QList<QPair<QString, ReportFile::Format>> files = {
        {htmlPath, ReportFile::Format::Html}, {pdfPath, ReportFile::Format::Pdf}};
    // The first failure ends the loop: if the HTML fails, the PDF is not tried; if the PDF fails,
    // the HTML file already written stays.
    for (const auto &file : files) {
        if (file.first.isEmpty())
            continue;
        const QByteArray bytes = ReportPdf::render(report, file.second);
        // Set before the write so that there is a message even when rendering gave no bytes and
        // write() is never called. When write() does run, it gets the same string for its own
        // reason.
        QString error = file.first + tr(": cannot write the file");
        if (bytes.isEmpty() || !ReportFile::write(file.first, bytes, &error))
            return io.fail(ExitCode::FileError, error);
    }
    return ExitCode::Success;
}

// Works from cheap to costly: options and report paths are checked first, then the driver family
// is detected, then the values are read. The result is printed before the report files are
// written, so a file that fails does not cost the user the reading.
int read(CliEnvironment &env, const Global &global, const QStringList &args)
{
    CliOutput &io = env.output;
    CliArgs p;
    if (!parse(io, QStringLiteral("read"), args, &p))
        return ExitCode::Usage;
    if (p.help)
        return printHelp(io, QStringLiteral("read"));
    const int refused = refusedOptions(io, p);
    if (refused >= 0)
        return refused;
    const bool all = p.has("--all");
    // Filled by position: the order must stay customer, site, technician, note, as ReportFields
    // declares them.
    const ReportFields fields{p.value("--customer"), p.value("--site"),
                              p.value("--technician"), p.value("--note")};
    const bool json = p.has("--json");
    CliLink cli(global.port, global.verbose, env);
    DriverFamily family;
    int code = ExitCode::Success;
    if (!detectFamily(io, cli, global, &family, &code))
        return code;

    cli.link().setOperation(all ? QStringLiteral("read --all") : QStringLiteral("read"));
    bool allRead = true;
    // Taken before the first value is read, so the report bears the time the reading began, not
    // the time it ended.
    const QDateTime started = env.now();
    QJsonObject result;
    if (all) {
        result = readEverything(io, cli, family, json, p.has("--addressed-reads"), &allRead);
        // One filled field is enough for the handover block; with all four empty the key is left
        // out. It goes into result itself, so the printed output and the report files both get it.
        if (!fields.customer.isEmpty() || !fields.site.isEmpty() || !fields.technician.isEmpty()
            || !fields.note.isEmpty())
            result.insert("handover", SettingsReport::handover(fields));
    } else {
        // The short form is put together by hand, with no firmware version, progress bar or choice
        // of bank reads; those belong to --all.
        result.insert("schemaVersion", SettingsReport::SchemaVersion);
        result.insert("port", cli.portName());
        result.insert("family", QString::fromLatin1(familyInfo(family).name));
        result.insert("settings", SettingsReport::driverSettings(cli.link(), family, &allRead));
    }
    // Values that failed because the port went away are no reading.
    if (cli.toolLost())
        return toolLostFail(io, cli);
    printResult(io, result, json, all);
    if (all) {
        code = writeReports(io, p, result, started, fields);
        if (code != ExitCode::Success)
            return code;
    }
    // Judged last on purpose: an incomplete reading is still printed and written to the report
    // files, and only then does the exit status tell that values are missing.
    if (!allRead)
        return io.fail(ExitCode::Communication, QStringLiteral("some values could not be read"));
    return ExitCode::Success;
}

} // namespace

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
    // Only the wording for the help. The rule itself is enforced by the list in refusedOptions, so
    // an option that gains this text has to be added there too.
    const QString needsAll = QStringLiteral("; needs --all");
    c.options = {
        {QStringLiteral("--all"), QString(),
         QStringLiteral("also the firmware version, the DALI configuration with status and "
                        "bank-0 identity, banks 1, 202, 203, 205, 206, 207 and the CLO and STD "
                        "profiles (banks 5 and 6); takes about 40 seconds")},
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
    addressed.hidden = true;
    c.options.append(addressed);
    c.exits = {{ExitCode::Success, {}},
               {ExitCode::Usage, {}},
               {ExitCode::NoTool, {}},
               {ExitCode::NoDriver, {}},
               {ExitCode::UnknownFamily, {}},
               {ExitCode::WrongMode, {}},
               {ExitCode::FileError, QStringLiteral("the HTML or PDF file cannot be written")},
               {ExitCode::Communication, QStringLiteral("a value could not be read")}};
    // A flat list of pairs, each command line followed by its explanation; entries must be added
    // two at a time.
    c.examples = QStringList{QStringLiteral("nelo-cli --port /dev/ttyUSB0 read --json"),
                  QStringLiteral("the main window's settings as JSON"),
                  QStringLiteral("nelo-cli read --all --html report.html --pdf report.pdf "
                                 "--customer \"Acme Lighting\""),
                  QStringLiteral("everything, with the report as HTML and PDF")};
    c.usesTool = true;
    c.run = read;
    return c;
}

} // namespace CliCommands
