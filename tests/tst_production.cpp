// The production line in-process: stations of the production library against
// the simulated tool and drivers on virtual time. The test plays the
// operator: it puts a driver on when a station waits for one and takes it off
// when the station shows its result, presses Ctrl-C (the interrupt flag) and
// pulls a tool. Every driver's CSV row and its database record are compared.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "core/addon/daliconfig.h"
#include "core/driver/settingsmap.h"
#include "production/productionline.h"
#include "production/productionlog.h"
#include "production/productionstep.h"
#include "production/profileapply.h"
#include "production/recorddatabase.h"
#include "production/station.h"
#include "sim/lineport.h"
#include "support/csvtext.h"
#include "support/gearfaults.h"
#include "support/linkrig.h"
#include "support/modelgear.h"
#include "support/scriptpeer.h"

#include <functional>
#include <memory>

namespace {

const QByteArray R1cProfile = "[General]\nDALIBusPower=1\nCurrentProgrammingValue=1400\n"
                              "OTPTriggerPoint=95\nCurrentDimLevel=200\nNTCType=1\n";

// The simulated single-channel driver's identity.
const QStringList R1cIdentity{"NELO-R1C", "134", "4065400000134", "2024052100000134", "2.1"};

// A station's tool: a simulated port on virtual time, found at once.
class RigTool : public StationTool
{
public:
    RigTool(const QString &port, std::shared_ptr<sim::SimPeer> line,
            std::shared_ptr<VirtualClock> clock)
        : m_rig(std::move(clock)), m_port(port)
    {
        m_rig.addPort(port, std::move(line));
    }
    bool find(QString *) override
    {
        m_rig.connectTo(m_port);
        return true;
    }
    QString portName() const override { return m_port; }
    UARTSerial &link() override { return *m_rig.link; }
    void close() override { m_rig.link->Port().close(); }

private:
    LinkRig m_rig;
    const QString m_port;
};

// The board as lines "NAME: text"; `react` hears each line as it comes.
class BoardRecorder : public StationOutput
{
public:
    explicit BoardRecorder(QStringList names) : m_names(std::move(names)) {}
    struct Shown
    {
        qint64 at;
        Tone tone;
        QString text;
    };
    void show(int station, Tone tone, const QString &text) override
    {
        const QString line = m_names.at(station) + QStringLiteral(": ") + text;
        {
            QMutexLocker lock(&m_mutex);
            m_lines.append(line);
            m_tones.append(tone);
            if (station == 0 && clock)
                m_shown.append({clock->now(), tone, text});
        }
        if (react)
            react(station, text);
    }
    void note(const QString &text) override
    {
        QMutexLocker lock(&m_mutex);
        m_notes.append(text);
    }
    void counts(int station, int passed, int duplicates, int failed) override
    {
        QMutexLocker lock(&m_mutex);
        m_counts.append(QStringLiteral("%1: %2/%3").arg(m_names.at(station)).arg(passed).arg(failed)
                        + (duplicates > 0 ? QStringLiteral(" dup %1").arg(duplicates) : QString()));
    }
    bool holdsLines() const override { return holds; }
    QStringList countLines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_counts;
    }
    QVector<Shown> shown() const
    {
        QMutexLocker lock(&m_mutex);
        return m_shown;
    }
    bool holds = false;
    std::shared_ptr<VirtualClock> clock; // the first station's
    QStringList lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    // The results shown (passes, duplicates, failures), with their tones.
    QVector<QPair<Tone, QString>> results() const
    {
        QMutexLocker lock(&m_mutex);
        QVector<QPair<Tone, QString>> shown;
        for (int i = 0; i < m_lines.size(); ++i)
            if (m_lines.at(i).endsWith(QLatin1String(" - remove the driver")))
                shown.append({m_tones.at(i), m_lines.at(i)});
        return shown;
    }
    QStringList notes() const
    {
        QMutexLocker lock(&m_mutex);
        return m_notes;
    }
    std::function<void(int, const QString &)> react;

private:
    mutable QMutex m_mutex;
    const QStringList m_names;
    QStringList m_lines, m_notes, m_counts;
    QVector<Tone> m_tones; // of each of m_lines
    QVector<Shown> m_shown;
};


