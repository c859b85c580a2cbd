// Tools behind a serial device server: the link over TCP against nelo-simpty
// serving on loopback, the port list the start-up scan walks, and nelo-cli's
// commands over a network tool.

#include "core/link/portcatalogue.h"
#include "core/link/programsettings.h"
#include "core/link/routedtransport.h"
#include "core/link/tcptransport.h"
#include "core/link/uartdrv.h"
#include "core/startup/programoptions.h"
#include "sim/lineport.h"
#include "sim/simtransport.h"
#include "support/clirig.h"
#include "support/hextext.h"
#include "support/simprocess.h"
#include "support/tcptoolserver.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// One nelo-simpty process serving its tool on a free loopback port.
struct SimTcp
{
    QProcess process;
    QString name; // tcp://127.0.0.1:PORT

    bool start(const QStringList &args)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        name = SimProcess::start(process, QStringLiteral(NELO_SIMPTY_PATH), args);
        return name.startsWith(QLatin1String("tcp://127.0.0.1:"));
    }
    void stop() { SimProcess::stop(process); }
    ~SimTcp() { stop(); }
};

struct Run
{
    int code = -1;
    QString out;
    QString err;
};

Run cli(const QStringList &args, int timeoutMs = 120000)
{
    QProcess p;
    p.start(QStringLiteral(NELO_CLI_PATH), args);
    Run r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("timed out");
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A network tool in this process, with nelo-cli's commands run against it.
struct NetworkTool
{
    std::shared_ptr<sim::LinePort> line;
    TcpToolServer server;
    CliRig rig;

    explicit NetworkTool(sim::Family family)
        : line(std::make_shared<sim::LinePort>(QVector<sim::Family>{family})), server(line)
    {
        line->plug(true);
        rig.newClock = [this] { return server.clock(); };
        rig.newFallback = [this] { return server.transport(std::make_shared<RoutedTransport>()); };
    }
};

QStringList names(const QList<PortInfo> &ports)
{
    QStringList out;
    for (const PortInfo &p : ports)
        out << p.name;
    return out;
}

} // namespace

class TestTcp : public QObject
{
    Q_OBJECT

private slots:
    void networkNames_data();
    void networkNames();
    void scanOrder_data();
    void scanOrder();
    void networkToolsFromTheSettings_data();
    void networkToolsFromTheSettings();
    void networkToolsFromTheEarlierFile_data();
    void networkToolsFromTheEarlierFile();
    void linkOverLoopback();
    void droppedConnectionIsPulledTool();
    void secondClientIsTurnedAway();
    void cliCommands_data();
    void cliCommands();
    void cliReadEqualsTerminal();
    void cliDroppedConnection();
    void cliFlashAfterConnectionCut_data();
    void cliFlashAfterConnectionCut();
    void cliUnreachableTool();
};

void TestTcp::networkNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("address") << "tcp://192.0.2.7:4001" << true << "192.0.2.7" << 4001;
    QTest::newRow("host name") << "tcp://ds-line3.plant:2001" << true << "ds-line3.plant" << 2001;
    QTest::newRow("upper case scheme") << "TCP://host:1" << true << "host" << 1;
    QTest::newRow("IPv6") << "tcp://[::1]:4001" << true << "::1" << 4001;
    QTest::newRow("no port") << "tcp://host" << false << "" << 0;
    QTest::newRow("port 0") << "tcp://host:0" << false << "" << 0;
    QTest::newRow("port too big") << "tcp://host:65536" << false << "" << 0;
    QTest::newRow("path after port") << "tcp://host:4001/x" << false << "" << 0;
    QTest::newRow("user part") << "tcp://user@host:4001" << false << "" << 0;
    QTest::newRow("serial port") << "/dev/ttyUSB0" << false << "" << 0;
}

void TestTcp::networkNames()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QFETCH(QString, host);
    QFETCH(int, port);
    QString parsedHost;
    quint16 parsedPort = 0;
    QCOMPARE(TcpTransport::parseName(name, &parsedHost, &parsedPort), valid);
    if (valid) {
        QVERIFY(TcpTransport::isNetworkName(name));
        QCOMPARE(parsedHost, host);
        QCOMPARE(int(parsedPort), port);
    }
}

