#pragma once
// The line's own journal of its records: an SQLite file beside the CSV log,
// to which a station commits each driver's record (synced to disk) before it
// moves on, and from which the forwarder hands the records to the plant's
// database in the order they came, each exactly once. While the plant's
// database cannot be reached the records wait here, so an outage of the
// database stops no line; a record stays in the journal after it has been
// forwarded, so that the duplicate check of a line cut off from the plant
// still knows what this line recorded.
//
// Threads: as a ProductionDatabase, one named connection per object, used
// only in the thread that opened it; every station and the forwarder open
// their own (WAL mode and a busy time-out let them take turns).

#include "production/recorddatabase.h"

#include <QDateTime>
#include <QString>
#include <QVector>

// One entry waiting to be forwarded: a driver's record, or the end of a run
// (which follows the run's records).
struct JournalEntry
{
    qint64 sequence = 0;
    QString database;   // the target's display(): where the entry goes
    bool runEnd = false;
    DriverRecord record; // for a run end only its runId and time (the end)
};

class RecordJournal
{
public:
    RecordJournal();
    ~RecordJournal();
    RecordJournal(const RecordJournal &) = delete;
    RecordJournal &operator=(const RecordJournal &) = delete;

    // The journal that goes with a log: the log's name with ".journal" in
    // place of its ".csv".
    static QString pathBeside(const QString &logPath);
    // Whether open() can take the path without replacing something that is
    // not a regular file. False with the reason in *error.
    static bool check(const QString &path, QString *error);

    // Create: made when missing; Write: one that is there; Read: one that is
    // there, which nothing changes (for a listing).
    enum class Access { Create, Write, Read };
    bool open(const QString &path, Access access, QString *error);
    void close();
    QString path() const { return m_path; }

    // Commits the record, bound for `database`: when this returns true it is
    // on disk. A record whose id is in the journal already is left as it is.
    bool add(const DriverRecord &record, const QString &database, QString *error);
    // Commits the end of a run, to be forwarded after the run's records.
    bool addRunEnd(qint64 runId, const QDateTime &end, const QString &database,
                   QString *error);
    // Whether this line recorded a driver with this number as passed.
    bool identificationPassed(const QString &identification, bool *passed, QString *error);

    // The oldest entries not forwarded yet, at most `limit`; only those bound
    // for `database` unless it is empty.
    bool waiting(const QString &database, int limit, QVector<JournalEntry> *entries,
                 QString *error);
    // What waits, per database.
    struct Waiting
    {
        QString database;
        qint64 records = 0;
        qint64 runEnds = 0;
    };
    bool waitingCounts(QVector<Waiting> *counts, QString *error);
    // The entry is in the plant's database; `duplicate` is how the database
    // stored it.
    bool markForwarded(qint64 sequence, bool duplicate, QString *error);

private:
    bool exec(const QString &sql, const QVariantList &values, QString *error,
              const char *what);

    QString m_connection;
    QString m_path;
};