// A database record in the log's column order; the checksum, the operator
// and the work order are the run's.
QStringList asRow(const DriverRecord &r, const ProductionJob &job)
{
    ProductionRow row;
    row.copyFields(r);
    row.time = r.time.toString(Qt::ISODate);
    row.firmwareChecksum = job.checksum;
    row.operatorName = job.operatorName;
    row.workOrder = job.workOrder;
    row.result = r.result;
    return ProductionLog::fields(row);
}

} // namespace

class TestProduction : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void stepTexts_data();
    void stepTexts();
    void drivers_data();
    void drivers();
    void interruptBetweenSteps_data();
    void interruptBetweenSteps();
    void identityReadTwice_data();
    void identityReadTwice();
    void familyFromAgreedIndex_data();
    void familyFromAgreedIndex();
    void recordFailureStops_data();
    void recordFailureStops();
    void toolPulledMidApply();
    void boardHoldsResults();
    void stationsInThreads();
    void independentModel_data();
    void independentModel();

private:
    // One station per entry of `families` (each its port's drivers in turn).
    void setUp(const QVector<QVector<sim::Family>> &families, int count);
    // The operator as the board asks: a driver on when a station waits, off
    // when it shows its result.
    void operate(int station, const QString &text);
    // Every CSV row (header aside) equals its database record.
    void compareLogAndDatabase();

    std::unique_ptr<QTemporaryDir> m_dir;
    ProductionJob m_job;
    std::unique_ptr<ProductionLog> m_log;
    std::unique_ptr<ProductionDatabase> m_db;
    std::unique_ptr<BoardRecorder> m_board;
    // The journal's forwarder, with a board of its own for its notes.
    std::unique_ptr<BoardRecorder> m_forwarderBoard;
    SystemClock m_forwarderClock;
    std::unique_ptr<RecordForwarder> m_forwarder;
    std::atomic<bool> m_interrupted{false};
    std::unique_ptr<RunControl> m_control;
    QVector<std::shared_ptr<sim::LinePort>> m_lines;
    std::vector<std::unique_ptr<Station>> m_stations;
    bool m_syncFails = false;
};

void TestProduction::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const QString profile = m_dir->filePath("configNELO_R1D.ini");
    QFile f(profile);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(R1cProfile) == R1cProfile.size());
    f.close();
    m_job = ProductionJob();
    QCOMPARE(ProfileApply::loadStrict(profile, &m_job.family, &m_job.values), QStringList());
    m_job.operatorName = QStringLiteral("Ana Line");
    m_job.workOrder = QStringLiteral("WO-17");
    // A fixed wall clock: the records' times are the test's, not the machine's.
    m_job.wallTime = [] {
        return QDateTime(QDate(2026, 3, 2), QTime(8, 0), Qt::OffsetFromUTC, 3600);
    };
    m_syncFails = false;
    m_log = std::make_unique<ProductionLog>([this](QFile &) { return !m_syncFails; });
    QString error;
    QVERIFY2(m_log->open(m_dir->filePath("log.csv"), &error), qPrintable(error));
    QVERIFY(parseDatabaseArgument(m_dir->filePath("production.db"), &m_job.database, &error));
    m_db = std::make_unique<ProductionDatabase>();
    QVERIFY2(m_db->open(m_job.database, &error), qPrintable(error));
    RunInfo info;
    info.start = m_job.wallTime();
    info.operatorName = m_job.operatorName;
    info.workOrder = m_job.workOrder;
    QVERIFY2(m_db->beginRun(info, &m_job.runId, &error), qPrintable(error));
    m_job.useDatabase = true;
    m_job.journal = m_dir->filePath("log.journal");
    RecordJournal journal;
    QVERIFY2(journal.open(m_job.journal, RecordJournal::Access::Create, &error),
             qPrintable(error));
    m_forwarderBoard = std::make_unique<BoardRecorder>(QStringList());
    m_forwarder = std::make_unique<RecordForwarder>(m_job.journal, m_job.database,
                                                    m_forwarderClock, *m_forwarderBoard,
                                                    m_job.wallTime);
    m_job.forwarder = m_forwarder.get();
    m_forwarder->start();
    m_interrupted = false;
}

void TestProduction::cleanup()
{
    m_stations.clear();
    m_lines.clear();
    m_control.reset();
    m_forwarder.reset();
    m_forwarderBoard.reset();
    m_board.reset();
    m_db.reset();
    m_log.reset();
    m_dir.reset();
}

