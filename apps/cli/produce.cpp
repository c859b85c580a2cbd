#include "produce.h"

#include "exitcode.h"
#include "firmwareupdate.h"
#include "productionlog.h"
#include "profileapply.h"
#include "progressreport.h"
#include "station.h"
#include "statusboard.h"

#include <QFileInfo>
#include <QThread>
#include <QTextStream>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>


namespace Produce {

const char *const DefaultLog = "production-log.csv";

namespace {

int fail(int code, const QString &message)
{
    QTextStream(stderr) << "nelo-cli: " << message << '\n';
    return code;
}

void note(const QString &message)
{
    QTextStream(stderr) << "nelo-cli: " << message << '\n';
}

extern "C" void onStopSignal(int)
{
    RunControl::interrupted = 1;
}

// The options of one run.
struct Options
{
    QString profile;
    QString firmware;
    QString log = QString::fromLatin1(DefaultLog);
    QStringList ports;
    int count = 0; // 0: until stopped
};

// False (the message on stderr) for bad usage.
bool parse(const QStringList &args, Options *o)
{
    bool haveProfile = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const bool valued = a == QLatin1String("--profile") || a == QLatin1String("--firmware")
                            || a == QLatin1String("--log") || a == QLatin1String("--port")
                            || a == QLatin1String("--count");
        if (!valued) {
            fail(ExitCode::Usage, a.startsWith(QLatin1String("-"))
                                      ? QStringLiteral("produce: unknown option ") + a
                                      : QStringLiteral("produce: unexpected ") + a);
            return false;
        }
        if (i + 1 >= args.size()) {
            fail(ExitCode::Usage, QStringLiteral("produce: ") + a + " needs a value");
            return false;
        }
        const QString value = args.at(++i);
        if (a == QLatin1String("--profile")) {
            o->profile = value;
            haveProfile = true;
        } else if (a == QLatin1String("--firmware")) {
            o->firmware = value;
        } else if (a == QLatin1String("--log")) {
            o->log = value;
        } else if (a == QLatin1String("--port")) {
            o->ports.append(value);
        } else {
            bool ok = false;
            o->count = value.toInt(&ok);
            if (!ok || o->count < 1) {
                fail(ExitCode::Usage,
                     QStringLiteral("produce: --count takes a number of drivers, 1 or more"));
                return false;
            }
        }
    }
    if (!haveProfile || o->profile.isEmpty()) {
        fail(ExitCode::Usage, QStringLiteral("produce: --profile PROFILE.ini is required"));
        return false;
    }
    return true;
}

// The same device under two names is one tool: two stations would fight
// over it.
QString portKey(const QString &port)
{
    const QString canonical = QFileInfo(port).canonicalFilePath();
    return canonical.isEmpty() ? port : canonical;
}

} // namespace

QString help()
{
    return QStringLiteral(
               "Usage: nelo-cli [--verbose] produce --profile PROFILE.ini [--firmware FILE.hex]\n"
               "                [--log FILE.csv] [--port NAME]... [--count N]\n"
               "Programs driver after driver on a production line. Each --port is a test\n"
               "station with its own DALI interface tool; without --port the one tool the\n"
               "start-up scan finds is the only station. Per driver a station waits until\n"
               "a driver answers, detects its family (another family than the profile's is a\n"
               "failed driver, the line goes on), with --firmware updates it, applies the\n"
               "profile and reads it back, reads the identity (bank-0 GTIN, firmware version,\n"
               "identification number, product index), records one row in the log and shows\n"
               "PASS or FAIL; then it waits until the driver is taken off. A driver in update\n"
               "mode is updated with --firmware as one of the profile's family.\n"
               "  --profile  a profile saved by the program; refused before anything is sent\n"
               "             when a value is missing or out of range, or its name names no\n"
               "             family (exit 8)\n"
               "  --firmware checked against the profile's family before any driver is touched\n"
               "  --log      CSV log (a regular file or a new one), appended to (header only\n"
               "             in a new or empty file); default\n"
               "             %1 in the current directory. Each row is on disk\n"
               "             before the station goes on; a log that cannot be written stops\n"
               "             the run (exit 8)\n"
               "  --count N  stop after N drivers in all stations together\n"
               "Log columns: %2\n"
               "Ctrl-C (or SIGTERM): every station finishes the step it is in (a download\n"
               "runs to its end), records its driver, and the run prints a summary per station.\n"
               "Exit status: %3 every driver passed; %4 a driver failed; %5 a tool did not answer\n"
               "(at the start: nothing is programmed) or stopped answering; %6 profile, firmware\n"
               "or log unusable; %7 usage (a port given twice, --count not a number above 0).\n")
        .arg(QString::fromLatin1(DefaultLog), ProductionLog::header().join(QLatin1Char(',')))
        .arg(ExitCode::Success)
        .arg(ExitCode::Communication)
        .arg(ExitCode::NoTool)
        .arg(ExitCode::FileError)
        .arg(ExitCode::Usage);
}

