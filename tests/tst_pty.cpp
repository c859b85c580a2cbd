// End-to-end: the real QSerialPort transport talks to the simulator served on
// a pseudo-terminal by nelo-simpty.

#include "simtransport.h"
#include "uartdrv.h"

#include <QProcess>
#include <QtTest>

class TestPty : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void detectReadWrite();

private:
    QProcess m_sim;
    QString m_device;
};

void TestPty::initTestCase()
{
    m_sim.setProgram(QStringLiteral(NELO_SIMPTY_PATH));
    m_sim.setArguments({"--family", "r3c"});
    m_sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_sim.start();
    QVERIFY2(m_sim.waitForStarted(5000), qPrintable(m_sim.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(m_sim.canReadLine(), 5000);
    m_device = QString::fromLocal8Bit(m_sim.readLine()).trimmed();
    QVERIFY2(m_device.startsWith("/dev/"), qPrintable(m_device));
}

void TestPty::cleanupTestCase()
{
    m_sim.terminate();
    if (!m_sim.waitForFinished(3000))
        m_sim.kill();
}

void TestPty::detectReadWrite()
{
    auto catalogue = std::make_shared<sim::ListPortCatalogue>();
    catalogue->plug({m_device, "pseudo-terminal simulator"});
    LinkSeams seams = LinkSeams::real();
    seams.catalogue = catalogue;
    UARTSerial link(seams);
    QStringList log;
    connect(&link, &UARTSerial::SigLogMSG, [&](const QString &l) { log << l; });

    link.StartScanSerialDetect();
    QTRY_COMPARE(link.watchedPorts().size(), 1);
    link.ScanALLPorts();
    QVERIFY2(link.ConnectedState, qPrintable(log.join('\n')));
    QCOMPARE(log.last(), "Port: " + m_device + " has been detected successfully");

    QCOMPARE(link.ReadMemBank(2, 3) * 256 + link.ReadMemBank(2, 4), 129);
    QCOMPARE(link.WriteMemBank(4, 2, 85), 85);
    QCOMPARE(link.WriteMemBank(4, 11, 101), 101);
    QCOMPARE(link.ReadMemBank(4, 11), 101);
    link.StopScanSerialDetect();
}

QTEST_GUILESS_MAIN(TestPty)
#include "tst_pty.moc"
