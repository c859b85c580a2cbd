#pragma once
// One test station of the production line: its own DALI interface tool and
// link, programming one driver after the other until the run ends. Nothing
// here knows a terminal or a process: the tool, the board, the time and the
// stop request come from the front that runs the line.

#include "core/driver/profile.h"
#include "core/firmware/hexfile.h"
#include "production/productionlog.h"
#include "production/productionstep.h"
#include "production/recorddatabase.h"
#include "production/recordforwarder.h"
#include "production/recordjournal.h"
#include "production/stationtool.h"

#include <QDateTime>
#include <QMutex>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

// What the stations of one run share: the stop request, the state of the
// records and the number of drivers still to take.
class RunControl
{
public:
    // `interrupted` is the front's stop request (Ctrl-C): every station
    // finishes the step it is in and stops.
    RunControl(int driverLimit, const std::atomic<bool> &interrupted)
        : m_limit(driverLimit), m_interrupted(interrupted)
    {
    }

    bool interrupted() const { return m_interrupted; }
    // The front's request to end the run at once, without waiting for the
    // stations (a second Ctrl-C); null: the run always waits for them.
    void setEndAtOnce(const std::atomic<bool> *request) { m_endAtOnce = request; }
    bool endingAtOnce() const { return m_endAtOnce && *m_endAtOnce; }
    // Ctrl-C or a broken record: no further step starts.
    bool stopping() const { return m_interrupted || m_recordBroken; }
    // --count drivers taken: no station waits for another.
    bool countReached() const { return m_limit > 0 && m_claimed >= m_limit; }
    // Takes one driver of --count; false when all have been taken.
    bool claimDriver() { return m_limit == 0 || m_claimed.fetch_add(1) < m_limit; }
    // A record (the log or the database) could not be written.
    void setRecordBroken() { m_recordBroken = true; }
    bool recordBroken() const { return m_recordBroken; }
    // Held from a driver's duplicate check to its record, so that two
    // stations of this run with the same identification number at the same
    // moment agree in the log and the database on which is the duplicate.
    QMutex &recordLock() { return m_recordLock; }

private:
    QMutex m_recordLock;
    const int m_limit; // 0: no limit
    const std::atomic<bool> &m_interrupted;
    const std::atomic<bool> *m_endAtOnce = nullptr;
    std::atomic<int> m_claimed{0};
    std::atomic<bool> m_recordBroken{false};
};

// What every station programs, and where its records go.
struct ProductionJob
{
    DriverFamily family;
    ProfileValues values;
    const HexFile::Image *image = nullptr; // null: no firmware update
    QString checksum;                      // of the image, empty without one
    QString firmwareFileVersion;           // of the image, empty without one
    QString operatorName;
    QString workOrder;
    // The database every station records to (each on its own connection);
    // no database when `useDatabase` is false.
    bool useDatabase = false;
    DatabaseTarget database;
    // With a database: the line's journal, where each record is committed
    // first, and what forwards it to the database.
    QString journal;
    RecordForwarder *forwarder = nullptr;
    qint64 runId = 0;
    // A driver whose identification number passed before fails (instead of
    // passing with the duplicate flag).
    bool failOnDuplicate = false;
    // Wall time for the records; the current time unless a test sets one.
    std::function<QDateTime()> wallTime = [] { return QDateTime::currentDateTime(); };
};

class Station
{
public:
    // `name` names the station on the board and in its records; empty: the
    // port the tool answers on.
    Station(int index, const QString &name, std::unique_ptr<StationTool> tool,
            const ProductionJob &job, ProductionLog &log, StationOutput &board,
            RunControl &control);
    ~Station();

    // In the station's thread, first: finds the tool. False when it is not
    // found (the reason in endMessage()).
    bool findTool();
    // In the station's thread, next, once the run's records are open: the
    // station's own connection to the database. False when it fails (the
    // reason in endMessage()).
    bool openDatabase();
    // In the station's thread: one driver after the other until the run
    // stops, the tool is lost or a record cannot be written. Closes the
    // tool at the end.
    void run();
    // In the station's thread, last: closes the tool and the database
    // connection (which belongs to this thread).
    void release();

    QString name() const { return m_name; }
    int passed() const { return m_passed; }
    int failed() const { return m_failed; }
    // Drivers the operator's stop left unfinished (neither passed nor failed).
    int stopped() const { return m_stopped; }
    bool toolLost() const { return m_toolLost; }
    // Drivers the station's equipment cut off (its tool lost, its records
    // failed): neither passed nor failed.
    int faults() const { return m_faults; }
    // The station could not start: its tool or its database.
    bool databaseFailed() const { return m_databaseFailed; }
    QString endMessage() const { return m_endMessage; }

