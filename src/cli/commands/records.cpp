/*
 * Exports production records from a database as CSV, JSON or an HTML yield report, and lists or
 * forwards the records waiting in a line's journal. run() parses the options and branches off
 * early for the journal work. For an export it checks the filter and the database argument, opens
 * the output, then the database, and lets the exporter push its bytes through a sink into
 * ExportOutput. That class buffers them and gives a file its name only in finish(), so each early
 * return leaves no new file behind. Data goes to stdout or the file; notes and errors go through
 * CliOutput with the command's prefix.
 */
#include "cli/records.h"

#include "cli/cliargs.h"
#include "cli/clicommand.h"
#include "cli/clienvironment.h"
#include "cli/exitcode.h"
#include "core/common/outputtarget.h"
#include "production/recorddatabase.h"
#include "production/recordexport.h"
#include "production/recordforwarder.h"
#include "production/recordjournal.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>

#include <memory>

namespace Records {

namespace {

// Plain functions have no QObject::tr, so the texts are looked up under the context "Records"; a
// text without a translation comes back unchanged. Placeholders such as %1 must be filled after
// this call, or the lookup would not find the source text.
QString tr(const char *text)
{
    return QCoreApplication::translate("Records", text);
}

// Where an export goes: stdout ("-", or no file given), or a file. A file
// is written to a temporary file beside it and takes its name only when
// complete, so a full disk leaves no half file under that name. A target
// that exists and is not a regular file (a FIFO, a device) is refused
// before anything is read: it would be replaced, not written.
class ExportOutput
{
public:
    // Keeps a reference, so the CliOutput has to outlive this object.
    explicit ExportOutput(CliOutput &io) : m_io(io) {}

    bool open(const QString &path, QString *error)
    {
        // Leaves m_file null, and that null is what flush(), finish() and failure() go by to tell
        // stdout from a file.
        if (path.isEmpty() || path == QLatin1String("-"))
            return true;
        *error = OutputTarget::refusal(path);
        // refusal() answers with the reason, or with empty text if the target is acceptable, so
        // *error doubles as the test.
        if (!error->isEmpty())
            return false;
        m_file = std::make_unique<QSaveFile>(path);
        if (!m_file->open(QIODevice::WriteOnly)) {
            *error = path + QStringLiteral(": ") + m_file->errorString();
            return false;
        }
        return true;
    }

    // Buffered; false once a write failed.
    bool write(const QByteArray &bytes)
    {
        m_buffer += bytes;
        // Bytes are passed on once 65536 or more have gathered. With 65000 waiting, another 1000
        // makes 66000 and all of it goes out in one write; with 60000 waiting, the same 1000 just
        // stays in the buffer. A true result therefore does not mean the bytes have left; finish()
        // has to follow.
        return m_buffer.size() < BufferSize || flush();
    }

    // Writes the rest and, for a file, gives it its name.
    bool finish(QString *error)
    {
        // The order matters: the rest of the buffer must be in the temporary file before commit()
        // renames it. If the flush fails, commit() is not reached, and QSaveFile discards the
        // temporary file when it is destroyed. For stdout the flush is all there is.
        if (!flush() || (m_file && !m_file->commit())) {
            *error = failure();
            return false;
        }
        return true;
    }

    // Why a write failed.
    QString failure() const
    {
        // There is no file object to ask for a reason here, so the text names the likely causes.
        if (!m_file)
            return tr("cannot write to stdout (a closed pipe or a full disk)");
        return m_file->fileName() + QStringLiteral(": ")
               + (m_file->errorString().isEmpty() ? tr("cannot write") : m_file->errorString());
    }

private:
    static constexpr int BufferSize = 1 << 16;

    // Passes the whole buffer to the file or to stdout and empties it. An empty buffer is no
    // error, so finish() also works for an export without any bytes.
    bool flush()
    {
        // A failure is final. Without this, later blocks could follow a lost one and leave a gap
        // in the middle of the output, and finish() could commit such a file.
        if (m_failed)
            return false;
        if (!m_buffer.isEmpty()) {
            // A short write counts as failed too: fewer bytes taken than offered means the rest is
            // lost.
            m_failed = m_file ? m_file->write(m_buffer) != m_buffer.size()
                              : !m_io.writeOutBytes(m_buffer);
            m_buffer.clear();
        }
        return !m_failed;
    }

