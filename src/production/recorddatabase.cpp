#include "production/recorddatabase.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <QVariant>

#include <tuple>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ProductionDatabase", text);
}

// A result as an SQL literal; the texts are the program's own.
QString sqlResult(RecordResult result)
{
    return QLatin1Char('\'') + RecordResults::text(result) + QLatin1Char('\'');
}

// Sorts as text: the filter and the export order compare these.
const char *const UtcFormat = "yyyy-MM-ddTHH:mm:ss.zzzZ";

QString utcText(const QDateTime &time)
{
    return time.toUTC().toString(QLatin1String(UtcFormat));
}

// ISO 8601 with the UTC offset the time was taken in, as the CSV log writes it.
QString localText(const QDateTime &time)
{
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate);
}

QDateTime fromText(const QVariant &value)
{
    return value.isNull() ? QDateTime() : QDateTime::fromString(value.toString(), Qt::ISODate);
}

bool execWith(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (!query.prepare(sql))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

QAtomicInt connectionCounter;

// How long a station waits for another's commit to the same SQLite file.
const int SqliteBusyMs = 30000;

// A run's columns as the readers select them, and the run they make.
const char RunColumns[] =
    "id, started, ended, host, program_version, operator, work_order, profile_file, "
    "profile_sha256, firmware_file, firmware_sha256, firmware_checksum, stations";

StoredRun storedRun(const QSqlQuery &query)
{
    StoredRun run;
    run.id = query.value(0).toLongLong();
    run.info.start = fromText(query.value(1));
    run.end = fromText(query.value(2));
    run.info.host = query.value(3).toString();
    run.info.programVersion = query.value(4).toString();
    run.info.operatorName = query.value(5).toString();
    run.info.workOrder = query.value(6).toString();
    run.info.profileFile = query.value(7).toString();
    run.info.profileSha256 = query.value(8).toString();
    run.info.firmwareFile = query.value(9).toString();
    run.info.firmwareSha256 = query.value(10).toString();
    run.info.firmwareChecksum = query.value(11).toString();
    for (const QJsonValue &name :
         QJsonDocument::fromJson(query.value(12).toString().toUtf8()).array())
        run.info.stations.append(name.toString());
    return run;
}

} // namespace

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

ProductionDatabase::~ProductionDatabase()
{
    close();
}

bool ProductionDatabase::isOpen() const
{
    return QSqlDatabase::contains(m_connection)
           && QSqlDatabase::database(m_connection, false).isOpen();
}

void ProductionDatabase::close()
{
    if (!QSqlDatabase::contains(m_connection))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

bool ProductionDatabase::fail(const QString &what, const QString &reason, QString *error)
{
    *error = m_target.display() + QStringLiteral(": ") + what + QStringLiteral(": ") + reason;
    return false;
}

bool ProductionDatabase::broken(QString *error) const
{
    if (!m_broken)
        return false;
    *error = m_brokenReason;
    return true;
}

bool ProductionDatabase::connectTo(const DatabaseTarget &target, QString *error)
{
    close();
    m_target = target;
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
        db = QSqlDatabase();
        close();
        return fail(tr("cannot open the database"), reason, error);
    }
    return true;
}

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
            const bool busy = !query.lastError().isValid() || code == QLatin1String("5")
                              || code == QLatin1String("6"); // SQLITE_BUSY, SQLITE_LOCKED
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
        if (!query.exec(QStringLiteral("PRAGMA synchronous=FULL"))
            || !query.exec(QStringLiteral("PRAGMA foreign_keys=ON"))) {
            const QString reason = sqlReason(query.lastError());
            query = QSqlQuery();
            db = QSqlDatabase();
            close();
            return fail(tr("cannot open the database"), reason, error);
        }
    }
    db = QSqlDatabase();
    if (!createOrUpgrade(error)) {
        close();
        return false;
    }
    m_readVersion = SchemaVersion;
    return true;
}