void TestProduction::setUp(const QVector<QVector<sim::Family>> &families, int count)
{
    QStringList names;
    for (int i = 0; i < families.size(); ++i)
        names.append(QStringLiteral("bench-%1").arg(i + 1));
    m_board = std::make_unique<BoardRecorder>(names);
    m_board->react = [this](int station, const QString &text) { operate(station, text); };
    m_control = std::make_unique<RunControl>(count, m_interrupted);
    for (int i = 0; i < families.size(); ++i) {
        m_lines.append(std::make_shared<sim::LinePort>(families.at(i)));
        auto clock = std::make_shared<VirtualClock>();
        if (i == 0)
            m_board->clock = clock;
        m_stations.push_back(std::make_unique<Station>(
            i, names.at(i),
            std::make_unique<RigTool>(QStringLiteral("ttyUSB%1").arg(i), m_lines.last(), clock),
            m_job, *m_log, *m_board, *m_control));
    }
}

void TestProduction::operate(int station, const QString &text)
{
    sim::LinePort &line = *m_lines.at(station);
    if ((text == QLatin1String("waiting for a driver")
         || text.endsWith(QLatin1String(" - put the next driver on")))
        && !line.plugged())
        line.plug(true);
    else if ((text.startsWith(QLatin1String("PASS")) || text.startsWith(QLatin1String("DUP"))
              || text.startsWith(QLatin1String("FAIL")))
             && line.plugged())
        line.plug(false);
}

void TestProduction::compareLogAndDatabase()
{
    const QList<QStringList> rows = CsvText::read(m_dir->filePath("log.csv"));
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.at(0), ProductionLog::header());
    // Every record has gone from the journal to the database.
    QCOMPARE(m_forwarder->finish(30000), 0);
    QVector<DriverRecord> records;
    QString error;
    QVERIFY2(m_db->records(RecordFilter(), &records, &error), qPrintable(error));
    QCOMPARE(records.size(), rows.size() - 1);
    // Stations in threads may write in another order than the log's; the
    // rows are compared in one order.
    QList<QStringList> stored, logged = rows.mid(1);
    for (const DriverRecord &r : records) {
        QCOMPARE(r.runId, m_job.runId);
        stored.append(asRow(r, m_job));
    }
    const auto byText = [](const QStringList &a, const QStringList &b) {
        return a.join(QChar(0)) < b.join(QChar(0));
    };
    std::sort(stored.begin(), stored.end(), byText);
    std::sort(logged.begin(), logged.end(), byText);
    QCOMPARE(stored, logged);
}

// One station, drivers one after the other: CSV row and database record for
// each, the identity of every passing driver, the reason of every failure.
// The texts a record stores for its step: databases and logs of earlier runs
// hold them, so each reads back as its step, and no other text does.
void TestProduction::stepTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("step"); // -1: no step has the text
    QTest::newRow("detect") << "detect" << int(Step::Detect);
    QTest::newRow("identity") << "identity" << int(Step::Identity);
    QTest::newRow("update-mode") << "update-mode" << int(Step::UpdateMode);
    QTest::newRow("firmware-info") << "firmware-info" << int(Step::FirmwareInfo);
    QTest::newRow("download") << "download" << int(Step::Download);
    QTest::newRow("redetect") << "redetect" << int(Step::Redetect);
    QTest::newRow("apply") << "apply" << int(Step::Apply);
    QTest::newRow("verify") << "verify" << int(Step::Verify);
    QTest::newRow("a pass's empty step") << "" << -1;
    QTest::newRow("another case") << "Detect" << -1;
    QTest::newRow("a result") << "fail" << -1;
}

void TestProduction::stepTexts()
{
    QFETCH(QString, text);
    QFETCH(int, step);
    Step read = Step(-1);
    QCOMPARE(Steps::fromText(text, &read), step >= 0);
    if (step >= 0) {
        QCOMPARE(int(read), step);
        QCOMPARE(Steps::text(Step(step)), text);
    }
}

