// End-to-end: the real QSerialPort transport talks to the simulator served on
// a pseudo-terminal by nelo-simpty.

#include "sim/simtransport.h"
#include "core/link/toolframes.h"
#include "core/link/uartdrv.h"
#include "core/startup/driverdetect.h"
#include "support/simprocess.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace {

// Real time, scaled down: a pause of a millisecond takes `microseconds`, so
// at 1 the link's 0.1-s reply poll becomes 0.1 ms, and a long run of
// exchanges against a tool that answers at once takes seconds.
class FastClock : public Clock
{
public:
    explicit FastClock(int microseconds = 1) : m_scale(microseconds) {}
    void sleep(int ms) override { QThread::usleep(qMax(1, ms * m_scale)); }
    qint64 now() const override { return m_clock.now(); }

private:
    const int m_scale;
    SystemClock m_clock;
};

// One nelo-simpty process and the device path it serves.
struct SimPty
{
    QProcess process;
    QString device;

    bool start(const QStringList &args)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        device = SimProcess::start(process, QStringLiteral(NELO_SIMPTY_PATH), args);
        return device.startsWith(QLatin1String("/dev/"));
    }
    void stop() { SimProcess::stop(process); }
    ~SimPty() { stop(); }
};

} // namespace

class TestPty : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void detectReadWrite();
    void namedLinkToTheDevice();
    void immediateRepliesKeepPortOpen();
    void closedPeerIsUnplug();
    void driversPluggedOnATimer();

private:
    // A link that has found the tool on `device`, with the given pause clock.
    std::unique_ptr<UARTSerial> connectedLink(const QString &device,
                                              std::shared_ptr<Clock> clock = nullptr);

    SimPty m_sim;
};

void TestPty::initTestCase()
{
#ifdef Q_OS_LINUX
    // The scaled clock's pauses are a tenth of a millisecond; Linux lets a
    // sleep that short overrun by its timer slack (50 us by default), which
    // nearly doubles a long run of exchanges. The links' I/O threads inherit
    // the slack from this thread.
    ::prctl(PR_SET_TIMERSLACK, 1UL);
#endif
    QVERIFY2(m_sim.start({"--family", "r3c"}), qPrintable(m_sim.device));
}

void TestPty::cleanupTestCase()
{
    m_sim.stop();
}

std::unique_ptr<UARTSerial> TestPty::connectedLink(const QString &device,
                                                   std::shared_ptr<Clock> clock)
{
    auto catalogue = std::make_shared<sim::ListPortCatalogue>();
    catalogue->plug({device, "pseudo-terminal simulator"});
    LinkSeams seams = LinkSeams::real();
    seams.catalogue = catalogue;
    if (clock)
        seams.clock = clock;
    auto link = std::make_unique<UARTSerial>(seams);
    link->StartScanSerialDetect();
    QElapsedTimer t;
    t.start();
    while (link->watchedPorts().size() != 1 && t.elapsed() < 5000)
        QTest::qWait(10);
    // On the scaled clock the tool check's reply window is a few
    // milliseconds; a loaded machine may let it pass before the simulator
    // is scheduled, so the scan may take a few tries (each starts by
    // discarding whatever came late).
    for (int tries = 0; tries < 20 && !link->ConnectedState; ++tries)
        link->ScanALLPorts();
    return link;
}

void TestPty::detectReadWrite()
{
    auto catalogue = std::make_shared<sim::ListPortCatalogue>();
    catalogue->plug({m_sim.device, "pseudo-terminal simulator"});
    LinkSeams seams = LinkSeams::real();
    seams.catalogue = catalogue;
    UARTSerial link(seams);
    QStringList log;
    connect(&link, &UARTSerial::SigLogMSG, [&](const QString &l) { log << l; });

    link.StartScanSerialDetect();
    QTRY_COMPARE(link.watchedPorts().size(), 1);
    link.ScanALLPorts();
    QVERIFY2(link.ConnectedState, qPrintable(log.join('\n')));
    QCOMPARE(log.last(), "Port: " + m_sim.device + " has been detected successfully");

    QCOMPARE(link.ReadMemBank(2, 3) * 256 + link.ReadMemBank(2, 4), 129);
    QCOMPARE(link.WriteMemBank(4, 2, 85), 85);
    QCOMPARE(link.WriteMemBank(4, 11, 101), 101);
    QCOMPARE(link.ReadMemBank(4, 11), 101);
    link.StopScanSerialDetect();
}

// A tool named by a link to its device, as plants name theirs under
// /dev/serial/by-id: the program's own scan (no test catalogue) tries it
// first and keeps it under the name given.
void TestPty::namedLinkToTheDevice()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath("usb-FTDI_FT232R_USB_UART_A10KZ4T3-if00-port0");
    QVERIFY(QFile::link(m_sim.device, link));
    UARTSerial tool(LinkSeams::real({link}));
    QStringList log;
    connect(&tool, &UARTSerial::SigLogMSG, [&](const QString &l) { log << l; });
    tool.StartScanSerialDetect();
    QTRY_VERIFY(!tool.watchedPorts().isEmpty());
    QCOMPARE(tool.watchedPorts().first(), link);
    tool.ScanALLPorts();
    QVERIFY2(tool.ConnectedState, qPrintable(log.join('\n')));
    QCOMPARE(log.last(), "Port: " + link + " has been detected successfully");
    QCOMPARE(tool.ReadMemBank(2, 3) * 256 + tool.ReadMemBank(2, 4), 129);
    tool.StopScanSerialDetect();
}

