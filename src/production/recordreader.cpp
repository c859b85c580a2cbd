#include "production/recorddatabase.h"
#include "production/recordsql.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <tuple>

// The records database's reading: the export's records and runs, forward
// only, and the yield report's span and tallies as the database counts them.

namespace {

// Named apart from the other files' tr(): the library compiles in batches.
QString trReader(const char *text)
{
    return QCoreApplication::translate("ProductionDatabase", text);
}

// A run as a reader selects it, in the table's order (RunColumns::selectList()).
StoredRun storedRun(const QSqlQuery &query)
{
    StoredRun run;
    int i = 0;
    for (const RunColumn *c = RunColumns::begin(); c != RunColumns::end(); ++c, ++i) {
        const QVariant value = query.value(i);
        switch (c->type) {
        case RunColumn::Type::Key:
            run.id = value.toLongLong();
            break;
        case RunColumn::Type::Start:
            run.info.start = RecordSql::fromText(value);
            break;
        case RunColumn::Type::End:
            run.end = RecordSql::fromText(value);
            break;
        case RunColumn::Type::Text:
            run.info.*c->text = value.toString();
            break;
        case RunColumn::Type::Names:
            for (const QJsonValue &name :
                 QJsonDocument::fromJson(value.toString().toUtf8()).array())
                (run.info.*c->names).append(name.toString());
            break;
        }
    }
    return run;
}

} // namespace

bool ProductionDatabase::identificationPassed(const QString &identification, bool *passed,
                                              QString *error)
{
    *passed = false;
    if (identification.isEmpty())
        return true;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM records WHERE identification = ? "
                                 "AND result = ")
                  + RecordSql::result(RecordResult::Pass));
    query.addBindValue(identification);
    if (!query.exec() || !query.next())
        return fail(trReader("cannot look up the identification number"),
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
            r.time = RecordSql::fromText(row.time);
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
        QStringLiteral("SELECT %1 FROM runs WHERE id = ?").arg(RunColumns::selectList()));
    for (qint64 id : ids) {
        query.bindValue(0, id);
        if (!query.exec())
            return fail(trReader("cannot read the runs"), sqlReason(query.lastError()), error);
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
        values->append(RecordSql::utcText(filter.since));
    }
    if (filter.until.isValid()) {
        sql += QStringLiteral(" AND r.time_utc < ?");
        values->append(RecordSql::utcText(filter.until));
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
        return fail(trReader("cannot read the records"), sqlReason(query.lastError()), error);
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
    if (!RecordSql::execWith(query, sql, values))
        return fail(trReader("cannot read the records"), sqlReason(query.lastError()), error);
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
        return fail(trReader("cannot read the records"), sqlReason(query.lastError()), error);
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
            .arg(RunColumns::selectList())
        + where(filter, &values)
        + QStringLiteral(" GROUP BY r.run_id) g ON g.run_id = runs.id ORDER BY runs.id");
    if (!RecordSql::execWith(query, sql, values))
        return fail(trReader("cannot read the runs"), sqlReason(query.lastError()), error);
    while (query.next()) {
        if (!each(storedRun(query))) {
            if (stopped)
                *stopped = true;
            return true;
        }
    }
    if (query.lastError().isValid())
        return fail(trReader("cannot read the runs"), sqlReason(query.lastError()), error);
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
        const QString sql = QStringLiteral("SELECT %1(r.time_utc) FROM records r")
                                .arg(QLatin1String(end))
                            + clause;
        if (!RecordSql::execWith(query, sql, values) || !query.next())
            return fail(trReader("cannot read the records"), sqlReason(query.lastError()), error);
        (qstrcmp(end, "MIN") == 0 ? span->first : span->last) =
            RecordSql::fromText(query.value(0)).toUTC();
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
    if (!RecordSql::execWith(query, sql, values))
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
              .arg(RecordSql::result(RecordResult::Pass), RecordSql::result(RecordResult::Fail));
    if (!RecordSql::execWith(query, sql, values + values))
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
        return fail(trReader("cannot count the records"), sqlReason(query.lastError()), error);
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
        if (!RecordSql::execWith(query, sql, again))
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