// Named ports first (a named serial port only while the system has it),
// then the system's serial ports, then the settings' network tools; each
// once; a network tool whose connection dropped is left out.
void TestTcp::scanOrder_data()
{
    QTest::addColumn<QStringList>("named");
    QTest::addColumn<QStringList>("network");
    QTest::addColumn<QString>("lost");
    QTest::addColumn<QStringList>("expected");
    const QStringList none;
    QTest::newRow("serial only") << none << none << "" << QStringList{"ttyS0", "ttyUSB0"};
    QTest::newRow("named tool first")
        << QStringList{"tcp://a:1"} << none << "" << QStringList{"tcp://a:1", "ttyS0", "ttyUSB0"};
    QTest::newRow("settings after serial")
        << none << QStringList{"tcp://b:2", "tcp://c:3"} << ""
        << QStringList{"ttyS0", "ttyUSB0", "tcp://b:2", "tcp://c:3"};
    QTest::newRow("named serial moves up, absent one skipped")
        << QStringList{"ttyUSB0", "ttyS9"} << none << "" << QStringList{"ttyUSB0", "ttyS0"};
    QTest::newRow("named and in settings: once")
        << QStringList{"tcp://b:2"} << QStringList{"tcp://b:2"} << ""
        << QStringList{"tcp://b:2", "ttyS0", "ttyUSB0"};
    QTest::newRow("dropped tool left out")
        << QStringList{"tcp://a:1"} << QStringList{"tcp://b:2"} << "tcp://a:1"
        << QStringList{"ttyS0", "ttyUSB0", "tcp://b:2"};
}

void TestTcp::scanOrder()
{
    QFETCH(QStringList, named);
    QFETCH(QStringList, network);
    QFETCH(QString, lost);
    QFETCH(QStringList, expected);
    auto system = std::make_shared<sim::ListPortCatalogue>();
    system->plug({"ttyS0", "built-in"});
    system->plug({"ttyUSB0", "USB serial"});
    ToolPortCatalogue catalogue(system, named, network,
                                [lost](const QString &name) { return name == lost; });
    QCOMPARE(names(catalogue.ports()), expected);
}

void TestTcp::networkToolsFromTheSettings_data()
{
    QTest::addColumn<QByteArray>("line"); // in the settings file
    QTest::addColumn<QStringList>("tools");
    const QStringList two{"tcp://192.0.2.40:4001", "tcp://192.0.2.41:4001"};
    QTest::newRow("a list") << QByteArray("NetworkTools=tcp://192.0.2.40:4001, "
                                          "tcp://192.0.2.41:4001")
                            << two;
    // As a registry string holds it: one value with its commas.
    QTest::newRow("one string") << QByteArray("NetworkTools=\"tcp://192.0.2.40:4001, "
                                              "tcp://192.0.2.41:4001\"")
                                << two;
    QTest::newRow("no tool in a serial name")
        << QByteArray("NetworkTools=ttyS0, tcp://192.0.2.41:4001")
        << QStringList{"tcp://192.0.2.41:4001"};
}

// The scan reads the network tools from the file nelo's manual page names,
// the one the windows write their own settings to.
void TestTcp::networkToolsFromTheSettings()
{
    QFETCH(QByteArray, line);
    QFETCH(QStringList, tools);
    QTemporaryDir config; // stands in for ~/.config
    QVERIFY(config.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    const QString named = neloProgram().files.first();
    QVERIFY2(named.startsWith("~/.config/"), qPrintable(named));
    const QString path = config.filePath(named.mid(int(qstrlen("~/.config/"))));
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\n" + line + "\n");
    }
    QCOMPARE(ToolPortCatalogue::networkToolsFromSettings(), tools);
    {
        ProgramSettings settings;
        settings.setValue("report/customer", "Plant 7");
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("customer=Plant 7"));
}

void TestTcp::networkToolsFromTheEarlierFile_data()
{
    QTest::addColumn<QByteArray>("current"); // nelo.conf's line, if any
    QTest::addColumn<QStringList>("tools");
    QTest::newRow("only the earlier file") << QByteArray() << QStringList{"tcp://192.0.2.50:4001"};
    QTest::newRow("the current file wins")
        << QByteArray("NetworkTools=tcp://192.0.2.51:4001")
        << QStringList{"tcp://192.0.2.51:4001"};
}

