/*
 * Keeps drivers' records and run ends in an SQLite table until they have been handed to their
 * database. Adding a row leaves it unforwarded, waiting() reads such rows in the order of their
 * sequence, and markForwarded() takes them out of that queue but leaves them in the table, where
 * identificationPassed() still finds them. Each object has its own named connection, and open()
 * must succeed before the reads and writes. A record's columns travel as JSON, written by body()
 * and read back by fromBody().
 */
#include "production/recordjournal.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

QString journalTr(const char *text)
{
    return QCoreApplication::translate("RecordJournal", text);
}

// Gives each journal object a connection name of its own, as Qt keeps connections by name for the
// whole process. Relaxed order is enough because only uniqueness matters.
QAtomicInt journalCounter;

// Stations and the forwarder take turns on the file; a writer waits for
// another's commit instead of failing.
constexpr int BusyMs = 30000;

// These words are stored in the file, so changing them would misread existing journals.
// waitingCounts() spells out 'record' in its SQL and must change with them.
const char *const RunEndKind = "run-end";
const char *const RecordKind = "record";

QString reasonOf(const QSqlError &error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

// The record's own columns as one JSON object, by their names in the
// database, so that the journal takes a column added later without a new
// table of its own.
QString body(const DriverRecord &record)
{
    // The column table points at members of RecordRow, so the record is copied into one first,
    // with its result as text. The run id and time are kept in the table's own columns, from which
    // waiting() restores them.
    RecordRow row;
    row.copyFields(record);
    row.recordId = record.recordId;
    row.result = RecordResults::text(record.result);
    QJsonObject object;
    for (const RecordColumn *c = RecordColumns::begin(); c != RecordColumns::end(); ++c) {
        // Columns of other tables, such as those of the run, do not belong to the record.
        if (c->table != RecordColumn::Table::Records)
            continue;
        const QString key = QLatin1String(c->sqlName);
        // The members are pointers to fields of RecordRow, and the one that is set tells the
        // column's type. A column with none of the three is left out of the object.
        if (c->text)
            object.insert(key, row.*c->text);
        else if (c->flag)
            object.insert(key, row.*c->flag);
        else if (c->seconds)
            object.insert(key, row.*c->seconds);
    }
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

DriverRecord fromBody(const QString &text)
{
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
    RecordRow row;
    for (const RecordColumn *c = RecordColumns::begin(); c != RecordColumns::end(); ++c) {
        // A key the body lacks keeps the default in RecordRow, so a body journaled before a column
        // was added can still be read.
        const QJsonValue value = object.value(QLatin1String(c->sqlName));
        if (c->table != RecordColumn::Table::Records || value.isUndefined())
            continue;
        if (c->text)
            row.*c->text = value.toString();
        else if (c->flag)
            row.*c->flag = value.toBool();
        else if (c->seconds)
            row.*c->seconds = value.toDouble();
    }
    // The id and the result are set by hand because DriverRecord holds them outside the shared
    // fields that copyFields() takes.
    DriverRecord record;
    record.copyFields(row);
    record.recordId = row.recordId;
    RecordResults::fromText(row.result, &record.result);
    return record;
}

} // namespace

RecordJournal::RecordJournal()
    : m_connection(QStringLiteral("nelo-journal-%1").arg(journalCounter.fetchAndAddRelaxed(1)))
{
}

RecordJournal::~RecordJournal()
{
    close();
}

// A log "line.csv" gets "line.journal" and "line.a.csv" gets "line.a.journal", as only the last
// suffix goes. Another suffix is kept: "line.txt" gets "line.txt.journal". The directory is the
// log's, made absolute.
QString RecordJournal::pathBeside(const QString &logPath)
{
    const QFileInfo log(logPath);
    const QString name = log.suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0
                             ? log.completeBaseName()
                             : log.fileName();
    return log.absoluteDir().filePath(name + QStringLiteral(".journal"));
}

// A missing file passes, since open() may be about to create it; something that exists but is not
// a file, such as a directory, is refused.
bool RecordJournal::check(const QString &path, QString *error)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        *error = path + journalTr(": not a regular file");
        return false;
    }
    return true;
}