int run(const CliCommands::Global &global, const QStringList &args)
{
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        QTextStream(stdout) << help();
        return ExitCode::Success;
    }
    Options o;
    if (!parse(args, &o))
        return ExitCode::Usage;
    if (!global.port.isEmpty())
        o.ports.prepend(global.port);
    QStringList keys;
    for (const QString &port : o.ports) {
        if (keys.contains(portKey(port)))
            return fail(ExitCode::Usage,
                        QStringLiteral("produce: port %1 is given twice").arg(port));
        keys.append(portKey(port));
    }

    // Everything that can be refused is refused before any tool is opened.
    ProductionJob job;
    const QStringList refusal = ProfileApply::loadStrict(o.profile, &job.family, &job.values);
    if (!refusal.isEmpty()) {
        for (int i = 0; i + 1 < refusal.size(); ++i)
            note(refusal.at(i));
        return fail(ExitCode::FileError, refusal.last());
    }
    HexFile::Image image;
    if (!o.firmware.isEmpty()) {
        const QFileInfo info(o.firmware);
        if (!info.isFile())
            return fail(ExitCode::FileError,
                        o.firmware + (info.exists() ? QStringLiteral(": not a regular file")
                                                    : QStringLiteral(": cannot open the file")));
        const QString bad = FirmwareUpdate::checkImage(o.firmware, job.family, &image);
        if (!bad.isEmpty())
            return fail(ExitCode::FileError,
                        bad + QStringLiteral(" (for %1 drivers)")
                                  .arg(QString::fromLatin1(familyInfo(job.family).name)));
        job.image = &image;
        job.checksum = QStringLiteral("0x%1").arg(image.checksum, 8, 16, QLatin1Char('0'));
    }
    // No driver is programmed without its record.
    ProductionLog log;
    QString logError;
    if (!log.open(o.log, &logError))
        return fail(ExitCode::FileError, logError);
    note(QStringLiteral("recording to %1").arg(QFileInfo(o.log).absoluteFilePath()));

    if (o.ports.isEmpty())
        o.ports.append(QString()); // the tool the scan finds
    QStringList names;
    for (const QString &port : o.ports)
        names.append(port.isEmpty() ? QStringLiteral("scan") : port);
    StatusBoard board(ProgressReport::stdoutIsTerminal(), names);
    RunControl control(o.count);
    std::vector<std::unique_ptr<Station>> stations;
    for (int i = 0; i < o.ports.size(); ++i)
        stations.push_back(std::make_unique<Station>(i, o.ports.at(i), global.verbose, job, log,
                                                     board, control));

    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);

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
                QThread::msleep(10);
            if (go > 0)
                s->run();
        }));
        threads.back()->start();
    }
    while (ready < int(stations.size()))
        QThread::msleep(10);
    if (missing > 0) {
        go = -1;
        for (auto &t : threads)
            t->wait();
        for (auto &s : stations)
            if (!s->endMessage().isEmpty())
                note(s->endMessage());
        return fail(ExitCode::NoTool, QStringLiteral("no driver was programmed"));
    }
    go = 1;

    bool announced = false;
    bool running = true;
    while (running) {
        running = false;
        for (auto &t : threads)
            running = running || !t->wait(100);
        if (RunControl::interrupted && !announced) {
            announced = true;
            board.note(QStringLiteral("stopping: every station finishes the step it is in "
                                      "(a download runs to its end)"));
        }
    }

    int passed = 0, failed = 0, cutOff = 0;
    bool toolLost = false;
    board.note(QStringLiteral("summary:"));
    for (auto &s : stations) {
        passed += s->passed();
        failed += s->failed();
        cutOff += s->cutOff();
        toolLost = toolLost || s->toolLost();
        board.note(QStringLiteral("station %1: %2 passed, %3 failed%4")
                       .arg(s->name())
                       .arg(s->passed())
                       .arg(s->failed())
                       .arg(s->toolLost() ? QStringLiteral(", tool lost") : QString()));
    }
    board.note(QStringLiteral("total: %1 passed, %2 failed").arg(passed).arg(failed));
    if (control.logBroken())
        return fail(ExitCode::FileError, QStringLiteral("the log could not be written"));
    // A driver cut off by its lost tool is the tool's failure, not the driver's.
    if (failed > cutOff)
        return ExitCode::Communication;
    if (toolLost)
        return fail(ExitCode::NoTool, QStringLiteral("a station lost its tool"));
    return ExitCode::Success;
}

} // namespace Produce
