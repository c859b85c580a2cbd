#pragma once
// One test station of the production line: its own DALI interface tool and
// link, programming one driver after the other until the run ends.

#include "clilink.h"
#include "driverwin/profile.h"
#include "firmware/hexfile.h"
#include "productionlog.h"
#include "statusboard.h"

#include <QString>
#include <atomic>
#include <csignal>
#include <memory>

// What the stations of one run share: the stop request, the log's state and
// the number of drivers still to take.
class RunControl
{
public:
    // Set by the SIGINT and SIGTERM handlers: every station finishes the step
    // it is in and stops.
    static volatile std::sig_atomic_t interrupted;

    explicit RunControl(int driverLimit) : m_limit(driverLimit) {}

    // Ctrl-C or a broken log: no further step starts.
    bool stopping() const { return interrupted || m_logBroken; }
    // --count drivers taken: no station waits for another.
    bool countReached() const { return m_limit > 0 && m_claimed >= m_limit; }
    // Takes one driver of --count; false when all have been taken.
    bool claimDriver() { return m_limit == 0 || m_claimed.fetch_add(1) < m_limit; }
    void setLogBroken() { m_logBroken = true; }
    bool logBroken() const { return m_logBroken; }

private:
    const int m_limit; // 0: no limit
    std::atomic<int> m_claimed{0};
    std::atomic<bool> m_logBroken{false};
};

// What every station programs.
struct ProductionJob
{
    DriverFamily family;
    ProfileValues values;
    const HexFile::Image *image = nullptr; // null: no firmware update
    QString checksum;                      // of the image, empty without one
};

class Station
{
public:
    // `port` empty: the tool the start-up scan finds.
    Station(int index, const QString &port, bool verbose, const ProductionJob &job,
            ProductionLog &log, StatusBoard &board, RunControl &control);
    ~Station();

    // In the station's thread, first: finds the tool. False when it does not
    // answer (the reason in endMessage()).
    bool findTool();
    // In the station's thread: one driver after the other until the run
    // stops, the tool is lost or the log breaks. Closes the link at the end.
    void run();

    QString name() const { return m_name; }
    int passed() const { return m_passed; }
    int failed() const { return m_failed; }
    bool toolLost() const { return m_toolLost; }
    // Failed drivers whose programming the lost tool cut off.
    int cutOff() const { return m_cutOff; }
    QString endMessage() const { return m_endMessage; }

private:
    enum class Wait { Done, Stopped, ToolLost };
    bool driverOnBus();
    void pauseUntilNextPoll(qint64 pollStart);
    Wait waitForDriver();
    Wait waitForRemoval();
    bool toolGone();
    // Ends the station after its tool stopped answering.
    void endToolLost();
    ProductionRow program();
    void show(StatusBoard::Tone tone, const QString &text);
    void end(StatusBoard::Tone tone, const QString &message);
    QString stoppedText() const;

    const int m_index;
    QString m_name;
    const bool m_verbose;
    const ProductionJob &m_job;
    ProductionLog &m_log;
    StatusBoard &m_board;
    RunControl &m_control;
    std::unique_ptr<CliLink> m_cli;
    int m_passed = 0;
    int m_failed = 0;
    int m_cutOff = 0;
    bool m_toolLost = false;
    QString m_endMessage;
    QString m_lastResult; // the last driver's outcome, kept on the line at the end
};
