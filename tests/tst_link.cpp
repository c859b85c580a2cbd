// Tests of the tool link: frames, pauses and reply polls on virtual time, the
// reply rules, the port watcher and the start-up port scan.

#include "core/addon/daliconfig.h"
#include "core/startup/driverdetect.h"
#include "core/driver/driverops.h"
#include "core/link/bankaccess.h"
#include "support/gearrig.h"
#include "support/linkrig.h"
#include "support/scriptpeer.h"
#include "sim/simdevice.h"
#include "core/link/toolframes.h"
#include "core/link/dalicommands.h"
#include "core/link/dalirun.h"
#include "core/link/framedecoder.h"
#include "core/firmware/blprotocol.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray out;
    for (int b : list)
        out.append(static_cast<char>(b));
    return out;
}

// The driver detection's presence query.
QByteArray presenceQuery()
{
    return ToolFrame::command<DaliCommands::rowOf("QUERY CONTROL GEAR PRESENT")>();
}

// A catalogue that counts how often it was asked.
class CountingCatalogue : public PortCatalogue
{
public:
    QList<PortInfo> ports() const override
    {
        ++polls;
        return {};
    }
    mutable std::atomic<int> polls{0};
};

} // namespace

class TestLink : public QObject
{
    Q_OBJECT

private slots:
    void readFramesAndSpacing();
    void writeFramesAndSpacing();
    void replyRules_data();
    void replyRules();
    void writeReturnsDriverAnswer();
    void noReplyWaitsOnlyThePollWindow();
    void splitReplyIsCutShort();
    void replyFaults_data();
    void replyFaults();
    void unansweredDtrLoadFailsRead();
    void notConnectedSendsNothing();
    void portVanishesMidExchange();
    void actualLevelReadEndsWhereTheToolVanishes();
    void sendFrameDiscardsEarlierInput();
    void lockKeepsTransactionsWhole();
    void simulatedDriverRoundTrip();
    void timedReplyRead_data();
    void timedReplyRead();
    void fastRunFramesAndSpacing();
    void fastRunFallsBack_data();
    void fastRunFallsBack();
    void fastSpansLoadWhereNeeded();
    void fastWritesAcrossBanks_data();
    void fastWritesAcrossBanks();
    void runFollowsTheRow_data();
    void runFollowsTheRow();

    void toolFrames_data();
    void toolFrames();
    void commandTableRowsAreDistinct();
    void decodeSent_data();
    void decodeSent();
    void decodeSecondCopy_data();
    void decodeSecondCopy();
    void decodeReply_data();
    void decodeReply();
    void linkRecordsFramesAndReplies();
    void recordsMissingAndLateReplies();

    void namedSerialPortForms_data();
    void namedSerialPortForms();
    void scanWithoutPorts();
    void toolLossInTheRecord();
    void toolLossNoticedByTheWatcher();
    void scanFindsToolOnSecondPort();
    void scanOpensHyphenatedPortWhole_data();
    void scanOpensHyphenatedPortWhole();
    void scanWrongAnswerAndUnopenablePort();
    void scanNeedsRunningWatcher();
    void unplugAndPlugIn();
    void stopWatcherTwice();
};

void TestLink::readFramesAndSpacing()
{
    LinkRig rig;
    auto peer = std::make_shared<ScriptPeer>(ScriptPeer::fixed(bytes({1, 42})));
    rig.addPort("ttyS0", peer);
    rig.connectTo("ttyS0");
    rig.clock->advanceTo(1000);

    QCOMPARE(rig.link->ReadMemBank(3, 7), 42);

    const auto w = peer->writes();
    QCOMPARE(w.size(), 3);
    QCOMPARE(w[0].bytes, bytes({195, 3, 1}));
    QCOMPARE(w[1].bytes, bytes({163, 7, 1}));
    QCOMPARE(w[2].bytes, bytes({255, 197, 3}));
    QCOMPARE(w[0].at, 1000);
    QCOMPARE(w[1].at, 1100);
    QCOMPARE(w[2].at, 1200);
    // The reply came 20 ms after the last frame: found by the first 0.1-s poll.
    QCOMPARE(rig.clock->now(), 1300);
}

void TestLink::writeFramesAndSpacing()
{
    LinkRig rig;
    auto peer = std::make_shared<ScriptPeer>([](const QByteArray &f, int *) {
        return bytes({1, static_cast<quint8>(f.at(1))});
    });
    rig.addPort("ttyS0", peer);
    rig.connectTo("ttyS0");

    QCOMPARE(rig.link->WriteMemBank(3, 8, 226), 226);

    const auto w = peer->writes();
    const QList<QByteArray> expected = {bytes({195, 3, 1}), bytes({163, 8, 1}),
                                        bytes({255, 129, 2}), bytes({255, 129, 1}),
                                        bytes({199, 226, 3})};
    QCOMPARE(w.size(), expected.size());
    for (int i = 0; i < w.size(); ++i) {
        QCOMPARE(w[i].bytes, expected[i]);
        QCOMPARE(w[i].at, qint64(100 * i));
    }
    QCOMPARE(rig.clock->now(), 500);
}

void TestLink::replyRules_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("expected");
    QTest::newRow("zero is a value") << bytes({1, 0}) << 0;
    QTest::newRow("value 255") << bytes({1, 255}) << 255;
    QTest::newRow("extra bytes are no reply") << bytes({1, 17, 99, 4}) << 65535;
    QTest::newRow("status not 1") << bytes({0, 5}) << 65535;
    QTest::newRow("status 2") << bytes({2, 5}) << 65535;
    QTest::newRow("single byte") << bytes({1}) << 65535;
    QTest::newRow("no reply") << QByteArray() << 65535;
}

void TestLink::replyRules()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, expected);
    LinkRig rig;
    auto peer = std::make_shared<ScriptPeer>([reply](const QByteArray &f, int *) {
        // Only the last frame of each operation gets the reply under test;
        // the others get a plain success the link must throw away.
        const quint8 first = static_cast<quint8>(f.at(0));
        const bool last = first == 199 || (first == 255 && static_cast<quint8>(f.at(1)) == 197);
        return last ? reply : bytes({1, 0});
    });
    rig.addPort("ttyS0", peer);
    rig.connectTo("ttyS0");
    QCOMPARE(rig.link->ReadMemBank(1, 2), expected);
    QCOMPARE(rig.link->WriteMemBank(1, 2, 7), expected);
}

void TestLink::writeReturnsDriverAnswer()
{
    LinkRig rig;
    rig.addPort("ttyS0", std::make_shared<ScriptPeer>(ScriptPeer::fixed(bytes({1, 9}))));
    rig.connectTo("ttyS0");
    QCOMPARE(rig.link->WriteMemBank(4, 11, 95), 9);
}

void TestLink::noReplyWaitsOnlyThePollWindow()
{
    LinkRig rig;
    auto peer = std::make_shared<ScriptPeer>(ScriptPeer::fixed(QByteArray()));
    rig.addPort("ttyS0", peer);
    rig.connectTo("ttyS0");
    QCOMPARE(rig.link->ReadMemBank(0, 3), 65535);
    // Two pauses of 0.1 s, then two polls of 0.1 s after the last frame.
    QCOMPARE(peer->writes().last().at, 200);
    QCOMPARE(rig.clock->now(), 400);
}

void TestLink::splitReplyIsCutShort()
{
    // The poll returns at the first check that finds bytes: a status byte
    // whose value byte comes later reads as a failure.
    LinkRig rig;
    std::shared_ptr<ScriptPeer> peer;
    peer = std::make_shared<ScriptPeer>([&peer](const QByteArray &f, int *d) {
        *d = 20;
        if (static_cast<quint8>(f.at(1)) == 197)
            return bytes({1});
        return bytes({1, 0});
    });
    rig.addPort("ttyS0", peer);
    rig.connectTo("ttyS0");
    peer->pushAt(bytes({33}), 200 + 150);
    QCOMPARE(rig.link->ReadMemBank(2, 3), 65535);
}

Q_DECLARE_METATYPE(DetectOutcome)