// Earlier versions read the network tools from ~/.config/nelo/nelo.ini; a
// list kept there is not lost after an update.
void TestTcp::networkToolsFromTheEarlierFile()
{
    QFETCH(QByteArray, current);
    QFETCH(QStringList, tools);
    QTemporaryDir config; // stands in for ~/.config
    QVERIFY(config.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    QVERIFY(QDir(config.path()).mkpath("nelo"));
    const auto write = [&](const char *name, const QByteArray &line) {
        QFile file(config.filePath(QStringLiteral("nelo/") + name));
        return file.open(QIODevice::WriteOnly) && file.write("[General]\n" + line + "\n") > 0;
    };
    QVERIFY(write("nelo.ini", "NetworkTools=tcp://192.0.2.50:4001"));
    if (!current.isEmpty())
        QVERIFY(write("nelo.conf", current));
    QCOMPARE(ToolPortCatalogue::networkToolsFromSettings(), tools);
}

void TestTcp::linkOverLoopback()
{
    SimTcp sim;
    QVERIFY2(sim.start({"--tcp", "0", "--family", "r3c"}), qPrintable(sim.name));
    // The start-up scan's order: the named tool comes before any serial port,
    // so no serial device of the test machine is probed.
    UARTSerial link(LinkSeams::real({sim.name}));
    QStringList log;
    connect(&link, &UARTSerial::SigLogMSG, [&](const QString &l) { log << l; });
    link.StartScanSerialDetect();
    QTRY_VERIFY(!link.watchedPorts().isEmpty());
    QCOMPARE(link.watchedPorts().first(), sim.name);
    link.ScanALLPorts();
    QVERIFY2(link.ConnectedState, qPrintable(log.join('\n')));
    QCOMPARE(log.mid(1, 2), (QStringList{"Start detect port: " + sim.name + ' ',
                                         "Port: " + sim.name + " has been detected successfully"}));

    QCOMPARE(link.ReadMemBank(2, 3) * 256 + link.ReadMemBank(2, 4), 129);
    QCOMPARE(link.WriteMemBank(4, 2, 85), 85);
    QCOMPARE(link.WriteMemBank(4, 11, 101), 101);
    QCOMPARE(link.ReadMemBank(4, 11), 101);
    link.StopScanSerialDetect();
}

// The device server going away is a pulled tool: the exchange fails, the
// transport reports the error, the port watcher drops the connected flag,
// and the link's record says the tool was lost, and for each operation after
// it that nothing was sent.
void TestTcp::droppedConnectionIsPulledTool()
{
    SimTcp sim;
    QVERIFY2(sim.start({"--tcp", "0", "--family", "r1c"}), qPrintable(sim.name));
    UARTSerial link(LinkSeams::real({sim.name}));
    link.StartScanSerialDetect();
    QTRY_VERIFY(link.watchedPorts().contains(sim.name));
    link.ScanALLPorts();
    QVERIFY(link.ConnectedState);
    QCOMPARE(link.ReadMemBank(2, 4), 134);

    sim.stop();
    link.setOperation("Read product index");
    QCOMPARE(link.ReadMemBank(2, 4), UARTSerial::ReadFailed);
    QVERIFY(link.Port().hasError());
    QVERIFY(!link.Port().isOpen());
    QTRY_VERIFY(!link.watchedPorts().contains(sim.name));
    QTRY_VERIFY(!link.ConnectedState);
    link.setOperation("Read OTP");
    QCOMPARE(link.ReadMemBank(2, 4), UARTSerial::ReadFailed);
    link.StopScanSerialDetect();

    const QStringList lines = link.history().lines();
    const QStringList lost = lines.filter("was lost");
    const QString tool = "the DALI interface tool on " + sim.name + " was lost (unplugged?)";
    QCOMPARE(lost.size(), 2);
    // The direction column as for an empty reply window, no bytes.
    const QString gap = " --" + QString(12, ' ');
    QVERIFY2(lost[0].endsWith(gap + tool + "  [Read product index]"),
             qPrintable(lost[0]));
    QVERIFY2(lost[1].endsWith(gap + "nothing sent: " + tool + "  [Read OTP]"),
             qPrintable(lost[1]));
    QCOMPARE(lines.last(), lost[1]);
}

// A device server serves one client: a second program is turned away while
// the first keeps its tool.
void TestTcp::secondClientIsTurnedAway()
{
    SimTcp sim;
    QVERIFY2(sim.start({"--tcp", "0", "--family", "r3c"}), qPrintable(sim.name));
    TcpTransport first;
    TcpTransport second;
    QVERIFY(first.open(sim.name, 500));
    // The second connection is accepted by the system and closed at once.
    if (second.open(sim.name, 500)) {
        QTRY_VERIFY((second.readAvailable(), !second.isOpen()));
        QVERIFY(second.hasError());
    }
    QVERIFY(first.write(QByteArray::fromHex("ff9001")));
    QByteArray reply;
    QTRY_VERIFY((reply += first.readAvailable(), !reply.isEmpty()));
    QCOMPARE(quint8(reply.at(0)), quint8(1));
}

// read, apply, flash and a production station over a network tool: nelo-cli
// in this process, through the real TCP transport to a tool served on
// loopback, its pauses on virtual time.
void TestTcp::cliCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("read") << "read";
    QTest::newRow("apply") << "apply";
    QTest::newRow("flash") << "flash";
    QTest::newRow("produce") << "produce";
}

