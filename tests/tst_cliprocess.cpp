// What only a process shows: the built nelo-cli (and nelo) as a script or an
// operator runs them, over the real serial transport to nelo-simpty on
// pseudo-terminals, in real time. Exit statuses of the binary, a port held
// by another process or closed to the user, a pseudo-terminal that goes
// away, Ctrl-C and a closed terminal as signals, the file-size limit's
// signal, --help without a display. Everything else runs in-process in
// tst_cli and tst_produce.

#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include "support/csvtext.h"
#include "support/simprocess.h"

#include <functional>
#include <memory>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

struct Run
{
    int code = -1;
    QString out;
    QString err;
};

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

const QByteArray R3cProfile = "[General]\nAddressMode=1\nDALIBusPower=1\n"
                              "CurrentProgrammingChannel=0\nCurrentProgrammingValue=1400\n"
                              "OTPTriggerPoint=95\nCurrentDimLevel=200\nNTCType=1\n"
                              "ChannelState=7\n";
const QByteArray R1cProfile = "[General]\nDALIBusPower=1\nCurrentProgrammingValue=1400\n"
                              "OTPTriggerPoint=95\nCurrentDimLevel=200\nNTCType=1\n";

} // namespace

class TestCliProcess : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void exitStatus_data();
    void exitStatus();
    void portErrors_data();
    void portErrors();
    void terminalPulled();
    void stopSignal_data();
    void stopSignal();
    void logWriteFailureStops();
    void programHelpWithoutDisplay_data();
    void programHelpWithoutDisplay();
    void programWithoutDisplay_data();
    void programWithoutDisplay();
    void qtNotesOnlyWhenVerbose_data();
    void qtNotesOnlyWhenVerbose();

private:
    // Starts nelo-simpty; the device path, or empty on failure.
    QString startSimulator(const QStringList &args);
    Run cli(const QStringList &args, int timeoutMs = 60000,
            const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());
    // Starts nelo-cli produce in the test directory.
    void startProduce(const QStringList &args);
    // Reads produce's stdout until it ends, calling `react` with each line.
    // False when it does not end in time.
    bool follow(const std::function<void(const QString &)> &react, int timeoutMs = 60000);

    std::vector<std::unique_ptr<QProcess>> m_sims;
    std::unique_ptr<QProcess> m_produce;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_out; // everything produce printed on stdout
};

void TestCliProcess::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_out.clear();
}

void TestCliProcess::cleanup()
{
    if (m_produce) {
        if (m_produce->state() != QProcess::NotRunning) {
            m_produce->kill();
            m_produce->waitForFinished(3000);
        }
        m_produce.reset();
    }
    for (auto &sim : m_sims)
        SimProcess::stop(*sim);
    m_sims.clear();
    m_dir.reset();
}

QString TestCliProcess::startSimulator(const QStringList &args)
{
    m_sims.push_back(std::make_unique<QProcess>());
    QProcess &sim = *m_sims.back();
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    return SimProcess::start(sim, QStringLiteral(NELO_SIMPTY_PATH), args);
}