    CliOutput &m_io;
    std::unique_ptr<QSaveFile> m_file; // discarded unless committed
    QByteArray m_buffer;
    bool m_failed = false;
};

// Turns the word given with --bucket into its enum value. The comparison is exact, so "Day" is
// refused. On false *bucket is left as it was, and Auto has no word of its own: it is what applies
// when the option is not given.
bool readBucket(const QString &text, RecordExport::Bucket *bucket)
{
    using RecordExport::Bucket;
    const QPair<const char *, Bucket> names[] = {
        {"hour", Bucket::Hour}, {"day", Bucket::Day}, {"week", Bucket::Week}, {"month", Bucket::Month}};
    for (const auto &name : names) {
        if (text == QLatin1String(name.first)) {
            *bucket = name.second;
            return true;
        }
    }
    return false;
}

// --pending: what waits in a line's journal, as CSV on stdout, and per
// database how much on stderr. Nothing in the journal changes.
int listPending(CliOutput &io, const QString &path, const QString &prefix)
{
    // The calls on the journal are chained so that the first failure stops the rest, and its
    // reason is what gets reported. Read access is enough, as listing only looks.
    RecordJournal journal;
    QString error;
    QVector<JournalEntry> entries;
    QVector<RecordJournal::Waiting> counts;
    if (!journal.open(path, RecordJournal::Access::Read, &error)
        || !journal.waiting(QString(), std::numeric_limits<int>::max(), &entries, &error)
        || !journal.waitingCounts(&counts, &error))
        return io.fail(ExitCode::FileError, error, prefix);
    // The header and the rows below are two separate lists of ten columns; a column added or moved
    // in one must be changed in the other.
    QString text = RecordColumns::csvLine({QStringLiteral("database"), QStringLiteral("run"),
                                           QStringLiteral("entry"), QStringLiteral("record_id"),
                                           QStringLiteral("station"), QStringLiteral("time"),
                                           QStringLiteral("identification"),
                                           QStringLiteral("result"), QStringLiteral("step"),
                                           QStringLiteral("message")})
                   + QLatin1Char('\n');
    // A run end is not a driver result, so its result column stays empty, but the field is still
    // written to keep ten columns in the row.
    for (const JournalEntry &e : entries) {
        const DriverRecord &r = e.record;
        text += RecordColumns::csvLine(
                    {e.database, QString::number(r.runId),
                     e.runEnd ? QStringLiteral("run end") : QStringLiteral("record"), r.recordId,
                     r.station, r.time.toString(Qt::ISODate), r.identification,
                     e.runEnd ? QString() : RecordResults::text(r.result), r.step, r.message})
                + QLatin1Char('\n');
    }
    // The list is built in memory and written in one go. If that fails, the counts are not
    // reported either.
    if (!io.writeOutBytes(text.toUtf8()))
        return io.fail(ExitCode::FileError,
                       tr("cannot write to stdout (a closed pipe or a full disk)"), prefix);
    // An empty journal still gives the CSV header on stdout and counts as success; the note only
    // tells a person why there are no rows.
    if (counts.isEmpty())
        io.note(tr("nothing waits in %1").arg(journal.path()), prefix);
    // The path and the database name are filled in by one arg() call, which replaces both in a
    // single pass. In separate calls a path containing "%4" would have the database name put into
    // it.
    for (const RecordJournal::Waiting &w : counts)
        io.note(tr("%1 records and %2 run ends wait in %3 for %4")
                    .arg(w.records)
                    .arg(w.runEnds)
                    .arg(journal.path(), w.database),
                prefix);
    return ExitCode::Success;
}

// --forward: hands what waits in a journal for the database to it.
int forwardJournal(CliOutput &io, const QString &path, const DatabaseTarget &target,
                   const QString &prefix)
{
    RecordJournal journal;
    ProductionDatabase db;
    QString error;
    // The journal is opened first, and for writing, because forwarding changes it. A journal that
    // cannot be opened is a file error, as nothing can be said about what waits in it.
    if (!journal.open(path, RecordJournal::Access::Write, &error))
        return io.fail(ExitCode::FileError, error, prefix);
    // An unreachable database is not a file error: the records are still in the journal, and this
    // status tells a script to try again later.
    if (!db.open(target, &error))
        return io.fail(ExitCode::RecordsWaiting, error, prefix);
    RecordForwarder::Tally tally;
    const auto note = [&io, &prefix](const QString &text) { io.note(text, prefix); };
    const RecordForwarder::Pass pass =
        RecordForwarder::forwardWaiting(journal, db, &tally, &error, note);
    // Reported before the outcome is looked at, so a pass that broke off halfway still tells how
    // much got through.
    io.note(tr("%1 records and %2 run ends forwarded to %3")
                .arg(tally.records)
                .arg(tally.runEnds)
                .arg(target.display()),
            prefix);
    if (tally.lateDuplicates > 0)
        note(tr("%1 duplicates found after the database returned").arg(tally.lateDuplicates));
    // A failing journal gives FileError. Any other unfinished pass means that records are left
    // over, so it gives RecordsWaiting.
    if (pass != RecordForwarder::Pass::Done)
        return io.fail(pass == RecordForwarder::Pass::JournalFailed ? ExitCode::FileError
                                                                    : ExitCode::RecordsWaiting,
                       error, prefix);
    QVector<RecordJournal::Waiting> counts;
    // The forwarding is complete by now and this is only extra information, so a failure to count
    // is passed over and the status stays Success.
    if (journal.waitingCounts(&counts, &error)) {
        for (const RecordJournal::Waiting &w : counts)
            note(tr("%1 records wait in %2 for another database, %3")
                     .arg(w.records)
                     .arg(journal.path(), w.database));
    }
    return ExitCode::Success;
}

// The records and the time slots the options choose; false with the
// reason of a usage error.
bool readFilter(const CliArgs &p, bool html, RecordFilter *filter, RecordExport::Bucket *bucket,
                QString *error)
{
    const QString since = p.value("--since"), until = p.value("--until"),
                  bucketText = p.value("--bucket");
    // Always returns false, so that a check can set the reason and leave in one statement.
    const auto refuse = [error](const QString &reason) {
        *error = reason;
        return false;
    };
    filter->workOrder = p.value("--order");
    filter->station = p.value("--station");
    if (p.has("--since") && !RecordExport::parseTime(since, &filter->since))
        return refuse(tr("--since takes an ISO 8601 date or date and time, not %1").arg(since));
    // Set by parseTime when the text has no time of day. "--until 2026-03-01" then becomes
    // 2026-03-02 at the start of the day, and since the bound itself is excluded, all of March 1
    // counts. "2026-03-01T06:00" is kept as it is. Going by calendar day instead of adding 24
    // hours stays right on days when the clocks change.
    bool untilIsDate = false;
    if (p.has("--until")) {
        if (!RecordExport::parseTime(until, &filter->until, &untilIsDate))
            return refuse(
                tr("--until takes an ISO 8601 date or date and time, not %1").arg(until));
        // A date alone ends with its day.
        if (untilIsDate)
            filter->until = filter->until.date().addDays(1).startOfDay();
    }
    // Compared after a bare date has been extended, so the same date for both is a valid span of
    // one day: since is 2026-03-01, until has become 2026-03-02. Two equal times are refused, as
    // nothing could lie between them. A bound that was not given is invalid and skips the check.
    if (filter->since.isValid() && filter->until.isValid() && filter->until <= filter->since)
        return refuse(tr("--until must be later than --since"));
    // Only the yield report groups by time; with CSV or JSON the option would have no effect, so
    // it is refused rather than ignored.
    if (p.has("--bucket")) {
        if (!html)
            return refuse(tr("--bucket goes with --html"));
        if (!readBucket(bucketText, bucket))
            return refuse(tr("--bucket takes hour, day, week or month, not %1").arg(bucketText));
    }
    return true;
}

} // namespace

// Takes the options in stages: help, then journal work, then the export. Checks that need no
// database come before it is opened, so a wrong option is reported without waiting for a
// connection.
int run(CliEnvironment &env, const QStringList &args)
{
    CliOutput &io = env.output;
    const QString prefix = QStringLiteral("nelo-cli records");
    const auto fail = [&io, &prefix](int status, const QString &message) {
        return io.fail(status, message, prefix);
    };
    // Looked up by the name that command() sets, and used without a check: the command has to be
    // in the registry under "records" before run() is called.
    CliSyntax syntax = CliRegistry::find(QStringLiteral("records"))->syntax();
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
        io.out() << CliRegistry::find(QStringLiteral("records"))->helpText();
        return ExitCode::Success;
    }
    const QString dbArgument = p.value("--db"), csvFile = p.value("--csv"),
                  htmlFile = p.value("--html");
    const bool json = p.has("--json");
    // Any one of the three options selects journal work, so that an incomplete set gets the usage
    // text below instead of ending up as an export.
    if (p.has("--pending") || p.has("--forward") || p.has("--journal")) {
        // The two has() results are equal when both options or neither was given, and both cases
        // are wrong. What passes is --journal with exactly one of --pending and --forward.
        if (!p.has("--journal") || p.has("--pending") == p.has("--forward"))
            return fail(ExitCode::Usage, tr("--pending or --forward, with --journal FILE"));
        // Returns before --db is parsed, since listing needs only the journal file.
        if (p.has("--pending"))
            return listPending(io, p.value("--journal"), prefix);
        DatabaseTarget target;
        if (!parseDatabaseArgument(dbArgument, &target, &error))
            return fail(ExitCode::Usage, error);
        // The runs the records belong to are there already: a file that is
        // not is a mistyped name, not a database to make.
        if (target.kind == DatabaseTarget::Kind::SQLite && !QFileInfo(target.file).isFile())
            return fail(ExitCode::FileError, tr("%1: no such database file").arg(target.file));
        return forwardJournal(io, p.value("--journal"), target, prefix);
    }
    // None at all is fine: the last branch of the export then writes CSV to stdout.
    const int outputs = p.count("--json") + p.count("--csv") + p.count("--html");
    if (outputs > 1)
        return fail(ExitCode::Usage, tr("give one of --csv, --json and --html"));
    // At most one of the two names is set after the check above, so this picks whichever was
    // given.
    const QString refused = OutputTarget::refusal(csvFile.isEmpty() ? htmlFile : csvFile);
    if (!refused.isEmpty())
        return fail(ExitCode::FileError, refused);

