#include "productionline.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>

namespace ProductionLine {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ProductionLine", text);
}

} // namespace

Outcome run(std::vector<std::unique_ptr<Station>> &stations, RunControl &control,
            StationOutput &board)
{
    Outcome outcome;
    // Every station finds its tool in its own thread; none starts on a driver
    // before all have theirs, so a missing tool programs nothing at all.
    std::atomic<int> ready{0};
    std::atomic<int> missing{0};
    std::atomic<int> go{0}; // 1 start, -1 give up
    std::vector<std::unique_ptr<QThread>> threads;
    for (auto &station : stations) {
        Station *s = station.get();
        threads.emplace_back(QThread::create([s, &ready, &missing, &go] {
            if (!s->findTool())
                ++missing;
            ++ready;
            while (go == 0)
                QThread::msleep(2);
            if (go > 0)
                s->run();
            s->release();
        }));
        threads.back()->start();
    }
    while (ready < int(stations.size()))
        QThread::msleep(2);
    if (missing > 0) {
        go = -1;
        for (auto &t : threads)
            t->wait();
        outcome.notStarted = true;
        for (auto &s : stations)
            outcome.databaseFailed = outcome.databaseFailed || s->databaseFailed();
        return outcome;
    }
    go = 1;

    bool announced = false;
    bool running = true;
    while (running) {
        running = false;
        for (auto &t : threads)
            running = running || !t->wait(50);
        if (control.interrupted() && !announced) {
            announced = true;
            board.note(tr("stopping: every station finishes the step it is in "
                          "(a download runs to its end)"));
        }
    }

    board.note(tr("summary:"));
    for (auto &s : stations) {
        outcome.passed += s->passed();
        outcome.failed += s->failed();
        outcome.cutOff += s->cutOff();
        outcome.toolLost = outcome.toolLost || s->toolLost();
        board.note(tr("station %1: %2 passed, %3 failed%4")
                       .arg(s->name())
                       .arg(s->passed())
                       .arg(s->failed())
                       .arg(s->toolLost() ? tr(", tool lost") : QString()));
    }
    board.note(tr("total: %1 passed, %2 failed").arg(outcome.passed).arg(outcome.failed));
    outcome.recordBroken = control.recordBroken();
    return outcome;
}

} // namespace ProductionLine
