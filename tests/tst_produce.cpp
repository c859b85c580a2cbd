// `nelo-cli produce` in the test's process: the production front of the
// command-line library with its stations on simulated tools, each on a
// virtual clock of its own. The test plays the line operator: it puts a
// driver on and takes it off as the stations' plain status lines ask,
// presses Ctrl-C (the interrupt flag) and pulls a tool out. The signals
// themselves are tst_cliprocess's.

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QMutex>
#include <QMutexLocker>
#include <QtTest>

#include "production/recorddatabase.h"
#include "sim/lineport.h"
#include "support/clirig.h"
#include "support/csvtext.h"
#include "support/hextext.h"
#include "support/pgcluster.h"

#include <QSqlDatabase>

#include <atomic>
#include <functional>
#include <memory>

#include <sys/stat.h>
#include <sys/types.h>

namespace {

// A firmware file with `image` at `start` and an information area of
// layout 11 giving its size.
QByteArray hexText(const QByteArray &image, quint32 start)
{
    return HexText::file(image, start, HexText::infoArea(quint32(image.size()), 11));
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

const QByteArray R1cProfile = "[General]\nDALIBusPower=1\nCurrentProgrammingValue=1400\n"
                              "OTPTriggerPoint=95\nCurrentDimLevel=200\nNTCType=1\n";


const QStringList Header{"time",           "station",          "family", "product_index",
                         "gtin",           "identification",   "firmware_version",
                         "firmware_checksum", "result",        "step",   "message",
                         "duration_s",     "firmware_file_version", "identity_known",
                         "duplicate",      "operator",         "work_order"};

using Families = QVector<sim::Family>;
constexpr sim::Family R1c = sim::Family::SingleChannel;
constexpr sim::Family R3c = sim::Family::ThreeChannel;

} // namespace

class TestProduce : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void refusals_data();
    void refusals();
    void helpOrdersStepsAsTheStationRunsThem();
    void missingToolProgramsNothing();
    void refusedDatabaseLeavesNoLog_data();
    void refusedDatabaseLeavesNoLog();
    void driversInTurnAcrossRuns();
    void driverRemovedMidApply();
    void interruptDuringDownload();
    void toolUnplugged();
    void toolPulledMidApply_data();
    void toolPulledMidApply();
    void bootloaderHangs();
    void driverInUpdateMode_data();
    void driverInUpdateMode();
    void postgresTwoLinesAtOnce();
    void postgresStoppedMidRun();

private:
    // A tool on port `name` with the drivers of `families` in turn, the
    // first already on its bus.
    std::shared_ptr<sim::LinePort> addLine(const QString &name, const Families &families);
    // nelo-cli produce with `args`; its stdout is kept in m_out. `react`
    // hears each line of stdout, in the station's thread.
    int produce(const QStringList &args, const std::function<void(const QString &)> &react = {});
    // The cluster for the PostgreSQL runs and a fresh database on it; false
    // (with the reason) when there is no server to start.
    bool pgDatabase(const QString &name, QString *url, QString *why);

    std::unique_ptr<PgCluster> m_pg;
    std::unique_ptr<CliRig> m_rig;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_out; // everything the last run printed on stdout
    QString m_err;
    QString m_cwd; // the test's working directory; each case runs in its own
    // A tool whose frames the refusals look at.
    std::shared_ptr<sim::LinePort> m_logLine;
    const QString m_logDevice = QStringLiteral("ttyLOG");
};

void TestProduce::initTestCase()
{
    m_cwd = QDir::currentPath();
}

void TestProduce::cleanupTestCase()
{
    m_pg.reset();
}

bool TestProduce::pgDatabase(const QString &name, QString *url, QString *why)
{
    if (!QSqlDatabase::isDriverAvailable("QPSQL")) {
        *why = "Qt's PostgreSQL driver is not installed (libqt5sql5-psql)";
        return false;
    }
    if (!m_pg) {
        m_pg = std::make_unique<PgCluster>();
        if (!m_pg->start(why)) {
            m_pg.reset();
            return false;
        }
    }
    if (!m_pg->running() && !m_pg->start(why))
        return false;
    if (!m_pg->createDatabase(name, why))
        return false;
    *url = m_pg->url(name);
    return true;
}

