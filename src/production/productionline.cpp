#include "production/productionline.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <functional>

namespace ProductionLine {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ProductionLine", text);
}

// Until every station's thread has ended; false when the front asked to end
// at once first. A note on the board says when the stop request is seen.
bool waitForStations(std::vector<std::unique_ptr<QThread>> &threads, const RunControl &control,
                     StationOutput &board)
{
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
        if (running && control.endingAtOnce()) {
            // The stations' threads are never joined: the front ends the
            // process once it has closed the run's records.
            for (auto &t : threads)
                t.release();
            return false;
        }
    }
    return true;
}

} // namespace

Outcome run(std::vector<std::unique_ptr<Station>> &stations, RunControl &control,
            StationOutput &board, const std::function<bool()> &prepare)
{
    Outcome outcome;
    // Every station finds its tool in its own thread; none starts on a driver
    // before all have theirs, so a missing tool programs nothing at all, and
    // the records are made only then. Then each station opens its own
    // connection to the database, and all start together.
    enum Stage { Waiting, OpenDatabase, Start, GiveUp };
    std::atomic<int> stage{Waiting};
    std::atomic<int> ready{0};
    std::atomic<int> missing{0};
    std::atomic<int> opened{0};
    std::atomic<int> notOpened{0};
    const auto waitWhile = [&stage](int s) {
        while (stage == s)
            QThread::msleep(2);
    };
    std::vector<std::unique_ptr<QThread>> threads;
    for (auto &station : stations) {
        Station *s = station.get();
        threads.emplace_back(QThread::create([&, s] {
            if (!s->findTool())
                ++missing;
            ++ready;
            waitWhile(Waiting);
            if (stage == OpenDatabase) {
                if (!s->openDatabase())
                    ++notOpened;
                ++opened;
                waitWhile(OpenDatabase);
            }
            if (stage == Start)
                s->run();
            s->release();
        }));
        threads.back()->start();
    }
    const auto giveUp = [&] {
        stage = GiveUp;
        for (auto &t : threads)
            t->wait();
        outcome.notStarted = true;
        for (auto &s : stations)
            outcome.databaseFailed = outcome.databaseFailed || s->databaseFailed();
        return outcome;
    };
    while (ready < int(stations.size()))
        QThread::msleep(2);
    if (missing > 0)
        return giveUp();
    if (prepare && !prepare()) {
        outcome.recordsFailed = true;
        return giveUp();
    }
    stage = OpenDatabase;
    while (opened < int(stations.size()))
        QThread::msleep(2);
    if (notOpened > 0)
        return giveUp();
    stage = Start;
    if (!waitForStations(threads, control, board)) {
        outcome.endedAtOnce = true;
        return outcome;
    }

    // Drivers the stop left unfinished, and those a station's equipment cut
    // off, are neither passed nor failed: they are named apart, and only
    // where there are any.
    const auto apart = [](int stopped, int faults) {
        return (stopped > 0 ? tr(", %1 stopped unfinished").arg(stopped) : QString())
               + (faults > 0 ? tr(", %1 cut off by station faults").arg(faults) : QString());
    };
    board.note(tr("summary:"));
    for (auto &s : stations) {
        outcome.passed += s->passed();
        outcome.failed += s->failed();
        outcome.stopped += s->stopped();
        outcome.faults += s->faults();
        outcome.toolLost = outcome.toolLost || s->toolLost();
        // One pass of arg(): a name holding "%1" stays as it is.
        board.note(tr("station %1: %2 passed, %3 failed%4%5")
                       .arg(s->name(), QString::number(s->passed()),
                            QString::number(s->failed()), apart(s->stopped(), s->faults()),
                            s->toolLost() ? tr(", tool lost") : QString()));
    }
    board.note(tr("total: %1 passed, %2 failed%3")
                   .arg(QString::number(outcome.passed), QString::number(outcome.failed),
                        apart(outcome.stopped, outcome.faults)));
    outcome.recordBroken = control.recordBroken();
    return outcome;
}

} // namespace ProductionLine