void TestProduction::drivers_data()
{
    QTest::addColumn<QStringList>("familyNames"); // as the simulator names them
    QTest::addColumn<bool>("updateMode");
    QTest::addColumn<int>("silentBank0Location"); // -1: none
    QTest::addColumn<bool>("failOnDuplicate");
    QTest::addColumn<QStringList>("outcomes"); // "pass", "pass duplicate", or "step: message"

    // Every simulated driver has the same identification number.
    QTest::newRow("two pass, the second a duplicate")
        << QStringList{"r1c"} << false << -1 << false << QStringList{"pass", "pass duplicate"};
    QTest::newRow("a duplicate fails")
        << QStringList{"r1c"} << false << -1 << true
        << QStringList{"pass", "identity: the identification number 2024052100000134 is "
                               "recorded as passed already (a duplicate)"};
    QTest::newRow("another family, then a pass")
        << QStringList{"r3c", "r1c"} << false << -1 << false
        << QStringList{"detect: the driver is NELO-R3C but the profile is for NELO-R1C", "pass"};
    QTest::newRow("update mode without firmware")
        << QStringList{"r1c"} << true << -1 << false
        << QStringList{"detect: The driver is in update mode; without --firmware it cannot be "
                       "programmed."};
    QTest::newRow("identification number unreadable")
        << QStringList{"r1c"} << false << 12 << false
        << QStringList{"identity: bank 0 (GTIN, firmware version, identification number) could "
                       "not be read"};
}

void TestProduction::drivers()
{
    QFETCH(QStringList, familyNames);
    QFETCH(bool, updateMode);
    QFETCH(int, silentBank0Location);
    QFETCH(bool, failOnDuplicate);
    QFETCH(QStringList, outcomes);
    m_job.failOnDuplicate = failOnDuplicate;

    QVector<sim::Family> families;
    for (const QString &name : familyNames) {
        bool ok = false;
        families.append(sim::SimDevice::familyFromName(name, &ok));
        QVERIFY(ok);
    }
    setUp({families}, outcomes.size());
    m_lines.at(0)->setUpdateMode(updateMode);
    if (silentBank0Location >= 0)
        m_lines.at(0)->setFaults(gearfaults::silentRead(0, silentBank0Location));
    Station &station = *m_stations.at(0);
    QVERIFY(station.findTool() && station.openDatabase());
    station.run();
    station.release();

    const QList<QStringList> rows = CsvText::read(m_dir->filePath("log.csv"));
    QCOMPARE(rows.size(), outcomes.size() + 1);
    for (int i = 0; i < outcomes.size(); ++i) {
        const QStringList &row = rows.at(i + 1);
        QCOMPARE(row.size(), ProductionLog::header().size());
        QCOMPARE(row.at(0), QStringLiteral("2026-03-02T08:00:00+01:00"));
        QCOMPARE(row.at(1), QStringLiteral("bench-1"));
        QVERIFY(row.at(11).toDouble() > 0); // seconds on the link's clock
        if (outcomes.at(i).startsWith("pass")) {
            QCOMPARE(row.at(8), QStringLiteral("pass"));
            QCOMPARE(row.mid(2, 5), R1cIdentity);
            QCOMPARE(row.at(13), QStringLiteral("1")); // identity known
            const bool duplicate = outcomes.at(i).endsWith("duplicate");
            QCOMPARE(row.at(14), duplicate ? QStringLiteral("1") : QStringLiteral("0"));
            // A duplicate has its own badge and first word, not the pass's.
            const auto result = m_board->results().at(i);
            QCOMPARE(result.first, duplicate ? StationOutput::Tone::Duplicate
                                             : StationOutput::Tone::Pass);
            QVERIFY2(result.second.startsWith(duplicate ? "bench-1: DUP " : "bench-1: PASS "),
                     qPrintable(result.second));
        } else {
            QCOMPARE(row.at(8), QStringLiteral("fail"));
            QCOMPARE(row.at(9) + ": " + row.at(10), outcomes.at(i));
            // The identity is known where the driver told it.
            QCOMPARE(row.at(13), row.at(5).isEmpty() ? QStringLiteral("0") : QStringLiteral("1"));
        }
    }
    const int passes = outcomes.filter(QRegularExpression("^pass")).size();
    const int duplicates = outcomes.filter(QRegularExpression("duplicate$")).size();
    QCOMPARE(station.passed(), passes);
    // The station's count after its last driver names the duplicates among
    // the passes.
    QCOMPARE(m_board->countLines().last(),
             QStringLiteral("bench-1: %1/%2").arg(passes).arg(outcomes.size() - passes)
                 + (duplicates > 0 ? QStringLiteral(" dup %1").arg(duplicates) : QString()));
    QCOMPARE(station.failed(), outcomes.size() - passes);
    QVERIFY(!station.toolLost());
    compareLogAndDatabase();
}