void TestProduce::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(writeFile(m_dir->filePath("configNELO_R1D.ini"), R1cProfile));
    // As an operator starts it: relative names are in the run's folder.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    m_rig = std::make_unique<CliRig>();
    m_logLine = addLine(m_logDevice, {R1c});
    m_out.clear();
    m_err.clear();
}

void TestProduce::cleanup()
{
    m_rig.reset();
    m_logLine.reset();
    QDir::setCurrent(m_cwd);
    m_dir.reset();
}

std::shared_ptr<sim::LinePort> TestProduce::addLine(const QString &name, const Families &families)
{
    auto line = std::make_shared<sim::LinePort>(families);
    line->plug(true);
    m_rig->addPort(name, line);
    return line;
}

int TestProduce::produce(const QStringList &args, const std::function<void(const QString &)> &react)
{
    m_rig->onOut = [react](const QString &line) {
        if (react)
            react(line.trimmed());
    };
    const CliRig::Run r = m_rig->run(QStringList{"produce"} + args);
    m_out = r.out;
    m_err = r.err;
    return r.code;
}

void TestProduce::refusals_data()
{
    QTest::addColumn<QStringList>("args"); // @D: the test directory, @P: the logging tool
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const QString profile = "@D/configNELO_R1D.ini";
    const QString log = "@D/log.csv";
    QTest::newRow("no --profile") << QStringList{"--port", "@P", "--log", log} << 2
                                  << "--profile PROFILE.ini is required";
    QTest::newRow("profile of no family")
        << QStringList{"--profile", "@D/line.ini", "--port", "@P", "--log", log} << 8
        << "the file name names no driver family";
    QTest::newRow("profile with a value out of range")
        << QStringList{"--profile", "@D/bad/configNELO_R1D.ini", "--port", "@P", "--log", log}
        << 8 << "profile not applied, nothing was sent";
    QTest::newRow("firmware of another family")
        << QStringList{"--profile", "@D/configNELO_R3C.ini", "--firmware", "@D/r1c.hex", "--port",
                       "@P", "--log", log}
        << 8 << "no application bytes in the family's flash window (for NELO-R3C drivers)";
    QTest::newRow("firmware file missing")
        << QStringList{"--profile", profile, "--firmware", "@D/none.hex", "--port", "@P",
                       "--log", log}
        << 8 << "none.hex: cannot open the file";
    QTest::newRow("port given twice")
        << QStringList{"--profile", profile, "--port", "@P", "--port", "@P", "--log", log} << 2
        << "is given twice";
    QTest::newRow("--count 0")
        << QStringList{"--profile", profile, "--port", "@P", "--count", "0", "--log", log} << 2
        << "--count takes a number of drivers";
    QTest::newRow("--count not a number")
        << QStringList{"--profile", profile, "--port", "@P", "--count", "ten", "--log", log} << 2
        << "--count takes a number of drivers";
    QTest::newRow("unknown option")
        << QStringList{"--profile", profile, "--port", "@P", "--fast", "--log", log} << 2
        << "unknown option --fast";
    QTest::newRow("log in a missing directory")
        << QStringList{"--profile", profile, "--port", "@P", "--log", "@D/missing/log.csv"} << 8
        << "cannot open the log for writing";
    QTest::newRow("log is a directory")
        << QStringList{"--profile", profile, "--port", "@P", "--log", "@D/bad"} << 8
        << "is a directory";
    // Opening a FIFO would wait for a reader for good; a device keeps no rows.
    QTest::newRow("log is a FIFO")
        << QStringList{"--profile", profile, "--port", "@P", "--log", "@D/fifo"} << 8
        << "fifo: not a regular file";
    QTest::newRow("log is a device")
        << QStringList{"--profile", profile, "--port", "@P", "--log", "/dev/full"} << 8
        << "/dev/full: not a regular file";
}