bool ProductionDatabase::openForReading(const DatabaseTarget &target, QString *error)
{
    if (!connectTo(target, error))
        return false;
    const bool postgres = target.kind == DatabaseTarget::Kind::PostgreSQL;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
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

bool ProductionDatabase::beginRun(const RunInfo &run, qint64 *runId, QString *error)
{
    if (broken(error))
        return false;
    const bool postgres = m_target.kind == DatabaseTarget::Kind::PostgreSQL;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    QString sql = QStringLiteral(
        "INSERT INTO runs (started, host, program_version, operator, work_order, profile_file, "
        "profile_sha256, firmware_file, firmware_sha256, firmware_checksum, stations) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (postgres)
        sql += QStringLiteral(" RETURNING id");
    query.prepare(sql);
    for (const QString &value :
         {localText(run.start), run.host, run.programVersion, run.operatorName, run.workOrder,
          run.profileFile, run.profileSha256, run.firmwareFile, run.firmwareSha256,
          run.firmwareChecksum,
          QString::fromUtf8(
              QJsonDocument(QJsonArray::fromStringList(run.stations)).toJson(QJsonDocument::Compact))})
        query.addBindValue(value.isNull() ? QStringLiteral("") : value);
    // A single statement commits by itself (no transaction is open).
    if (!query.exec()) {
        m_broken = true;
        fail(tr("cannot record the run"), sqlReason(query.lastError()), &m_brokenReason);
        *error = m_brokenReason;
        return false;
    }
    const QVariant id = postgres ? (query.next() ? query.value(0) : QVariant())
                                 : query.lastInsertId();
    if (!id.isValid())
        return fail(tr("cannot record the run"), tr("no run id came back"), error);
    *runId = id.toLongLong();
    return true;
}

bool ProductionDatabase::finishRun(qint64 runId, const QDateTime &end, QString *error)
{
    if (broken(error))
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("UPDATE runs SET ended = ? WHERE id = ?"));
    query.addBindValue(localText(end));
    query.addBindValue(runId);
    if (!query.exec()) {
        m_broken = true;
        fail(tr("cannot record the run's end"), sqlReason(query.lastError()), &m_brokenReason);
        *error = m_brokenReason;
        return false;
    }
    return true;
}

bool ProductionDatabase::addRecord(const DriverRecord &record, QString *error,
                                   bool *storedDuplicate)
{
    if (broken(error))
        return false;
    const bool postgres = m_target.kind == DatabaseTarget::Kind::PostgreSQL;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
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
    if (record.recordId.isEmpty())
        return fail(tr("cannot record the driver"), tr("the record has no id"), error);
    if (!query.exec(postgres ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")))
        return failed(sqlReason(query.lastError()));

    bool duplicate = record.duplicate;
    if (!duplicate && record.result == RecordResult::Pass && !record.identification.isEmpty()) {
        // PostgreSQL reads what others committed before each statement:
        // two stations recording the same number at once would each find
        // none passed. A lock on the number, held to the commit, puts them
        // one after the other. (SQLite's immediate transaction already does.)
        if (postgres) {
            query.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(7348202, hashtext(?))"));
            query.addBindValue(record.identification);
            if (!query.exec())
                return failed(sqlReason(query.lastError()));
        }
        // Not the record itself: a commit whose answer was lost is tried
        // again, and finds its own first try.
        query.prepare(QStringLiteral("SELECT COUNT(*) FROM records "
                                     "WHERE identification = ? AND record_id <> ? AND result = ")
                      + sqlResult(RecordResult::Pass));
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
    row.time = localText(record.time);
    row.result = RecordResults::text(record.result);
    row.duplicate = duplicate;
    QStringList names, marks;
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
            query.addBindValue(utcText(record.time));
            break;
        }
    }
    if (!query.exec())
        return failed(sqlReason(query.lastError()));
    if (storedDuplicate) {
        // As stored: by this try, or by an earlier one whose answer was lost.
        query.prepare(QStringLiteral("SELECT duplicate FROM records WHERE record_id = ?"));
        query.addBindValue(record.recordId);
        if (!query.exec() || !query.next())
            return failed(sqlReason(query.lastError()));
        *storedDuplicate = query.value(0).toInt() != 0;
    }
    if (!query.exec(QStringLiteral("COMMIT")))
        return failed(sqlReason(query.lastError()));
    return true;
}

bool ProductionDatabase::identificationPassed(const QString &identification, bool *passed,
                                              QString *error)
{
    *passed = false;
    if (identification.isEmpty())
        return true;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM records WHERE identification = ? "
                                 "AND result = ")
                  + sqlResult(RecordResult::Pass));
    query.addBindValue(identification);
    if (!query.exec() || !query.next())
        return fail(tr("cannot look up the identification number"),
                    sqlReason(query.lastError()), error);
    *passed = query.value(0).toLongLong() > 0;
    return true;
}

