/*
 * Stores production runs and driver records in a SQLite file or on a PostgreSQL server, over one
 * named Qt connection per object. Opening comes first: for writing it sets up the connection and
 * the schema, for reading it checks the tables and the schema version. A run is then inserted and
 * gives the id its records carry, records follow in a transaction apiece, and the run's end is
 * filled in last. The column tables supply the names and values of the inserts. A failed write
 * statement marks the object broken, and later writes return that first reason until a new
 * connection is made.
 */
#include "production/recorddatabase.h"
#include "production/recordsql.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <QVariant>


namespace {

// Looks texts up under the context "ProductionDatabase", so helpers and members share one set of
// translations. Another context string here would leave the existing translations unfound.
QString tr(const char *text)
{
    return QCoreApplication::translate("ProductionDatabase", text);
}

// Qt keeps connection names for the whole process, so two objects must not share one. The counter
// is atomic because objects may be created in different threads.
QAtomicInt connectionCounter;

// How long a station waits for another's commit to the same SQLite file.
const int SqliteBusyMs = 30000;

} // namespace

// Joins the driver's and the database's words without saying the same thing twice. With driver
// text "Unable to fetch row" and database text "disk I/O error" the result is "Unable to fetch
// row: disk I/O error"; a database text that already contains the driver's is kept alone. The
// result is never empty.
QString ProductionDatabase::sqlReason(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    const QString driver = error.driverText().trimmed();
    if (text.isEmpty())
        text = driver;
    else if (!driver.isEmpty() && !text.contains(driver))
        text = driver + QStringLiteral(": ") + text;
    return text.isEmpty() ? tr("unknown database error") : text;
}