Run TestCliProcess::cli(const QStringList &args, int timeoutMs, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(NELO_CLI_PATH), args);
    Run r;
    if (!p.waitForStarted(5000) || !p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        r.err = QStringLiteral("nelo-cli did not finish");
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

void TestCliProcess::startProduce(const QStringList &args)
{
    m_produce = std::make_unique<QProcess>();
    m_produce->setWorkingDirectory(m_dir->path());
    m_produce->start(QStringLiteral(NELO_CLI_PATH), QStringList{"produce"} + args);
}

bool TestCliProcess::follow(const std::function<void(const QString &)> &react, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    QProcess &p = *m_produce;
    while (timer.elapsed() < timeoutMs) {
        p.waitForReadyRead(100);
        while (p.canReadLine()) {
            const QString line = QString::fromUtf8(p.readLine());
            m_out += line;
            react(line.trimmed());
        }
        if (p.state() == QProcess::NotRunning) {
            m_out += QString::fromUtf8(p.readAllStandardOutput());
            return true;
        }
    }
    return false;
}

void TestCliProcess::exitStatus_data()
{
    QTest::addColumn<QString>("simFamily"); // empty: no simulator; DEV: its device
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out"); // a pattern for the whole of stdout
    QTest::addColumn<QString>("err"); // a pattern for the whole of stderr

    QTest::newRow("detect over a pseudo-terminal")
        << "r3c" << QStringList{"--port", "DEV", "detect"} << 0
        << "^port: DEV\ndriver: NELO-R3C\n$" << "^$";
    QTest::newRow("no driver on the bus")
        << "none" << QStringList{"--port", "DEV", "detect"} << 4 << "^$"
        << "^nelo-cli: No driver answers.\n$";
    QTest::newRow("unknown command")
        << "" << QStringList{"frobnicate"} << 2 << "^$"
        << "^nelo-cli: unknown command frobnicate\nsee `nelo-cli COMMAND --help`\n$";
    QTest::newRow("--version") << "" << QStringList{"--version"} << 0
                               << "^nelo-cli \\d+\\.\\d+\\.\\d+\n$" << "^$";
    QTest::newRow("--help") << "" << QStringList{"--help"} << 0 << "^Usage: nelo-cli .*\n$"
                            << "^$";
}

// The status a script sees, and what goes to stdout and what to stderr.
void TestCliProcess::exitStatus()
{
    QFETCH(QString, simFamily);
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QString device;
    if (!simFamily.isEmpty()) {
        device = startSimulator({"--family", simFamily});
        QVERIFY(device.startsWith("/dev/"));
    }
    for (QString &a : args)
        a.replace("DEV", device);
    const Run r = cli(args);
    QVERIFY2(r.code == code, qPrintable(QString::number(r.code) + ": " + r.err));
    const auto matches = [&device](const QString &pattern, const QString &text) {
        const QString p = QString(pattern).replace("DEV", QRegularExpression::escape(device));
        return QRegularExpression(p, QRegularExpression::DotMatchesEverythingOption)
            .match(text)
            .hasMatch();
    };
    QVERIFY2(matches(out, r.out), qPrintable(r.out));
    QVERIFY2(matches(err, r.err), qPrintable(r.err));
}

void TestCliProcess::portErrors_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("verbose");
    QTest::addColumn<QString>("reason"); // PORT stands for the port's path
    QTest::newRow("held by another program") << "held" << false
                                             << "PORT: in use by another program";
    QTest::newRow("permission denied")
        << "forbidden" << false
        << "PORT: permission denied; your user must be in the dialout group "
           "(sudo usermod -aG dialout $USER, then log in again)";
}

