#pragma once
// What a production station needs from outside the library: its DALI
// interface tool (a serial port found by a scan, a named port, or a simulated
// one in the tests) and a place to show what it does (the operator's board).

#include "core/startup/driverdetect.h"
#include "core/link/uartdrv.h"

#include <QString>

// One station's tool. Used only from the station's thread.
class StationTool
{
public:
    virtual ~StationTool() = default;
    // Finds and opens the tool. False with the reason (every port passed
    // over, or that no tool answered) in *reason.
    virtual bool find(QString *reason) = 0;
    // The port the tool answered on.
    virtual QString portName() const = 0;
    virtual UARTSerial &link() = 0;
    // One detection run.
    virtual DetectOutcome detect() { return DriverDetect::detect(link(), [](DetectOutcome) {}); }
    // The station is done with the tool: the port is closed.
    virtual void close() = 0;

    // True once the tool's port is gone (unplugged, its device vanished):
    // nothing more can be sent, and no failure after it is the driver's.
    static bool lost(UARTSerial &link);
};

// What detection found, as an operator reads it.
QString detectOutcomeText(DetectOutcome outcome);

// Where the stations show what they do. Safe from any thread.
class StationOutput
{
public:
    // Duplicate: a pass whose identification number passed before.
    enum class Tone { Idle, Working, Pass, Duplicate, Fail, Ended };
    virtual ~StationOutput() = default;
    // The station's line becomes `text`.
    virtual void show(int station, Tone tone, const QString &text) = 0;
    // A line below the board (the summary, a notice for everybody).
    virtual void note(const QString &text) = 0;
    // The line's records, when they are not all in the plant's database
    // (since when it is away, how many wait); empty once they are.
    virtual void databaseLine(const QString &text)
    {
        if (!text.isEmpty())
            note(text);
    }
    // The station's running counts, after each of its drivers; `duplicates`
    // are passes among `passed` whose identification number passed before.
    virtual void counts(int station, int passed, int duplicates, int failed) = 0;
    // True when a station's line stays in place (a board on a terminal):
    // a result then stays on it until the next driver arrives, and at least
    // ResultHoldMs. A stream of lines (a log, a pipe) shows every change.
    virtual bool holdsLines() const { return false; }

    static constexpr int ResultHoldMs = 5000;
};