ProductionDatabase::ProductionDatabase()
    : m_connection(QStringLiteral("nelo-production-%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{
}

// Closes the connection but writes nothing: a run without finishRun() keeps its end NULL.
ProductionDatabase::~ProductionDatabase()
{
    close();
}

bool ProductionDatabase::isOpen() const
{
    // The name is checked first because Qt has no connection to hand out for an unknown one. The
    // false keeps this question from opening the connection as a side effect.
    return QSqlDatabase::contains(m_connection)
           && QSqlDatabase::database(m_connection, false).isOpen();
}

// May be called at any time, also twice or before any opening: without a registered connection it
// does nothing.
void ProductionDatabase::close()
{
    if (!QSqlDatabase::contains(m_connection))
        return;
    {
        // The inner block destroys this handle before removeDatabase(), which expects that nothing
        // uses the connection any more. For the same reason callers drop their own QSqlDatabase
        // and QSqlQuery objects before they call close().
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

// Builds "target: what: reason" and returns false, so that callers can return its result directly.
// It does not mark the object broken; callers that need this set m_broken themselves.
bool ProductionDatabase::fail(const QString &what, const QString &reason, QString *error)
{
    *error = m_target.display() + QStringLiteral(": ") + what + QStringLiteral(": ") + reason;
    return false;
}

// Asked at the start of each write. It leaves the error text untouched when it returns false.
bool ProductionDatabase::broken(QString *error) const
{
    if (!m_broken)
        return false;
    *error = m_brokenReason;
    return true;
}

// Opens the bare connection that open() and openForReading() share, and leaves the schema alone.
// On failure no connection stays registered.
bool ProductionDatabase::connectTo(const DatabaseTarget &target, QString *error)
{
    // Frees the connection name for reuse, so one object can be opened again after a failure. The
    // new target is set before the checks below because fail() names it in its text.
    close();
    m_target = target;
    // A new connection is the way out of the broken state.
    m_broken = false;
    const bool postgres = target.kind == DatabaseTarget::Kind::PostgreSQL;
    const QString driver = postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    if (!QSqlDatabase::isDriverAvailable(driver))
        return fail(tr("cannot open the database"),
                    tr("Qt's %1 driver is not installed").arg(driver), error);
    if (!postgres && QFileInfo(target.file).isDir())
        return fail(tr("cannot open the database"), tr("is a directory"), error);

    QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_connection);
    if (postgres) {
        db.setHostName(target.host);
        // A port of zero or less counts as not given and leaves the driver's default.
        if (target.port > 0)
            db.setPort(target.port);
        db.setUserName(target.user);
        db.setDatabaseName(target.databaseName);
        // No password here: libpq takes it from PGPASSWORD or ~/.pgpass.
        db.setConnectOptions(connectOptions(target));
    } else {
        db.setDatabaseName(target.file);
        // Stations of one PC share the file; a writer waits for another's
        // commit instead of failing.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(SqliteBusyMs));
    }
    if (!db.open()) {
        QString reason = sqlReason(db.lastError());
        // libpq's words say that one is missing, not where it goes.
        if (postgres && reason.contains(QLatin1String("no password supplied")))
            reason += tr("; give the password in PGPASSWORD or in ~/.pgpass");
        // An empty handle takes the place of the real one so that close() can remove the
        // connection. The reason was copied before this, as the error goes with the handle.
        db = QSqlDatabase();
        close();
        return fail(tr("cannot open the database"), reason, error);
    }
    return true;
}

// Prepares the database for writing; a failure at any step closes the connection again.
bool ProductionDatabase::open(const DatabaseTarget &target, QString *error)
{
    if (!connectTo(target, error))
        return false;
    const bool postgres = target.kind == DatabaseTarget::Kind::PostgreSQL;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!postgres) {
        QSqlQuery query(db);
        // WAL with full sync: a commit is on disk when it returns, and a
        // reader (the export) never blocks a station. A new file changes to
        // WAL only while no other connection holds it, and SQLite does not
        // wait for that by itself: stations that open a new file together
        // try again for as long as a busy writer is waited for.
        bool wal = false;
        QElapsedTimer waited;
        waited.start();
        do {
            wal = query.exec(QStringLiteral("PRAGMA journal_mode=WAL")) && query.next()
                  && query.value(0).toString().compare(QLatin1String("wal"),
                                                       Qt::CaseInsensitive) == 0;
            const QString code = query.lastError().nativeErrorCode();
            // An answer without an error that names another mode is also tried again. Any other
            // error ends the loop at once.
            const bool busy = !query.lastError().isValid() || code == QLatin1String("5")
                              || code == QLatin1String("6"); // SQLITE_BUSY, SQLITE_LOCKED
            // Ends the statement before the pause, so it holds nothing while others work. The
            // error code is read first because finish() can clear it.
            query.finish();
            if (wal || !busy)
                break;
            QThread::msleep(20);
        } while (waited.elapsed() < SqliteBusyMs);
        if (!wal) {
            const QString reason = query.lastError().isValid() ? sqlReason(query.lastError())
                                                               : tr("WAL mode refused");
            query = QSqlQuery();
            db = QSqlDatabase();
            close();
            return fail(tr("cannot open the database"), reason, error);
        }
        // SQLite keeps both settings per connection, not in the file, and leaves foreign keys off
        // by default, so they are set at each opening.
        if (!query.exec(QStringLiteral("PRAGMA synchronous=FULL"))
            || !query.exec(QStringLiteral("PRAGMA foreign_keys=ON"))) {
            const QString reason = sqlReason(query.lastError());
            query = QSqlQuery();
            db = QSqlDatabase();
            close();
            return fail(tr("cannot open the database"), reason, error);
        }
    }
    // Releases the handle here because close() may follow if the schema step fails.
    db = QSqlDatabase();
    if (!createOrUpgrade(error)) {
        close();
        return false;
    }
    m_readVersion = SchemaVersion;
    return true;
}

// Opens an existing record database without creating or upgrading its schema. An older version is
// accepted as it is and kept in m_readVersion.
bool ProductionDatabase::openForReading(const DatabaseTarget &target, QString *error)
{
    if (!connectTo(target, error))
        return false;
    const bool postgres = target.kind == DatabaseTarget::Kind::PostgreSQL;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // Counts the three tables by name. PostgreSQL is asked about the current schema alone, so
    // tables of the same names elsewhere on the server do not count.
    const QString tables =
        postgres ? QStringLiteral("SELECT COUNT(*) FROM information_schema.tables "
                                  "WHERE table_schema = current_schema() AND table_name IN "
                                  "('schema_version', 'runs', 'records')")
                 : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' "
                                  "AND name IN ('schema_version', 'runs', 'records')");
    if (!query.exec(tables) || !query.next()) {
        const QString reason = sqlReason(query.lastError());
        query = QSqlQuery();
        close();
        return fail(tr("cannot read the records"), reason, error);
    }
    // All three must be there: an empty file gives 0 and is refused, as is a database with only
    // some of them.
    if (query.value(0).toInt() != 3) {
        query = QSqlQuery();
        close();
        return fail(tr("cannot read the records"),
                    tr("it holds no production records (no tables of this program)"), error);
    }
    if (!query.exec(QStringLiteral("SELECT version FROM schema_version")) || !query.next()) {
        const QString reason = query.lastError().isValid() ? sqlReason(query.lastError())
                                                           : tr("no schema version");
        query = QSqlQuery();
        close();
        return fail(tr("cannot read the schema"), reason, error);
    }
    m_readVersion = query.value(0).toInt();
    // Versions from 1 up to SchemaVersion pass. A higher one comes from a newer program whose
    // layout is not known here.
    if (m_readVersion < 1 || m_readVersion > SchemaVersion) {
        const int version = m_readVersion;
        query = QSqlQuery();
        close();
        return fail(tr("cannot use the database"),
                    tr("its schema version %1 is not one this program reads (1 to %2)")
                        .arg(version)
                        .arg(SchemaVersion),
                    error);
    }
    return true;
}