// Each refusal: its status and message, no frame on the bus, no log written.
void TestProduce::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    QVERIFY(writeFile(m_dir->filePath("line.ini"), R1cProfile));
    QVERIFY(QDir(m_dir->path()).mkpath("bad"));
    QCOMPARE(::mkfifo(QFile::encodeName(m_dir->filePath("fifo")).constData(), 0600), 0);
    QVERIFY(writeFile(m_dir->filePath("bad/configNELO_R1D.ini"),
                      QByteArray(R1cProfile).replace("OTPTriggerPoint=95", "OTPTriggerPoint=400")));
    // Below the three-channel driver's application window.
    QVERIFY(writeFile(m_dir->filePath("r1c.hex"), hexText(HexText::pattern(1100), 0x08002800)));
    QVERIFY(writeFile(m_dir->filePath("configNELO_R3C.ini"),
                      "[General]\nAddressMode=1\nDALIBusPower=1\nCurrentProgrammingChannel=0\n"
                      "CurrentProgrammingValue=1400\nOTPTriggerPoint=95\nCurrentDimLevel=200\n"
                      "NTCType=1\nChannelState=7\n"));
    for (QString &a : args)
        a.replace("@D", m_dir->path()).replace("@P", m_logDevice);

    QCOMPARE(produce(args), code);
    QVERIFY2(m_err.contains(message), qPrintable(m_err));
    QVERIFY(m_out.isEmpty());
    QCOMPARE(m_logLine->takeFrameLog().size(), 0);
    QVERIFY(!QFile::exists(m_dir->filePath("log.csv")));
    QVERIFY(!QFile::exists(m_dir->filePath("production-log.csv")));
}

// One station's tool does not answer at the start: the station whose tool
// does answer sends nothing beyond the tool check, and the run ends before
// it makes a log, a database or a run row.
void TestProduce::missingToolProgramsNothing()
{
    const QString missing = m_dir->filePath("ttyGone");
    QCOMPARE(produce({"--profile", "configNELO_R1D.ini", "--port", m_logDevice, "--port",
                      missing, "--log", "log.csv"}),
             3);
    QVERIFY2(m_err.contains(missing + ": no such port\n"), qPrintable(m_err));
    QVERIFY(m_err.contains("no driver was programmed"));
    const QList<sim::FrameRecord> frames = m_logLine->takeFrameLog();
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames.first().bytes, QByteArray::fromHex("ff9001"));
    QVERIFY(!QFile::exists(m_dir->filePath("log.csv")));
    QVERIFY(!QFile::exists(m_dir->filePath("production.db")));
    QVERIFY(!m_err.contains("recording to"));
}

void TestProduce::refusedDatabaseLeavesNoLog_data()
{
    QTest::addColumn<QByteArray>("content"); // of the file given as the database
    QTest::addColumn<QString>("message");
    QTest::newRow("a text file") << QByteArray("station notes\n" + QByteArray(4000, 'x'))
                                 << "cannot open the database";
    QTest::newRow("a directory") << QByteArray() << "cannot open the database";
}

// The database refuses the run once the tools answer: nothing is left behind,
// neither a log nor a driver touched.
void TestProduce::refusedDatabaseLeavesNoLog()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const QString db = m_dir->filePath("records.db");
    QVERIFY(content.isEmpty() ? QDir().mkpath(db) : writeFile(db, content));
    QCOMPARE(produce({"--profile", "configNELO_R1D.ini", "--port", m_logDevice, "--log",
                      "log.csv", "--db", db}),
             8);
    QVERIFY2(m_err.contains(message), qPrintable(m_err));
    QVERIFY(!QFile::exists(m_dir->filePath("log.csv")));
    QVERIFY(!m_out.contains("recording to"));
    QCOMPARE(m_logLine->takeFrameLog().size(), 1); // the tool check only
}

// Two stations take four drivers between them (--count): the second station's
// second driver is of the wrong family, a failed row, and the line goes on.
// A second run appends to the same log without a second header and ends on
// Ctrl-C with everything passed.
// The help tells the operator what a station does to a driver, in the order
// it does it: the identity is read right after the detection, so that a driver
// that fails later is recorded with it, and again after a firmware update.
void TestProduce::helpOrdersStepsAsTheStationRunsThem()
{
    QCOMPARE(produce({"--help"}), 0);
    const QString help = QString(m_out).simplified();
    const QStringList steps = {"detects its family", "reads its identity", "--firmware updates it",
                               "reads the identity again", "applies the profile",
                               "reads it back", "records one row"};
    int at = -1;
    for (const QString &step : steps) {
        const int next = help.indexOf(step);
        QVERIFY2(next > at, qPrintable(QStringLiteral("\"%1\" out of order in: %2").arg(step, help)));
        at = next;
    }
}