// A tool that answers late, twice or with extra bytes: every exchange ends in
// its true value or a failure, never in a wrong value taken for the answer,
// and the link is back in step once the tool behaves again.
void TestLink::replyFaults_data()
{
    QTest::addColumn<QByteArray>("extraBytes");
    QTest::addColumn<int>("duplicateAfterMs");
    QTest::addColumn<int>("lateMs");
    QTest::addColumn<DetectOutcome>("detected");
    QTest::addColumn<int>("channelMask");  // read of bank 3 location 3 (7)
    QTest::addColumn<int>("goodWrite");    // 5 to bank 4 location 11, unlocked
    QTest::addColumn<int>("refusedWrite"); // 5 to a read-only location
    QTest::addColumn<int>("level");        // store actual level, then query DTR0
    QTest::addColumn<int>("powerOnLevel"); // a setting's run: DTR0, set twice, query

    const int failed = UARTSerial::ReadFailed;
    QTest::newRow("in time") << QByteArray() << -1 << 0 << DetectOutcome::ThreeChannelFamily
                             << 7 << 5 << failed << 254 << 200;
    QTest::newRow("extra byte") << bytes({0x4D}) << -1 << 0 << DetectOutcome::NoAnswerAtAll
                                << failed << failed << failed << failed << failed;
    // Each duplicate lands in the window of the exchange after the next, the
    // answer 5 to the good write in that of the refused write.
    QTest::newRow("late duplicate") << QByteArray() << 470 << 0
                                    << DetectOutcome::ProductIndexFailed << 7 << failed
                                    << failed << 254 << 200;
    QTest::newRow("100 ms late") << QByteArray() << -1 << 100
                                 << DetectOutcome::ProductIndexFailed << failed << failed
                                 << failed << failed << failed;
    // The presence reply comes in the window of the bootloader request.
    QTest::newRow("200 ms late") << QByteArray() << -1 << 200 << DetectOutcome::NoAnswerAtAll
                                 << failed << failed << failed << failed << failed;
}

void TestLink::replyFaults()
{
    QFETCH(QByteArray, extraBytes);
    QFETCH(int, duplicateAfterMs);
    QFETCH(int, lateMs);
    QFETCH(DetectOutcome, detected);
    QFETCH(int, channelMask);
    QFETCH(int, goodWrite);
    QFETCH(int, refusedWrite);
    QFETCH(int, level);
    QFETCH(int, powerOnLevel);

    LinkRig rig;
    auto gear = std::make_shared<sim::SimDevice>(sim::Family::ThreeChannel);
    rig.addPort("ttyS0", gear);
    rig.connectTo("ttyS0");
    sim::Faults faults;
    faults.extraReplyBytes = extraBytes;
    faults.duplicateAfterMs = duplicateAfterMs;
    faults.extraDelayMs = lateMs;
    gear->setFaults(faults);

    QCOMPARE(DriverDetect::detect(*rig.link, [](DetectOutcome) {}), detected);
    QCOMPARE(rig.link->ReadMemBank(3, 3), channelMask);
    rig.link->WriteMemBank(4, 2, 85);
    QCOMPARE(rig.link->WriteMemBank(4, 11, 5), goodWrite);
    QCOMPARE(rig.link->WriteMemBank(2, 3, 5), refusedWrite);
    QCOMPARE(DriverOps::readActualLevel(*rig.link), level);
    const DaliConfig::SettingResult setting =
        DaliConfig::applySetting(*rig.link, DaliConfig::Setting::PowerOnLevel, 200);
    QCOMPARE(setting.ok ? setting.answer : UARTSerial::ReadFailed, powerOnLevel);

    // The gear took every frame; only the tool's answers were off. Once they
    // are right again (and the duplicates under way have come), so is the link.
    gear->setFaults({});
    rig.clock->advanceTo(rig.clock->now() + 1000);
    QCOMPARE(rig.link->ReadMemBank(3, 3), 7);
    QCOMPARE(rig.link->ReadMemBank(4, 11), 5);
}

// A DTR load that the tool does not answer before the next frame goes out
// means its answer comes late, into a later window: the read fails, with its
// frames and pauses as usual.
void TestLink::unansweredDtrLoadFailsRead()
{
    LinkRig rig;
    auto peer = std::make_shared<ScriptPeer>([](const QByteArray &f, int *d) {
        *d = 120;
        return bytes({1, static_cast<quint8>(f.at(0)) == 195 ? 66 : 9});
    });
    rig.addPort("ttyS0", peer);
    rig.connectTo("ttyS0");
    QCOMPARE(rig.link->ReadMemBank(3, 3), 65535);
    const auto w = peer->writes();
    QCOMPARE(w.size(), 3);
    QCOMPARE(w[2].at, 200);
}

void TestLink::notConnectedSendsNothing()
{
    LinkRig rig;
    auto peer = std::make_shared<ScriptPeer>(ScriptPeer::fixed(bytes({1, 1})));
    rig.addPort("ttyS0", peer);
    rig.transport->open("ttyS0", 500);
    QVERIFY(!rig.link->ConnectedState);
    QCOMPARE(rig.link->ReadMemBank(2, 3), 65535);
    QCOMPARE(rig.link->WriteMemBank(3, 2, 85), 65535);
    QVERIFY(peer->writes().isEmpty());
    QCOMPARE(rig.clock->now(), 0);
}

void TestLink::portVanishesMidExchange()
{
    LinkRig rig;
    auto peer = std::make_shared<ScriptPeer>(ScriptPeer::fixed(bytes({1, 5})));
    peer->vanishAfterWrites(2);
    rig.addPort("ttyS0", peer);
    rig.connectTo("ttyS0");
    QCOMPARE(rig.link->WriteMemBank(3, 4, 4), 65535);
    QCOMPARE(peer->writes().size(), 2);
    QVERIFY(rig.clock->now() <= 200);
    QVERIFY(!rig.transport->isOpen());
    QVERIFY(rig.transport->hasError());
    // Nothing more reaches the port, and every later operation fails at once.
    QCOMPARE(rig.link->ReadMemBank(3, 4), 65535);
    QCOMPARE(peer->writes().size(), 2);
}

// The port goes with the first copy of STORE ACTUAL LEVEL IN DTR0: the read
// fails there, with no pause and nothing more sent.
void TestLink::actualLevelReadEndsWhereTheToolVanishes()
{
    LinkRig rig;
    auto peer = std::make_shared<ScriptPeer>(ScriptPeer::fixed(bytes({1, 5})));
    peer->vanishAfterWrites(1);
    rig.addPort("ttyS0", peer);
    rig.connectTo("ttyS0");
    QCOMPARE(DriverOps::readActualLevel(*rig.link), 65535);
    QCOMPARE(peer->writes().size(), 1);
    QCOMPARE(rig.clock->now(), 0);
}

void TestLink::sendFrameDiscardsEarlierInput()
{
    LinkRig rig;
    auto peer = std::make_shared<ScriptPeer>(ScriptPeer::fixed(bytes({1, 77}), 30));
    rig.addPort("ttyS0", peer);
    rig.connectTo("ttyS0");
    // Stale bytes that were waiting before the frame must not be taken as its reply.
    peer->pushAt(bytes({1, 13}), 0);
    rig.clock->advanceTo(5);
    QVERIFY(rig.link->SendFrame(presenceQuery()));
    QCOMPARE(rig.link->WaitForAck(2), bytes({1, 77}));
}

void TestLink::lockKeepsTransactionsWhole()
{
    LinkRig rig;
    auto peer = std::make_shared<ScriptPeer>(ScriptPeer::fixed(bytes({1, 1}), 10));
    rig.addPort("ttyS0", peer);
    rig.connectTo("ttyS0");

    QThread *worker = QThread::create([&] {
        for (int i = 0; i < 20; ++i)
            rig.link->WriteMemBank(200, i, i);
    });
    worker->start();
    for (int i = 0; i < 20; ++i)
        rig.link->ReadMemBank(100, i);
    worker->wait();
    delete worker;

    // Every read is DTR1, DTR0, READ with nothing of a write in between, and
    // every write is its five frames in a row.
    const auto w = peer->writes();
    QCOMPARE(w.size(), 20 * 3 + 20 * 5);
    int i = 0;
    while (i < w.size()) {
        const quint8 bank = static_cast<quint8>(w[i].bytes.at(1));
        QCOMPARE(static_cast<quint8>(w[i].bytes.at(0)), quint8(195));
        const int n = bank == 100 ? 3 : 5;
        QCOMPARE(static_cast<quint8>(w[i + n - 1].bytes.at(2)), quint8(3));
        for (int k = 1; k < n - 1; ++k)
            QVERIFY(static_cast<quint8>(w[i + k].bytes.at(0)) != 195);
        i += n;
    }
}