// Inserts the run's row and hands back its id, which later records refer to. The id is set only on
// success.
bool ProductionDatabase::beginRun(const RunInfo &run, qint64 *runId, QString *error)
{
    if (broken(error))
        return false;
    const bool postgres = m_target.kind == DatabaseTarget::Kind::PostgreSQL;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // Every column but the id the database gives and the end the run has not had.
    QStringList names, marks, values;
    for (const RunColumn *c = RunColumns::begin(); c != RunColumns::end(); ++c) {
        switch (c->type) {
        case RunColumn::Type::Key:
        case RunColumn::Type::End:
            // Leaves the switch and the rest of the loop body, so the column adds no value, name
            // or mark. The three lists must stay equally long and in the same order, since values
            // are bound by position.
            continue;
        case RunColumn::Type::Start:
            values.append(RecordSql::localText(run.start));
            break;
        case RunColumn::Type::Text:
            values.append(run.*c->text);
            break;
        case RunColumn::Type::Names:
            values.append(QString::fromUtf8(
                QJsonDocument(QJsonArray::fromStringList(run.*c->names))
                    .toJson(QJsonDocument::Compact)));
            break;
        }
        names.append(QLatin1String(c->sqlName));
        marks.append(QStringLiteral("?"));
    }
    QString sql = QStringLiteral("INSERT INTO runs (") + names.join(QStringLiteral(", "))
                  + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", "))
                  + QLatin1Char(')');
    if (postgres)
        sql += QStringLiteral(" RETURNING id");
    query.prepare(sql);
    // Qt binds a null QString as SQL NULL. A run without a firmware update may have a null
    // firmwareFile, which is stored as an empty text instead.
    for (const QString &value : qAsConst(values))
        query.addBindValue(value.isNull() ? QStringLiteral("") : value);
    // A single statement commits by itself (no transaction is open).
    if (!query.exec()) {
        m_broken = true;
        fail(tr("cannot record the run"), sqlReason(query.lastError()), &m_brokenReason);
        *error = m_brokenReason;
        return false;
    }
    // PostgreSQL returns the id as the row of RETURNING, while SQLite's driver gives it through
    // lastInsertId().
    const QVariant id = postgres ? (query.next() ? query.value(0) : QVariant())
                                 : query.lastInsertId();
    if (!id.isValid())
        return fail(tr("cannot record the run"), tr("no run id came back"), error);
    *runId = id.toLongLong();
    return true;
}

// Fills in the end that beginRun() left NULL, as a single statement that commits by itself.
bool ProductionDatabase::finishRun(qint64 runId, const QDateTime &end, QString *error)
{
    if (broken(error))
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("UPDATE runs SET ended = ? WHERE id = ?"));
    query.addBindValue(RecordSql::localText(end));
    query.addBindValue(runId);
    if (!query.exec()) {
        m_broken = true;
        fail(tr("cannot record the run's end"), sqlReason(query.lastError()), &m_brokenReason);
        *error = m_brokenReason;
        return false;
    }
    return true;
}

