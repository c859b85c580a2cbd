#pragma once
// A production run: every station in a thread of its own, none starting on a
// driver before all have found their tools, until the run stops; then the
// summary on the board.

#include "station.h"

#include <memory>
#include <vector>

namespace ProductionLine {

struct Outcome
{
    // A station could not start (its tool or its database): no driver was
    // programmed. The stations' reasons are in their endMessage().
    bool notStarted = false;
    bool databaseFailed = false; // one of them could not open the database
    int passed = 0;
    int failed = 0;
    int cutOff = 0; // failed because their station's tool was lost
    bool toolLost = false;
    bool recordBroken = false;
};

// Runs the stations to the end of the run, blocking the calling thread; a
// note on the board says when the interrupt has been seen.
Outcome run(std::vector<std::unique_ptr<Station>> &stations, RunControl &control,
            StationOutput &board);

} // namespace ProductionLine
