/*
 * Turns the command's arguments into a record filter and a database target, selects the matching
 * records once, and renders that selection as JSON, an HTML page or CSV. Arguments are checked
 * before the database is opened, so a usage error never touches it. The steps of run() share one
 * error string, and the first step to fail ends the run with its own exit status. command()
 * declares the options that run() reads back by the same names, so the two have to change
 * together.
 */
#include "cli/records.h"

#include "cli/cliargs.h"
#include "cli/clicommand.h"
#include "cli/clienvironment.h"
#include "cli/exitcode.h"
#include "production/recorddatabase.h"
#include "production/recordexport.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace Records {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Records", text);
}

// A whole date is its local midnight; otherwise ISO 8601, local time unless
// the text names its offset.
QDateTime parseSince(const QString &text)
{
    const QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    if (time.isValid())
        return time;
    const QDate date = QDate::fromString(text, Qt::ISODate);
    // The invalid QDateTime is the failure signal that run() tests for.
    return date.isValid() ? date.startOfDay() : QDateTime();
}

bool writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // or short write leaves an earlier report as it was. The chain must keep its order: commit()
    // may run only after every byte was taken.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

} // namespace

int run(CliEnvironment &env, const QStringList &args)
{
    CliOutput &io = env.output;
    const QString prefix = QStringLiteral("nelo-cli records");
    const auto fail = [&io, &prefix](int status, const QString &message) {
        return io.fail(status, message, prefix);
    };
    // The lookup result is used directly, so the command has to be registered under exactly this
    // name before run() is called.
    CliSyntax syntax = CliRegistry::find(QStringLiteral("records"))->syntax();
    syntax.others = CliSyntax::Others::Refuse;
    syntax.help = CliSyntax::Help::InPlace;
    // The tests below read an empty string as an option not given: an empty --html that got
    // through would print CSV on stdout instead.
    syntax.emptyValueIsMissing = true;
    syntax.unknownText = syntax.unexpectedText = tr("unknown option or argument: %2");
    syntax.missingValueText = tr("%2 needs a value");
    CliArgs p;
    QString error;
    if (!CliArgs::read(args, syntax, &p, &error))
        return fail(ExitCode::Usage, error);
    // Help is answered before the checks below, so it works beside a bad --since and without a
    // database.
    if (p.help) {
        io.out() << CliRegistry::find(QStringLiteral("records"))->helpText();
        return ExitCode::Success;
    }
    const QString dbArgument = p.value("--db"), order = p.value("--order"),
                  since = p.value("--since"), csvFile = p.value("--csv"),
                  htmlFile = p.value("--html");
    const bool json = p.has("--json");
    // --csv together with --json gives 1 + 1 = 2 and is refused; a sum of 0 is fine and means CSV
    // on stdout.
    const int outputs = p.count("--json") + p.count("--csv") + p.count("--html");
    if (outputs > 1)
        return fail(ExitCode::Usage, tr("give one of --csv, --json and --html"));

    RecordFilter filter;
    filter.workOrder = order;
    if (!since.isEmpty()) {
        // An unreadable time comes back the same as a default-constructed QDateTime, so it is
        // refused here, before select() sees the filter.
        filter.since = parseSince(since);
        if (!filter.since.isValid())
            return fail(ExitCode::Usage,
                        tr("--since takes an ISO 8601 date or time, not %1").arg(since));
    }

    DatabaseTarget target;
    // This only interprets the argument: a malformed one is a usage error, while a well-formed one
    // naming an absent SQLite file is a file error below.
    if (!parseDatabaseArgument(dbArgument, &target, &error))
        return fail(ExitCode::Usage, error);
    // Reading never makes a database of its own.
    if (target.kind == DatabaseTarget::Kind::SQLite && !QFileInfo(target.file).isFile())
        return fail(ExitCode::FileError, tr("%1: no such database file").arg(target.file));

    ProductionDatabase db;
    RecordExport::Selection selection;
    // The short circuit keeps select() from running on a database that did not open; either
    // failure leaves its reason in the same error string.
    if (!db.open(target, &error) || !RecordExport::select(db, filter, &selection, &error))
        return fail(ExitCode::FileError, error);

    if (json) {
        io.out() << QString::fromUtf8(RecordExport::json(selection));
        return ExitCode::Success;
    }
    if (!htmlFile.isEmpty()) {
        // The report's time comes from the environment, not from the system clock directly, so the
        // caller decides it.
        const QString page =
            RecordExport::yieldReport(selection, env.now());
        if (!writeFile(htmlFile, page.toUtf8(), &error))
            return fail(ExitCode::FileError, error);
        // The notice goes to stderr, which leaves stdout empty. The file name is filled in last,
        // so a %1 inside it is not taken for a placeholder.
        io.err() << tr("nelo-cli records: the yield report of %1 records is in %2")
                        .arg(selection.records.size())
                        .arg(htmlFile)
                 << '\n';
        return ExitCode::Success;
    }
    // Only CSV is left here: the JSON and HTML branches have returned.
    const QByteArray csv = RecordExport::csv(selection);
    if (csvFile.isEmpty()) {
        // Standard output gets the same byte array that --csv would put into a file.
        io.writeOutBytes(csv);
        return ExitCode::Success;
    }
    if (!writeFile(csvFile, csv, &error))
        return fail(ExitCode::FileError, error);
    return ExitCode::Success;
}

CliCommand command()
{
    using V = ProgramOption::Value;
    CliCommand c;
    c.name = QStringLiteral("records");
    c.summary = QStringLiteral("the production records: export, yield report");
    c.options = {
        {QStringLiteral("--db"), QStringLiteral("FILE|postgresql://USER@HOST[:PORT]/DBNAME"),
         QStringLiteral("the database: an SQLite file (default %1 in the current directory) or "
                        "a PostgreSQL database; the password comes from PGPASSWORD or "
                        "~/.pgpass, never from the URL")
             .arg(QString::fromLatin1(DefaultDatabaseFile)),
         V::File},
        {QStringLiteral("--order"), QStringLiteral("WORK-ORDER"),
         QStringLiteral("only the records of this work order"), V::Text},
        {QStringLiteral("--since"), QStringLiteral("TIME"),
         QStringLiteral("only the records from this time on (ISO 8601: 2026-03-01 or "
                        "2026-03-01T06:00, local time unless an offset is given)"),
         V::Text},
        {QStringLiteral("--csv"), QStringLiteral("FILE"),
         QStringLiteral("the records as CSV into FILE (without an output option: CSV on "
                        "stdout)"),
         V::File},
        {QStringLiteral("--json"), QString(),
         QStringLiteral("the runs and records as JSON on stdout")},
        {QStringLiteral("--html"), QStringLiteral("FILE"),
         QStringLiteral("the yield report into FILE: passed, failed and yield per station, per "
                        "hour and per work order, failures by step, duplicates"),
         V::File},
    };
    c.description = QStringList{QStringLiteral(
        "Reads the production records database back. --csv, --json and --html exclude each "
        "other.")};
    c.exits = {{ExitCode::Success, {}},
               {ExitCode::Usage, {}},
               {ExitCode::FileError, QStringLiteral("the database or FILE cannot be read or "
                                                    "written")}};
    c.examples = QStringList{QStringLiteral("nelo-cli records --order WO-1234 --html yield.html"),
                  QStringLiteral("the yield report of one work order")};
    // The global options stay unnamed because run() takes none of them.
    c.run = [](CliEnvironment &env, const CliCommands::Global &, const QStringList &args) {
        return run(env, args);
    };
    return c;
}

} // namespace Records