void TestProduce::driversInTurnAcrossRuns()
{
    const QString a = "ttyA", b = "ttyB";
    const QVector<std::shared_ptr<sim::LinePort>> lines{addLine(a, {R1c}),
                                                        addLine(b, {R1c, R3c})};
    const QString log = m_dir->filePath("line.csv");
    // The operator: takes a finished driver off, puts the next one on. The
    // stations take their drivers in turn (neither is given its next before
    // the other has had as many), four in all, however the two stations'
    // threads happen to be scheduled.
    const QStringList ports{a, b};
    QMutex operatorHands;
    int given[2] = {1, 1}; // each line starts with a driver on
    bool waiting[2] = {false, false};
    const auto operate = [&](const QString &line) {
        QMutexLocker hands(&operatorHands);
        for (int i = 0; i < ports.size(); ++i) {
            const QString prefix = "station " + ports.at(i) + ": ";
            if (!line.startsWith(prefix))
                continue;
            const QString what = line.mid(prefix.size());
            sim::LinePort &port = *lines.at(i);
            if (port.plugged()
                && (what.startsWith("PASS") || what.startsWith("DUP") || what.startsWith("FAIL")))
                port.plug(false);
            else if (!port.plugged() && what == "waiting for a driver")
                waiting[i] = true;
        }
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < 2; ++i) {
                if (waiting[i] && given[i] <= given[1 - i] && given[0] + given[1] < 4) {
                    lines.at(i)->plug(true);
                    waiting[i] = false;
                    ++given[i];
                }
            }
        }
    };
    const int code = produce({"--profile", "configNELO_R1D.ini", "--port", a, "--port", b,
                              "--count", "4", "--log", log},
                             operate);
    QVERIFY2(code == 9, qPrintable(m_out));
    QVERIFY2(m_out.contains("total: 3 passed, 1 failed"), qPrintable(m_out));
    QVERIFY2(m_out.contains("station " + b + ": 1 passed, 1 failed"), qPrintable(m_out));
    QVERIFY2(m_out.contains("station " + a + ": 2 passed, 0 failed"), qPrintable(m_out));

    QList<QStringList> rows = CsvText::read(log);
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows.at(0), Header);
    const QRegularExpression iso("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$");
    int passes = 0;
    for (int r = 1; r < rows.size(); ++r) {
        const QStringList &row = rows.at(r);
        QCOMPARE(row.size(), Header.size());
        QVERIFY2(iso.match(row.at(0)).hasMatch(), qPrintable(row.at(0)));
        QVERIFY(ports.contains(row.at(1)));
        QVERIFY(row.at(7).isEmpty()); // no firmware
        QVERIFY(row.at(11).toDouble() > 0);
        if (row.at(8) == "pass") {
            ++passes;
            // The simulated single-channel driver's bank 0 and product index.
            QCOMPARE(row.mid(2, 5), (QStringList{"NELO-R1C", "134", "4065400000134",
                                                 "2024052100000134", "2.1"}));
            QVERIFY(row.at(9).isEmpty() && row.at(10).isEmpty());
        } else {
            QCOMPARE(row.at(1), b);
            QCOMPARE(row.at(2), QStringLiteral("NELO-R3C"));
            QCOMPARE(row.at(9), QStringLiteral("detect"));
            QCOMPARE(row.at(10),
                     QStringLiteral("the driver is NELO-R3C but the profile is for NELO-R1C"));
        }
    }
    QCOMPARE(passes, 3);

    // The next shift: one station, stopped with Ctrl-C once its driver passed.
    if (!lines.at(0)->plugged())
        lines.at(0)->plug(true);
    const int next = produce({"--profile", "configNELO_R1D.ini", "--port", a, "--log", log},
                             [&](const QString &line) {
                                 // The same simulated driver again: a duplicate.
                                 if (line.startsWith("station " + a + ": DUP "))
                                     m_rig->interrupted = true;
                             });
    QVERIFY2(next == 0, qPrintable(m_out));
    QVERIFY(m_rig->stopSignalsCaught);
    QVERIFY(m_out.contains("total: 1 passed, 0 failed"));
    rows = CsvText::read(log);
    QCOMPARE(rows.size(), 6);
    QCOMPARE(rows.at(0), Header);
    for (int r = 1; r < rows.size(); ++r)
        QVERIFY(rows.at(r) != Header);
    QCOMPARE(rows.at(5).at(8), QStringLiteral("pass"));
}