// Ctrl-C while a step runs: the step ends, the next does not begin, and the
// driver is recorded as stopped (not failed) at the step it did not begin.
// A run stopped because its records failed elsewhere is the line's fault,
// not the operator's: the driver is recorded as a station fault.
void TestProduction::interruptBetweenSteps_data()
{
    QTest::addColumn<QString>("during");
    QTest::addColumn<QString>("notBegun");
    QTest::addColumn<bool>("recordsFailed");
    QTest::newRow("apply") << "applying the profile" << "verify" << false;
    QTest::newRow("identity") << "reading the identity" << "apply" << false;
    QTest::newRow("records failed") << "applying the profile" << "verify" << true;
}

void TestProduction::interruptBetweenSteps()
{
    QFETCH(QString, during);
    QFETCH(QString, notBegun);
    QFETCH(bool, recordsFailed);
    setUp({{sim::Family::SingleChannel}}, 0);
    m_board->react = [&](int station, const QString &text) {
        operate(station, text);
        if (text == during && recordsFailed)
            m_control->setRecordBroken();
        else if (text == during)
            m_interrupted = true;
    };
    Station &station = *m_stations.at(0);
    QVERIFY(station.findTool() && station.openDatabase());
    station.run();
    station.release();
    const QList<QStringList> rows = CsvText::read(m_dir->filePath("log.csv"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(1).at(8), QString(recordsFailed ? "fault" : "stopped"));
    QCOMPARE(rows.at(1).at(9), notBegun);
    QCOMPARE(rows.at(1).at(10), QString(recordsFailed ? "the run's records failed; the run was "
                                                        "stopped before this step"
                                                      : "the run was stopped before this step"));
    QCOMPARE(rows.at(1).mid(2, 5), R1cIdentity); // read before the stop
    QVERIFY(m_board->lines().contains("bench-1: stopped before " + notBegun));
    QVERIFY2(station.endMessage().startsWith(
                 "stopped; last driver: "
                 + QString(recordsFailed ? "STATION FAULT at " : "STOPPED before ") + notBegun),
             qPrintable(station.endMessage()));
    QCOMPARE(station.failed(), 0);
    QCOMPARE(station.passed(), 0);
    QCOMPARE(station.stopped(), recordsFailed ? 0 : 1);
    QCOMPARE(station.faults(), recordsFailed ? 1 : 0);
    compareLogAndDatabase();
    // Read back from the database as it was logged, neither passed nor failed.
    QVector<DriverRecord> records;
    QString error;
    QVERIFY2(m_db->records(RecordFilter(), &records, &error), qPrintable(error));
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.at(0).result, recordsFailed ? RecordResult::Fault : RecordResult::Stopped);
}

// The identity goes into the record only when two readings agree: a byte
// that changes between readings (a garbled reply) is read again, and an
// identity that never agrees fails the driver at its identity step.
void TestProduction::identityReadTwice_data()
{
    // Frames from the start of the identity read during which the byte changes.
    QTest::addColumn<int>("garbledFrames");
    QTest::addColumn<QString>("failure"); // empty: the driver passes
    QTest::newRow("garbled in the first reading") << 24 << QString();
    QTest::newRow("never agrees")
        << 1000000
        << "the identity read differently each time (GTIN, identification number or product "
           "index)";
}

void TestProduction::identityReadTwice()
{
    QFETCH(int, garbledFrames);
    QFETCH(QString, failure);
    setUp({{sim::Family::SingleChannel}}, 1);
    const int last = DaliConfig::Identification.first + DaliConfig::Identification.count - 1;
    int frames = -1; // -1: the identity read has not begun
    int stable = -1;
    int changes = 0;
    m_board->react = [&](int station, const QString &text) {
        operate(station, text);
        if (text == QLatin1String("reading the identity"))
            frames = 0;
    };
    m_lines.at(0)->beforeFrame = [&](sim::SimDevice &driver) {
        if (stable < 0)
            stable = driver.memory(0, last);
        if (frames < 0)
            return;
        ++frames;
        const int value = frames < garbledFrames ? (stable + frames) % 256 : stable;
        changes += value != driver.memory(0, last);
        driver.setMemory(0, last, value);
    };
    Station &station = *m_stations.at(0);
    QVERIFY(station.findTool() && station.openDatabase());
    station.run();
    station.release();
    QVERIFY(changes > 1);
    const QList<QStringList> rows = CsvText::read(m_dir->filePath("log.csv"));
    QCOMPARE(rows.size(), 2);
    if (failure.isEmpty()) {
        QCOMPARE(rows.at(1).at(8), QStringLiteral("pass"));
        QCOMPARE(rows.at(1).mid(2, 5), R1cIdentity);
    } else {
        QCOMPARE(rows.at(1).mid(8, 3), (QStringList{"fail", "identity", failure}));
        QCOMPARE(rows.at(1).at(13), QStringLiteral("0"));
        QVERIFY(rows.at(1).at(5).isEmpty());
    }
    compareLogAndDatabase();
}