// A tool that answers within a millisecond drains the terminal before the I/O
// thread's read wake-up comes; that wake-up finds no byte, and the port must
// stay open through it.
void TestPty::immediateRepliesKeepPortOpen()
{
    SimPty fast;
    QVERIFY2(fast.start({"--family", "r3c", "--reply-at-once"}), qPrintable(fast.device));
    auto link = connectedLink(fast.device, std::make_shared<FastClock>());
    QVERIFY(link->ConnectedState);

    const QByteArray presence = QByteArray::fromHex("ff9103");
    const QByteArray answer = QByteArray::fromHex("01ff");
    for (int i = 0; i < 20000; ++i) {
        QMutexLocker lock(&link->Lock());
        QVERIFY2(link->SendFrame(presence), qPrintable(QStringLiteral("exchange %1").arg(i)));
        // Polls of 0.1 ms on the scaled clock, returning at the first that
        // finds the reply; up to 2 s of them, so that a busy machine's
        // scheduling (a sanitizer build, a loaded CI) is not taken for a
        // lost reply.
        const QByteArray reply = link->WaitForAck(20000);
        QVERIFY2(reply == answer, qPrintable(QStringLiteral("exchange %1: reply %2, port %3")
                                                 .arg(i)
                                                 .arg(QString::fromLatin1(reply.toHex()))
                                                 .arg(link->Port().isOpen() ? "open" : "closed")));
    }
    QVERIFY(link->Port().isOpen());
    QVERIFY(!link->Port().hasError());
    link->StopScanSerialDetect();
}

// The tool going away mid-run (here: the terminal's other end closes) still
// closes the port, and the link reports the tool as lost.
void TestPty::closedPeerIsUnplug()
{
    SimPty peer;
    QVERIFY2(peer.start({"--family", "r3c"}), qPrintable(peer.device));
    auto link = connectedLink(peer.device);
    QVERIFY(link->ConnectedState);
    QCOMPARE(link->ReadMemBank(2, 4), 129);

    peer.stop();
    QCOMPARE(link->ReadMemBank(2, 4), UARTSerial::ReadFailed);
    QTRY_VERIFY(!link->Port().isOpen());
    QVERIFY(link->Port().hasError());
    link->CheckPortConnectedState();
    QVERIFY(!link->ConnectedState);
    QCOMPARE(link->ReadMemBank(2, 4), UARTSerial::ReadFailed);
    link->StopScanSerialDetect();
}

// Two ports, each its own tool: on the second, the driver stays 1.5 s, is off
// for 1 s, and the next family of the sequence comes on (R1C, R2C, R1C...).
// A port's cycle starts with its first driver on when a program first talks
// to it, however long after the simulator's start, and every driver plugged
// has its own identification number.
void TestPty::driversPluggedOnATimer()
{
    SimPty sim;
    QVERIFY2(sim.start({"--ports", "2", "--families", "r1c,r2c", "--plug-ms", "1500",
                        "--unplug-ms", "1000", "--reply-at-once"}),
             qPrintable(sim.device));
    QTRY_VERIFY(sim.process.canReadLine());
    const QString second = QString::fromLocal8Bit(sim.process.readLine()).trimmed();
    QVERIFY(second.startsWith("/dev/") && second != sim.device);
    // The program starts later than the simulator: past the first phase of
    // a cycle that would run from the simulator's start.
    QThread::msleep(1800);
    auto first = connectedLink(sim.device, std::make_shared<FastClock>());
    QVERIFY(first->ConnectedState);
    first->StopScanSerialDetect();
    first.reset();

    // Reply windows of 10 ms (two polls): each sample takes tens of
    // milliseconds, and a sanitizer build's replies still come in time.
    auto link = connectedLink(second, std::make_shared<FastClock>(50));
    QVERIFY(link->ConnectedState);
    // What is on the bus, sampled: the product index and the last two bytes
    // of the identification number, or "-" for no driver; a run of equal
    // samples counts once, and a sample counts only when the one after it
    // agrees (a reply that a busy machine delays past its window is not a
    // driver taken off).
    QStringList seen;
    QString last;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 6000) {
        QString sample = QStringLiteral("-");
        if (DriverDetect::driverAnswers(*link)) {
            QList<int> bytes;
            for (const auto &at : {qMakePair(2, 3), qMakePair(2, 4), qMakePair(0, 17),
                                   qMakePair(0, 18)})
                bytes.append(link->ReadMemBank(at.first, at.second));
            if (!bytes.contains(UARTSerial::ReadFailed))
                sample = QStringLiteral("%1 id %2")
                             .arg(bytes.at(0) * 256 + bytes.at(1))
                             .arg(bytes.at(2) * 256 + bytes.at(3));
        }
        if (sample == last && (seen.isEmpty() || seen.last() != sample))
            seen.append(sample);
        last = sample;
        QThread::msleep(20);
    }
    link->StopScanSerialDetect();
    const QString text = seen.join(" | ");
    QVERIFY2(seen.size() >= 3, qPrintable(text));
    // The cycle from its start: the first driver on, off, the next family...
    const QStringList cycle{"134", "-", "6029", "-"};
    for (int k = 0; k < seen.size(); ++k)
        QVERIFY2(seen.at(k).section(' ', 0, 0) == cycle.at(k % cycle.size()), qPrintable(text));
    // Each driver its own number: no two plugged drivers alike.
    const QStringList drivers = seen.filter(" id ");
    QCOMPARE(QSet<QString>(drivers.begin(), drivers.end()).size(), drivers.size());
}

QTEST_GUILESS_MAIN(TestPty)
#include "tst_pty.moc"
