#pragma once
// Stopping a page's latest workers together.

#include "core/common/latestworker.h"

// Every worker is cut off and asked to stop before the first is waited for,
// so none goes on sending frames while another one finishes its exchange.
template<class... T>
void stopWorkersTogether(LatestWorker<T> &...workers)
{
    auto interrupt = [](auto &worker) {
        worker.cutOff();
        if (worker)
            worker->requestInterruption();
    };
    (interrupt(workers), ...);
    (workers.stop(), ...);
}