// Does nothing when no connection is registered, so open(), its failure paths and the destructor
// can call it freely.
void RecordJournal::close()
{
    if (!QSqlDatabase::contains(m_connection))
        return;
    {
        // The inner block ends this handle before removeDatabase(), which requires that no
        // QSqlDatabase for the name is still in use. The false keeps the lookup from opening the
        // connection.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

// Runs one statement with its values bound in order; `what` is the text to translate for the
// error. Null texts are replaced because the table's text columns are NOT NULL, and a null QString
// would reach SQLite as NULL and make the insert fail.
bool RecordJournal::exec(const QString &sql, const QVariantList &values, QString *error,
                         const char *what)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    bool ok = query.prepare(sql);
    // An empty text is bound as one, not as NULL.
    for (const QVariant &value : values)
        query.addBindValue(value.type() == QVariant::String && value.toString().isNull()
                               ? QVariant(QStringLiteral(""))
                               : value);
    ok = ok && query.exec();
    if (!ok)
        *error = m_path + QStringLiteral(": ") + journalTr(what) + QStringLiteral(": ")
                 + reasonOf(query.lastError());
    return ok;
}

bool RecordJournal::open(const QString &path, Access access, QString *error)
{
    // An object can be opened again: the earlier connection goes first, as the name is the same.
    close();
    m_path = QFileInfo(path).absoluteFilePath();
    if (!check(path, error))
        return false;
    // SQLite would create a missing file when opened for writing, so only Create gets past this
    // point without one.
    if (access != Access::Create && !QFileInfo::exists(path)) {
        *error = m_path + journalTr(": no such journal");
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1%2")
                             .arg(BusyMs)
                             .arg(access == Access::Read ? QStringLiteral(";QSQLITE_OPEN_READONLY")
                                                         : QString()));
    if (!db.open()) {
        *error = m_path + QStringLiteral(": ") + journalTr("cannot open the journal")
                 + QStringLiteral(": ") + reasonOf(db.lastError());
        // The local handle is let go before close() removes the connection.
        db = QSqlDatabase();
        close();
        return false;
    }
    // From here on exec() looks the connection up by name, and no handle is left to hinder a
    // close() below.
    db = QSqlDatabase();
    if (access == Access::Read) {
        // SQLite reads the file only when a statement needs it, so a file that is no database, or
        // has no journal table, shows itself here and not in open().
        const bool journal = exec(QStringLiteral("SELECT COUNT(*) FROM journal"), {}, error,
                                  "cannot read the journal");
        if (!journal)
            close();
        return journal;
    }
    // WAL with full sync: a commit is on disk when it returns. The run makes
    // the file and turns it to WAL before any station opens it; for a file
    // in WAL already the statement changes nothing and takes no lock.
    const bool wal = exec(QStringLiteral("PRAGMA journal_mode=WAL"), {}, error,
                          "cannot open the journal");
    // The chain stops at the first failure, whose reason stays in *error. The synchronous setting
    // belongs to the connection and not to the file, so it is set at each open. AUTOINCREMENT
    // keeps sequence numbers from being reused, and the first index serves the filter and order of
    // waiting().
    const bool ready =
        wal
        && exec(QStringLiteral("PRAGMA synchronous=FULL"), {}, error, "cannot open the journal")
        && exec(QStringLiteral("CREATE TABLE IF NOT EXISTS journal (sequence INTEGER PRIMARY KEY "
                               "AUTOINCREMENT, target TEXT NOT NULL, run_id INTEGER NOT NULL, "
                               "kind TEXT NOT NULL, record_id TEXT UNIQUE, "
                               "identification TEXT NOT NULL, result TEXT NOT NULL, "
                               "time TEXT NOT NULL, body TEXT NOT NULL, "
                               "duplicate INTEGER NOT NULL, forwarded INTEGER NOT NULL)"),
                {}, error, "cannot make the journal")
        && exec(QStringLiteral("CREATE INDEX IF NOT EXISTS journal_waiting "
                               "ON journal (forwarded, sequence)"),
                {}, error, "cannot make the journal")
        && exec(QStringLiteral("CREATE INDEX IF NOT EXISTS journal_passed "
                               "ON journal (identification) WHERE result = '%1'")
                    .arg(RecordResults::text(RecordResult::Pass)),
                {}, error, "cannot make the journal");
    if (!ready)
        close();
    return ready;
}

// `database` must be the target's display() text, because the forwarder selects and counts its
// entries by it. Each driver needs its own record id: a second insert with the same one adds
// nothing and still returns true.
bool RecordJournal::add(const DriverRecord &record, const QString &database, QString *error)
{
    return exec(QStringLiteral("INSERT INTO journal (target, run_id, kind, record_id, "
                               "identification, result, time, body, duplicate, forwarded) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0) "
                               "ON CONFLICT (record_id) DO NOTHING"),
                {database, record.runId, QLatin1String(RecordKind), record.recordId,
                 record.identification, RecordResults::text(record.result),
                 record.time.toString(Qt::ISODate), body(record), record.duplicate ? 1 : 0},
                error, "cannot record the driver in the journal");
}

bool RecordJournal::addRunEnd(qint64 runId, const QDateTime &end, const QString &database,
                              QString *error)
{
    // The record id is NULL because a UNIQUE column admits many NULLs, whereas two empty texts
    // would clash. The empty identification and result keep the row out of the search for passed
    // drivers. Journaled after the run's records, it has a higher sequence and is sent after them.
    return exec(QStringLiteral("INSERT INTO journal (target, run_id, kind, record_id, "
                               "identification, result, time, body, duplicate, forwarded) "
                               "VALUES (?, ?, ?, NULL, '', '', ?, '', 0, 0)"),
                {database, runId, QLatin1String(RunEndKind), end.toString(Qt::ISODate)}, error,
                "cannot record the run's end in the journal");
}

bool RecordJournal::identificationPassed(const QString &identification, bool *passed,
                                         QString *error)
{
    *passed = false;
    // Drivers without a known identification share the empty text, so a search for it would take
    // one for another.
    if (identification.isEmpty())
        return true;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // Looks at forwarded and waiting rows of every target. The result is written into the
    // statement and not bound, because SQLite uses the partial index journal_passed only when the
    // query's text shows that its condition holds.
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM journal "
                                 "WHERE identification = ? AND result = '%1'")
                      .arg(RecordResults::text(RecordResult::Pass)));
    query.addBindValue(identification);
    // COUNT always gives one row, so a missing row is treated as a failed read.
    if (!query.exec() || !query.next()) {
        *error = m_path + QStringLiteral(": ") + journalTr("cannot read the journal")
                 + QStringLiteral(": ") + reasonOf(query.lastError());
        return false;
    }
    *passed = query.value(0).toLongLong() > 0;
    return true;
}