void TestLink::simulatedDriverRoundTrip()
{
    LinkRig rig;
    auto gear = std::make_shared<sim::SimDevice>(sim::Family::ThreeChannel);
    rig.addPort("ttyS0", gear);
    rig.connectTo("ttyS0");

    // Product index 129 at bank 2, locations 3 and 4.
    QCOMPARE(rig.link->ReadMemBank(2, 3) * 256 + rig.link->ReadMemBank(2, 4), 129);
    // A locked bank refuses the write; the unlock opens it.
    QCOMPARE(rig.link->WriteMemBank(4, 11, 95), 65535);
    QCOMPARE(rig.link->WriteMemBank(4, 2, 85), 85);
    QCOMPARE(rig.link->WriteMemBank(4, 11, 95), 95);
    QCOMPARE(gear->memory(4, 11), 95);
    QCOMPARE(rig.link->ReadMemBank(4, 11), 95);
}

void TestLink::timedReplyRead_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("gapMs"); // between the reply's first byte and the rest
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("elapsed");
    QTest::newRow("stop byte ends at once") << bytes({1, 10}) << 0 << 500 << bytes({1, 10}) << 20;
    QTest::newRow("single byte waits the time-out")
        << bytes({1}) << 0 << 3000 << bytes({1}) << 3020;
    QTest::newRow("five bytes end the read")
        << bytes({0, 2, 3, 4, 5, 6}) << 0 << 500 << bytes({0, 2, 3, 4, 5}) << 20;
    QTest::newRow("nothing at all") << QByteArray() << 0 << 500 << QByteArray() << 500;
    QTest::newRow("rest after the time-out is left")
        << bytes({1, 2}) << 700 << 500 << bytes({1}) << 520;
}

void TestLink::timedReplyRead()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, gapMs);
    QFETCH(int, timeoutMs);
    QFETCH(QByteArray, expected);
    QFETCH(int, elapsed);
    LinkRig rig;
    auto peer = std::make_shared<ScriptPeer>(ScriptPeer::fixed(QByteArray()));
    rig.addPort("ttyS0", peer);
    rig.connectTo("ttyS0");
    if (!reply.isEmpty()) {
        peer->pushAt(reply.left(1), 20);
        peer->pushAt(reply.mid(1), 20 + gapMs);
    }
    rig.transport->setReadTimeout(timeoutMs);
    QCOMPARE(rig.transport->readReply(5, 10), expected);
    QCOMPARE(rig.clock->now(), qint64(elapsed));
}

// ---------------------------------------------------------------- discovery

namespace {
struct LogLine { qint64 at; QString text; };

QList<LogLine> runScan(LinkRig &rig)
{
    QList<LogLine> log;
    QObject::connect(rig.link.get(), &UARTSerial::SigLogMSG, [&](const QString &line) {
        log.append({rig.clock->now(), line});
    });
    rig.link->ScanALLPorts();
    return log;
}

QStringList texts(const QList<LogLine> &log)
{
    QStringList out;
    for (const auto &l : log)
        out << l.text;
    return out;
}

// Starts the watcher and waits until it has listed `count` ports.
bool startWatcher(LinkRig &rig, int count)
{
    rig.link->StartScanSerialDetect();
    QElapsedTimer t;
    t.start();
    while (rig.link->watchedPorts().size() != count && t.elapsed() < 5000)
        QTest::qWait(10);
    return rig.link->watchedPorts().size() == count;
}
} // namespace

// The fast run: one DTR1 and DTR0 load, then READs 0.1 s apart that take the
// gear's DTR0 steps, every byte from its own location.
void TestLink::fastRunFramesAndSpacing()
{
    GearRig rig;
    rig.setBytes(1, 60, {11, 22, 33, 44});
    rig.clock->advanceTo(1000);

    QVector<int> read;
    QVERIFY(BankAccess::readRunFast(*rig.link, 1, 60, 4, &read).ok());
    QCOMPARE(QList<int>(read.begin(), read.end()), QList<int>({11, 22, 33, 44}));

    const auto log = rig.gear->frameLog();
    const QList<QByteArray> expected = {bytes({195, 1, 1}),   bytes({163, 60, 1}),
                                        bytes({255, 197, 3}), bytes({255, 197, 3}),
                                        bytes({255, 197, 3}), bytes({255, 197, 3})};
    QCOMPARE(log.size(), expected.size());
    for (int i = 0; i < log.size(); ++i) {
        QCOMPARE(log[i].bytes, expected[i]);
        QCOMPARE(log[i].timeMs, qint64(1000 + 100 * i));
    }
    // The last reply came within the first poll; nothing follows it.
    QCOMPARE(rig.clock->now(), 1600);
}

void TestLink::fastRunFallsBack_data()
{
    QTest::addColumn<int>("swallowed"); // the frame of the run the gear never hears, or -1
    QTest::addColumn<int>("absent");    // a location of bank 1 the gear lacks, or -1
    QTest::addColumn<QString>("frames");
    QTest::addColumn<int>("failedAt"); // -1: the run is done

    // B: DTR1 with the bank, L: DTR0 with the location, R: READ MEMORY LOCATION.
    QTest::newRow("READ unanswered") << 3 << -1 << "B1 L60 R R B1 L61 R L62 R R" << -1;
    QTest::newRow("last READ unanswered") << 5 << -1 << "B1 L60 R R R R B1 L63 R" << -1;
    // The gear answers the first READ from whatever its DTR0 held: not taken.
    QTest::newRow("DTR0 load unanswered") << 1 << -1 << "B1 L60 R B1 L60 R L61 R R R" << -1;
    QTest::newRow("absent location") << -1 << 61 << "B1 L60 R R B1 L61 R" << 61;
}

// A byte without a whole answer is read again on its own, and the run goes on
// from the next location; where that read fails too, the run fails there.
void TestLink::fastRunFallsBack()
{
    QFETCH(int, swallowed);
    QFETCH(int, absent);
    QFETCH(QString, frames);
    QFETCH(int, failedAt);

    GearRig rig;
    const QList<int> stored = {11, 22, 33, 44};
    rig.setBytes(1, 60, stored);
    if (absent >= 0)
        rig.gear->setMemory(1, absent, -1);
    QStringList sent;
    rig.port->onWrite = [&](const QByteArray &f) {
        rig.port->silenced = sent.size() == swallowed ? f : QByteArray();
        const int head = quint8(f.at(0));
        sent.append(head == 195   ? QString("B%1").arg(quint8(f.at(1)))
                    : head == 163 ? QString("L%1").arg(quint8(f.at(1)))
                    : f == bytes({255, 197, 3}) ? QString("R")
                                                : QString(f.toHex()));
    };

    QVector<int> read;
    const BankOutcome outcome = BankAccess::readRunFast(*rig.link, 1, 60, 4, &read);
    QCOMPARE(sent.join(' '), frames);
    if (failedAt < 0) {
        QVERIFY(outcome.ok());
        QCOMPARE(QList<int>(read.begin(), read.end()), stored);
    } else {
        QCOMPARE(outcome.kind, BankOutcome::Failed);
        QCOMPARE(outcome.location, failedAt);
        QCOMPARE(QList<int>(read.begin(), read.end()), stored.mid(0, failedAt - 60));
    }
}

