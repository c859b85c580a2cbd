#pragma once
// Hands what the line's journal holds to the plant's database, in the order
// it was journaled, in a thread of its own: the records and, after them, the
// ends of their runs. The database takes each record once however often it
// is sent (by its record id), so a connection cut between the commit and its
// answer costs nothing but the second try. While the database cannot be
// reached the forwarder tries again every few seconds, and the board shows
// since when and how many records wait; once it is back, the waiting records
// go, and a driver that the database then finds to be a duplicate is
// reported. Pauses go through the given clock.

#include "core/link/clock.h"
#include "production/recorddatabase.h"
#include "production/recordjournal.h"
#include "production/stationtool.h"

#include <QDateTime>
#include <QMutex>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

class RecordForwarder
{
public:
    // What one or more passes forwarded.
    struct Tally
    {
        qint64 records = 0;
        qint64 runEnds = 0;
        // Passing records that the database found to be duplicates although
        // the station had not (its check could not reach the database).
        qint64 lateDuplicates = 0;
    };
    enum class Pass { Done, DatabaseFailed, JournalFailed };

    RecordForwarder(const QString &journalPath, const DatabaseTarget &target, Clock &clock,
                    StationOutput &board, std::function<QDateTime()> wallTime);
    ~RecordForwarder();

    void start();
    // Something new is in the journal.
    void wake();
    // The database could not be reached at the last try.
    bool away() const { return m_away; }
    // Waits up to `waitMs` on the clock until nothing waits for the
    // database, then stops the thread. Returns how many records still wait.
    qint64 finish(int waitMs);
    Tally tally() const;

    // Forwards what waits for the database's target, oldest first, until
    // nothing waits or something fails (the reason in *error). With the
    // database open; used by the thread and by a forward of a journal left
    // behind.
    static Pass forwardWaiting(RecordJournal &journal, ProductionDatabase &database,
                               Tally *tally, QString *error,
                               const std::function<void(const QString &)> &note);

    // The interval of tries while the database is away.
    static constexpr int RetryMs = 2000;

private:
    void run();
    void pause();
    void goAway(const QString &reason);
    void comeBack();
    void countWaiting(RecordJournal &journal);
    void showLine();

    const QString m_journalPath;
    const DatabaseTarget m_target;
    Clock &m_clock;
    StationOutput &m_board;
    const std::function<QDateTime()> m_wallTime;
    std::unique_ptr<QThread> m_thread;
    mutable QMutex m_mutex;
    QWaitCondition m_woken;
    bool m_pending = false; // a wake() since the last look at the journal
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_away{false};
    std::atomic<qint64> m_waitingRecords{0};
    std::atomic<qint64> m_waitingEntries{0};
    QDateTime m_awaySince;
    Tally m_tally;
};
