#pragma once
// The production records database: one run row per production run and one
// record per driver, in an SQLite file (the default, nothing to install or
// start) or in a plant's PostgreSQL server that several lines and PCs share.
//
// Threads: a ProductionDatabase is one named Qt SQL connection and, as Qt
// requires, is used only from the thread that opened it. Stations running in
// threads each open their own handle on the same target (a connection per
// station): SQLite lets them take turns on the file (WAL mode, a busy
// time-out), PostgreSQL serves them as separate sessions, exactly as it
// serves several processes on several PCs. A run: the front opens a handle,
// writes the run row (beginRun) and hands its id to the stations; each
// station, in its thread, opens its own handle, looks up a driver's
// identification number (identificationPassed) and commits its record
// (addRecord) before it moves on; at the end the front writes finishRun.
//
// Failures are values: every call returns false with a text that names the
// database and what failed. After a failed write the handle is broken and
// refuses every later write, so a station cannot record past a fault; the
// caller stops the run and names the driver left without a record.

#include "production/databasetarget.h"
#include "production/recordcolumns.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

class QSqlError;
class QSqlQuery;

// One driver's record as a station writes it.
struct DriverRecord : RecordFields
{
    // Made by the caller (newRecordId()) once per driver: a commit that is
    // tried again with the same id never stores the driver twice.
    QString recordId;
    qint64 runId = 0;
    QDateTime time;           // start of the driver's programming
    // Stopped: the run was stopped (Ctrl-C) before the driver was done, and
    // `step` is the step it did not begin; Fault: the station's tool or
    // records failed under it, at `step`.
    RecordResult result = RecordResult::Fail;
};

// Which records an export takes.
struct RecordFilter
{
    QString workOrder;  // empty: every order
    QDateTime since;    // invalid: from the first
    QDateTime until;    // invalid: to the last; a record at this instant is left out
    QString station;    // empty: every station
};

// What the yield report counts, in one group. Records of a driver stopped
// at the operator's request or cut off by a station fault count neither as
// passed nor as failed, and no driver is counted for them.
struct YieldCount
{
    qint64 passed = 0;    // records
    qint64 failed = 0;
    qint64 stopped = 0;
    qint64 faults = 0;    // cut off by their station's tool or records
    qint64 drivers = 0;   // by identification number; a record without a known identity is one
    qint64 firstPass = 0; // drivers whose first record passed
    qint64 finalPass = 0; // drivers with a passing record
    qint64 retests = 0;   // drivers that failed first and passed later

    void add(const YieldCount &other);
};

// The first and last record a filter selects, and how many there are.
struct RecordSpan
{
    qint64 records = 0; // counted with the tallies, not by span()
    QDateTime first; // UTC; invalid without records
    QDateTime last;
};

// The yield report's tallies, as the database counts them. A driver counts
// at the station and in the time slot of its first record.
struct YieldTallies
{
    // One count per station and hour (days, weeks and months are sums of
    // hours); the hour's start as the station recorded it, with its offset.
    struct Cell
    {
        QString station;
        QDateTime hour;
        YieldCount count;
    };
    QVector<Cell> cells;
    QVector<QPair<QString, YieldCount>> workOrders; // records only, by order name
    QVector<QPair<QString, qint64>> failuresByStep;
    qint64 duplicates = 0;
    QVector<RecordRow> firstDuplicates; // the first DuplicateRows, oldest first

    static constexpr int DuplicateRows = 100;
};

class ProductionDatabase
{
public:
    // The schema this program writes; a database of an older version is
    // upgraded when it is opened, a newer one is refused.
    static constexpr int SchemaVersion = 2;

    ProductionDatabase();
    ~ProductionDatabase();
    ProductionDatabase(const ProductionDatabase &) = delete;
    ProductionDatabase &operator=(const ProductionDatabase &) = delete;

    // Connects for reading only: nothing is created, upgraded or written. A
    // database without the production tables is refused.
    bool openForReading(const DatabaseTarget &target, QString *error);
    // Connects and creates or upgrades the schema. An SQLite file is made
    // when missing and set to WAL mode with full sync. On PostgreSQL only
    // the tables' owner may change the schema: a line's role finds it
    // current and changes nothing, or is refused with the advice to run
    // init-db as the owner.
    bool open(const DatabaseTarget &target, QString *error);
    bool isOpen() const;
    void close();
    DatabaseTarget target() const { return m_target; }
    // The schema version found in the database (after open: SchemaVersion).
    int schemaVersion(QString *error);