namespace {
// A frame in short: B DTR1, L DTR0, R READ, E ENABLE WRITE MEMORY, K the
// unlock key written, W another memory write.
QString shortName(const QByteArray &f)
{
    const int head = quint8(f.at(0));
    if (head == 195)
        return QString("B%1").arg(quint8(f.at(1)));
    if (head == 163)
        return QString("L%1").arg(quint8(f.at(1)));
    if (f == bytes({255, 197, 3}))
        return "R";
    if (head == 255 && quint8(f.at(1)) == 0x81)
        return "E";
    if (head == 0xC7)
        return quint8(f.at(1)) == 0x55 ? "K" : "W";
    return QString(f.toHex());
}
} // namespace

// Spans in one run: DTR1 only where the bank changes, DTR0 only where the
// location is not the next one, and a span read again costs one DTR0 load.
void TestLink::fastSpansLoadWhereNeeded()
{
    GearRig rig;
    rig.setBytes(1, 60, {11, 22, 33});
    rig.setBytes(2, 3, {44, 55});
    QVector<int> read;
    QVERIFY(BankAccess::readSpansFast(*rig.link, {{1, 60, 3}, {1, 60, 3}, {2, 3, 2}}, &read).ok());
    QCOMPARE(QList<int>(read.begin(), read.end()), QList<int>({11, 22, 33, 11, 22, 33, 44, 55}));
    QStringList sent;
    const auto log = rig.gear->frameLog();
    for (const auto &f : log)
        sent.append(shortName(f.bytes));
    QCOMPARE(sent.join(' '), QString("B1 L60 R R R L60 R R R B2 L3 R R"));
    for (int i = 1; i < log.size(); ++i)
        QCOMPARE(log[i].timeMs - log[i - 1].timeMs, qint64(100));
}

// Writes over two banks under one write access: the first bank unlocked in
// full, the next by DTR1, DTR0 = 2 and its key; a write whose answer is lost,
// or a key, is done again in full, and the run goes on.
void TestLink::fastWritesAcrossBanks_data()
{
    QTest::addColumn<int>("swallowed"); // the frame the gear never hears, or -1
    QTest::addColumn<QString>("frames");

    QTest::newRow("every answer in") << -1 << "B3 L2 E E K W W L7 W B8 L2 K L4 W";
    QTest::newRow("a write's answer lost")
        << 6 << "B3 L2 E E K W W B3 L4 E E W L7 W B8 L2 K L4 W";
    QTest::newRow("the second bank's key lost")
        << 11 << "B3 L2 E E K W W L7 W B8 L2 K B8 L2 E E K L4 W";
}

void TestLink::fastWritesAcrossBanks()
{
    QFETCH(int, swallowed);
    QFETCH(QString, frames);
    GearRig rig;
    QStringList sent; // as the link sends them, the swallowed frame too
    rig.port->onWrite = [&](const QByteArray &f) {
        rig.port->silenced = sent.size() == swallowed ? f : QByteArray();
        sent.append(shortName(f));
    };
    rig.clock->advanceTo(1000);
    using namespace BankAccess;
    const QVector<BankRun> runs{{3, {{3, 7}, {4, 5}, {7, 9}}, Check::Echo, 200},
                                {8, {{4, 1}}, Check::Echo, 200}};
    const QVector<BankOutcome> outcomes = writeBanksFast(*rig.link, runs);
    QCOMPARE(outcomes.size(), 2);
    QVERIFY(outcomes.at(0).ok() && outcomes.at(1).ok());
    QCOMPARE(rig.memory(3, 3, 2), QList<int>({7, 5}));
    QCOMPARE(rig.memory(3, 7, 1), QList<int>({9}));
    QCOMPARE(rig.memory(8, 4, 1), QList<int>({1}));

    QCOMPARE(sent.join(' '), frames);
    // The link's pace between any two frames the gear heard, and the
    // driver's pause after each bank's key (its answer polled 0.1 s after
    // it) before the bank's first write, a DTR0 load in between counting
    // towards it.
    const auto log = rig.gear->frameLog();
    for (int i = 1; i < log.size(); ++i)
        QVERIFY2(log[i].timeMs - log[i - 1].timeMs >= 100, qPrintable(QString::number(i)));
    for (int i = 0; i < log.size(); ++i) {
        if (shortName(log[i].bytes) != "K")
            continue;
        int next = i + 1;
        while (next < log.size() && !shortName(log[next].bytes).startsWith('W')
               && shortName(log[next].bytes) != "K")
            ++next;
        if (next == log.size() || shortName(log[next].bytes) == "K")
            continue;
        QVERIFY2(log[next].timeMs - log[i].timeMs >= 300, qPrintable(QString::number(i)));
        if (swallowed < 0)
            QCOMPARE(log[next].timeMs - log[i].timeMs, qint64(300));
    }
}

void TestLink::namedSerialPortForms_data()
{
    QTest::addColumn<QStringList>("named"); // @ stands for the folder of the device nodes
    QTest::addColumn<QStringList>("expected");
    const QString byId = "@/by-id/usb-FTDI_FT232R_A1B2C3-if00-port0";
    QTest::newRow("system's name") << QStringList{"ttyUSB0"} << QStringList{"ttyUSB0", "ttyS0"};
    QTest::newRow("device path") << QStringList{"@/ttyUSB0"} << QStringList{"@/ttyUSB0", "ttyS0"};
    QTest::newRow("link by id") << QStringList{byId} << QStringList{byId, "ttyS0"};
    QTest::newRow("pseudo-terminal in no system list")
        << QStringList{"@/pts7"} << QStringList{"@/pts7", "ttyS0", "ttyUSB0"};
    QTest::newRow("three names of one device count once")
        << QStringList{byId, "@/ttyUSB0", "ttyUSB0", "@/pts7", "@/by-id/../pts7"}
        << QStringList{byId, "@/pts7", "ttyS0"};
    QTest::newRow("absent device, dangling link, folder")
        << QStringList{"@/ttyACM0", "@/by-id/unplugged", "@", "ttyACM0"}
        << QStringList{"ttyS0", "ttyUSB0"};
}

// A named serial port is tried first in whatever form it is named, while its
// device is there; a device is tried once.
void TestLink::namedSerialPortForms()
{
    QFETCH(QStringList, named);
    QFETCH(QStringList, expected);
    QTemporaryDir dev;
    QVERIFY(dev.isValid());
    // Plain files stand for the device nodes; the catalogue only follows paths.
    for (const char *node : {"ttyS0", "ttyUSB0", "pts7"}) {
        QFile f(dev.filePath(node));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir(dev.path()).mkdir("by-id"));
    QVERIFY(QFile::link("../ttyUSB0",
                        dev.filePath("by-id/usb-FTDI_FT232R_A1B2C3-if00-port0")));
    QVERIFY(QFile::link("../ttyACM9", dev.filePath("by-id/unplugged")));
    auto system = std::make_shared<sim::ListPortCatalogue>();
    system->plug({"ttyS0", "built-in", dev.filePath("ttyS0")});
    system->plug({"ttyUSB0", "USB serial", dev.filePath("ttyUSB0")});
    for (QString &name : named)
        name.replace('@', dev.path());
    for (QString &name : expected)
        name.replace('@', dev.path());

    ToolPortCatalogue catalogue(system, named, {});
    QStringList names;
    for (const PortInfo &p : catalogue.ports())
        names.append(p.name);
    QCOMPARE(names, expected);
}

void TestLink::scanWithoutPorts()
{
    // The watcher raises nothing while no port exists.
    auto catalogue = std::make_shared<CountingCatalogue>();
    ThreadScanPortChange watcher(catalogue, std::make_shared<ShortSleepClock>());
    QSignalSpy changes(&watcher, &ThreadScanPortChange::ChangeState);
    watcher.start();
    QTRY_VERIFY(catalogue->polls >= 3);
    watcher.FlagStopThread = false;
    QVERIFY(watcher.wait(2000));
    QCOMPARE(changes.count(), 0);

    LinkRig rig;
    QVERIFY(startWatcher(rig, 0));
    const auto log = runScan(rig);
    QCOMPARE(texts(log), QStringList({"Start scan all connected ports.", "Can not find the tool."}));
    QVERIFY(!rig.link->ConnectedState);
}