// The driver taken off while the profile is written: a failed row naming the
// step and the cause, not the settings it left unconfirmed. Ctrl-C then ends
// the run with the summary and status 9.
void TestProduce::driverRemovedMidApply()
{
    const QString port = "ttyA";
    const auto line = addLine(port, {R1c});
    // The records' times are the run's wall time.
    m_rig->now = [] { return QDateTime(QDate(2026, 3, 2), QTime(8, 0), Qt::OffsetFromUTC, 3600); };
    bool removed = false;
    const int code = produce({"--profile", "configNELO_R1D.ini", "--port", port, "--log",
                              "log.csv"},
                             [&](const QString &text) {
                                 if (!removed && text.endsWith(": applying the profile")) {
                                     line->plug(false);
                                     removed = true;
                                 } else if (removed && text.endsWith(": waiting for a driver")) {
                                     m_rig->interrupted = true;
                                 }
                             });
    QVERIFY2(code == 9, qPrintable(m_out));
    QVERIFY(m_out.contains("summary:\nstation " + port + ": 0 passed, 1 failed\n"));
    const QList<QStringList> rows = CsvText::read(m_dir->filePath("log.csv"));
    QCOMPARE(rows.size(), 2);
    const QStringList &row = rows.at(1);
    QCOMPARE(row.at(0), QStringLiteral("2026-03-02T08:00:00+01:00"));
    QCOMPARE(row.at(8), QStringLiteral("fail"));
    QCOMPARE(row.at(9), QStringLiteral("apply"));
    QCOMPARE(row.at(10), QStringLiteral("the driver stopped answering (taken off?)"));
    // The identity was read before the driver went away, and stays in its row.
    QCOMPARE(row.mid(2, 5), (QStringList{"NELO-R1C", "134", "4065400000134",
                                         "2024052100000134", "2.1"}));
    QCOMPARE(row.at(13), QStringLiteral("1"));
}