// A port another process holds, and one the user may not open: the reason
// and what fixes it; --verbose lists the port as passed over, with the same
// reason.
void TestCliProcess::portErrors()
{
    QFETCH(QString, kind);
    QFETCH(bool, verbose);
    QFETCH(QString, reason);
    QString port = m_dir->filePath("ttyNothing");
    QStringList wrapper; // the program that runs nelo-cli, if any
    QProcess holder;
    if (kind == "held") {
        port = startSimulator({"--family", "none"});
        QVERIFY(port.startsWith("/dev/"));
        // A production run keeps the port open while it waits for a driver.
        const QString profile = m_dir->filePath("configNELO_R3C.ini");
        QVERIFY(writeFile(profile, R3cProfile));
        holder.start(QStringLiteral(NELO_CLI_PATH),
                     {"--port", port, "produce", "--profile", profile, "--log",
                      m_dir->filePath("log.csv")});
        bool waiting = false;
        for (int i = 0; i < 100 && !waiting; ++i) {
            holder.waitForReadyRead(100);
            waiting = holder.readAllStandardOutput().contains("waiting for a driver");
        }
        QVERIFY(waiting);
    } else if (::geteuid() == 0) {
        // Root opens anything: the simulator's port, as an unprivileged user.
        port = startSimulator({"--family", "none"});
        QVERIFY(port.startsWith("/dev/"));
        wrapper = QStringList{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    } else {
        QVERIFY(writeFile(port, QByteArray()));
        QVERIFY(QFile::setPermissions(port, QFileDevice::Permissions()));
    }
    QStringList args{"--port", port, "detect"};
    if (verbose)
        args.append("--verbose");
    Run r;
    if (wrapper.isEmpty()) {
        r = cli(args);
    } else {
        QProcess p;
        p.start(wrapper.first(), wrapper.mid(1) + QStringList{NELO_CLI_PATH} + args);
        QVERIFY(p.waitForFinished(30000));
        r.code = p.exitCode();
        r.err = QString::fromUtf8(p.readAllStandardError());
    }
    if (holder.state() != QProcess::NotRunning)
        SimProcess::stop(holder);

    reason.replace("PORT", port);
    QVERIFY2(r.code == 3, qPrintable(QString::number(r.code) + ": " + r.err));
    QVERIFY2(r.err.endsWith("nelo-cli: cannot find the DALI interface tool: " + reason + "\n"),
             qPrintable(r.err));
    QCOMPARE(r.err.contains("passed over " + reason + "\n"), verbose);
}

// The pseudo-terminal goes away under a command (its simulator killed): the
// real transport sees the device vanish, the command says the tool was lost
// and ends with the no-tool status.
void TestCliProcess::terminalPulled()
{
    const QString device = startSimulator({"--family", "r3c"});
    QVERIFY(device.startsWith("/dev/"));
    const QString file = m_dir->filePath("configNELO_R3C.ini");
    QVERIFY(writeFile(file, R3cProfile));
    QProcess p;
    p.start(QStringLiteral(NELO_CLI_PATH), {"--port", device, "apply", file});
    QString out;
    bool pulled = false;
    QElapsedTimer timer;
    timer.start();
    while (p.state() != QProcess::NotRunning && timer.elapsed() < 60000) {
        p.waitForReadyRead(100);
        while (p.canReadLine()) {
            const QString line = QString::fromUtf8(p.readLine());
            out += line;
            if (!pulled && line.trimmed() == "channelMask: written") {
                m_sims.front()->kill();
                pulled = true;
            }
        }
    }
    QVERIFY(p.state() == QProcess::NotRunning || p.waitForFinished(10000));
    out += QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(pulled, qPrintable(out + err));
    QVERIFY2(p.exitCode() == 3, qPrintable(QString::number(p.exitCode()) + ": " + out + err));
    QVERIFY2(err.endsWith("nelo-cli: the DALI interface tool on " + device
                          + " was lost (unplugged?)\n"),
             qPrintable(err));
    QVERIFY2(!out.contains("FAILED") && !out.contains("sent") && !out.contains("verified"),
             qPrintable(out));
}

void TestCliProcess::stopSignal_data()
{
    QTest::addColumn<QList<int>>("stops");    // one after the other
    QTest::addColumn<QString>("family");     // on the tool's bus
    QTest::addColumn<QString>("sendAt");     // the station's line that sends them
    QTest::addColumn<QString>("result");     // of the driver's row; empty: no row
    const QString waiting = "waiting for a driver", detecting = "detecting the driver";
    QTest::newRow("Ctrl-C") << QList<int>{SIGINT} << "none" << waiting << "";
    QTest::newRow("SIGTERM") << QList<int>{SIGTERM} << "none" << waiting << "";
    // A closed terminal or SSH session: the driver being programmed is
    // recorded as stopped.
    QTest::newRow("SIGHUP, a driver in progress")
        << QList<int>{SIGHUP} << "r1c" << detecting << "stopped";
    // The second signal waits for no step (reading the identity takes
    // seconds): the driver in progress has no row.
    QTest::newRow("a second signal")
        << QList<int>{SIGHUP, SIGTERM} << "r1c" << "reading the identity" << "";
}

// The stop signals reach a production run as its stop request: the station
// finishes its step, the run prints its summary, gives the run row its end
// and ends with the status of its drivers (none failed). A second signal
// ends the process at once, as that signal does, once the run row has its
// end. How a station finishes the step it is in is tst_produce's.
void TestCliProcess::stopSignal()
{
    QFETCH(QList<int>, stops);
    QFETCH(QString, family);
    QFETCH(QString, sendAt);
    QFETCH(QString, result);
    const QString port = startSimulator({"--family", family, "--reply-at-once"});
    QVERIFY(port.startsWith("/dev/"));
    QVERIFY(writeFile(m_dir->filePath("configNELO_R1D.ini"), R1cProfile));
    startProduce({"--profile", "configNELO_R1D.ini", "--port", port, "--log", "log.csv"});
    bool sent = false;
    QVERIFY(follow([&](const QString &line) {
        if (!sent && line == "station " + port + ": " + sendAt) {
            for (int signal : stops) {
                ::kill(pid_t(m_produce->processId()), signal);
                QThread::msleep(20); // two deliveries, not one
            }
            sent = true;
        }
    }));
    QVERIFY(sent);
    const QList<QStringList> rows = CsvText::read(m_dir->filePath("log.csv"));
    QVERIFY2(!rows.isEmpty(), qPrintable(m_out));
    QCOMPARE(rows.size(), result.isEmpty() ? 1 : 2);
    if (!result.isEmpty())
        QCOMPARE(rows.at(1).at(rows.at(0).indexOf("result")), result);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "runs");
        db.setDatabaseName(m_dir->filePath("production.db"));
        QVERIFY(db.open());
        QSqlQuery query("SELECT ended FROM runs", db);
        QVERIFY(query.next());
        QVERIFY2(!query.value(0).toString().isEmpty(), qPrintable(m_out));
        QVERIFY(!query.next());
    }
    QSqlDatabase::removeDatabase("runs");
    if (stops.size() > 1) {
        QCOMPARE(m_produce->exitStatus(), QProcess::CrashExit);
        QCOMPARE(m_produce->exitCode(), stops.last());
        QVERIFY2(m_out.contains("ended at once"), qPrintable(m_out));
        return;
    }
    QCOMPARE(m_produce->exitStatus(), QProcess::NormalExit);
    QVERIFY2(m_produce->exitCode() == 0, qPrintable(m_out));
    QVERIFY(m_out.contains("stopping: every station finishes the step it is in"));
    const QString stopped = result.isEmpty() ? "" : ", 1 stopped unfinished";
    QVERIFY2(m_out.contains("summary:\nstation " + port + ": 0 passed, 0 failed" + stopped + "\n"),
             qPrintable(m_out));
    QVERIFY(m_out.contains("total: 0 passed, 0 failed" + stopped));
}