// A tool that goes away: the record says so once, with its port, and each
// later operation that sends nothing says why, once; a port that never held
// the tool is no loss, and a tool found again ends it.
void TestLink::toolLossInTheRecord()
{
    LinkRig rig;
    rig.link->setOperation("Read before any scan");
    QCOMPARE(rig.link->ReadMemBank(2, 4), UARTSerial::ReadFailed);
    QVERIFY(!rig.link->SendFrame(presenceQuery()));
    QCOMPARE(rig.link->history().frames.size(), 0);

    auto peer = std::make_shared<ScriptPeer>(ScriptPeer::fixed(bytes({1, 5})));
    peer->vanishAfterWrites(3); // the tool check, then two frames of the read
    rig.addPort("ttyUSB0", peer);
    QVERIFY(startWatcher(rig, 1));
    rig.link->ScanALLPorts();
    QVERIFY(rig.link->ConnectedState);
    const auto lostLines = [&rig] {
        return rig.link->history().lines().filter("the DALI interface tool");
    };
    const QString tool = "the DALI interface tool on ttyUSB0 was lost (unplugged?)";

    rig.link->setOperation("Read OTP");
    QCOMPARE(rig.link->ReadMemBank(2, 4), UARTSerial::ReadFailed);
    QCOMPARE(rig.link->ReadMemBank(2, 5), UARTSerial::ReadFailed);
    QStringList lost = lostLines();
    QCOMPARE(lost.size(), 1);
    QVERIFY2(lost[0].endsWith("  " + tool + "  [Read OTP]"), qPrintable(lost[0]));
    QCOMPARE(rig.link->history().lines().last(), lost[0]);

    // The same operation again, and another once the watcher has noticed.
    for (const char *operation : {"Read OTP", "Read current"}) {
        rig.link->setOperation(operation);
        QCOMPARE(rig.link->ReadMemBank(2, 4), UARTSerial::ReadFailed);
        QCOMPARE(rig.link->WriteMemBank(2, 4, 1), UARTSerial::ReadFailed);
        rig.link->CheckPortConnectedState();
    }
    QVERIFY(!rig.link->ConnectedState);
    lost = lostLines();
    QCOMPARE(lost.size(), 3);
    QVERIFY2(lost[1].endsWith("  nothing sent: " + tool + "  [Read OTP]"), qPrintable(lost[1]));
    QVERIFY2(lost[2].endsWith("  nothing sent: " + tool + "  [Read current]"),
             qPrintable(lost[2]));
    QCOMPARE(peer->writes().size(), 3);

    // Plugged in again and found: its exchanges are plain frames once more.
    rig.ports->unplug("ttyUSB0");
    rig.addPort("ttyUSB1", std::make_shared<ScriptPeer>(ScriptPeer::fixed(bytes({1, 5}))));
    QTRY_COMPARE(rig.link->watchedPorts(), QStringList{"ttyUSB1"});
    rig.link->ScanALLPorts();
    QVERIFY(rig.link->ConnectedState);
    rig.link->setOperation("Read OTP");
    QCOMPARE(rig.link->ReadMemBank(2, 4), 5);
    rig.link->setOperation("Read current");
    QVERIFY(rig.link->SendFrame(presenceQuery()));
    QCOMPARE(lostLines().size(), 3);
    rig.link->StopScanSerialDetect();
}

// A device unplugged between operations leaves its port open without an
// error until something is sent: the watcher's notice is the loss, and the
// next operation says nothing was sent.
void TestLink::toolLossNoticedByTheWatcher()
{
    LinkRig rig;
    rig.addPort("ttyUSB0", std::make_shared<ScriptPeer>(ScriptPeer::fixed(bytes({1, 5}))));
    QVERIFY(startWatcher(rig, 1));
    rig.link->ScanALLPorts();
    QVERIFY(rig.link->ConnectedState);
    rig.link->setOperation("Read all information");
    QCOMPARE(rig.link->ReadMemBank(2, 4), 5);

    rig.ports->unplug("ttyUSB0");
    QTRY_VERIFY(!rig.link->ConnectedState);
    rig.link->setOperation("Read OTP");
    QCOMPARE(rig.link->ReadMemBank(2, 4), UARTSerial::ReadFailed);
    rig.link->StopScanSerialDetect();
    const QStringList lost = rig.link->history().lines().filter("the DALI interface tool");
    const QString tool = "the DALI interface tool on ttyUSB0 was lost (unplugged?)";
    QCOMPARE(lost.size(), 2);
    QVERIFY2(lost[0].endsWith("  " + tool + "  [Read all information]"), qPrintable(lost[0]));
    QVERIFY2(lost[1].endsWith("  nothing sent: " + tool + "  [Read OTP]"), qPrintable(lost[1]));
}

void TestLink::scanFindsToolOnSecondPort()
{
    LinkRig rig;
    rig.addPort("ttyS0", std::make_shared<sim::SilentPeer>());
    auto tool = std::make_shared<ScriptPeer>(ScriptPeer::fixed(bytes({1, 0}), 25));
    rig.addPort("ttyUSB0", tool);
    rig.addPort("ttyUSB1", std::make_shared<ScriptPeer>(ScriptPeer::fixed(bytes({1, 0}))));
    QVERIFY(startWatcher(rig, 3));

    const auto log = runScan(rig);
    QCOMPARE(texts(log), QStringList({"Start scan all connected ports.",
                                      "Start detect port: ttyS0 ",
                                      "Port: ttyS0 response time out.",
                                      "Start detect port: ttyUSB0 ",
                                      "Port: ttyUSB0 has been detected successfully"}));
    QCOMPARE(log[2].at - log[1].at, 500);
    QVERIFY(rig.link->ConnectedState);
    QCOMPARE(rig.link->portName(), QString("ttyUSB0"));
    const QList<PortProbe> probes = rig.link->lastScan();
    QCOMPARE(probes.size(), 2);
    QCOMPARE(probes.at(0).outcome, PortProbe::NoReply);
    QCOMPARE(probes.at(1).port, QString("ttyUSB0"));
    QCOMPARE(probes.at(1).outcome, PortProbe::Found);
    QCOMPARE(rig.transport->openLog(), QStringList({"ttyS0", "ttyUSB0"}));
    QVERIFY(rig.transport->isOpen());
    QCOMPARE(tool->writes().size(), 1);
    QCOMPARE(tool->writes().first().bytes, bytes({255, 144, 1}));

    // The watcher's first change notice, handled after the scan, keeps the link.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    rig.link->CheckPortConnectedState();
    QVERIFY(rig.link->ConnectedState);
    QCOMPARE(rig.link->ReadMemBank(2, 3), 0);
}

void TestLink::scanOpensHyphenatedPortWhole_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cutName"); // the name cut at its first hyphen
    QTest::newRow("macOS") << "cu.usbserial-A1" << "cu.usbserial";
    QTest::newRow("Linux by-id") << "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"
                                 << "/dev/serial/by-id/usb";
}

void TestLink::scanOpensHyphenatedPortWhole()
{
    QFETCH(QString, name);
    QFETCH(QString, cutName);
    LinkRig rig;
    // A silent device under the cut name: opening that would miss the tool.
    rig.addPort(cutName, std::make_shared<sim::SilentPeer>());
    auto tool = std::make_shared<ScriptPeer>(ScriptPeer::fixed(bytes({1, 0})));
    rig.transport->addPort(name, tool);
    rig.ports->plug({name, QStringLiteral("USB-Serial - FT232R - A1")});
    QVERIFY(startWatcher(rig, 2));

    const QStringList log = texts(runScan(rig));
    QVERIFY(log.contains("Port: " + name + " has been detected successfully"));
    QVERIFY(rig.link->ConnectedState);
    QCOMPARE(rig.link->portName(), name);
    QCOMPARE(rig.transport->openLog().last(), name);
    QCOMPARE(tool->writes().size(), 1);

    // The watcher lists the port under the same entry, so the link stays.
    rig.link->CheckPortConnectedState();
    QVERIFY(rig.link->ConnectedState);
}

