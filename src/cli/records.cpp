#include "cli/records.h"

#include "cli/cliargs.h"
#include "cli/clienvironment.h"
#include "cli/exitcode.h"
#include "core/common/outputtarget.h"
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
    return date.isValid() ? date.startOfDay() : QDateTime();
}

bool writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

} // namespace

QString help()
{
    return QStringLiteral(
        "Usage: nelo-cli records [--db FILE|postgresql://USER@HOST[:PORT]/DBNAME]\n"
        "                        [--order WORK-ORDER] [--since TIME]\n"
        "                        [--csv FILE | --json | --html FILE]\n"
        "Reads the production records database back.\n"
        "  --db      the database: an SQLite file (default %1 in the current\n"
        "            directory) or a PostgreSQL database; the password comes from\n"
        "            PGPASSWORD or ~/.pgpass, never from the URL; after '?' the URL takes\n"
        "            connection parameters such as sslmode=verify-full&sslrootcert=FILE\n"
        "  --order   only the records of this work order\n"
        "  --since   only the records from this time on (ISO 8601: 2026-03-01 or\n"
        "            2026-03-01T06:00, local time unless an offset is given)\n"
        "  --csv     the records as CSV into FILE (without an output option: CSV on stdout)\n"
        "  --json    the runs and records as JSON on stdout\n"
        "  --html    the yield report into FILE: passed, failed and yield per station,\n"
        "            per hour and per work order, failures by step, duplicates\n"
        "Exit 2 for a usage error, 8 when the database or FILE cannot be read or written.\n")
        .arg(QString::fromLatin1(DefaultDatabaseFile));
}

int run(CliEnvironment &env, const QStringList &args)
{
    CliOutput &io = env.output;
    const QString prefix = QStringLiteral("nelo-cli records");
    const auto fail = [&io, &prefix](int status, const QString &message) {
        return io.fail(status, message, prefix);
    };
    CliSyntax syntax;
    syntax.command = QStringLiteral("records");
    syntax.flags = QStringList{"--json"};
    syntax.valued = QStringList{"--db", "--order", "--since", "--csv", "--html"};
    syntax.others = CliSyntax::Others::Refuse;
    syntax.help = CliSyntax::Help::InPlace;
    syntax.emptyValueIsMissing = true;
    syntax.unknownText = syntax.unexpectedText = tr("unknown option or argument: %2");
    syntax.missingValueText = tr("%2 needs a value");
    CliArgs p;
    QString error;
    if (!CliArgs::read(args, syntax, &p, &error))
        return fail(ExitCode::Usage, error);
    if (p.help) {
        io.out() << help();
        return ExitCode::Success;
    }
    const QString dbArgument = p.value("--db"), order = p.value("--order"),
                  since = p.value("--since"), csvFile = p.value("--csv"),
                  htmlFile = p.value("--html");
    const bool json = p.has("--json");
    const int outputs = p.count("--json") + p.count("--csv") + p.count("--html");
    if (outputs > 1)
        return fail(ExitCode::Usage, tr("give one of --csv, --json and --html"));
    const QString refused = OutputTarget::refusal(csvFile.isEmpty() ? htmlFile : csvFile);
    if (!refused.isEmpty())
        return fail(ExitCode::FileError, refused);

    RecordFilter filter;
    filter.workOrder = order;
    if (!since.isEmpty()) {
        filter.since = parseSince(since);
        if (!filter.since.isValid())
            return fail(ExitCode::Usage,
                        tr("--since takes an ISO 8601 date or time, not %1").arg(since));
    }

    DatabaseTarget target;
    if (!parseDatabaseArgument(dbArgument, &target, &error))
        return fail(ExitCode::Usage, error);
    // Reading never makes a database of its own.
    if (target.kind == DatabaseTarget::Kind::SQLite && !QFileInfo(target.file).isFile())
        return fail(ExitCode::FileError, tr("%1: no such database file").arg(target.file));

    ProductionDatabase db;
    RecordExport::Selection selection;
    if (!db.open(target, &error) || !RecordExport::select(db, filter, &selection, &error))
        return fail(ExitCode::FileError, error);

    if (json) {
        io.out() << QString::fromUtf8(RecordExport::json(selection));
        return ExitCode::Success;
    }
    if (!htmlFile.isEmpty()) {
        const QString page =
            RecordExport::yieldReport(selection, env.now());
        if (!writeFile(htmlFile, page.toUtf8(), &error))
            return fail(ExitCode::FileError, error);
        io.err() << tr("nelo-cli records: the yield report of %1 records is in %2")
                        .arg(selection.records.size())
                        .arg(htmlFile)
                 << '\n';
        return ExitCode::Success;
    }
    const QByteArray csv = RecordExport::csv(selection);
    if (csvFile.isEmpty()) {
        io.writeOutBytes(csv);
        return ExitCode::Success;
    }
    if (!writeFile(csvFile, csv, &error))
        return fail(ExitCode::FileError, error);
    return ExitCode::Success;
}

} // namespace Records