bool ProductionDatabase::records(const RecordFilter &filter, QVector<DriverRecord> *records,
                                 QString *error)
{
    records->clear();
    return eachRecord(
        filter,
        [records](const RecordRow &row) {
            DriverRecord r;
            r.copyFields(row);
            r.recordId = row.recordId;
            r.runId = row.runId;
            r.time = fromText(row.time);
            if (!RecordResults::fromText(row.result, &r.result))
                r.result = RecordResult::Fail;
            records->append(r);
            return true;
        },
        error);
}

bool ProductionDatabase::runs(const QVector<qint64> &ids, QVector<StoredRun> *runs,
                              QString *error)
{
    runs->clear();
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(
        QStringLiteral("SELECT %1 FROM runs WHERE id = ?").arg(QLatin1String(RunColumns)));
    for (qint64 id : ids) {
        query.bindValue(0, id);
        if (!query.exec())
            return fail(tr("cannot read the runs"), sqlReason(query.lastError()), error);
        if (!query.next())
            continue;
        runs->append(storedRun(query));
    }
    return true;
}

void YieldCount::add(const YieldCount &other)
{
    passed += other.passed;
    failed += other.failed;
    stopped += other.stopped;
    faults += other.faults;
    drivers += other.drivers;
    firstPass += other.firstPass;
    finalPass += other.finalPass;
    retests += other.retests;
}

QString ProductionDatabase::where(const RecordFilter &filter, QVariantList *values) const
{
    QString sql = QStringLiteral(" WHERE 1 = 1");
    if (!filter.workOrder.isEmpty()) {
        sql += QStringLiteral(" AND r.run_id IN (SELECT id FROM runs WHERE work_order = ?)");
        values->append(filter.workOrder);
    }
    if (filter.since.isValid()) {
        sql += QStringLiteral(" AND r.time_utc >= ?");
        values->append(utcText(filter.since));
    }
    if (filter.until.isValid()) {
        sql += QStringLiteral(" AND r.time_utc < ?");
        values->append(utcText(filter.until));
    }
    if (!filter.station.isEmpty()) {
        sql += QStringLiteral(" AND r.station = ?");
        values->append(filter.station);
    }
    return sql;
}

bool ProductionDatabase::beginReading(QString *error)
{
    const bool postgres = m_target.kind == DatabaseTarget::Kind::PostgreSQL;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // A deferred transaction in SQLite takes no write lock, and one that
    // only reads writes nothing.
    if (!query.exec(postgres ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")
                             : QStringLiteral("BEGIN")))
        return fail(tr("cannot read the records"), sqlReason(query.lastError()), error);
    return true;
}

void ProductionDatabase::endReading()
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.exec(QStringLiteral("COMMIT"));
}