void TestLink::scanWrongAnswerAndUnopenablePort()
{
    LinkRig rig;
    rig.addPort("ttyS0", std::make_shared<ScriptPeer>(ScriptPeer::fixed(bytes({1, 0}))), true);
    rig.addPort("ttyS1", std::make_shared<ScriptPeer>(ScriptPeer::fixed(bytes({0, 0}))));
    QVERIFY(startWatcher(rig, 2));
    const auto log = runScan(rig);
    QCOMPARE(texts(log), QStringList({"Start scan all connected ports.",
                                      "Start detect port: ttyS0 ",
                                      "Start detect port: ttyS1 ",
                                      "Port: ttyS1 response error.",
                                      "Can not find the tool."}));
    QVERIFY(!rig.link->ConnectedState);
    QVERIFY(!rig.transport->isOpen());
    // What each port was passed over for, beside the log's lines.
    const QList<PortProbe> probes = rig.link->lastScan();
    QCOMPARE(probes.size(), 2);
    QCOMPARE(probes.at(0).port, QString("ttyS0"));
    QCOMPARE(probes.at(0).outcome, PortProbe::NotOpened);
    QCOMPARE(probes.at(1).port, QString("ttyS1"));
    QCOMPARE(probes.at(1).outcome, PortProbe::WrongReply);
}

void TestLink::scanNeedsRunningWatcher()
{
    LinkRig rig;
    rig.addPort("ttyS0", std::make_shared<ScriptPeer>(ScriptPeer::fixed(bytes({1, 0}))));
    rig.link->ConnectedState = true;
    QCOMPARE(texts(runScan(rig)), QStringList({"Serial scan thread has been closed."}));
    QVERIFY(rig.link->ConnectedState);
    QVERIFY(rig.transport->openLog().isEmpty());
}

void TestLink::unplugAndPlugIn()
{
    LinkRig rig;
    auto tool = std::make_shared<ScriptPeer>(ScriptPeer::fixed(bytes({1, 3})));
    rig.addPort("ttyUSB0", tool);
    QVERIFY(startWatcher(rig, 1));
    runScan(rig);
    QVERIFY(rig.link->ConnectedState);

    // Another device plugged in: the list changes, the link stays.
    rig.addPort("ttyACM0", std::make_shared<sim::SilentPeer>());
    QTRY_COMPARE(rig.link->watchedPorts().size(), 2);
    QCoreApplication::processEvents();
    QVERIFY(rig.link->ConnectedState);

    // The tool unplugged: the flag drops and operations fail without traffic.
    rig.transport->unplug("ttyUSB0");
    rig.ports->unplug("ttyUSB0");
    QTRY_VERIFY(!rig.link->ConnectedState);
    const int sent = tool->writes().size();
    const qint64 before = rig.clock->now();
    QCOMPARE(rig.link->ReadMemBank(2, 3), 65535);
    QCOMPARE(rig.clock->now(), before);
    QCOMPARE(tool->writes().size(), sent);

    // Plugged back in: no rescan, the link stays lost.
    rig.addPort("ttyUSB0", tool);
    QTRY_COMPARE(rig.link->watchedPorts().size(), 2);
    QCoreApplication::processEvents();
    QVERIFY(!rig.link->ConnectedState);
}

void TestLink::stopWatcherTwice()
{
    LinkRig rig;
    QVERIFY(startWatcher(rig, 0));
    QVERIFY(rig.link->watcherRunning());
    rig.link->StopScanSerialDetect();
    QVERIFY(!rig.link->watcherRunning());
    rig.link->StopScanSerialDetect();
    QVERIFY(!rig.link->watcherRunning());
    QCOMPARE(texts(runScan(rig)), QStringList({"Serial scan thread has been closed."}));
}

// The bytes of the frames the program sends, built from the command tables,
// and the table's word on each: a frame sent as a first copy is a send-twice
// command, a frame whose backward frame is read is one the gear answers.
// A command run from its row: the DTR loads it is given (DTR2, DTR1, DTR0),
// ENABLE DEVICE TYPE where the row has a device type, the mode-2 and mode-1
// copies of a command sent twice, a query's answer, each frame 100 ms after
// the one before.
void TestLink::runFollowsTheRow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVector<int>>("operands"); // dtr0, dtr1, dtr2, parameter, address
    QTest::addColumn<int>("after");
    QTest::addColumn<QByteArrayList>("frames");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("endsAt");
    const int check = int(DaliRun::After::PauseAndCheck);
    QTest::newRow("memory read, bank and location loaded")
        << "READ MEMORY LOCATION" << QVector<int>{7, 3, -1, 0, 255} << check
        << QByteArrayList{bytes({195, 3, 1}), bytes({163, 7, 1}), bytes({255, 197, 3})} << 42
        << 300;
    QTest::newRow("all three registers, special command with its byte")
        << "WRITE MEMORY LOCATION" << QVector<int>{3, 4, 5, 9, 255} << check
        << QByteArrayList{bytes({197, 5, 1}), bytes({195, 4, 1}), bytes({163, 3, 1}),
                          bytes({199, 9, 3})}
        << 42 << 400;
    QTest::newRow("LED command: DTR0, device type, both copies")
        << "SELECT DIMMING CURVE (DTR0)" << QVector<int>{1, -1, -1, 0, 255} << check
        << QByteArrayList{bytes({163, 1, 1}), bytes({193, 6, 1}), bytes({255, 227, 2}),
                          bytes({255, 227, 1})}
        << int(DaliRun::Sent) << 400;
    QTest::newRow("LED query behind its device type")
        << "QUERY DIMMING CURVE" << QVector<int>{-1, -1, -1, 0, 255} << check
        << QByteArrayList{bytes({193, 6, 1}), bytes({255, 238, 3})} << 42 << 200;
    QTest::newRow("query to a short address")
        << "QUERY STATUS" << QVector<int>{-1, -1, -1, 0, 0x0B} << check
        << QByteArrayList{bytes({0x0B, 0x90, 3})} << 42 << 100;
    QTest::newRow("last frame of an operation: pause only")
        << "OFF" << QVector<int>{-1, -1, -1, 0, 255} << int(DaliRun::After::Pause)
        << QByteArrayList{bytes({255, 0, 1})} << int(DaliRun::Sent) << 100;
    QTest::newRow("the caller's own pause follows")
        << "RECALL MAX LEVEL" << QVector<int>{-1, -1, -1, 0, 255} << int(DaliRun::After::Nothing)
        << QByteArrayList{bytes({255, 5, 1})} << int(DaliRun::Sent) << 0;
    QTest::newRow("sent twice, the second copy ends the operation")
        << "STORE ACTUAL LEVEL IN DTR0" << QVector<int>{-1, -1, -1, 0, 255}
        << int(DaliRun::After::Nothing)
        << QByteArrayList{bytes({255, 0x21, 2}), bytes({255, 0x21, 1})} << int(DaliRun::Sent)
        << 100;
}

void TestLink::runFollowsTheRow()
{
    QFETCH(QString, name);
    QFETCH(QVector<int>, operands);
    QFETCH(int, after);
    QFETCH(QByteArrayList, frames);
    QFETCH(int, result);
    QFETCH(int, endsAt);
    const DaliCommands::Command *row = nullptr;
    for (const DaliCommands::Command &c : DaliCommands::Table)
        if (name == QLatin1String(c.name))
            row = &c;
    QVERIFY(row);

    LinkRig rig;
    auto peer = std::make_shared<ScriptPeer>(ScriptPeer::fixed(bytes({1, 42})));
    rig.addPort("ttyS0", peer);
    rig.connectTo("ttyS0");
    DaliRun::Operands o;
    o.dtr0 = operands[0];
    o.dtr1 = operands[1];
    o.dtr2 = operands[2];
    o.parameter = quint8(operands[3]);
    o.address = quint8(operands[4]);
    {
        DaliRun run(*rig.link);
        QCOMPARE(run.command(*row, o, DaliRun::After(after)), result);
        QVERIFY(run.inStep());
    }
    const auto w = peer->writes();
    QCOMPARE(w.size(), frames.size());
    for (int i = 0; i < w.size(); ++i) {
        QCOMPARE(w[i].bytes, frames[i]);
        QCOMPARE(w[i].at, qint64(100 * i));
    }
    QCOMPARE(rig.clock->now(), qint64(endsAt));
}

