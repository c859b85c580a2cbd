/*
 * Moves entries from the journal to the database in one worker thread, which opens its own handle
 * on each. A round sends what waits, recounts the journal and then sleeps until wake() or a stop;
 * after a failure it pauses and tries again instead. Callers journal an entry first and call
 * wake() or finish() afterwards. The mutex guards the pending flag and the tally, while the
 * counters and the away and stop flags are atomics that other threads may read directly.
 */
#include "production/recordforwarder.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QThread>

namespace {

QString forwarderTr(const char *text)
{
    return QCoreApplication::translate("RecordForwarder", text);
}

// Entries read from the journal at a time.
constexpr int Batch = 100;
// The slice of a pause after which a stop is seen.
constexpr int PauseSliceMs = 100;

} // namespace

// The clock and the board are kept by reference and must outlive the forwarder and its thread.
RecordForwarder::RecordForwarder(const QString &journalPath, const DatabaseTarget &target,
                                 Clock &clock, StationOutput &board,
                                 std::function<QDateTime()> wallTime)
    : m_journalPath(journalPath), m_target(target), m_clock(clock), m_board(board),
      m_wallTime(std::move(wallTime))
{
}

RecordForwarder::~RecordForwarder()
{
    if (m_thread) {
        m_stop = true;
        m_woken.wakeAll();
        m_thread->wait();
    }
}

void RecordForwarder::start()
{
    m_thread.reset(QThread::create([this] { run(); }));
    m_thread->start();
}

void RecordForwarder::wake()
{
    // Counts the new entry at once so that the board is up to date; the thread's next recount
    // replaces the figure with the journal's.
    ++m_waitingRecords;
    ++m_waitingEntries;
    {
        QMutexLocker lock(&m_mutex);
        // Set under the mutex because the thread tests the flag and goes to sleep under the same
        // one. The entry is then either seen by the test or announced to a thread already waiting.
        m_pending = true;
    }
    m_woken.wakeAll();
    if (m_away)
        showLine();
}

RecordForwarder::Tally RecordForwarder::tally() const
{
    QMutexLocker lock(&m_mutex);
    return m_tally;
}

qint64 RecordForwarder::finish(int waitMs)
{
    // Before start() and after an earlier finish() there is no thread to wait for, and the count
    // is returned as it stands.
    if (!m_thread)
        return m_waitingRecords;
    // The caller has journaled the run's end: one more entry to go.
    ++m_waitingEntries;
    {
        QMutexLocker lock(&m_mutex);
        m_pending = true;
    }
    m_woken.wakeAll();
    const qint64 begun = m_clock.now();
    // Waits for entries, so the run's end must go too, though only records are returned. The time
    // is tested between slices: with a limit of 250 ms the wait can last three slices of 100.
    while (m_waitingEntries > 0 && m_clock.now() - begun < waitMs)
        m_clock.sleep(PauseSliceMs);
    m_stop = true;
    m_woken.wakeAll();
    // The thread must have ended before its QThread is destroyed, and only then is the count
    // final.
    if (m_thread)
        m_thread->wait();
    m_thread.reset();
    return m_waitingRecords;
}

// Locks the mutex itself, which is not recursive, so a caller must not hold it. It runs in the
// worker and, through wake(), in the callers' threads.
void RecordForwarder::showLine()
{
    QString since;
    qint64 late = 0;
    {
        QMutexLocker lock(&m_mutex);
        since = m_awaySince.toString(QStringLiteral("HH:mm:ss"));
        late = m_tally.lateDuplicates;
    }
    // Once it is back, the line tells of the duplicates the database found
    // in what waited: those drivers were shown as passes.
    if (m_away)
        m_board.databaseLine(forwarderTr("database away since %1, %2 records waiting")
                                 .arg(since)
                                 .arg(m_waitingRecords.load()));
    else
        m_board.databaseLine(late > 0 ? forwarderTr("%1 duplicates found after the database "
                                                    "returned")
                                            .arg(late)
                                      : QString());
}

void RecordForwarder::goAway(const QString &reason)
{
    // A further failure in the same outage refreshes the count but keeps the first time and writes
    // no second note.
    if (m_away) {
        showLine();
        return;
    }
    {
        QMutexLocker lock(&m_mutex);
        m_awaySince = m_wallTime();
    }
    // Set after m_awaySince, so a wake() that sees the flag finds the time already there.
    m_away = true;
    m_board.note(forwarderTr("database away since %1: %2; the records wait in the journal %3")
                     .arg(m_awaySince.toString(QStringLiteral("HH:mm:ss")), reason,
                          m_journalPath));
    showLine();
}

void RecordForwarder::comeBack()
{
    if (!m_away)
        return;
    const QDateTime now = m_wallTime();
    // Cleared before showLine(), which picks its text by this flag. Reading m_awaySince below
    // needs no lock, as only this thread writes it.
    m_away = false;
    m_board.note(forwarderTr("database back at %1 after %2 s away; the waiting records are "
                             "forwarded")
                     .arg(now.toString(QStringLiteral("HH:mm:ss")))
                     .arg(m_awaySince.secsTo(now)));
    showLine();
}