    // The poll for a driver's arrival and removal.
    static constexpr int PresencePollMs = 250;

private:
    enum class Wait { Done, Stopped, ToolLost };
    // One poll: true when a driver answers (its application, or its
    // bootloader when `askBootloader`).
    bool driverOnBus(bool askBootloader, bool *toolAnswered = nullptr);
    void pauseUntilNextPoll(qint64 pollStart);
    Wait waitForDriver();
    Wait waitForRemoval();
    bool toolGone();
    // True when the driver no longer answers the presence query (taken off).
    bool driverGone();
    // Ends the station after its tool stopped answering.
    void endToolLost();
    // One driver from its detection to its record's row.
    ProductionRow program();
    // The driver being programmed (in station.cpp).
    struct Driver;
    // program()'s steps in their order. Each returns false once the driver
    // goes no further, its row finished (it failed, or the run stopped).
    bool detectDriver(Driver &d);
    bool identifyDriver(Driver &d);
    bool updateFirmware(Driver &d); // the next three
    bool enterUpdateMode(Driver &d);
    bool downloadFirmware(Driver &d);
    bool redetect(Driver &d);
    bool applyProfile(Driver &d);
    bool verifyProfile(Driver &d);
    // The driver's identity into its row; false with the reason in *failure.
    bool identify(Driver &d, QString *failure);
    // The family of the agreed product index into the driver and its row;
    // false (the row's family empty) when the index is not one of ours.
    bool agreedFamily(Driver &d, DetectOutcome *agreed);
    // Finishes the row at `step`; an empty step: the driver passed.
    void finish(Driver &d, const QString &step, const QString &message);
    // Finishes the row as failed at `step`; false, for the step to return.
    bool fail(Driver &d, Step step, const QString &message);
    // fail(), unless the driver was taken off: then that is the reason.
    bool failedOnDriver(Driver &d, Step step, const QString &message);
    // True, the row finished, when the run stops before `step`; `detail`
    // follows the stop's reason.
    bool stoppedBefore(Driver &d, Step step, const QString &detail = QString());
    // Marks a passing driver whose identification number passed before (in
    // this line's journal, or in the database when it can be reached), and
    // fails it when the run says so. False when the journal could not be
    // read.
    bool checkDuplicate(ProductionRow &row, QString *error);
    // Whether the plant's database has the number as passed; false when it
    // could not be asked (away), to be checked when the record is forwarded.
    bool plantPassed(const QString &identification, bool *passed);
    // The log row and, when `journalUsable`, the journal's record (*error
    // holds the journal's failure when it is not). The row goes into the
    // log either way; *logged says whether it is there. False when either
    // record is missing.
    bool record(const ProductionRow &row, bool journalUsable, bool *logged, QString *error);
    // Counts the driver's result, on the board too.
    void count(const ProductionRow &row);
    void show(StationOutput::Tone tone, const QString &text);
    void end(StationOutput::Tone tone, const QString &message);
    QString stoppedText() const;

    const int m_index;
    QString m_name;
    std::unique_ptr<StationTool> m_tool;
    const ProductionJob &m_job;
    ProductionLog &m_log;
    StationOutput &m_board;
    RunControl &m_control;
    std::unique_ptr<ProductionDatabase> m_database; // for the duplicate check
    std::unique_ptr<RecordJournal> m_journal;
    bool m_open = false;
    int m_passed = 0;
    int m_failed = 0;
    int m_stopped = 0;
    int m_duplicates = 0; // passes among m_passed
    int m_faults = 0;
    bool m_toolLost = false;
    bool m_databaseFailed = false;
    QString m_endMessage;
    DetectOutcome m_polled = DetectOutcome::NoAnswerAtAll; // the last poll's detection
    bool m_arrived = false; // the last poll found the driver about to be programmed
    qint64 m_arrivedAt = 0; // when that poll began, on the link's clock
    bool m_updateModeSeen = false; // a driver of this station was in update mode
    QString m_lastResult; // the last driver's outcome, kept on the line at the end
    StationOutput::Tone m_lastTone = StationOutput::Tone::Idle;
    qint64 m_resultShownAt = -1;  // on the link's clock; -1: no result on the line
    bool m_holding = false;       // the line keeps the result; later texts wait
    StationOutput::Tone m_heldTone = StationOutput::Tone::Idle;
    QString m_heldText;           // the latest text that waits for the line
};