    // Writes the run row and returns its id.
    bool beginRun(const RunInfo &run, qint64 *runId, QString *error);
    // Writes the run's end time.
    bool finishRun(qint64 runId, const QDateTime &end, QString *error);
    // Writes the record and commits it: when this returns true the record is
    // on disk (or in the server). A record whose id is stored already is
    // left as it is. A passing record whose identification number had
    // passed before is stored as a duplicate whatever `duplicate` says, so
    // two stations that check at the same moment still mark it;
    // *storedDuplicate (when given) says whether the stored record is one.
    bool addRecord(const DriverRecord &record, QString *error, bool *storedDuplicate = nullptr);
    // Whether a driver with this identification number is recorded as passed.
    bool identificationPassed(const QString &identification, bool *passed, QString *error);

    // For the export: the records matching the filter, oldest first, and the
    // runs they belong to.
    bool records(const RecordFilter &filter, QVector<DriverRecord> *records, QString *error);
    bool runs(const QVector<qint64> &ids, QVector<StoredRun> *runs, QString *error);

    // The export's reads, forward only: each row is handed on as it comes
    // and none is kept, so a year of records takes no more memory than a
    // shift's. `each` returns false to stop (its reason is its own);
    // `stopped` then tells that it did.
    // The records the filter selects, oldest first.
    bool eachRecord(const RecordFilter &filter, const std::function<bool(const RecordRow &)> &each,
                    QString *error, bool *stopped = nullptr);
    // The runs the selected records belong to, by id.
    bool eachRun(const RecordFilter &filter, const std::function<bool(const StoredRun &)> &each,
                 QString *error, bool *stopped = nullptr);
    // Within one read snapshot: the runs and records of an export agree.
    bool beginReading(QString *error);
    void endReading();

    // The yield report's reads: the first and last of the selected records,
    // and their counts as the database makes them (GROUP BY).
    bool span(const RecordFilter &filter, RecordSpan *span, QString *error);
    bool yieldTallies(const RecordFilter &filter, YieldTallies *tallies, QString *error);

    // The roles of a plant's PostgreSQL database besides the owner: the
    // lines' (add records and runs, end a run, read) and the readers' (read).
    struct Roles
    {
        QString line = QStringLiteral("nelo_line");
        QString reader = QStringLiteral("nelo_reader");
    };
    // Whether init-db takes `name` for a role: a plain SQL identifier (lower
    // case, digits, '_'; up to 63 characters), quoted all the same.
    static bool plainRoleName(const QString &name);
    // The statements that make the roles where missing (without passwords)
    // and give them exactly their rights on this database's tables, for the
    // owner of an open PostgreSQL database to run.
    bool roleStatements(const Roles &roles, QStringList *statements, QString *error);
    // Runs them in one transaction.
    bool setUpRoles(const Roles &roles, QString *error);

    // A fresh record id.
    static QString newRecordId();
    // The SHA-256 of a file's bytes, hex; empty with the reason in *error.
    static QString fileSha256(const QString &path, QString *error);

private:
    bool connectTo(const DatabaseTarget &target, QString *error);
    bool createOrUpgrade(QString *error);
    // Whether the schema needs no change: its version and the report's indexes.
    bool schemaCurrent(QSqlQuery &query, int version, bool *current);
    // Whether the role logged in may change the schema (PostgreSQL).
    bool mayChangeSchema(QSqlQuery &query, int version, bool *may);
    static QString sqlReason(const QSqlError &error);
    // The WHERE clause of a filter on `records r` and its values in order.
    QString where(const RecordFilter &filter, QVariantList *values) const;
    bool fail(const QString &what, const QString &reason, QString *error);
    bool broken(QString *error) const;

    QString m_connection;
    DatabaseTarget m_target;
    bool m_broken = false;
    QString m_brokenReason;
    int m_readVersion = 0; // the schema version found by openForReading
};