bool ProductionDatabase::eachRecord(const RecordFilter &filter,
                                    const std::function<bool(const RecordRow &)> &each,
                                    QString *error, bool *stopped)
{
    if (stopped)
        *stopped = false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    // A column the database's schema does not have yet reads as what it
    // stood for before.
    QStringList selected;
    QVector<const RecordColumn *> read;
    for (const RecordColumn *c = RecordColumns::begin(); c != RecordColumns::end(); ++c) {
        if (c->type == RecordColumn::Type::UtcTime)
            continue;
        read.append(c);
        if (c->since > m_readVersion)
            selected.append(QLatin1String(c->before));
        else
            selected.append((c->table == RecordColumn::Table::Records ? QStringLiteral("r.")
                                                                       : QStringLiteral("u."))
                            + QLatin1String(c->sqlName));
    }
    QVariantList values;
    const QString sql = QStringLiteral("SELECT ") + selected.join(QStringLiteral(", "))
                        + QStringLiteral(" FROM records r JOIN runs u ON u.id = r.run_id")
                        + where(filter, &values) + QStringLiteral(" ORDER BY r.time_utc, r.id");
    if (!execWith(query, sql, values))
        return fail(tr("cannot read the records"), sqlReason(query.lastError()), error);
    RecordRow r;
    while (query.next()) {
        for (int i = 0; i < read.size(); ++i) {
            const RecordColumn &c = *read.at(i);
            const QVariant value = query.value(i);
            switch (c.type) {
            case RecordColumn::Type::Text:
                r.*c.text = value.toString();
                break;
            case RecordColumn::Type::Flag:
                r.*c.flag = value.toInt() != 0;
                break;
            case RecordColumn::Type::Seconds:
                r.*c.seconds = value.toDouble();
                break;
            case RecordColumn::Type::Number:
                r.*c.number = value.toLongLong();
                break;
            case RecordColumn::Type::UtcTime:
                break;
            }
        }
        if (!each(r)) {
            if (stopped)
                *stopped = true;
            return true;
        }
    }
    if (query.lastError().isValid())
        return fail(tr("cannot read the records"), sqlReason(query.lastError()), error);
    return true;
}

bool ProductionDatabase::eachRun(const RecordFilter &filter,
                                 const std::function<bool(const StoredRun &)> &each,
                                 QString *error, bool *stopped)
{
    if (stopped)
        *stopped = false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    QVariantList values;
    const QString sql =
        // The runs' numbers are gathered first, once (a grouped table is not
        // turned into a join): `id IN (SELECT run_id ...)` took PostgreSQL
        // minutes over a year of records.
        QStringLiteral("SELECT %1 FROM runs JOIN (SELECT r.run_id FROM records r")
            .arg(QLatin1String(RunColumns))
        + where(filter, &values)
        + QStringLiteral(" GROUP BY r.run_id) g ON g.run_id = runs.id ORDER BY runs.id");
    if (!execWith(query, sql, values))
        return fail(tr("cannot read the runs"), sqlReason(query.lastError()), error);
    while (query.next()) {
        if (!each(storedRun(query))) {
            if (stopped)
                *stopped = true;
            return true;
        }
    }
    if (query.lastError().isValid())
        return fail(tr("cannot read the runs"), sqlReason(query.lastError()), error);
    return true;
}

bool ProductionDatabase::span(const RecordFilter &filter, RecordSpan *span, QString *error)
{
    *span = RecordSpan();
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QVariantList values;
    const QString clause = where(filter, &values);
    // The first and the last apart: each alone is a look into the time index,
    // together they are a scan of every record.
    for (const char *end : {"MIN", "MAX"}) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        const QString sql =
            QStringLiteral("SELECT %1(r.time_utc) FROM records r").arg(QLatin1String(end)) + clause;
        if (!execWith(query, sql, values) || !query.next())
            return fail(tr("cannot read the records"), sqlReason(query.lastError()), error);
        (qstrcmp(end, "MIN") == 0 ? span->first : span->last) = fromText(query.value(0)).toUTC();
    }
    return true;
}