// The product index read at the detection is garbled (a byte of the tool's
// reply, which carries no checksum): the family comes from the index the
// identity's readings agree on, so the good driver passes, and its record
// holds the family of the product index it holds.
void TestProduction::familyFromAgreedIndex_data()
{
    QTest::addColumn<int>("garbledIndex"); // what the detection reads instead of 134
    QTest::newRow("as another family's index") << 129;
    QTest::newRow("as an index of no family") << 135;
}

void TestProduction::familyFromAgreedIndex()
{
    QFETCH(int, garbledIndex);
    setUp({{sim::Family::SingleChannel}}, 1);
    const MemLocation low{SettingsMap::ProductIndexHigh.bank,
                          SettingsMap::ProductIndexHigh.location + 1};
    int original = -1;
    // From the detection's start to the identity's: the index reads wrong.
    m_board->react = [&](int station, const QString &text) {
        operate(station, text);
        if (text == QLatin1String("detecting the driver") || text == "reading the identity")
            m_lines.at(0)->beforeFrame = [&, text](sim::SimDevice &driver) {
                if (original < 0)
                    original = driver.memory(low.bank, low.location);
                driver.setMemory(low.bank, low.location,
                                 text == "reading the identity" ? original : garbledIndex);
            };
    };
    Station &station = *m_stations.at(0);
    QVERIFY(station.findTool() && station.openDatabase());
    station.run();
    station.release();
    QCOMPARE(original, 134);
    QVERIFY2(!m_board->lines().filter("detecting the driver").isEmpty(),
             qPrintable(m_board->lines().join('\n')));
    const QList<QStringList> rows = CsvText::read(m_dir->filePath("log.csv"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(1).at(8) + ' ' + rows.at(1).at(9) + ' ' + rows.at(1).at(10),
             QStringLiteral("pass  "));
    QCOMPARE(rows.at(1).mid(2, 5), R1cIdentity);
    compareLogAndDatabase();
}

// A record that cannot be written (the log's disk, the journal) stops the
// run after the step the station is in, naming the driver left without one.
void TestProduction::recordFailureStops_data()
{
    QTest::addColumn<bool>("journal");
    QTest::newRow("log") << false;
    QTest::newRow("journal") << true;
}

void TestProduction::recordFailureStops()
{
    QFETCH(bool, journal);
    setUp({{sim::Family::SingleChannel}}, 0);
    int passes = 0;
    m_board->react = [&](int station, const QString &text) {
        operate(station, text);
        if (text.startsWith("PASS"))
            ++passes;
        // The second driver's record fails.
        if (passes == 1 && text == QLatin1String("reading the identity")) {
            if (!journal) {
                m_syncFails = true;
                return;
            }
            // The journal's table gone under the station, as a journal that
            // fails mid-run.
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "saboteur");
            other.setDatabaseName(m_job.journal);
            QVERIFY(other.open());
            QVERIFY(QSqlQuery(other).exec("ALTER TABLE journal RENAME TO journal_gone"));
            other.close();
        }
    };
    Station &station = *m_stations.at(0);
    QVERIFY(station.findTool() && station.openDatabase());
    station.run();
    station.release();
    QSqlDatabase::removeDatabase("saboteur");

    QVERIFY(m_control->recordBroken());
    QVERIFY(m_control->stopping());
    QCOMPARE(passes, 1);
    QCOMPARE(station.passed(), 2);
    const QList<QStringList> rows = CsvText::read(m_dir->filePath("log.csv"));
    if (!journal) {
        QVERIFY2(station.endMessage().endsWith(
                     " (the last driver, passed, has no record); the run stops"),
                 qPrintable(station.endMessage()));
        // The first driver's row only.
        QCOMPARE(rows.size(), 2);
        return;
    }
    // The log is the station's own record: the second driver's row is there,
    // saying what it lacks, and the station says where it is missing.
    QVERIFY2(station.endMessage().endsWith(" (the last driver, passed, is in the log "
                                           + m_dir->filePath("log.csv")
                                           + " but not in the journal); the run stops"),
             qPrintable(station.endMessage()));
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(2).at(8), QStringLiteral("pass"));
    QCOMPARE(rows.at(2).mid(2, 5), R1cIdentity);
    QCOMPARE(rows.at(2).at(10), QStringLiteral("not checked for a duplicate and not in the "
                                               "journal: the journal failed"));
}

