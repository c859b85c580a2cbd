// Measures the tool link over a real serial path: memory-bank reads and
// writes against nelo-simpty on a pseudo-terminal, as a ratio to the
// schedule's floor, and the CPU the port watcher uses while idle.
// With --with-log-window the exchanges run in a worker thread, as the
// windows' reads do, while the communication log window shows every frame
// (offscreen unless QT_QPA_PLATFORM says otherwise). With --tcp the simulator
// serves its tool on a loopback TCP port, as a serial device server would.

#include "ui/commlog/commlogwindow.h"
#include "ui/common/dialogprompts.h"
#include "sim/simtransport.h"
#include "core/link/uartdrv.h"
#include "simptyprocess.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextStream>

#include <ctime>
#include <memory>
#include <thread>
#include <sys/resource.h>

namespace {

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec
           + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A read is two 0.1-s pauses and at least one 0.1-s reply poll; a write is
// four pauses and one poll.
constexpr int ReadFloorMs = 300;
constexpr int WriteFloorMs = 500;

} // namespace

int main(int argc, char **argv)
{
    bool withLogWindow = false;
    bool overTcp = false;
    int rounds = 20;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--with-log-window")
            withLogWindow = true;
        else if (QByteArray(argv[i]) == "--tcp")
            overTcp = true;
        else
            rounds = QString(argv[i]).toInt();
    }
    if (withLogWindow && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app;
    if (withLogWindow)
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    QTextStream out(stdout);

    QProcess simulator;
    const QString device =
        startSimPty(simulator, overTcp ? QStringList{"--tcp", "0"} : QStringList());
    if (device.isEmpty()) {
        out << "cannot start nelo-simpty\n";
        return 1;
    }

    auto catalogue = std::make_shared<sim::ListPortCatalogue>();
    catalogue->plug({device, "pseudo-terminal simulator"});
    LinkSeams seams = LinkSeams::real();
    seams.catalogue = catalogue;
    UARTSerial link(seams);
    link.StartScanSerialDetect();
    QElapsedTimer wait;
    wait.start();
    while (link.watchedPorts().isEmpty() && wait.elapsed() < 3000)
        QThread::msleep(10);
    link.ScanALLPorts();
    if (!link.ConnectedState) {
        out << "tool not found on " << device << "\n";
        return 1;
    }

    int failures = 0;
    qint64 readMs = 0;
    qint64 writeMs = 0;
    const auto measure = [&] {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < rounds; ++i)
            failures += link.ReadMemBank(2, 3 + i % 2) == UARTSerial::ReadFailed;
        readMs = t.restart();
        link.WriteMemBank(4, 2, 85);
        t.restart();
        for (int i = 0; i < rounds; ++i)
            failures += link.WriteMemBank(4, 11, 80 + i % 40) != 80 + i % 40;
        writeMs = t.elapsed();
    };
    if (overTcp)
        out << "over TCP: " << device << "\n";
    if (withLogWindow) {
        DialogPrompts prompts;
        CommLogWindow *log = CommLogWindow::open(link, prompts, nullptr);
        const int before = log->lines().size();
        std::thread worker([&] {
            measure();
            QMetaObject::invokeMethod(app.get(), &QCoreApplication::quit, Qt::QueuedConnection);
        });
        app->exec();
        worker.join();
        QCoreApplication::processEvents();
        log->flush();
        // Three frames and three replies a read, five of each a write.
        const int expected = before + rounds * 6 + (rounds + 1) * 10;
        out << "with the communication log window open\n";
        out << "log window: " << log->lines().size() - before << " lines shown, "
            << expected - before << " expected\n";
        if (log->lines().size() != expected)
            ++failures;
        CommLogWindow::destroyInstance();
    } else {
        measure();
    }

    out << "reads:  " << rounds << " in " << readMs << " ms, ratio to floor "
        << QString::number(double(readMs) / (rounds * ReadFloorMs), 'f', 3) << "\n";
    out << "writes: " << rounds << " in " << writeMs << " ms, ratio to floor "
        << QString::number(double(writeMs) / (rounds * WriteFloorMs), 'f', 3) << "\n";
    out << "failed exchanges: " << failures << "\n";

    // Idle: only the port watcher runs, enumerating the system's ports.
    link.StopScanSerialDetect();
    UARTSerial idle;
    idle.StartScanSerialDetect();
    const double cpu0 = cpuSeconds();
    QElapsedTimer idleTimer;
    idleTimer.start();
    QThread::sleep(10);
    const double cpu = cpuSeconds() - cpu0;
    out << "watcher idle CPU: "
        << QString::number(100.0 * cpu / (idleTimer.elapsed() / 1000.0), 'f', 3)
        << " % of a core\n";
    idle.StopScanSerialDetect();

    simulator.terminate();
    simulator.waitForFinished(3000);
    return failures ? 1 : 0;
}