namespace {

// A tally's place: the station and the hour, "yyyy-MM-ddTHH" as the record's
// own time text has it.
struct CellKey
{
    QString station, hour;
    bool operator<(const CellKey &o) const
    {
        return std::tie(station, hour) < std::tie(o.station, o.hour);
    }
};

// The hour's counts and the offset its time texts carry ("+01:00", "Z"). An
// hour recorded in two offsets (the hour the clocks go back) is counted as
// one, at the least of them: grouping by the offset too would cost the
// index order the tallies are read in.
struct HourCount
{
    QString offset;
    YieldCount count;
};

void addResult(YieldCount &c, const QString &text, qint64 n)
{
    RecordResult result = RecordResult::Fail;
    RecordResults::fromText(text, &result);
    switch (result) {
    case RecordResult::Pass:
        c.passed += n;
        break;
    case RecordResult::Stopped:
        c.stopped += n;
        break;
    case RecordResult::Fault:
        c.faults += n;
        break;
    case RecordResult::Fail:
        c.failed += n;
        break;
    }
}

bool isVerdict(const QString &text)
{
    return text == RecordResults::text(RecordResult::Pass)
           || text == RecordResults::text(RecordResult::Fail);
}

// Everything but the drivers in one pass over the records, in the order of
// the index that holds these columns: records by station, hour and result,
// failures by step, records by run (for the work orders), and the
// duplicates. Each record of a pass or a failure is first counted as a
// driver of its own: so it is for a number recorded once and for a record
// without a known identity.
bool tallyCells(QSqlQuery &query, const QString &clause, const QVariantList &values,
                QMap<CellKey, HourCount> *cells, QMap<qint64, YieldCount> *runs,
                QMap<QString, qint64> *steps, qint64 *duplicates)
{
    const QString sql =
        QStringLiteral("SELECT r.station, substr(r.time, 1, 13), r.result, r.step, r.run_id, "
                       "MIN(substr(r.time, 20)), COUNT(*), "
                       "SUM(CASE WHEN r.duplicate <> 0 THEN 1 ELSE 0 END) FROM records r")
        + clause
        + QStringLiteral(" GROUP BY r.station, substr(r.time, 1, 13), r.result, r.step, "
                         "r.run_id");
    if (!execWith(query, sql, values))
        return false;
    const QString pass = RecordResults::text(RecordResult::Pass);
    const QString fail = RecordResults::text(RecordResult::Fail);
    while (query.next()) {
        HourCount &hour = (*cells)[{query.value(0).toString(), query.value(1).toString()}];
        const QString offset = query.value(5).toString();
        if (hour.offset.isEmpty() || offset < hour.offset)
            hour.offset = offset;
        YieldCount &c = hour.count;
        const QString result = query.value(2).toString();
        const qint64 n = query.value(6).toLongLong();
        addResult(c, result, n);
        addResult((*runs)[query.value(4).toLongLong()], result, n);
        if (result == fail)
            (*steps)[query.value(3).toString()] += n;
        if (isVerdict(result)) {
            c.drivers += n;
            if (result == pass)
                c.firstPass += n, c.finalPass += n;
        }
        *duplicates += query.value(7).toLongLong();
    }
    return !query.lastError().isValid();
}

// One record of a number recorded several times.
struct DriverRecordKey
{
    QString utc, result;
    CellKey cell;
    // The first record: by time, then by result and place.
    bool operator<(const DriverRecordKey &o) const
    {
        return std::tie(utc, result, cell.hour, cell.station)
               < std::tie(o.utc, o.result, o.cell.hour, o.cell.station);
    }
};

// A number recorded several times is one driver: its records of a pass or a
// failure come off where they were counted, and the driver counts once, at
// the station and hour of its first record. The numbers are found in the
// narrow index of numbers alone, their records looked up by number; one with
// a single record of a pass or a failure among them comes off and back
// unchanged.
bool tallyDrivers(QSqlQuery &query, const QString &clause, const QVariantList &values,
                  const QString &known, QMap<CellKey, HourCount> *cells)
{
    const QString sql =
        QStringLiteral("SELECT r.identification, r.time_utc, r.result, r.time, r.station "
                       "FROM (SELECT r.identification AS number FROM records r")
        + clause
        + QStringLiteral(" GROUP BY r.identification HAVING COUNT(*) > 1) m "
                         "JOIN records r ON r.identification = m.number")
        + clause + QStringLiteral(" AND ") + known
        + QStringLiteral(" AND r.result IN (%1, %2) ORDER BY r.identification")
              .arg(sqlResult(RecordResult::Pass), sqlResult(RecordResult::Fail));
    if (!execWith(query, sql, values + values))
        return false;
    const QString pass = RecordResults::text(RecordResult::Pass);
    QString number;
    DriverRecordKey first;
    bool any = false, passes = false;
    const auto counted = [&] {
        if (!any)
            return;
        YieldCount &c = (*cells)[first.cell].count;
        const bool firstPassed = first.result == pass;
        c.drivers += 1;
        c.firstPass += firstPassed ? 1 : 0;
        c.finalPass += passes ? 1 : 0;
        c.retests += !firstPassed && passes ? 1 : 0;
    };
    while (query.next()) {
        const QString id = query.value(0).toString();
        if (id != number || !any) {
            counted();
            number = id;
            any = false;
            passes = false;
        }
        const QString time = query.value(3).toString();
        const DriverRecordKey key{query.value(1).toString(), query.value(2).toString(),
                                  {query.value(4).toString(), time.left(13)}};
        const bool passed = key.result == pass;
        YieldCount &c = (*cells)[key.cell].count;
        c.drivers -= 1;
        if (passed)
            c.firstPass -= 1, c.finalPass -= 1;
        passes = passes || passed;
        if (!any || key < first)
            first = key;
        any = true;
    }
    if (query.lastError().isValid())
        return false;
    counted();
    return true;
}

} // namespace