void TestLink::toolFrames_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("expected");
    using namespace ToolFrame;
    QTest::newRow("CMDCheckTool") << CMDCheckTool() << bytes({255, 0x90, 1});
    QTest::newRow("CMDDTR1") << CMDDTR1(3) << bytes({195, 3, 1});
    QTest::newRow("CMDDTR0") << CMDDTR0(4) << bytes({163, 4, 1});
    QTest::newRow("CMDReadMemLocation") << CMDReadMemLocation() << bytes({255, 0xC5, 3});
    QTest::newRow("CMDEnableMemBank2") << CMDEnableMemBank2() << bytes({255, 0x81, 2});
    QTest::newRow("CMDEnableMemBank1") << CMDEnableMemBank1() << bytes({255, 0x81, 1});
    QTest::newRow("CMDWriteMem") << CMDWriteMem(0x55) << bytes({199, 0x55, 3});
    QTest::newRow("presence query") << presenceQuery() << bytes({255, 0x91, 3});
    QTest::newRow("store actual level, first copy")
        << command<rowOf("STORE ACTUAL LEVEL IN DTR0")>() << bytes({255, 0x21, 2});
    QTest::newRow("query DTR0") << command<rowOf("QUERY CONTENT DTR0")>() << bytes({255, 0x98, 3});
    QTest::newRow("recall max level")
        << command<rowOf("RECALL MAX LEVEL")>() << bytes({255, 0x05, 1});
    QTest::newRow("direct arc power") << directArcPower(128) << bytes({254, 128, 1});
    QTest::newRow("enable device type 6") << DaliConfig::CMDEnableDeviceType6()
                                          << bytes({193, 6, 1});
    QTest::newRow("query status") << DaliConfig::CMDQueryStatus() << bytes({255, 0x90, 3});
    QTest::newRow("off") << DaliConfig::CMDOff() << bytes({255, 0x00, 1});
    QTest::newRow("up") << DaliConfig::CMDUp() << bytes({255, 0x01, 1});
    QTest::newRow("down") << DaliConfig::CMDDown() << bytes({255, 0x02, 1});
    QTest::newRow("recall min level") << DaliConfig::CMDRecallMinLevel()
                                      << bytes({255, 0x06, 1});
    QTest::newRow("select dimming curve, first copy") << DaliConfig::CMDSelectDimCurve2()
                                                      << bytes({255, 0xE3, 2});
    QTest::newRow("query dimming curve") << DaliConfig::CMDQueryDimCurve()
                                         << bytes({255, 0xEE, 3});
    QTest::newRow("CMDReadBLInfo") << CMDReadBLInfo() << bytes({250, 4, 1, 255});
    QTest::newRow("CMDReadBLInfo is CMDCheckkMCUMode")
        << Bootloader::CMDCheckkMCUMode() << bytes({250, 4, 1, 255});
}

void TestLink::toolFrames()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, expected);
    QCOMPARE(frame, expected);
    if (frame.size() != 3 || quint8(frame.at(0)) == ToolFrame::BroadcastDapc)
        return;
    const quint8 address = quint8(frame.at(0)), data = quint8(frame.at(1));
    const quint8 mode = quint8(frame.at(2));
    const bool special = address != ToolFrame::Broadcast;
    const DaliCommands::Command *c =
        special ? DaliCommands::find(DaliCommands::Addressing::Special, address)
                : DaliCommands::find(DaliCommands::Addressing::Gear, data);
    QVERIFY(c);
    if (mode == ToolFrame::SendTwice)
        QVERIFY2(c->sendTwice, c->name);
    if (mode == ToolFrame::Query)
        QVERIFY2(c->answer, c->name);
    QCOMPARE(c->deviceType == DaliCommands::LedDeviceType, !special && data >= 0xE0);
}

// Every opcode has at most one row, special commands sit where their address
// byte is taken for one (odd, 0xA1..0xCB), and every row has a name.
void TestLink::commandTableRowsAreDistinct()
{
    using namespace DaliCommands;
    for (const Addressing a : {Addressing::Gear, Addressing::Special}) {
        for (int op = 0; op < 256; ++op) {
            int rows = 0;
            for (const Command &c : Table) {
                if (c.addressing == a && op >= c.opcode && op - c.opcode < c.count)
                    ++rows;
            }
            QVERIFY2(rows <= 1, qPrintable(QString::number(op, 16)));
        }
    }
    for (const Command &c : Table) {
        QVERIFY(c.count >= 1);
        QVERIFY(c.name && *c.name);
        QVERIFY2(c.opcode + c.count <= 256, c.name);
        if (c.addressing == Addressing::Special) {
            QVERIFY2((c.opcode & 1) && c.opcode >= 0xA1 && c.opcode <= 0xCB, c.name);
            QCOMPARE(c.count, quint8(1));
        }
    }
}

void TestLink::decodeSent_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("meaning");
    QTest::newRow("DTR0 load") << ToolFrame::CMDDTR0(4) << "DTR0 = 4";
    QTest::newRow("DTR1 load") << ToolFrame::CMDDTR1(3) << "DTR1 = 3";
    QTest::newRow("DTR2 load") << bytes({0xC5, 7, 1}) << "DTR2 = 7";
    QTest::newRow("read memory") << ToolFrame::CMDReadMemLocation()
                                 << "READ MEMORY LOCATION, broadcast";
    QTest::newRow("write memory") << ToolFrame::CMDWriteMem(0x55)
                                  << "WRITE MEMORY LOCATION 0x55 (85)";
    QTest::newRow("enable write memory, first copy")
        << ToolFrame::CMDEnableMemBank2()
        << "ENABLE WRITE MEMORY, broadcast, sent twice (first copy)";
    QTest::newRow("enable write memory alone") << ToolFrame::CMDEnableMemBank1()
                                               << "ENABLE WRITE MEMORY, broadcast";
    QTest::newRow("tool check") << ToolFrame::CMDCheckTool()
                                << "tool check: QUERY STATUS, broadcast";
    QTest::newRow("query status, short address")
        << bytes({0x0B, 0x90, 3}) << "QUERY STATUS, short address 5";
    QTest::newRow("group command") << bytes({0x87, 0x00, 1}) << "OFF, group 3";
    QTest::newRow("broadcast unaddressed") << bytes({0xFD, 0x05, 1})
                                           << "RECALL MAX LEVEL, broadcast unaddressed";
    QTest::newRow("broadcast DAPC") << ToolFrame::directArcPower(128)
                                    << "DIRECT ARC POWER 128, broadcast";
    QTest::newRow("addressed DAPC") << bytes({0x0A, 0, 1})
                                    << "DIRECT ARC POWER 0, short address 5";
    QTest::newRow("DAPC mask") << bytes({0xFE, 0xFF, 1})
                               << "DIRECT ARC POWER MASK (stop fading), broadcast";
    QTest::newRow("enable device type 6") << bytes({0xC1, 6, 1}) << "ENABLE DEVICE TYPE 6";
    QTest::newRow("device type 6 command") << bytes({0xFF, 0xE3, 2})
        << "SELECT DIMMING CURVE (DTR0), broadcast, sent twice (first copy)";
    QTest::newRow("scene") << bytes({0xFF, 0x13, 1}) << "GO TO SCENE 3, broadcast";
    QTest::newRow("special command") << bytes({0xA1, 0, 1}) << "TERMINATE";
    QTest::newRow("reserved command") << bytes({0xFF, 0x31, 1})
                                      << "reserved command 0x31 (49), broadcast";
    QTest::newRow("unknown tool mode") << bytes({0xFF, 0x90, 4}) << "unknown frame";
    QTest::newRow("reserved address byte") << bytes({0xCC, 0x00, 1}) << "unknown frame";
    QTest::newRow("two bytes") << bytes({0xA3, 4}) << "unknown frame";
    QTest::newRow("nothing") << QByteArray() << "unknown frame";
    QTest::newRow("bootloader entry") << Bootloader::CMDEnterBL()
                                      << "bootloader: enter update mode";
    QTest::newRow("bootloader request") << Bootloader::CMDCheckkMCUMode()
                                        << "bootloader: information request";
    QTest::newRow("baud rate") << Bootloader::CMDBaudrate() << "bootloader: set baud rate";
    QTest::newRow("erase") << Bootloader::CMDEraseFlash()
                           << "bootloader: erase application flash";
    QTest::newRow("announcement") << Bootloader::CMDDownlaodInfo(512, 0x1234)
                                  << "bootloader: block announcement, 512 bytes, sum 4660";
    QTest::newRow("information item") << Bootloader::CMDWriteInfo(9, 70000)
                                      << "bootloader: information item 9 = 70000";
    QTest::newRow("exit") << Bootloader::CMDExit() << "bootloader: exit update mode";
    QByteArray badSum = Bootloader::CMDExit();
    badSum[3] = char(badSum.at(3) + 1);
    QTest::newRow("bootloader frame, wrong sum") << badSum << "unknown frame";
    QTest::newRow("image bytes") << QByteArray(512, char(0x3C)) << "firmware data, 512 bytes";
}

