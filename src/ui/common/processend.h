#pragma once
// How a window that ends the program ends the process.

#include <QCoreApplication>
#include <functional>

// Receives the exit status. The program leaves its event loops with it; a test
// records it instead, so that the test process lives on.
using ProcessEnd = std::function<void(int status)>;

// The program's way: every running event loop ends, the outermost one with
// the status, and the program entry returns it.
inline ProcessEnd leaveEventLoops()
{
    return [](int status) { QCoreApplication::exit(status); };
}