    RecordFilter filter;
    // Stays Auto unless --bucket names a size; the report then chooses one by the span of time, as
    // the help text describes.
    RecordExport::Bucket bucket = RecordExport::Bucket::Auto;
    if (!readFilter(p, !htmlFile.isEmpty(), &filter, &bucket, &error))
        return fail(ExitCode::Usage, error);

    DatabaseTarget target;
    if (!parseDatabaseArgument(dbArgument, &target, &error))
        return fail(ExitCode::Usage, error);
    // Reading never makes a database of its own.
    if (target.kind == DatabaseTarget::Kind::SQLite && !QFileInfo(target.file).isFile())
        return fail(ExitCode::FileError, tr("%1: no such database file").arg(target.file));

    ExportOutput output(io);
    // Opened before the database, so that an output that cannot be written is found before any
    // record is read. If a later step fails, the file is never committed and an existing one of
    // that name keeps its content.
    if (!output.open(htmlFile.isEmpty() ? csvFile : htmlFile, &error))
        return fail(ExitCode::FileError, error);
    ProductionDatabase db;
    if (!db.openForReading(target, &error))
        return fail(ExitCode::FileError, error);

    qint64 records = 0;
    // Gives the exporter the result of each write, so it can learn that the output has failed. It
    // refers to output, which therefore has to live until the export is over.
    const RecordExport::Sink sink = [&output](const QByteArray &bytes) {
        return output.write(bytes);
    };
    bool ok = false;
    // The yield report needs all its figures before it can be laid out, so the page is built in
    // memory and written once; CSV and JSON go through the sink piece by piece.
    if (!htmlFile.isEmpty()) {
        QString page;
        ok = RecordExport::yieldReport(db, filter, bucket, env.now(), &page, &records, &error)
             && output.write(page.toUtf8());
    } else if (json) {
        ok = RecordExport::writeJson(db, filter, sink, &records, &error);
    } else {
        ok = RecordExport::writeCsv(db, filter, sink, &records, &error);
    }
    // A database failure names itself; otherwise the output failed.
    if (!ok)
        return fail(ExitCode::FileError, error.isEmpty() ? output.failure() : error);
    // Needed even when everything went well: an export smaller than the 65536-byte buffer has not
    // been written at all until now, and a file does not have its name yet.
    if (!output.finish(&error))
        return fail(ExitCode::FileError, error);
    // No match is not an error: the output has been finished all the same and the status is
    // Success. The note tells an empty export from a broken one.
    if (records == 0)
        io.note(tr("no record matched"), prefix);
    else if (!htmlFile.isEmpty() && htmlFile != QLatin1String("-"))
        io.note(tr("the yield report of %1 records is in %2").arg(records).arg(htmlFile), prefix);
    return ExitCode::Success;
}