// The tool pulled while the profile is written: the driver's row says so,
// the station stops, and the failure is the tool's.
void TestProduction::toolPulledMidApply()
{
    setUp({{sim::Family::SingleChannel}}, 0);
    m_board->react = [&](int station, const QString &text) {
        operate(station, text);
        if (text == QLatin1String("applying the profile"))
            m_lines.at(0)->pullTool();
    };
    Station &station = *m_stations.at(0);
    QVERIFY(station.findTool() && station.openDatabase());
    station.run();
    station.release();
    QVERIFY(station.toolLost());
    // Cut off by the station's tool: neither passed nor failed.
    QCOMPARE(station.faults(), 1);
    QCOMPARE(station.failed(), 0);
    QCOMPARE(station.endMessage(), QStringLiteral("the DALI interface tool on bench-1 stopped "
                                                  "answering (unplugged?); this station stops"));
    // The board counts the cut-off driver as the summary does: no failure.
    QCOMPARE(m_board->countLines().value(m_board->countLines().size() - 1),
             QStringLiteral("bench-1: 0/0"));
    const QList<QStringList> rows = CsvText::read(m_dir->filePath("log.csv"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(1).mid(8, 3),
             (QStringList{"fault", "apply", "the DALI interface tool was lost"}));
    compareLogAndDatabase();
}

// On a board whose lines stay, a result stays on its line while the
// station waits for the next driver and at least 5 s (on the station's
// clock) after it came, however soon the next driver arrives; the running
// counts follow every driver.
void TestProduction::boardHoldsResults()
{
    setUp({{sim::Family::SingleChannel, sim::Family::ThreeChannel}}, 3);
    m_board->holds = true;
    Station &station = *m_stations.at(0);
    QVERIFY(station.findTool() && station.openDatabase());
    station.run();
    station.release();
    QCOMPARE(m_board->countLines(),
             (QStringList{"bench-1: 1/0", "bench-1: 1/1", "bench-1: 2/1 dup 1"}));
    using Tone = StationOutput::Tone;
    const auto shown = m_board->shown();
    int results = 0;
    for (int i = 0; i < shown.size(); ++i) {
        if (shown.at(i).tone != Tone::Pass && shown.at(i).tone != Tone::Duplicate
            && shown.at(i).tone != Tone::Fail)
            continue;
        ++results;
        // Until the next station's work shows, the line is this result.
        int next = i + 1;
        while (next < shown.size() && shown.at(next).tone == shown.at(i).tone) {
            QVERIFY2(shown.at(next).text.startsWith(shown.at(i).text.section(" - ", 0, 0)),
                     qPrintable(shown.at(next).text));
            ++next;
        }
        if (next == shown.size())
            break;
        QVERIFY2(shown.at(next).tone != Tone::Idle, qPrintable(shown.at(next).text));
        if (shown.at(next).tone == Tone::Working)
            QVERIFY2(shown.at(next).at - shown.at(i).at >= StationOutput::ResultHoldMs,
                     qPrintable(QString::number(shown.at(next).at - shown.at(i).at)));
        i = next - 1;
    }
    QCOMPARE(results, 3);
}

// Two stations in their threads share --count; the summary counts each.
void TestProduction::stationsInThreads()
{
    using F = sim::Family;
    setUp({{F::SingleChannel}, {F::SingleChannel, F::ThreeChannel}}, 4);
    const ProductionLine::Outcome outcome =
        ProductionLine::run(m_stations, *m_control, *m_board);
    QVERIFY(!outcome.notStarted);
    QCOMPARE(outcome.passed + outcome.failed, 4);
    QVERIFY(!outcome.recordBroken && !outcome.toolLost);
    const QStringList notes = m_board->notes();
    QCOMPARE(notes.first(), QStringLiteral("summary:"));
    QCOMPARE(notes.last(), QStringLiteral("total: %1 passed, %2 failed")
                               .arg(outcome.passed)
                               .arg(outcome.failed));
    QVERIFY(notes.contains(QStringLiteral("station bench-1: %1 passed, 0 failed")
                               .arg(m_stations.at(0)->passed())));
    compareLogAndDatabase();
}

// The same station against ModelGear, a gear model that shares no code with
// the simulator: the record carries the identity the model holds, and the
// model holds exactly the profile's bytes (worked out here from the profile's
// values), the unlock keys of the banks written and the dim level; a write
// the model echoes without keeping fails the driver at its read-back.
void TestProduction::independentModel_data()
{
    QTest::addColumn<int>("productIndex");
    QTest::addColumn<QString>("fault"); // "lost B:L", "refused B:L" or empty
    QTest::addColumn<QString>("outcome"); // "pass" or "step: message"

    QTest::newRow("single-channel driver") << 134 << QString() << "pass";
    QTest::newRow("a write echoed but not kept")
        << 134 << "lost 6:63"
        << "verify: the driver does not hold what was written: OTP on LED fixture (bank 6 "
           "location 63 holds 229, 1 was written)"; // the model's first byte there
    // The bank's run ends there; the next bank is still written.
    QTest::newRow("a write not answered")
        << 134 << "refused 4:13" << "apply: the driver did not confirm: OTP on LED fixture";
    QTest::newRow("three-channel driver, single-channel profile")
        << 129 << QString() << "detect: the driver is NELO-R3C but the profile is for NELO-R1C";
}

void TestProduction::independentModel()
{
    QFETCH(int, productIndex);
    QFETCH(QString, fault);
    QFETCH(QString, outcome);
    const quint64 gtin = 4012345000017ULL, identification = 0x0102030405060708ULL;
    auto model = std::make_shared<ModelGear>(gtin, identification, 7, 3, productIndex);
    const QPair<int, int> faulty{fault.section(' ', 1).section(':', 0, 0).toInt(),
                                 fault.section(':', 1).toInt()};
    if (!fault.isEmpty())
        model->setWriteFault(faulty.first, faulty.second,
                             fault.startsWith("lost") ? ModelGear::WriteFault::Lost
                                                      : ModelGear::WriteFault::Refused);
    auto peer = std::make_shared<ScriptPeer>(
        [model](const QByteArray &frame, int *delayMs) { return model->answer(frame, delayMs); });
    m_board = std::make_unique<BoardRecorder>(QStringList{"bench-1"});
    m_control = std::make_unique<RunControl>(1, m_interrupted);
    m_stations.push_back(std::make_unique<Station>(
        0, "bench-1",
        std::make_unique<RigTool>("ttyUSB0", peer, std::make_shared<VirtualClock>()), m_job,
        *m_log, *m_board, *m_control));
    Station &station = *m_stations.at(0);
    QVERIFY(station.findTool() && station.openDatabase());
    station.run();
    station.release();

    const QList<QStringList> rows = CsvText::read(m_dir->filePath("log.csv"));
    QCOMPARE(rows.size(), 2);
    const QStringList &row = rows.at(1);
    QCOMPARE(row.at(8) == "pass" ? row.at(8) : row.at(9) + ": " + row.at(10), outcome);
    // Family, product index, GTIN, identification number, firmware version.
    QCOMPARE(row.mid(2, 5),
             (QStringList{productIndex == 134 ? "NELO-R1C" : "NELO-R3C",
                          QString::number(productIndex), QString::number(gtin),
                          QString::number(identification), "7.3"}));
    QCOMPARE(row.at(13), QStringLiteral("1"));

    // The single-channel profile: bus power on, 1400 mA on output 1, OTP 95
    // and 105 C, NTC 10 kOhm; 0x55 in each written bank's lock byte.
    QMap<QPair<int, int>, int> expected{{{201, 6}, 1},  {{3, 4}, 1400 / 256},
                                        {{3, 5}, 1400 % 256}, {{4, 11}, 95},
                                        {{4, 13}, 105}, {{6, 63}, 1}};
    for (int bank : {201, 3, 4, 6})
        expected.insert({bank, 2}, 0x55);
    if (outcome.startsWith("detect")) {
        QVERIFY(model->changed().isEmpty()); // nothing written to a driver of another family
        QCOMPARE(model->level(), 254);
    } else {
        if (!fault.isEmpty())
            expected.remove(faulty);
        QCOMPARE(model->changed(), expected);
        QCOMPARE(model->level(), 200);
    }
    compareLogAndDatabase();
}

QTEST_GUILESS_MAIN(TestProduction)
#include "tst_production.moc"
