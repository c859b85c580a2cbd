/*
 * Runs the slow link exchanges of DriverOps off the calling thread and hands their results back by
 * signal. Both threads keep a reference to the link, not a copy, so it must outlive them.
 */
#include "core/driver/driverthreads.h"

#include "core/link/uartdrv.h"

ThreadReadAllInfo::ThreadReadAllInfo(UARTSerial &link, DriverFamily family, QObject *parent)
    : QThread(parent), CurrentSerial(link), m_family(family)
{
}

void ThreadReadAllInfo::run()
{
    const QList<int> steps = DriverOps::readAllSteps(m_family);
    for (int step : steps) {
        // A closing window asks the read to end between two steps.
        if (isInterruptionRequested())
            return;
        const DriverOps::Reading r = DriverOps::readAllStep(CurrentSerial, step);
        // Emitted before the check below, so a failed step is still reported; the steps after it,
        // or after an interruption, send no signal.
        emit SigReadState(step, r.value, r.result);
        if (!r.ok())
            return;
    }
}

ThreadProgramOutputCurrent::ThreadProgramOutputCurrent(UARTSerial &link, int channel,
                                                       int current, int commState,
                                                       QObject *parent)
    : QThread(parent),
      CurrentSerial(link),
      ProgramChannel(channel),
      ProgramCurrent(current),
      CommState(commState)
{
}

void ThreadProgramOutputCurrent::run()
{
    // Any non-zero CommState selects Broadcast, where no answer is judged.
    const auto verify = CommState ? DriverOps::Verify::Broadcast : DriverOps::Verify::Judge;
    emit SigState(DriverOps::programOutputCurrent(CurrentSerial, ProgramChannel, ProgramCurrent,
                                                  verify));
}