// Stores one record in a transaction of its own, so that the duplicate check and the insert belong
// together. Calling it again with the same recordId is harmless: the second call stores nothing
// new and succeeds.
bool ProductionDatabase::addRecord(const DriverRecord &record, QString *error,
                                   bool *storedDuplicate)
{
    if (broken(error))
        return false;
    const bool postgres = m_target.kind == DatabaseTarget::Kind::PostgreSQL;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // Common exit for failures once the transaction is wanted: rolls back, marks the object broken
    // and returns false. Callers work out the reason before the call, because ROLLBACK runs on the
    // same query and replaces its last error.
    const auto failed = [&](const QString &reason) {
        m_broken = true;
        // A server that went away has closed the connection with the
        // transaction; there is nothing to roll back then.
        if (QSqlDatabase::database(m_connection, false).isOpen())
            query.exec(QStringLiteral("ROLLBACK"));
        fail(tr("cannot record the driver"), reason, &m_brokenReason);
        *error = m_brokenReason;
        return false;
    };
    // Refused before the transaction begins, so nothing needs rolling back and the object stays
    // usable. The id is what makes a repeated call recognizable.
    if (record.recordId.isEmpty())
        return fail(tr("cannot record the driver"), tr("the record has no id"), error);
    // IMMEDIATE takes SQLite's write lock at the start instead of at the insert, so no other
    // station can store a pass between the count and the insert.
    if (!query.exec(postgres ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")))
        return failed(sqlReason(query.lastError()));

    bool duplicate = record.duplicate;
    // Only a pass with an identification is looked up; a duplicate flag already set by the caller
    // is kept. If record A passed with a number and B now passes with the same one, the count for
    // B is 1 and B is a duplicate.
    if (!duplicate && record.result == RecordResult::Pass && !record.identification.isEmpty()) {
        // PostgreSQL reads what others committed before each statement:
        // two stations recording the same number at once would each find
        // none passed. A lock on the number, held to the commit, puts them
        // one after the other. (SQLite's immediate transaction already does.)
        if (postgres) {
            // The lock ends with the transaction, by commit or rollback, and needs no release. Two
            // different numbers with the same hash merely wait for each other.
            query.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(7348202, hashtext(?))"));
            query.addBindValue(record.identification);
            if (!query.exec())
                return failed(sqlReason(query.lastError()));
        }
        // Not the record itself: a commit whose answer was lost is tried
        // again, and finds its own first try.
        query.prepare(QStringLiteral("SELECT COUNT(*) FROM records "
                                     "WHERE identification = ? AND record_id <> ? AND result = ")
                      + RecordSql::result(RecordResult::Pass));
        query.addBindValue(record.identification);
        query.addBindValue(record.recordId);
        if (!query.exec() || !query.next())
            return failed(sqlReason(query.lastError()));
        duplicate = query.value(0).toLongLong() > 0;
    }

    RecordRow row;
    row.copyFields(record);
    row.recordId = record.recordId;
    row.runId = record.runId;
    row.time = RecordSql::localText(record.time);
    row.result = RecordResults::text(record.result);
    // Must follow copyFields(), which brings the caller's flag along and would overwrite the one
    // found here.
    row.duplicate = duplicate;
    QStringList names, marks;
    // Columns kept in the runs table are left out; the record reaches them through its run id. The
    // binding loop below walks the same table with the same filter, which keeps each value at its
    // own mark.
    for (const RecordColumn *c = RecordColumns::begin(); c != RecordColumns::end(); ++c) {
        if (c->table == RecordColumn::Table::Records) {
            names.append(QLatin1String(c->sqlName));
            marks.append(QStringLiteral("?"));
        }
    }
    query.prepare(QStringLiteral("INSERT INTO records (%1) VALUES (%2) "
                                 "ON CONFLICT (record_id) DO NOTHING")
                      .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    for (const RecordColumn *c = RecordColumns::begin(); c != RecordColumns::end(); ++c) {
        if (c->table != RecordColumn::Table::Records)
            continue;
        switch (c->type) {
        case RecordColumn::Type::Text: {
            const QString &value = row.*c->text;
            query.addBindValue(value.isNull() ? QStringLiteral("") : value);
            break;
        }
        case RecordColumn::Type::Flag:
            query.addBindValue(row.*c->flag ? 1 : 0);
            break;
        case RecordColumn::Type::Seconds:
            query.addBindValue(row.*c->seconds);
            break;
        case RecordColumn::Type::Number:
            query.addBindValue(row.*c->number);
            break;
        case RecordColumn::Type::UtcTime:
            // The same moment as the time column, taken from the record itself since RecordRow has
            // no field for it. Times with different offsets sort correctly by it: 14:00 at +02:00
            // comes before 13:00 at +00:00.
            query.addBindValue(RecordSql::utcText(record.time));
            break;
        }
    }
    if (!query.exec())
        return failed(sqlReason(query.lastError()));
    if (storedDuplicate) {
        // As stored: by this try, or by an earlier one whose answer was lost.
        query.prepare(QStringLiteral("SELECT duplicate FROM records WHERE record_id = ?"));
        // The row can differ from the flag worked out above. Say a first try stored 0 and its
        // answer was lost, then another station passed the same number: the repeated call counts
        // 1, but the insert does nothing and 0 is reported.
        query.addBindValue(record.recordId);
        if (!query.exec() || !query.next())
            return failed(sqlReason(query.lastError()));
        *storedDuplicate = query.value(0).toInt() != 0;
    }
    // If the connection breaks here, the record may or may not be stored. Repeating the call with
    // the same recordId after reopening settles it.
    if (!query.exec(QStringLiteral("COMMIT")))
        return failed(sqlReason(query.lastError()));
    return true;
}

// Makes a random UUID of 36 characters without asking the database. The caller must keep it with
// the record for repeated tries, as a new id would store a second row.
QString ProductionDatabase::newRecordId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Returns the digest as 64 lowercase hex digits. An empty result means failure, with the reason in
// error; an empty file still has a digest.
QString ProductionDatabase::fileSha256(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return QString();
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads the file through the device rather than loading it whole, and returns false when
    // reading stops before the end, so a partial digest is not returned.
    if (!hash.addData(&file)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return QString();
    }
    return QString::fromLatin1(hash.result().toHex());
}