CliCommand command()
{
    using V = ProgramOption::Value;
    CliCommand c;
    c.name = QStringLiteral("records");
    c.summary = QStringLiteral("the production records: export, yield report");
    // Built apart from the list below because its choices are set after construction.
    ProgramOption bucket{QStringLiteral("--bucket"), QStringLiteral("SIZE"),
                         QStringLiteral("the report's time buckets: hour, day, week or month "
                                        "(default: hours up to two days, days up to two "
                                        "months, weeks beyond)"),
                         V::Choice};
    // The same four words stand in readBucket, which maps them to the enum; a new size has to be
    // added in both places.
    bucket.choices = QStringList{QStringLiteral("hour"), QStringLiteral("day"),
                                 QStringLiteral("week"), QStringLiteral("month")};
    c.options = {
        {QStringLiteral("--db"), QStringLiteral("FILE|postgresql://USER@HOST[:PORT]/DBNAME"),
         QStringLiteral("the database: an SQLite file (default %1 in the current directory) or "
                        "a PostgreSQL database; the password comes from PGPASSWORD or "
                        "~/.pgpass, never from the URL; after '?' the URL takes connection "
                        "parameters such as sslmode=verify-full&sslrootcert=FILE")
             .arg(QString::fromLatin1(DefaultDatabaseFile)),
         V::File},
        {QStringLiteral("--order"), QStringLiteral("WORK-ORDER"),
         QStringLiteral("only the records of this work order"), V::Text},
        {QStringLiteral("--station"), QStringLiteral("NAME"),
         QStringLiteral("only the records of this station"), V::Text},
        {QStringLiteral("--since"), QStringLiteral("TIME"),
         QStringLiteral("only the records from this time on (ISO 8601: 2026-03-01 or "
                        "2026-03-01T06:00, local time unless an offset is given)"),
         V::Text},
        {QStringLiteral("--until"), QStringLiteral("TIME"),
         QStringLiteral("only the records before this time; a date alone takes its whole day"),
         V::Text},
        {QStringLiteral("--csv"), QStringLiteral("FILE"),
         QStringLiteral("the records as CSV into FILE (- or no output option: CSV on stdout)"),
         V::File},
        {QStringLiteral("--json"), QString(),
         QStringLiteral("the runs and records as JSON on stdout")},
        {QStringLiteral("--html"), QStringLiteral("FILE"),
         QStringLiteral("the yield report into FILE (- for stdout): drivers, first-pass and "
                        "final yield per station, per time bucket and per work order, a trend "
                        "chart, failures by step as a Pareto chart, duplicates"),
         V::File},
        bucket,
        {QStringLiteral("--journal"), QStringLiteral("FILE"),
         QStringLiteral("a line's journal of records, for --pending and --forward"), V::File},
        {QStringLiteral("--pending"), QString(),
         QStringLiteral("lists what waits in the journal to be forwarded (CSV on stdout)")},
        {QStringLiteral("--forward"), QString(),
         QStringLiteral("forwards what waits in the journal to the --db database, each record "
                        "once")},
    };
    c.description = QStringList{QStringLiteral(
        "Reads the production records database back; it changes nothing in it. --csv, --json "
        "and --html exclude each other. --forward --journal FILE hands what a line's journal "
        "kept while the database was away to the database.")};
    // RecordsWaiting is also the status when --forward cannot open the database at all, not only
    // when it stops partway.
    c.exits = {{ExitCode::Success, {}},
               {ExitCode::Usage, {}},
               {ExitCode::FileError, QStringLiteral("the database or FILE cannot be read or "
                                                    "written")},
               {ExitCode::RecordsWaiting, QStringLiteral("--forward: the database did not "
                                                         "take every record; the rest wait")}};
    c.examples = QStringList{QStringLiteral("nelo-cli records --order WO-1234 --html yield.html"),
                  QStringLiteral("the yield report of one work order")};
    // The registry's signature passes the global options as well. They are dropped here, as run()
    // has no use for them.
    c.run = [](CliEnvironment &env, const CliCommands::Global &, const QStringList &args) {
        return run(env, args);
    };
    return c;
}

} // namespace Records