// The disk takes no more rows (a file size limit stands in for a full disk):
// the run stops at once with status 8, and no half row is left in the log.
// Each case is a production run at nelo-cli's own pace, so the cases run side
// by side, each with its simulator, directory and limit.
void TestCliProcess::logWriteFailureStops()
{
    struct Case
    {
        const char *name;
        QString shell;   // run before nelo-cli, in the shell that starts it
        int limitBlocks; // the file size limit, in 512-byte blocks
        int logSize;     // of the log from earlier runs
        std::unique_ptr<QTemporaryDir> dir;
        std::unique_ptr<QProcess> produce;
        QString out;
        bool limited = false;
    };
    Case cases[2];
    // The limit of one 512-byte block takes no byte more. An ignored SIGXFSZ
    // stays ignored across exec: the write fails at once.
    cases[0].name = "no room, the signal ignored";
    cases[0].shell = "trap '' XFSZ";
    cases[0].limitBlocks = 1;
    cases[0].logSize = 500;
    // Four blocks: the row's first bytes fit, the rest hits the limit, and
    // the signal keeps its default action of ending the process.
    cases[1].name = "room for part of a row";
    cases[1].shell = "true";
    cases[1].limitBlocks = 4;
    cases[1].logSize = 2000;

    const QStringList header{"time",           "station",          "family", "product_index",
                             "gtin",           "identification",   "firmware_version",
                             "firmware_checksum", "result",        "step",   "message",
                             "duration_s",     "firmware_file_version", "identity_known",
                             "duplicate",      "operator",         "work_order"};
    const QByteArray earlier = header.join(',').toUtf8() + '\n';
    for (Case &c : cases) {
        const QString port = startSimulator({"--family", "r1c", "--reply-at-once"});
        QVERIFY(port.startsWith("/dev/"));
        c.dir = std::make_unique<QTemporaryDir>();
        QVERIFY(c.dir->isValid());
        QVERIFY(writeFile(c.dir->filePath("configNELO_R1D.ini"), R1cProfile));
        QVERIFY(writeFile(c.dir->filePath("log.csv"),
                          earlier + QByteArray(c.logSize - earlier.size() - 1, '#') + '\n'));
        c.produce = std::make_unique<QProcess>();
        c.produce->setWorkingDirectory(c.dir->path());
        c.produce->start("/bin/sh",
                         {"-c", c.shell + QStringLiteral("; exec \"%1\" "
                                                         "produce --profile configNELO_R1D.ini "
                                                         "--port %2 --log log.csv")
                                              .arg(QStringLiteral(NELO_CLI_PATH), port)});
    }
    // The limit comes once the run has its database and its stations have
    // their tools (a limit from the start would refuse the database file
    // before any driver): the log is the first file to meet it.
    QElapsedTimer timer;
    timer.start();
    for (bool running = true; running && timer.elapsed() < 60000;) {
        running = false;
        for (Case &c : cases) {
            QProcess &p = *c.produce;
            p.waitForReadyRead(20);
            while (p.canReadLine()) {
                const QString line = QString::fromUtf8(p.readLine());
                c.out += line;
                if (c.limited || !line.trimmed().endsWith(": detecting the driver"))
                    continue;
                rlimit limit{};
                limit.rlim_cur = limit.rlim_max = rlim_t(c.limitBlocks) * 512;
                QVERIFY2(::prlimit(pid_t(p.processId()), RLIMIT_FSIZE, &limit, nullptr) == 0,
                         c.name);
                c.limited = true;
            }
            if (p.state() != QProcess::NotRunning)
                running = true;
        }
    }
    for (Case &c : cases) {
        QProcess &p = *c.produce;
        QVERIFY2(p.state() == QProcess::NotRunning, c.name);
        c.out += QString::fromUtf8(p.readAllStandardOutput());
        const QString what = QString::fromLatin1(c.name) + ":\n" + c.out;
        QVERIFY2(c.limited, qPrintable(what));
        QVERIFY2(p.exitStatus() == QProcess::NormalExit, qPrintable(what));
        QVERIFY2(p.exitCode() == 8, qPrintable(what));
        QVERIFY2(c.out.contains(": cannot write the log: File too large (the last driver, passed, "
                                "has no record); the run stops"),
                 qPrintable(what));
        QVERIFY2(c.out.contains("total: 1 passed, 0 failed"), qPrintable(what));
        QVERIFY2(QFileInfo(c.dir->filePath("log.csv")).size() == qint64(c.logSize),
                 qPrintable(what));
    }
}