void TestTcp::cliCommands()
{
    QFETCH(QString, command);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString profile = dir.filePath("configNELO_R3C.ini");
    QVERIFY(writeFile(profile, "[General]\nAddressMode=1\nDALIBusPower=1\n"
                               "CurrentProgrammingChannel=0\nCurrentProgrammingValue=1400\n"
                               "OTPTriggerPoint=95\nCurrentDimLevel=200\nNTCType=1\n"
                               "ChannelState=7\n"));
    const QString hex = dir.filePath("fw.hex");
    QVERIFY(writeFile(hex, HexText::file(HexText::pattern(1100), 0x08004000, HexText::infoArea(1100, 10, 0x12345678))));
    const QString log = dir.filePath("line.csv");

    NetworkTool tool(sim::Family::ThreeChannel);
    QVERIFY(tool.server.start());
    const QString name = tool.server.name();

    QStringList args{"--port", name};
    if (command == "read")
        args << "read" << "--json";
    else if (command == "apply")
        args << "apply" << profile;
    else if (command == "flash")
        args << "flash" << hex << "--family" << "r3c";
    else
        args = QStringList{"produce", "--profile", profile, "--port", name, "--log", log,
                           "--db", dir.filePath("production.db"), "--count", "1"};
    const CliRig::Run r = tool.rig.run(args);
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QVERIFY(tool.server.received() > 0);

    if (command == "read") {
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
        QCOMPARE(o.value("port").toString(), name);
        QCOMPARE(o.value("family").toString(), QString("NELO-R3C"));
    } else if (command == "apply") {
        const CliRig::Run back = tool.rig.run({"--port", name, "read", "--json"});
        QCOMPARE(back.code, 0);
        const QJsonObject s =
            QJsonDocument::fromJson(back.out.toUtf8()).object().value("settings").toObject();
        QCOMPARE(s.value("otpTrigger").toInt(), 95);
        QCOMPARE(s.value("outputCurrent").toObject().value("CH01").toInt(), 1400);
    } else if (command == "flash") {
        // The driver runs its application again afterwards.
        const CliRig::Run detect = tool.rig.run({"--port", name, "detect"});
        QVERIFY2(detect.code == 0, qPrintable(detect.out + detect.err));
    } else {
        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> rows = f.readAll().trimmed().split('\n');
        QCOMPARE(rows.size(), 2); // header and one driver
        QVERIFY2(rows.at(1).contains(",pass,"), rows.at(1).constData());
        QVERIFY2(rows.at(1).contains(name.toUtf8()), rows.at(1).constData());
    }
}

// The same driver read through a pseudo-terminal (nelo-cli and nelo-simpty
// as processes, in real time) and through a device server (in this process)
// gives the same values.
void TestTcp::cliReadEqualsTerminal()
{
    QProcess pty;
    pty.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString device = SimProcess::start(pty, QStringLiteral(NELO_SIMPTY_PATH),
                                             {"--family", "r2c"});
    QVERIFY2(device.startsWith("/dev/"), qPrintable(device));
    QProcess overPty;
    overPty.start(QStringLiteral(NELO_CLI_PATH), {"--port", device, "read", "--json"});

    NetworkTool tool(sim::Family::TwoChannel);
    QVERIFY(tool.server.start());
    const CliRig::Run overTcp = tool.rig.run({"--port", tool.server.name(), "read", "--json"});
    QVERIFY2(overTcp.code == 0, qPrintable(overTcp.err));

    QVERIFY(overPty.waitForFinished(60000));
    QVERIFY2(overPty.exitStatus() == QProcess::NormalExit && overPty.exitCode() == 0,
             overPty.readAllStandardError().constData());
    SimProcess::stop(pty);
    QJsonObject a = QJsonDocument::fromJson(overTcp.out.toUtf8()).object();
    QJsonObject b = QJsonDocument::fromJson(overPty.readAllStandardOutput()).object();
    QVERIFY(!a.value("settings").toObject().isEmpty());
    a.remove("port");
    b.remove("port");
    QCOMPARE(a, b);
}