bool ProductionDatabase::yieldTallies(const RecordFilter &filter, YieldTallies *tallies,
                                      QString *error)
{
    *tallies = YieldTallies();
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    const auto failed = [&](const QSqlQuery &query) {
        return fail(tr("cannot count the records"), sqlReason(query.lastError()), error);
    };
    QVariantList values;
    const QString clause = where(filter, &values);
    const QString known = m_readVersion >= 2
                              ? QStringLiteral("r.identity_known <> 0 AND r.identification <> ''")
                              : QStringLiteral("r.identification <> ''");
    QMap<CellKey, HourCount> cells;
    QMap<qint64, YieldCount> runs;
    QMap<QString, qint64> steps;
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!tallyCells(query, clause, values, &cells, &runs, &steps, &tallies->duplicates))
            return failed(query);
    }
    for (auto it = steps.cbegin(); it != steps.cend(); ++it)
        tallies->failuresByStep.append({it.key(), it.value()});
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!tallyDrivers(query, clause, values, known, &cells))
            return failed(query);
    }
    for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
        const CellKey &k = it.key();
        tallies->cells.append(
            {k.station,
             QDateTime::fromString(k.hour + QStringLiteral(":00:00") + it.value().offset,
                                   Qt::ISODate),
             it.value().count});
    }

    // Records per work order: counted per run, named by the runs' table.
    if (!runs.isEmpty()) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT id, work_order FROM runs")))
            return failed(query);
        QMap<QString, YieldCount> orders;
        while (query.next()) {
            const auto run = runs.constFind(query.value(0).toLongLong());
            if (run != runs.cend())
                orders[query.value(1).toString()].add(*run);
        }
        if (query.lastError().isValid())
            return failed(query);
        for (auto it = orders.cbegin(); it != orders.cend(); ++it)
            tallies->workOrders.append({it.key(), it.value()});
    }

    // The first of the duplicates.
    if (tallies->duplicates > 0) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        QVariantList again;
        const QString sql =
            QStringLiteral("SELECT r.time, r.station, r.identification, r.gtin, u.work_order, "
                           "r.result FROM records r JOIN runs u ON u.id = r.run_id")
            + where(filter, &again)
            + QStringLiteral(" AND r.duplicate <> 0 ORDER BY r.time_utc, r.id LIMIT %1")
                  .arg(YieldTallies::DuplicateRows);
        if (!execWith(query, sql, again))
            return failed(query);
        while (query.next()) {
            RecordRow r;
            r.time = query.value(0).toString();
            r.station = query.value(1).toString();
            r.identification = query.value(2).toString();
            r.gtin = query.value(3).toString();
            r.workOrder = query.value(4).toString();
            r.result = query.value(5).toString();
            r.duplicate = true;
            tallies->firstDuplicates.append(r);
        }
        if (query.lastError().isValid())
            return failed(query);
    }
    return true;
}

QString ProductionDatabase::newRecordId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString ProductionDatabase::fileSha256(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return QString();
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return QString();
    }
    return QString::fromLatin1(hash.result().toHex());
}