void TestLink::decodeSent()
{
    QFETCH(QByteArray, frame);
    QFETCH(QString, meaning);
    QCOMPARE(FrameDecoder::sent(frame), meaning);
}

void TestLink::decodeSecondCopy_data()
{
    QTest::addColumn<QByteArray>("previous");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("meaning");
    QTest::newRow("after its first copy")
        << ToolFrame::CMDEnableMemBank2() << ToolFrame::CMDEnableMemBank1()
        << "ENABLE WRITE MEMORY, broadcast, sent twice (second copy)";
    QTest::newRow("after another first copy")
        << ToolFrame::command<ToolFrame::rowOf("STORE ACTUAL LEVEL IN DTR0")>()
        << ToolFrame::CMDEnableMemBank1()
        << "ENABLE WRITE MEMORY, broadcast";
    QTest::newRow("after the same frame sent once")
        << ToolFrame::CMDEnableMemBank1() << ToolFrame::CMDEnableMemBank1()
        << "ENABLE WRITE MEMORY, broadcast";
}

void TestLink::decodeSecondCopy()
{
    QFETCH(QByteArray, previous);
    QFETCH(QByteArray, frame);
    QFETCH(QString, meaning);
    QCOMPARE(FrameDecoder::sent(frame, previous), meaning);
}

void TestLink::decodeReply_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("meaning");
    const QByteArray read = ToolFrame::CMDReadMemLocation();
    QTest::newRow("query answered") << read << bytes({1, 0x41})
                                    << "READ MEMORY LOCATION, broadcast -> 0x41 (65)";
    QTest::newRow("query, no backward frame")
        << read << bytes({0, 0}) << "READ MEMORY LOCATION, broadcast -> no backward frame";
    QTest::newRow("query, no answer") << read << QByteArray()
                                      << "READ MEMORY LOCATION, broadcast -> no answer";
    QTest::newRow("query, cut reply") << read << bytes({1})
                                      << "READ MEMORY LOCATION, broadcast -> unexpected reply, 1 bytes";
    QTest::newRow("query, odd status") << ToolFrame::CMDWriteMem(0x55) << bytes({2, 0x55})
                                       << "WRITE MEMORY LOCATION 0x55 (85) -> status 0x02 (2)";
    QTest::newRow("command acknowledged") << ToolFrame::CMDDTR1(3) << bytes({1, 0})
                                          << "DTR1 = 3 -> ok";
    QTest::newRow("command failed") << ToolFrame::CMDDTR0(4) << bytes({0, 0})
                                    << "DTR0 = 4 -> failed";
    QTest::newRow("bootloader accepts") << Bootloader::CMDEraseFlash() << bytes({1, 0})
                                        << "bootloader: erase application flash -> accepted";
    QTest::newRow("bootloader refuses") << Bootloader::CMDEnterBL() << bytes({0, 0})
                                        << "bootloader: enter update mode -> refused";
    QTest::newRow("nothing sent yet") << QByteArray() << bytes({1, 0})
                                      << "no frame sent -> accepted";
}

void TestLink::decodeReply()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    QFETCH(QString, meaning);
    QCOMPARE(FrameDecoder::reply(request, reply), meaning);
}

void TestLink::linkRecordsFramesAndReplies()
{
    LinkRig rig;
    auto gear = std::make_shared<sim::SimDevice>(sim::Family::ThreeChannel);
    rig.addPort("ttyS0", gear);
    rig.connectTo("ttyS0");
    QList<LinkFrame> seen;
    connect(rig.link.get(), &UARTSerial::SigFrame, this,
            [&seen](const LinkFrame &f) { seen.append(f); });
    rig.link->setOperation(QStringLiteral("Read product index"));

    QCOMPARE(rig.link->ReadMemBank(2, 3), 0);

    QStringList lines;
    for (const LinkFrame &f : qAsConst(seen)) {
        lines << FrameDecoder::direction(f) + QLatin1Char(' ') + FrameDecoder::hex(f.bytes)
                     + QLatin1Char(' ') + FrameDecoder::meaning(f);
        QCOMPARE(f.operation, QStringLiteral("Read product index"));
        QVERIFY(f.wallMs > 0);
    }
    const QStringList expected = {
        "TX C3 02 01 DTR1 = 2",
        "RX 01 00 DTR1 = 2 -> ok",
        "TX A3 03 01 DTR0 = 3",
        "RX 01 00 DTR0 = 3 -> ok",
        "TX FF C5 03 READ MEMORY LOCATION, broadcast",
        "RX 01 00 READ MEMORY LOCATION, broadcast -> 0x00 (0)",
    };
    QCOMPARE(lines, expected);

    // The label goes with the frames from the moment it is set; a frame sent
    // carries the one before it, which tells a send-twice command's copies.
    seen.clear();
    rig.link->setOperation(QString());
    QCOMPARE(rig.link->WriteMemBank(1, 2, 85), 85);
    QCOMPARE(seen.size(), 10);
    QVERIFY(seen.first().operation.isEmpty());
    QCOMPARE(FrameDecoder::meaning(seen[6]),
             QStringLiteral("ENABLE WRITE MEMORY, broadcast, sent twice (second copy)"));
    QCOMPARE(seen[6].request, ToolFrame::CMDEnableMemBank2());
}

void TestLink::recordsMissingAndLateReplies()
{
    LinkRig rig;
    // Answers the first frame only, and that 450 ms late: after the whole
    // run's windows, so the read fails and the next run's settling finds it.
    auto calls = std::make_shared<int>(0);
    auto peer = std::make_shared<ScriptPeer>([calls](const QByteArray &, int *delay) {
        *delay = 450;
        return (*calls)++ == 0 ? bytes({1, 0}) : QByteArray();
    });
    rig.addPort("ttyS0", peer);
    rig.connectTo("ttyS0");
    QList<LinkFrame> seen;
    connect(rig.link.get(), &UARTSerial::SigFrame, this,
            [&seen](const LinkFrame &f) { seen.append(f); });

    QCOMPARE(rig.link->ReadMemBank(1, 2), UARTSerial::ReadFailed);
    QVERIFY(seen.size() >= 2);
    QCOMPARE(seen[1].kind, LinkFrame::NoReply);
    QCOMPARE(seen[1].request, ToolFrame::CMDDTR1(1));
    QCOMPARE(FrameDecoder::meaning(seen[1]), QStringLiteral("DTR1 = 1 -> no answer"));

    seen.clear();
    rig.link->ReadMemBank(1, 2);
    QVERIFY(!seen.isEmpty());
    QCOMPARE(seen.first().kind, LinkFrame::Late);
    QCOMPARE(seen.first().bytes, bytes({1, 0}));
    QCOMPARE(FrameDecoder::meaning(seen.first()), QStringLiteral("late reply, thrown away"));
}

QTEST_GUILESS_MAIN(TestLink)
#include "tst_link.moc"