// Pulling the network tool mid-command ends nelo-cli as a pulled serial tool
// does: the tool-lost message and status 3.
void TestTcp::cliDroppedConnection()
{
    NetworkTool tool(sim::Family::ThreeChannel);
    QVERIFY(tool.server.start());
    // Once it has found the tool and is into its reads.
    tool.server.pullAfterBytes(150);
    const CliRig::Run r = tool.rig.run({"--port", tool.server.name(), "read", "--all"});
    QCOMPARE(tool.server.received(), qint64(150));
    QCOMPARE(r.code, 3);
    QVERIFY2(r.err.contains("lost"), qPrintable(r.err));
}

void TestTcp::cliFlashAfterConnectionCut_data()
{
    QTest::addColumn<int>("announcements"); // the cut comes after this many
    QTest::addColumn<int>("bytesPassed");   // of the last announced block
    // However much of the cut block reached the bootloader: nothing, some,
    // or all but the last byte, which the next tool check then completes.
    QTest::newRow("after 2 announcements, nothing of the block") << 2 << 0;
    QTest::newRow("after 30 announcements, part of the block") << 30 << 300;
    QTest::newRow("after 80 announcements, all but a byte") << 80 << 511;
    QTest::newRow("after 80 announcements, all but three bytes") << 80 << 509;
}

// The connection drops in the middle of a block, the bootloader waits for the
// rest of it: the flash over the next connection ends that wait and recovers
// the driver, with no power cycle.
void TestTcp::cliFlashAfterConnectionCut()
{
    QFETCH(int, announcements);
    QFETCH(int, bytesPassed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const int size = 84 * 512 + 100;
    const QByteArray image = HexText::pattern(size);
    const QString hex = dir.filePath("fw.hex");
    QVERIFY(writeFile(hex, HexText::file(image, 0x08004000,
                                         HexText::infoArea(size, 10, 0x12345678))));
    NetworkTool tool(sim::Family::ThreeChannel);
    sim::Faults cut;
    cut.toolStopInBlock = announcements - 1;
    cut.toolStopAfterBlockBytes = bytesPassed;
    cut.toolStopVanishes = true;
    tool.line->setFaults(cut);
    tool.line->setUpdateMode(true);
    tool.line->plug(true);
    sim::SimDevice *driver = nullptr;
    tool.line->beforeFrame = [&driver](sim::SimDevice &device) { driver = &device; };
    tool.server.cutOnlyTheConnection();
    QVERIFY(tool.server.start());
    const QStringList flash{"--port", tool.server.name(), "flash", hex, "--family", "r3c"};

    const CliRig::Run first = tool.rig.run(flash);
    QCOMPARE(first.code, 3);
    QVERIFY2(first.err.contains("flash again with --family"), qPrintable(first.err));
    QVERIFY(driver);
    QCOMPARE(driver->flashedImage(), image.left(512 * (announcements - 1)));

    tool.line->setFaults(sim::Faults());
    const CliRig::Run second = tool.rig.run(flash);
    QVERIFY2(second.code == 0, qPrintable(second.err));
    QCOMPARE(driver->flashedImage(), image);
    QVERIFY(!driver->updateMode());
}

// A named network tool that cannot be reached is named with the reason.
void TestTcp::cliUnreachableTool()
{
    // Nothing listens on a port the simulator just gave up.
    QString name;
    {
        SimTcp sim;
        QVERIFY2(sim.start({"--tcp", "0"}), qPrintable(sim.name));
        name = sim.name;
    }
    const Run r = cli({"--port", name, "detect"});
    QCOMPARE(r.code, 3);
    QVERIFY2(r.err.contains(name + ": cannot be opened (") && r.err.contains("refused"),
             qPrintable(r.err));
}

QTEST_GUILESS_MAIN(TestTcp)
#include "tst_tcp.moc"
