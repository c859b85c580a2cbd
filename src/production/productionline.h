#pragma once
// A production run: every station in a thread of its own, none starting on a
// driver before all have found their tools, until the run stops; then the
// summary on the board.

#include "production/station.h"

#include <functional>
#include <memory>
#include <vector>

namespace ProductionLine {

struct Outcome
{
    // A station could not start (its tool or its database): no driver was
    // programmed. The stations' reasons are in their endMessage().
    bool notStarted = false;
    bool databaseFailed = false; // one of them could not open the database
    bool recordsFailed = false;  // the front's `prepare` could not open the records
    int passed = 0;
    int failed = 0;
    int stopped = 0; // left unfinished by the operator's stop: neither passed nor failed
    int faults = 0;  // cut off by their station's tool or records: neither passed nor failed
    bool toolLost = false;
    bool recordBroken = false;
    // The front asked to end at once: the stations still run (their threads
    // are left to the end of the process) and nothing above is counted.
    bool endedAtOnce = false;
};

// Runs the stations to the end of the run, blocking the calling thread; a
// note on the board says when the interrupt has been seen. `prepare` (when
// given) runs in the calling thread once every station has found its tool and
// before any opens the database: the front makes the run's records there, so
// a run that cannot start leaves none. False from it ends the run unstarted.
Outcome run(std::vector<std::unique_ptr<Station>> &stations, RunControl &control,
            StationOutput &board, const std::function<bool()> &prepare = {});

} // namespace ProductionLine