void RecordForwarder::countWaiting(RecordJournal &journal)
{
    // Counted from the journal itself, so that the count never drifts from
    // what is there.
    QVector<RecordJournal::Waiting> counts;
    QString error;
    // When the journal cannot be read the last counts stay.
    if (!journal.waitingCounts(&counts, &error))
        return;
    qint64 records = 0;
    qint64 runEnds = 0;
    for (const RecordJournal::Waiting &w : counts) {
        // The journal may hold entries for other databases, which this forwarder does not send. A
        // target with nothing waiting has no row, hence the zeros above.
        if (w.database == m_target.display()) {
            records = w.records;
            runEnds = w.runEnds;
        }
    }
    m_waitingRecords = records;
    m_waitingEntries = records + runEnds;
}

void RecordForwarder::pause()
{
    // Sleeps 20 slices of 100 ms for the 2000 ms, so a stop is seen after one slice at most; a
    // wake() does not shorten the pause.
    for (int waited = 0; waited < RetryMs && !m_stop; waited += PauseSliceMs)
        m_clock.sleep(PauseSliceMs);
}

RecordForwarder::Pass RecordForwarder::forwardWaiting(
    RecordJournal &journal, ProductionDatabase &database, Tally *tally, QString *error,
    const std::function<void(const QString &)> &note)
{
    const QString target = database.target().display();
    QVector<JournalEntry> entries;
    // Marked entries drop out of the next read, so each read starts at the oldest one left. A full
    // batch means more may wait: 250 entries take reads of 100, 100 and 50, and 200 entries take a
    // third, empty read.
    do {
        if (!journal.waiting(target, Batch, &entries, error))
            return Pass::JournalFailed;
        for (const JournalEntry &entry : entries) {
            bool duplicate = false;
            const bool stored =
                entry.runEnd ? database.finishRun(entry.record.runId, entry.record.time, error)
                             : database.addRecord(entry.record, error, &duplicate);
            if (!stored)
                return Pass::DatabaseFailed;
            // Marked only once the database has the entry. If the work breaks off in between, the
            // entry is sent again; marked first, it could be lost.
            if (!journal.markForwarded(entry.sequence, duplicate, error))
                return Pass::JournalFailed;
            ++(entry.runEnd ? tally->runEnds : tally->records);
            // Reports only what is news: a record the station had itself marked as a duplicate is
            // left out.
            if (duplicate && !entry.record.duplicate) {
                ++tally->lateDuplicates;
                if (note)
                    note(forwarderTr("station %1: the driver ID %2 of %3 passed before: a "
                                     "duplicate found after the database returned")
                             .arg(entry.record.station, entry.record.identification,
                                  entry.record.time.toString(QStringLiteral("HH:mm:ss"))));
            }
        }
    } while (entries.size() == Batch);
    return Pass::Done;
}

void RecordForwarder::run()
{
    // Both handles are made and opened here because a Qt SQL connection belongs to the thread that
    // opened it.
    RecordJournal journal;
    ProductionDatabase database;
    QString error;
    if (!journal.open(m_journalPath, RecordJournal::Access::Write, &error)) {
        m_board.note(error);
        return;
    }
    bool connected = false;
    const auto note = [this](const QString &text) { m_board.note(text); };
    while (!m_stop) {
        {
            QMutexLocker lock(&m_mutex);
            // Cleared before the journal is read. A wake() during the pass sets it again and
            // brings another round; cleared afterwards, that entry would lie until the next
            // wake().
            m_pending = false;
        }
        if (!connected && !(connected = database.open(m_target, &error))) {
            // Recounted first, so the line that goAway() shows has the journal's figure.
            countWaiting(journal);
            goAway(error);
            pause();
            continue;
        }
        Tally tally;
        const Pass pass = forwardWaiting(journal, database, &tally, &error, note);
        {
            // Added whatever the pass returned, since entries sent before a failure are stored and
            // marked.
            QMutexLocker lock(&m_mutex);
            m_tally.records += tally.records;
            m_tally.runEnds += tally.runEnds;
            m_tally.lateDuplicates += tally.lateDuplicates;
        }
        if (tally.lateDuplicates > 0 && !m_away)
            showLine();
        countWaiting(journal);
        if (pass == Pass::JournalFailed) {
            // The stations find the journal broken with their next record.
            m_board.note(error);
            pause();
            continue;
        }
        if (pass == Pass::DatabaseFailed) {
            // A fresh connection at the next try: a failover may have made
            // another host the writable one.
            database.close();
            connected = false;
            goAway(error);
            pause();
            continue;
        }
        // Reached after a complete pass, so the board shows the database as away until the backlog
        // has gone, not merely until a connection opens.
        comeBack();
        QMutexLocker lock(&m_mutex);
        // Waiting releases the mutex. The loop tests again because a condition may wake without
        // cause.
        while (!m_pending && !m_stop)
            m_woken.wait(&m_mutex);
    }
}