void TestCliProcess::programHelpWithoutDisplay_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("--help") << "--help" << R"(^Usage: nelo \[--port NAME\]\.\.\. \[--help\] \[--version\]\n(.|\n)*dialout(.|\n)*tcp://HOST:PORT)";
    QTest::newRow("--version") << "--version" << R"(^nelo \d+\.\d+\.\d+\n$)";
}

// The window program answers --help and --version on a machine without a
// display, as a script or a package check runs it.
void TestCliProcess::programHelpWithoutDisplay()
{
    QFETCH(QString, option);
    QFETCH(QString, pattern);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(NELO_PATH), {option});
    QVERIFY(p.waitForFinished(20000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, qPrintable(err));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(QRegularExpression(pattern).match(out).hasMatch(), qPrintable(out));
}

void TestCliProcess::programWithoutDisplay_data()
{
    QTest::addColumn<QString>("display"); // empty: none set
    QTest::newRow("no display set") << "";
    QTest::newRow("a display that is not there") << ":5917";
}

// The window program started where no window can open says so and points
// to nelo-cli, with the usage status, instead of aborting with Qt's advice
// to reinstall.
void TestCliProcess::programWithoutDisplay()
{
    QFETCH(QString, display);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    if (!display.isEmpty())
        env.insert("DISPLAY", display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(NELO_PATH), {"--port", m_dir->filePath("ttyNothing")});
    QVERIFY(p.waitForFinished(20000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY2(p.exitCode() == 2, qPrintable(QString::number(p.exitCode()) + ": " + err));
    QVERIFY2(err.contains("nelo: there is no graphical session to open its windows in.\n")
                 && err.contains("nelo-cli runs the same\nexchanges without one"),
             qPrintable(err));
    QVERIFY2(!err.contains("Reinstalling"), qPrintable(err));
    QVERIFY(p.readAllStandardOutput().isEmpty());
}

void TestCliProcess::qtNotesOnlyWhenVerbose_data()
{
    QTest::addColumn<bool>("verbose");
    QTest::newRow("plain") << false;
    QTest::newRow("--verbose") << true;
}

// Qt's own notes (here: no runtime folder set, as in a cron job or over
// su) reach stderr only under --verbose; the command's message always does.
void TestCliProcess::qtNotesOnlyWhenVerbose()
{
    QFETCH(bool, verbose);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("XDG_RUNTIME_DIR");
    const QString port = m_dir->filePath("ttyNothing");
    QStringList args{"--port", port, "read", "--all", "--pdf", m_dir->filePath("r.pdf")};
    if (verbose)
        args.prepend("--verbose");
    const Run r = cli(args, 60000, env);
    QVERIFY2(r.code == 3, qPrintable(QString::number(r.code) + ": " + r.err));
    QVERIFY2(r.err.endsWith("nelo-cli: cannot find the DALI interface tool: " + port
                            + ": no such port\n"),
             qPrintable(r.err));
    QVERIFY2(r.err.contains("XDG_RUNTIME_DIR") == verbose, qPrintable(r.err));
    if (!verbose)
        QCOMPARE(r.err.count('\n'), 1);
}

QTEST_GUILESS_MAIN(TestCliProcess)
#include "tst_cliprocess.moc"
