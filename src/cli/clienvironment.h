#pragma once
// What one run of nelo-cli takes from outside the library: where its output
// goes, how it reaches the tools, the time, and the stop request. The
// program's front gives the process's own; tests give simulated ones on
// virtual time and read the output in memory.

#include "cli/clioutput.h"
#include "core/link/portcatalogue.h"
#include "core/link/uartdrv.h"
#include "production/productionlog.h"

#include <QDateTime>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

struct CliEnvironment
{
    explicit CliEnvironment(CliOutput &out) : output(out) {}

    CliOutput &output;
    // The seams of one tool link: a transport of its own (one port open at a
    // time), the port catalogue its scan tries, and its clocks. Called once
    // per link; a production run has one link per station.
    std::function<LinkSeams()> linkSeams = [] { return LinkSeams::real(); };
    // The serial ports `nelo-cli ports` lists.
    std::shared_ptr<PortCatalogue> systemPorts = std::make_shared<SystemPortCatalogue>();
    // The operator's stop request (Ctrl-C): a production run finishes the
    // step each station is in and stops.
    const std::atomic<bool> *interrupted = nullptr;
    // Called when a production run begins: from then on the stop signals set
    // `interrupted` instead of ending the process.
    std::function<void()> catchStopSignals;
    // A second stop request during a run: the run closes its records and
    // calls `endAtOnce`, which ends the process and never returns (the
    // stations are still at work). Both or neither are given.
    const std::atomic<bool> *endAtOnceRequested = nullptr;
    std::function<void()> endAtOnce;
    // Wall time for reports and records.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    // Waits until a log row is on its disk; null: the file is only flushed.
    ProductionLog::SyncToDisk syncToDisk;
    // The pauses of the records' forwarding: its tries while the database is
    // away and the wait for it at the end of a run.
    std::shared_ptr<Clock> recordsClock = std::make_shared<SystemClock>();
};

// Runs nelo-cli with `args` (the words after the program's name) and returns
// its exit status.
int runCli(const QStringList &args, CliEnvironment &env);