bool RecordJournal::waiting(const QString &database, int limit, QVector<JournalEntry> *entries,
                            QString *error)
{
    entries->clear();
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    // An empty `database` selects the entries of every target. The condition and its placeholder
    // then fall away together, and the limit becomes the only bound value; otherwise the target
    // must be bound before it.
    query.prepare(QStringLiteral("SELECT sequence, target, run_id, kind, time, body FROM journal "
                                 "WHERE forwarded = 0 %1 ORDER BY sequence LIMIT ?")
                      .arg(database.isEmpty() ? QString() : QStringLiteral("AND target = ?")));
    if (!database.isEmpty())
        query.addBindValue(database);
    query.addBindValue(limit);
    if (!query.exec()) {
        *error = m_path + QStringLiteral(": ") + journalTr("cannot read the journal")
                 + QStringLiteral(": ") + reasonOf(query.lastError());
        return false;
    }
    while (query.next()) {
        JournalEntry entry;
        entry.sequence = query.value(0).toLongLong();
        entry.database = query.value(1).toString();
        entry.runEnd = query.value(3).toString() == QLatin1String(RunEndKind);
        // A run's end has an empty body, so its record carries only the run id and, as its time,
        // the end of the run.
        if (!entry.runEnd)
            entry.record = fromBody(query.value(5).toString());
        // Set after fromBody(), which replaces the whole record and would wipe them.
        entry.record.runId = query.value(2).toLongLong();
        entry.record.time = QDateTime::fromString(query.value(4).toString(), Qt::ISODate);
        entries->append(entry);
    }
    return true;
}

bool RecordJournal::waitingCounts(QVector<Waiting> *counts, QString *error)
{
    counts->clear();
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // A comparison is 1 or 0 in SQLite, so each sum counts the rows for which it holds: three
    // records and one run end give 3 and 1. A target with nothing waiting has no row at all.
    if (!query.exec(QStringLiteral("SELECT target, SUM(kind = 'record'), SUM(kind <> 'record') "
                                   "FROM journal WHERE forwarded = 0 "
                                   "GROUP BY target ORDER BY target"))) {
        *error = m_path + QStringLiteral(": ") + journalTr("cannot read the journal")
                 + QStringLiteral(": ") + reasonOf(query.lastError());
        return false;
    }
    while (query.next())
        counts->append({query.value(0).toString(), query.value(1).toLongLong(),
                        query.value(2).toLongLong()});
    return true;
}

// MAX keeps a mark once set: 1 from the station stays 1 when the database reports 0, and 0 becomes
// 1 when it finds a duplicate. The body is left as the station wrote it.
bool RecordJournal::markForwarded(qint64 sequence, bool duplicate, QString *error)
{
    return exec(QStringLiteral("UPDATE journal SET forwarded = 1, "
                               "duplicate = MAX(duplicate, ?) WHERE sequence = ?"),
                {duplicate ? 1 : 0, sequence}, error, "cannot mark a record forwarded");
}
