#pragma once
// The program's entry, shared by the real program and the demo.

#include "core/link/uartdrv.h"

#include <functional>

// Makes the compiled-in images of the windows available (they live in a
// static library, whose resources a program must pull in by name).
void initUiResources();

// Runs the program: high-DPI policy, the application, the start-up controller
// with the link seams that `makeSeams` builds once the application exists,
// detection, then the event loop. Returns the process's exit status.
int runProgram(int &argc, char **argv, const std::function<LinkSeams()> &makeSeams);
