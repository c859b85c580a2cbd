/*
 * Runs the configuration tab's steps in code order on a worker thread, reporting each value as it
 * arrives. A failed step or an interruption request ends the run.
 */
#include "core/addon/threadreadalltabdaliconfig.h"

#include "core/addon/daliconfig.h"
#include "core/link/uartdrv.h"

ThreadReadAllTabDALIConfig::ThreadReadAllTabDALIConfig(UARTSerial &link, QObject *parent)
    : QThread(parent), CurrentSerial(link)
{
}

void ThreadReadAllTabDALIConfig::run()
{
    using namespace DaliConfig;
    for (int code = AllPowerOnLevel; code <= AllStatus; ++code) {
        // The pause separates consecutive steps, so the first needs none. Checking for
        // interruption after it keeps a request made during the sleep from starting another step.
        if (code > AllPowerOnLevel)
            CurrentSerial.clock().sleep(ToolFrame::FramePauseMs);
        // The window closed: stop between two exchanges, report nothing.
        if (isInterruptionRequested())
            return;
        const int value = readAllTabStep(CurrentSerial, code, frames);
        if (value == UARTSerial::ReadFailed) {
            emit SigReadResultType(AllFailed, value);
            return;
        }
        emit SigReadResultType(code, value);
    }
}