// Ctrl-C while the firmware goes down: the download runs to its end and the
// driver leaves update mode; the row tells where the run stopped.
void TestProduce::interruptDuringDownload()
{
    const QString port = "ttyA";
    addLine(port, {R1c});
    const QByteArray image = HexText::pattern(1100);
    QVERIFY(writeFile(m_dir->filePath("fw.hex"), hexText(image, 0x08002800)));
    quint32 sum = 0;
    for (char c : image)
        sum += quint8(c);
    bool interrupted = false;
    const int code = produce({"--profile", "configNELO_R1D.ini", "--firmware", "fw.hex", "--port",
                              port, "--log", "log.csv"},
                             [&](const QString &line) {
                                 if (!interrupted && line.endsWith(": downloading the firmware")) {
                                     m_rig->interrupted = true;
                                     interrupted = true;
                                 }
                             });
    // The operator's stop is no failure of the driver's: listed apart.
    QVERIFY2(code == 0, qPrintable(m_out));
    QVERIFY(m_out.contains("stopping: every station finishes the step it is in"));
    QVERIFY2(m_out.contains("station " + port + ": 0 passed, 0 failed, 1 stopped unfinished\n"
                            "total: 0 passed, 0 failed, 1 stopped unfinished\n"),
             qPrintable(m_out));
    const QList<QStringList> rows = CsvText::read(m_dir->filePath("log.csv"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(1).at(7), QStringLiteral("0x%1").arg(sum, 8, 16, QLatin1Char('0')));
    QCOMPARE(rows.at(1).mid(8, 3), (QStringList{"stopped", "apply",
                                                "the run was stopped before this step"}));

    const CliRig::Run detect = m_rig->run({"--port", port, "detect"});
    QCOMPARE(detect.code, 0);
    QVERIFY(detect.out.endsWith("driver: NELO-R1C\n"));
}

// One station's tool pulled out: it ends with its message, the other station
// programs its driver; the run ends with the tool-lost status.
void TestProduce::toolUnplugged()
{
    const QString a = "ttyA", b = "ttyB";
    addLine(a, {R1c});
    const auto lineB = addLine(b, {sim::Family::NoGear});
    bool pulled = false;
    // Ctrl-C once A has passed and B has seen its tool gone: a stop seen
    // first would end B as stopped, not as lost.
    std::atomic<bool> passed{false}, lost{false};
    const int code = produce({"--profile", "configNELO_R1D.ini", "--port", a, "--port", b,
                              "--log", "log.csv"},
                             [&](const QString &line) {
                                 if (!pulled && line == "station " + b + ": waiting for a driver") {
                                     lineB->pullTool();
                                     pulled = true;
                                 } else {
                                     if (line.startsWith("station " + a + ": PASS"))
                                         passed = true;
                                     if (line.startsWith("station " + b + ": the DALI interface"))
                                         lost = true;
                                     if (passed && lost)
                                         m_rig->interrupted = true;
                                 }
                             });
    QVERIFY(m_out.contains("station " + b + ": the DALI interface tool on " + b
                           + " stopped answering (unplugged?); this station stops\n"));
    QVERIFY(m_out.contains("station " + a + ": 1 passed, 0 failed\n"));
    QVERIFY(m_out.contains("station " + b + ": 0 passed, 0 failed, tool lost\n"));
    QCOMPARE(code, 3);
    QCOMPARE(CsvText::read(m_dir->filePath("log.csv")).size(), 2);
}

void TestProduce::toolPulledMidApply_data()
{
    QTest::addColumn<QString>("name"); // empty: the port's
    for (const char *name : {"", "%1", "L%2 \"S\xc3\xbc" "d\"", "<b>&amp;, %4"})
        QTest::newRow(name) << QString::fromUtf8(name);
}

// The tool pulled out while a driver is programmed: the row blames the tool,
// not the driver (a station fault, no failure), the station ends with its
// tool-lost message, and the run with the tool-lost status. The summary
// names the station as it was given.
void TestProduce::toolPulledMidApply()
{
    QFETCH(QString, name);
    const QString port = "ttyA";
    const QString station = name.isEmpty() ? port : name;
    const auto line = addLine(port, {R1c});
    bool pulled = false;
    const int code = produce({"--profile", "configNELO_R1D.ini", "--port",
                              name.isEmpty() ? port : name + "=" + port, "--log", "log.csv"},
                             [&](const QString &text) {
                                 if (!pulled && text.endsWith(": applying the profile")) {
                                     line->pullTool();
                                     pulled = true;
                                 }
                             });
    QVERIFY(pulled);
    QVERIFY2(code == 3, qPrintable(m_out));
    QVERIFY2(m_out.contains("station " + station + ": the DALI interface tool on " + station
                            + " stopped answering (unplugged?); this station stops\n"),
             qPrintable(m_out));
    QVERIFY2(m_out.contains("summary:\nstation " + station + ": 0 passed, 0 failed, 1 cut off "
                            "by station faults, tool lost\ntotal: 0 passed, 0 failed, 1 cut "
                            "off by station faults\n"),
             qPrintable(m_out));
    const QList<QStringList> rows = CsvText::read(m_dir->filePath("log.csv"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(1).at(1), station);
    QCOMPARE(rows.at(1).mid(8, 3),
             (QStringList{"fault", "apply", "the DALI interface tool was lost"}));
}

// A download after which the bootloader hangs and silences the tool: a failed
// row asking for a power cycle; the station keeps its tool, says what the
// silence needs, and waits again once the driver is off.
void TestProduce::bootloaderHangs()
{
    const QString port = "ttyA";
    auto line = std::make_shared<sim::LinePort>(Families{R1c});
    sim::Faults hang;
    hang.bootHangAtAnnounce = 1;
    line->setFaults(hang);
    line->plug(true);
    m_rig->addPort(port, line);
    QVERIFY(writeFile(m_dir->filePath("fw.hex"), hexText(HexText::pattern(1100), 0x08002800)));
    int silences = 0;
    bool off = false;
    const int code = produce(
        {"--profile", "configNELO_R1D.ini", "--firmware", "fw.hex", "--port", port, "--log",
         "log.csv"},
        [&](const QString &text) {
            if (text.endsWith(": the tool does not answer: a driver whose download broke may "
                              "hold the line - switch it off and take it off")) {
                ++silences;
                line->plug(false);
                off = true;
            } else if (off && text.endsWith(": waiting for a driver")) {
                m_rig->interrupted = true;
            }
        });
    QCOMPARE(silences, 1);
    QVERIFY2(code == 9, qPrintable(m_out));
    QVERIFY(!m_out.contains("stopped answering"));
    const QList<QStringList> rows = CsvText::read(m_dir->filePath("log.csv"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(1).at(9), QStringLiteral("download"));
    QVERIFY(rows.at(1).at(10).contains("power cycle"));
}

void TestProduce::driverInUpdateMode_data()
{
    QTest::addColumn<bool>("firmware");
    QTest::newRow("with --firmware: flashed and programmed") << true;
    QTest::newRow("without: a failed row, once") << false;
}

// A driver that sits in its bootloader answers no presence query, but it is
// on the bus: with the line's firmware it is updated and programmed; without,
// it is one failed row and stays one until it is taken off.
void TestProduce::driverInUpdateMode()
{
    QFETCH(bool, firmware);
    const QString port = "ttyA";
    auto line = std::make_shared<sim::LinePort>(Families{R1c});
    line->setUpdateMode(true);
    line->plug(true);
    m_rig->addPort(port, line);
    QVERIFY(writeFile(m_dir->filePath("fw.hex"), hexText(HexText::pattern(1100), 0x08002800)));
    QStringList args{"--profile", "configNELO_R1D.ini", "--port", port, "--log", "log.csv"};
    if (firmware)
        args << "--firmware" << "fw.hex";
    // Without firmware the run goes on for 2.5 s on the station's clock after
    // the result: time for a station that took the same driver again to
    // show it.
    std::atomic<qint64> resultAt{-1};
    line->beforeFrame = [&](sim::SimDevice &) {
        const auto clocks = m_rig->clocks();
        if (resultAt >= 0 && !clocks.isEmpty() && clocks.last()->now() - resultAt >= 2500)
            m_rig->interrupted = true;
    };
    const int code = produce(args, [&](const QString &text) {
        if (resultAt < 0 && (text.contains(": PASS ") || text.contains(": FAIL "))) {
            if (firmware)
                m_rig->interrupted = true;
            else
                resultAt = m_rig->clocks().last()->now();
        }
    });
    QVERIFY(m_rig->interrupted);
    QCOMPARE(m_out.count(": detecting the driver\n"), 1);
    const QList<QStringList> rows = CsvText::read(m_dir->filePath("log.csv"));
    QCOMPARE(rows.size(), 2);
    if (firmware) {
        QCOMPARE(code, 0);
        QCOMPARE(rows.at(1).mid(2, 5), (QStringList{"NELO-R1C", "134", "4065400000134",
                                                    "2024052100000134", "2.1"}));
        QVERIFY(!m_out.contains("entering update mode"));
    } else {
        QCOMPARE(code, 9);
        QCOMPARE(rows.at(1).at(9), QStringLiteral("detect"));
        QVERIFY(rows.at(1).at(10).contains("update mode"));
    }
}

// Two production runs (two line PCs) with two stations each write into one
// PostgreSQL database at once, each on its own connections: every driver's
// record is there once, equal to its CSV row, under its run with the
// operator and the work order.
void TestProduce::postgresTwoLinesAtOnce()
{
    QString url, why;
    if (!pgDatabase("twolines", &url, &why))
        QSKIP(qPrintable(why));
    QStringList ports;
    for (int i = 0; i < 4; ++i) {
        ports << QStringLiteral("ttyL%1").arg(i);
        addLine(ports.last(), {R1c});
    }
    m_rig->onOut = nullptr;
    QVector<int> codes(2, -1);
    std::vector<std::unique_ptr<QThread>> lines;
    for (int line = 0; line < 2; ++line) {
        lines.emplace_back(QThread::create([&, line] {
            codes[line] =
                m_rig->run({"produce", "--profile", "configNELO_R1D.ini", "--db", url,
                            "--operator", QStringLiteral("op%1").arg(line), "--order", "WO-9",
                            "--log", QStringLiteral("line%1.csv").arg(line), "--count", "2",
                            "--port", QStringLiteral("A%1=%2").arg(line).arg(ports.at(2 * line)),
                            "--port",
                            QStringLiteral("B%1=%2").arg(line).arg(ports.at(2 * line + 1))})
                    .code;
        }));
        lines.back()->start();
    }
    for (auto &t : lines)
        QVERIFY(t->wait(120000));
    QCOMPARE(codes, (QVector<int>{0, 0}));
    QList<QStringList> logged;
    for (int line = 0; line < 2; ++line)
        logged += CsvText::read(m_dir->filePath(QStringLiteral("line%1.csv").arg(line))).mid(1);
    QCOMPARE(logged.size(), 4);

    DatabaseTarget target;
    QVERIFY(parseDatabaseArgument(url, &target, &why));
    ProductionDatabase db;
    QVERIFY2(db.open(target, &why), qPrintable(why));
    QVector<DriverRecord> records;
    QVERIFY2(db.records(RecordFilter(), &records, &why), qPrintable(why));
    QCOMPARE(records.size(), 4);
    QVector<qint64> runIds;
    for (const DriverRecord &r : records)
        if (!runIds.contains(r.runId))
            runIds.append(r.runId);
    QVector<StoredRun> runs;
    QVERIFY2(db.runs(runIds, &runs, &why), qPrintable(why));
    QCOMPARE(runs.size(), 2);
    int duplicates = 0;
    for (const DriverRecord &r : records) {
        // Its CSV row: the same station, identity, result, flags and time.
        const QString time = r.time.toString(Qt::ISODate);
        int matches = 0;
        for (const QStringList &row : logged)
            matches += row.at(1) == r.station
                       && QDateTime::fromString(row.at(0), Qt::ISODate) == r.time
                       && row.mid(2, 5)
                              == QStringList{r.family, r.productIndex, r.gtin, r.identification,
                                             r.firmwareVersion}
                       && row.at(8) == RecordResults::text(r.result)
                       && row.at(13) == (r.identityKnown ? "1" : "0");
        QVERIFY2(matches >= 1, qPrintable(r.station + " " + time));
        duplicates += r.duplicate;
        for (const StoredRun &run : runs) {
            if (run.id != r.runId)
                continue;
            QCOMPARE(run.info.workOrder, QStringLiteral("WO-9"));
            QVERIFY(run.info.stations.contains(r.station));
            QCOMPARE(run.info.operatorName, QStringLiteral("op") + r.station.right(1));
            QVERIFY(run.end.isValid());
        }
    }
    // The simulated drivers share one identification number: the first to
    // be recorded passed, every later one is a duplicate, across the runs.
    QCOMPARE(duplicates, 3);
}

// The server stops while a driver is programmed and stays away: the
// station goes on, its driver's row says that its duplicate check reached
// only the line's journal, and the record waits there: the run ends with
// the status of records left in the journal and says where they are.
void TestProduce::postgresStoppedMidRun()
{
    QString url, why;
    if (!pgDatabase("stopped", &url, &why))
        QSKIP(qPrintable(why));
    const QString port = "ttyA";
    addLine(port, {R1c});
    bool stopped = false;
    bool stopFailed = false;
    const int code = produce({"--profile", "configNELO_R1D.ini", "--db", url, "--port",
                              "bench=" + port, "--log", "log.csv", "--count", "1",
                              "--forward-wait", "0"},
                             [&](const QString &line) {
                                 if (!stopped && line == "station bench: applying the profile") {
                                     stopFailed = !m_pg->stop();
                                     stopped = true;
                                 }
                             });
    QVERIFY(stopped);
    QVERIFY(!stopFailed);
    QCOMPARE(code, 11);
    QVERIFY2(m_err.contains("1 records (and the run's end) wait in the journal "
                            + m_dir->filePath("log.journal")),
             qPrintable(m_err));
    const QList<QStringList> rows = CsvText::read(m_dir->filePath("log.csv"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(1).mid(8, 3),
             (QStringList{"pass", "", "checked for a duplicate in this line's journal only (the "
                                      "database was away); checked again when forwarded"}));
    QString error;
    QVERIFY(m_pg->start(&error));
}

QTEST_GUILESS_MAIN(TestProduce)
#include "tst_produce.moc"
