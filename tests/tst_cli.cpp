// nelo-cli's commands in the test's process: each run of the library's
// entry point against simulated tools on virtual time, its output read from
// memory. What only a process shows (exit statuses of the binary, signals,
// real pseudo-terminals) is in tst_cliprocess.

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "sim/lineport.h"
#include "sim/simdevice.h"
#include "support/clirig.h"
#include "support/hextext.h"
#include "support/jsonschema.h"

#include <memory>

#include <sys/stat.h>

namespace {

// The information word of the made-up firmware files.
constexpr quint32 InfoWord = 0x12345678;

using Run = CliRig::Run;

// The simulated tool on a port, with the driver behind it as nelo-simpty's
// options describe it (--family, --update-mode and the --fault-... options);
// null for an option it does not know.
std::shared_ptr<sim::SimDevice> simulatedTool(const QStringList &simArgs)
{
    sim::Family family = sim::Family::ThreeChannel;
    sim::Faults faults;
    bool updateMode = false;
    for (int i = 0; i < simArgs.size(); ++i) {
        const QString &option = simArgs.at(i);
        const QString value = simArgs.value(i + 1);
        bool ok = true;
        if (option == "--family") {
            family = sim::SimDevice::familyFromName(value, &ok);
            ++i;
        } else if (option == "--update-mode") {
            updateMode = true;
        } else if (option == "--fault-silent") {
            faults.toolSilent = true;
        } else if (option == "--fault-lost-write") {
            faults.wrongWriteBank = value.section(':', 0, 0).toInt(&ok);
            faults.wrongWriteLocation = value.section(':', 1, 1).toInt();
            faults.wrongWriteEchoes = true;
            ++i;
        } else if (option == "--fault-refuse-block") {
            faults.bootRefuseBlockAt = value.toInt(&ok);
            ++i;
        } else if (option == "--fault-lose-announce-reply") {
            faults.bootLoseAnnounceReplyAt = value.toInt(&ok);
            ++i;
        } else if (option == "--fault-hang-at-announce") {
            faults.bootHangAtAnnounce = value.toInt(&ok);
            ++i;
        } else if (option == "--fault-garble-announce-reply") {
            faults.bootGarbleAnnounceReplyAt = value.toInt(&ok);
            ++i;
        } else {
            ok = false;
        }
        if (!ok)
            return nullptr;
    }
    auto tool = std::make_shared<sim::SimDevice>(family);
    tool->setFaults(faults);
    tool->setUpdateMode(updateMode);
    return tool;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A complete profile of each family as the windows save it, one key a line
// after the section header (so AddressMode is on line 2).
QByteArray goodProfile(const QString &family)
{
    if (family == "r1c")
        return "[General]\nDALIBusPower=1\nCurrentProgrammingValue=1400\nOTPTriggerPoint=95\n"
               "CurrentDimLevel=200\nNTCType=1\n";
    return "[General]\nAddressMode=1\nDALIBusPower=1\nCurrentProgrammingChannel=0\n"
           "CurrentProgrammingValue=1400\nOTPTriggerPoint=95\nCurrentDimLevel=200\nNTCType=1\n"
           "ChannelState=" +
           QByteArray(family == "r3c" ? "7" : "3") + "\n";
}

// `profile` with the line of `key` holding `value` instead, or dropped when
// `value` is null.
QByteArray withValue(QByteArray profile, const QByteArray &key, const QByteArray &value)
{
    const int start = profile.indexOf("\n" + key + '=') + 1;
    const int end = profile.indexOf('\n', start) + 1;
    return profile.replace(start, end - start,
                           value.isNull() ? QByteArray() : key + '=' + value + '\n');
}

QStringList profileKeys(const QString &family)
{
    if (family == "r1c")
        return {"DALIBusPower", "CurrentProgrammingValue", "OTPTriggerPoint", "CurrentDimLevel",
                "NTCType"};
    return {"AddressMode",     "DALIBusPower", "CurrentProgrammingChannel",
            "CurrentProgrammingValue", "OTPTriggerPoint", "CurrentDimLevel",
            "NTCType",         "ChannelState"};
}

QString profileFile(const QString &family)
{
    return family == "r3c" ? "configNELO_R3C.ini"
                           : family == "r2c" ? "configNELO_R2C.ini" : "configNELO_R1D.ini";
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void ports();
    void detect_data();
    void detect();
    void readPerFamily_data();
    void readPerFamily();
    void readAllReports();
    void readAllTextIdentityFirst();
    void readAllOnATerminal();
    void readAllBarStopsWhereToolLost();
    void applyThenRead_data();
    void applyThenRead();
    void hexInfo_data();
    void hexInfo();
    void flashInUpdateMode();
    void flashInterrupted_data();
    void flashInterrupted();
    void flashCutInBlock_data();
    void flashCutInBlock();
    void errors_data();
    void errors();
    void usageErrorsInOneLine_data();
    void usageErrorsInOneLine();
    void brokenProfileSendsNothing_data();
    void brokenProfileSendsNothing();
    void notRegularFile_data();
    void notRegularFile();
    void notRegularOutput_data();
    void notRegularOutput();
    void applyReadBackDiffers();
    void verboseDecodesFrames();
    void globalOptionsAfterCommand();
    void damagedHexRefused_data();
    void damagedHexRefused();
    void portErrors_data();
    void portErrors();
    void namedPortTriedAtOnce_data();
    void namedPortTriedAtOnce();
    void toolPulled_data();
    void toolPulled();

private:
    // A simulated tool (nelo-simpty's options) on its own port; the port's
    // name, or empty when an option is unknown.
    QString addTool(const QStringList &simArgs);
    // The frames the logging tool received since the last call.
    QByteArray framesLogged();
    Run cli(const QStringList &args) { return m_rig->run(args); }
    QJsonObject readJson(const QString &device);

    std::unique_ptr<CliRig> m_rig;
    std::unique_ptr<QTemporaryDir> m_dir;
    QVector<std::shared_ptr<sim::SimDevice>> m_tools;
    // A three-channel tool whose frames are kept, for the cases that must
    // send nothing.
    std::shared_ptr<sim::SimDevice> m_logTool;
    const QString m_logDevice = QStringLiteral("ttyLOG");
};

void TestCli::initTestCase()
{
    init();
    // The log shows what is sent, so an empty log means nothing was.
    QCOMPARE(cli({"--port", m_logDevice, "detect"}).code, 0);
    QVERIFY(!framesLogged().isEmpty());
    cleanup();
}

QByteArray TestCli::framesLogged()
{
    QByteArray frames;
    for (const sim::FrameRecord &frame : m_logTool->frameLog())
        frames += frame.bytes.toHex(' ') + '\n';
    m_logTool->clearFrameLog();
    return frames;
}

void TestCli::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_rig = std::make_unique<CliRig>();
    m_logTool = simulatedTool({"--family", "r3c"});
    m_rig->addPort(m_logDevice, m_logTool);
}

void TestCli::cleanup()
{
    m_rig.reset();
    m_tools.clear();
    m_logTool.reset();
    m_dir.reset();
}

QString TestCli::addTool(const QStringList &simArgs)
{
    const auto tool = simulatedTool(simArgs);
    if (!tool)
        return QString();
    const QString name = QStringLiteral("ttySIM%1").arg(m_tools.size());
    m_tools.append(tool);
    m_rig->addPort(name, tool);
    return name;
}

QJsonObject TestCli::readJson(const QString &device)
{
    const Run r = cli({"--port", device, "read", "--json"});
    if (r.code != 0) {
        qWarning("read failed (%d): %s", r.code, qPrintable(r.err));
        return {};
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qWarning("not one JSON object: %s", qPrintable(r.out));
        return {};
    }
    return doc.object();
}

// The ports of the system's list, one "NAME - DESCRIPTION" a line, the
// name alone when the system has no description.
void TestCli::ports()
{
    QVERIFY(!addTool({"--family", "r1c"}).isEmpty());
    m_rig->addPort("ttyS0", simulatedTool({"--family", "none"}), "");
    m_rig->addPort("ttyS1", simulatedTool({"--family", "none"}), " ");
    const Run r = cli({"ports"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("ttyLOG - Simulated port\nttySIM0 - Simulated port\n"
                                   "ttyS0\nttyS1\n"));
    QVERIFY(r.err.isEmpty());
    const Run extra = cli({"ports", "ttyLOG"});
    QCOMPARE(extra.code, 2);
    QCOMPARE(extra.err, QStringLiteral("nelo-cli: ports: takes no arguments\n"
                                       "see `nelo-cli ports --help`\n"));
}

void TestCli::detect_data()
{
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("driver");

    QTest::newRow("r3c") << QStringList{"--family", "r3c"} << 0 << "driver: NELO-R3C";
    QTest::newRow("r2c") << QStringList{"--family", "r2c"} << 0 << "driver: NELO-R2C";
    QTest::newRow("r1c") << QStringList{"--family", "r1c"} << 0 << "driver: NELO-R1C";
    QTest::newRow("update mode") << QStringList{"--family", "r1c", "--update-mode"} << 0
                                 << "driver: update mode";
    QTest::newRow("no driver") << QStringList{"--family", "none"} << 4 << "";
    QTest::newRow("unknown family") << QStringList{"--family", "unknown"} << 5 << "";
}

void TestCli::detect()
{
    QFETCH(QStringList, simArgs);
    QFETCH(int, code);
    QFETCH(QString, driver);
    const QString device = addTool(simArgs);
    QVERIFY(!device.isEmpty());

    const Run r = cli({"--port", device, "detect"});
    QVERIFY2(r.code == code, qPrintable(QString::number(r.code) + ": " + r.err));
    if (code == 0) {
        QCOMPARE(r.out, "port: " + device + "\n" + driver + "\n");
        QVERIFY(r.err.isEmpty());
    } else {
        QVERIFY(r.out.isEmpty());
        QVERIFY(!r.err.isEmpty());
    }
}

void TestCli::readPerFamily_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("channels");
    QTest::addColumn<bool>("alsoText"); // the text form is the same code for every family

    const QStringList multi{"addressMode", "busPower",    "channelMask", "dimLevel",
                            "ntcType",     "otpTrigger", "outputCurrent"};
    QTest::newRow("r3c") << "r3c" << "NELO-R3C" << multi << QStringList{"CH01", "CH02", "CH03"}
                         << true;
    QTest::newRow("r2c") << "r2c" << "NELO-R2C" << multi << QStringList{"CH01", "CH02"}
                         << false;
    QTest::newRow("r1c") << "r1c" << "NELO-R1C"
                         << QStringList{"busPower", "dimLevel", "ntcType", "otpTrigger",
                                        "outputCurrent"}
                         << QStringList{"CH01"} << false;
}

// The family's settings, as JSON and as text, with the same values.
void TestCli::readPerFamily()
{
    QFETCH(QString, family);
    QFETCH(QString, name);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, channels);
    QFETCH(bool, alsoText);
    const QString device = addTool({"--family", family});
    QVERIFY(!device.isEmpty());

    const QJsonObject json = readJson(device);
    QCOMPARE(json.value("family").toString(), name);
    QCOMPARE(json.value("port").toString(), device);
    const QJsonObject settings = json.value("settings").toObject();
    QCOMPARE(settings.keys(), keys);
    const QJsonObject currents = settings.value("outputCurrent").toObject();
    QCOMPARE(currents.keys(), channels);
    for (const QString &ch : channels) {
        const int mA = currents.value(ch).toInt();
        QVERIFY2(mA >= 700 && mA <= 2000, qPrintable(ch));
    }

    if (!alsoText)
        return;
    const Run text = cli({"--port", device, "read"});
    QCOMPARE(text.code, 0);
    QVERIFY(text.out.contains("family: " + name + "\n"));
    QVERIFY(text.out.contains(
        QStringLiteral("  otpTrigger: %1\n").arg(settings.value("otpTrigger").toInt())));
    QVERIFY(text.out.contains(
        QStringLiteral("    CH01: %1\n").arg(currents.value("CH01").toInt())));
}

// read --all with the two profiles as JSON that fits the schema, and the
// same read as an HTML page and a PDF with the handover fields.
void TestCli::readAllReports()
{
    const QString device = addTool({"--family", "r2c"});
    QVERIFY(!device.isEmpty());
    const QString page = m_dir->filePath("report.html");
    const QString pdf = m_dir->filePath("report.pdf");
    const Run r = cli({"--port", device, "read", "--all", "--json", "--html", page, "--pdf", pdf,
                       "--customer", "Stadtwerke Nord", "--technician", "J. Berg"});
    QVERIFY2(r.code == 0, qPrintable(QString::number(r.code) + ": " + r.err));
    // Not a terminal: stdout holds the JSON and nothing else.
    QJsonParseError parsed;
    const QJsonObject json = QJsonDocument::fromJson(r.out.toUtf8(), &parsed).object();
    QCOMPARE(parsed.error, QJsonParseError::NoError);
    const QJsonObject schema = JsonSchema::load(NELO_REPORT_SCHEMA);
    QVERIFY(!schema.isEmpty());
    QCOMPARE(JsonSchema::errors(json, schema), QStringList());
    QCOMPARE(JsonSchema::errors(json, schema, "#/$defs/readAll"), QStringList());
    QCOMPARE(json.value("firmwareVersion").toString(), "1.2");
    QCOMPARE(json.value("handover").toObject().value("customer").toString(), "Stadtwerke Nord");
    const QJsonObject clo = json.value("clo").toObject();
    QCOMPARE(clo.value("currentTime").toObject().keys(), (QStringList{"CH01", "CH02"}));
    QCOMPARE(clo.value("steps").toObject().size(), 8);
    QCOMPARE(json.value("std").toObject().value("steps").toObject().size(), 5);

    QFile file(page);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    QVERIFY(html.startsWith("<!DOCTYPE html>"));
    QVERIFY(html.contains("<tr><th>Port</th><td>" + device + "</td>"));
    QVERIFY(html.contains("<th>Customer</th><td>Stadtwerke Nord</td>"));
    QVERIFY(html.contains(QStringLiteral("<tr><th>NTC trigger point</th><td>%1</td>"
                                         "<td class=\"unit\">\u00b0C</td>")
                              .arg(json.value("settings").toObject().value("otpTrigger").toInt())));
    QCOMPARE(html.count("<svg"), 2);
    QCOMPARE(html.count("class=\"curve\""), 2);

    // The PDF's text, as pdftotext finds it.
    QProcess pdftotext;
    pdftotext.start("pdftotext", {"-layout", pdf, "-"});
    QVERIFY2(pdftotext.waitForFinished(30000), "pdftotext (poppler-utils) did not run");
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    for (const QString &expected :
         {QStringLiteral("Driver report NELO-R2C"), QStringLiteral("Stadtwerke Nord"),
          QStringLiteral("J. Berg"), QStringLiteral("Firmware version"), device,
          QStringLiteral("Smart timer dim"), QStringLiteral("Page 1 of")})
        QVERIFY2(text.contains(expected), qPrintable(expected));
}

// Text: the identity first, then the rest; nothing but the result when
// stdout is no terminal.
void TestCli::readAllTextIdentityFirst()
{
    const QString device = addTool({"--family", "r1c"});
    QVERIFY(!device.isEmpty());
    const Run r = cli({"--port", device, "read", "--all"});
    QCOMPARE(r.code, 0);
    const QStringList lines = r.out.split('\n');
    QVERIFY(lines.size() > 3);
    QCOMPARE(lines.mid(0, 3), (QStringList{"port: " + device, "family: NELO-R1C",
                                           "firmwareVersion: 2.1"}));
    QVERIFY(!r.out.contains('\r'));
    QVERIFY(!r.out.contains("progress"));
    QVERIFY(!r.out.contains("schemaVersion"));
    QVERIFY(r.out.contains("\nsettings:\n"));
}

// On a terminal the JSON read says first what it reads, and a bar redrawn
// in place shows how far the read is, up to 100 %; the JSON follows whole.
void TestCli::readAllOnATerminal()
{
    const QString device = addTool({"--family", "r1c"});
    QVERIFY(!device.isEmpty());
    m_rig->outIsTerminal = true;
    const Run r = cli({"--port", device, "read", "--all", "--json"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QString heading = "reading NELO-R1C (firmware 2.1) on " + device + "\n";
    QVERIFY2(r.out.startsWith(heading), qPrintable(r.out.left(200)));
    const int jsonStart = r.out.indexOf("\n{");
    QVERIFY(jsonStart > 0);
    const QString bar = r.out.mid(heading.size(), jsonStart - heading.size());
    QVERIFY2(bar.startsWith("\r[") && bar.count('\r') > 2, qPrintable(bar));
    QVERIFY2(bar.endsWith("\r[" + QString(40, '#') + "] 100 %"), qPrintable(bar));
    QJsonParseError parsed;
    QJsonDocument::fromJson(r.out.mid(jsonStart + 1).toUtf8(), &parsed);
    QCOMPARE(parsed.error, QJsonParseError::NoError);
}

// The tool lost a fifth of the way through read --all on a terminal: the
// bar stays where the reading stopped, and the tool-lost message follows.
void TestCli::readAllBarStopsWhereToolLost()
{
    m_rig->outIsTerminal = true;
    // The whole read's count of --verbose lines (frames and link messages).
    const QString whole = addTool({"--family", "r1c"});
    std::atomic<int> lines{0};
    m_rig->onErr = [&](const QString &) { ++lines; };
    QCOMPARE(cli({"--verbose", "--port", whole, "read", "--all"}).code, 0);
    const int total = lines;
    QVERIFY(total > 100);

    const QString device = addTool({"--family", "r1c"});
    lines = 0;
    m_rig->onErr = [&](const QString &) {
        if (++lines == total / 5)
            m_rig->unplug(device);
    };
    const Run r = cli({"--verbose", "--port", device, "read", "--all"});
    QVERIFY2(r.code == 3, qPrintable(QString::number(r.code) + ": " + r.err.right(300)));
    QVERIFY2(r.err.endsWith("nelo-cli: the DALI interface tool on " + device
                            + " was lost (unplugged?)\n"),
             qPrintable(r.err.right(300)));
    const QRegularExpressionMatch last =
        QRegularExpression("\r\\[[# ]{40}\\] (\\d+) %\n$").match(r.out);
    QVERIFY2(last.hasMatch(), qPrintable(r.out.right(200)));
    const int percent = last.captured(1).toInt();
    QVERIFY2(percent >= 5 && percent <= 50, qPrintable(last.captured(0)));
    QVERIFY2(!r.out.contains("] 100 %"), qPrintable(r.out.right(200)));
}

void TestCli::applyThenRead_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("channelState");
    QTest::addColumn<int>("currentChannel");
    QTest::addColumn<int>("expectedMask");
    QTest::addColumn<QStringList>("keptChannels"); // the others get the profile's current
    QTest::addColumn<QStringList>("extra"); // after the profile

    // The two-channel window's CH02 is the driver's output 3 and its mask bit 2.
    QTest::newRow("r3c all outputs") << "r3c" << "configNELO_R3C.ini" << 3 << 0 << 3
                                     << QStringList() << QStringList();
    QTest::newRow("r2c CH02") << "r2c" << "configNELO_R2C.ini" << 3 << 2 << 5
                              << QStringList{"CH01"} << QStringList();
    QTest::newRow("r1c") << "r1c" << "configNELO_R1D.ini" << 0 << 0 << -1 << QStringList()
                         << QStringList();
    // A customer's own file name: --family names what the name does not.
    QTest::newRow("r2c, any name with --family")
        << "r2c" << "customerX.ini" << 3 << 2 << 5 << QStringList{"CH01"}
        << QStringList{"--family", "r2c"};
}

void TestCli::applyThenRead()
{
    QFETCH(QString, family);
    QFETCH(QString, file);
    QFETCH(int, channelState);
    QFETCH(int, currentChannel);
    QFETCH(int, expectedMask);
    QFETCH(QStringList, keptChannels);
    QFETCH(QStringList, extra);
    const QString device = addTool({"--family", family});
    QVERIFY(!device.isEmpty());
    // Outputs the profile leaves alone must keep their current.
    QJsonObject before;
    if (!keptChannels.isEmpty()) {
        before = readJson(device).value("settings").toObject();
        QVERIFY(!before.isEmpty());
    }

    const QString path = m_dir->filePath(file);
    {
        QSettings ini(path, QSettings::IniFormat);
        ini.setValue("AddressMode", 1);
        ini.setValue("DALIBusPower", 1);
        ini.setValue("CurrentProgrammingChannel", currentChannel);
        ini.setValue("CurrentProgrammingValue", "1400");
        ini.setValue("OTPTriggerPoint", "95");
        ini.setValue("CurrentDimLevel", 200);
        ini.setValue("NTCType", 1);
        ini.setValue("ChannelState", channelState);
    }
    const Run r = cli(QStringList{"--port", device, "apply", path} + extra);
    QVERIFY2(r.code == 0, qPrintable(QString::number(r.code) + r.err + r.out));
    QVERIFY(!r.out.contains("FAILED"));
    QVERIFY(r.out.contains("outputCurrent: verified\n"));

    const QJsonObject after = readJson(device).value("settings").toObject();
    QCOMPARE(after.value("busPower").toString(), "enabled");
    QCOMPARE(after.value("ntcType").toString(), "10K");
    QCOMPARE(after.value("otpTrigger").toInt(), 95);
    QCOMPARE(after.value("dimLevel").toInt(), 200);
    if (expectedMask >= 0) {
        QCOMPARE(after.value("channelMask").toInt(), expectedMask);
        QCOMPARE(after.value("addressMode").toString(), "multiple");
    }
    const QJsonObject was = before.value("outputCurrent").toObject();
    const QJsonObject now = after.value("outputCurrent").toObject();
    QVERIFY(!now.isEmpty());
    for (const QString &ch : now.keys()) {
        const int expected = keptChannels.contains(ch) ? was.value(ch).toInt() : 1400;
        QVERIFY2(now.value(ch).toInt() == expected, qPrintable(ch));
    }
}
void TestCli::hexInfo_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<quint32>("start");
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("fields");

    QTest::newRow("r3c, layout 10")
        << "r3c" << quint32(0x08004000) << 10
        << "first address: 0x08004000\nlast address: 0x08004305\n"
           "information area: 0x0800f800, 2048 bytes\nlayout: 10\n"
           "image size field: 774\ninformation word: 0x12345678\nversion: 3\n"
           "size matches: yes\n";
    QTest::newRow("r1c, layout 11")
        << "r1c" << quint32(0x08002800) << 11
        << "first address: 0x08002800\nlast address: 0x08002b05\n"
           "information area: 0x0800f800, 2048 bytes\nlayout: 11\n"
           "image size field: 774\ninformation word: 0x12345678\nversion: 3\n"
           "size matches: yes\n";
}

void TestCli::hexInfo()
{
    QFETCH(QString, family);
    QFETCH(quint32, start);
    QFETCH(int, layout);
    QFETCH(QString, fields);
    const QByteArray image = HexText::pattern(774);
    const QByteArray info = HexText::infoArea(774, layout, InfoWord);
    const QString hex = m_dir->filePath("fw.hex");
    QVERIFY(writeFile(hex, HexText::file(image, start, info)));
    quint32 sum = 0;
    for (char c : image)
        sum += quint8(c);

    const QString imageOut = m_dir->filePath("image.bin");
    const QString infoOut = m_dir->filePath("info.bin");
    const Run r = cli({"hex-info", hex, "--family", family, "--image", imageOut, "--info",
                       infoOut});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(r.out.contains("size: 774 bytes\n"));
    QVERIFY(r.out.contains(QStringLiteral("checksum: 0x%1\n").arg(sum, 8, 16, QChar('0'))));
    QVERIFY2(r.out.endsWith(fields), qPrintable(r.out));

    QFile img(imageOut), inf(infoOut);
    QVERIFY(img.open(QIODevice::ReadOnly) && inf.open(QIODevice::ReadOnly));
    QCOMPARE(img.readAll(), image);
    QCOMPARE(inf.readAll(), info);
}

// Three blocks in update mode; afterwards the driver runs its application.
void TestCli::flashInUpdateMode()
{
    const QString device = addTool({"--family", "r3c", "--update-mode"});
    QVERIFY(!device.isEmpty());
    const QString hex = m_dir->filePath("fw.hex");
    QVERIFY(writeFile(hex, HexText::file(HexText::pattern(1100), 0x08004000,
                                         HexText::infoArea(1100, 10, InfoWord))));

    const Run r = cli({"--port", device, "flash", hex, "--family", "r3c"});
    QVERIFY2(r.code == 0, qPrintable(QString::number(r.code) + r.err));
    // Not a terminal: one plain line per change of the percentage.
    QCOMPARE(r.out, QStringLiteral("progress 0%\nprogress 32%\nprogress 65%\nprogress 98%\n"
                                   "progress 100%\nFirmware update successfully.\n"));

    const Run after = cli({"--port", device, "detect"});
    QCOMPARE(after.code, 0);
    QVERIFY(after.out.endsWith("driver: NELO-R3C\n"));
}

void TestCli::flashInterrupted_data()
{
    QTest::addColumn<QString>("fault"); // a simulator option taking the block number 1
    QTest::addColumn<bool>("powerCycle"); // the failure asks for one
    QTest::addColumn<QString>("next");    // the following command
    QTest::addColumn<int>("nextCode");
    QTest::newRow("announcement's answer lost: the bootloader is back at its commands")
        << "--fault-lose-announce-reply" << false << "detect" << 0;
    QTest::newRow("bootloader hangs: the tool stays silent")
        << "--fault-hang-at-announce" << true << "flash" << 3;
    // The bootloader took the announcement, but its answer reads as a
    // refusal: the filler ends its wait, so the next flash goes through.
    QTest::newRow("announcement's answer garbled into a refusal")
        << "--fault-garble-announce-reply" << false << "flash" << 0;
}

// The download stops at block 1's announcement; what the operator is told,
// and what the next command finds.
void TestCli::flashInterrupted()
{
    QFETCH(QString, fault);
    QFETCH(bool, powerCycle);
    QFETCH(QString, next);
    QFETCH(int, nextCode);
    const QString device = addTool({"--family", "r3c", "--update-mode", fault, "1"});
    QVERIFY(!device.isEmpty());
    const QString hex = m_dir->filePath("fw.hex");
    QVERIFY(writeFile(hex, HexText::file(HexText::pattern(1100), 0x08004000,
                                         HexText::infoArea(1100, 10, InfoWord))));
    const QStringList flash{"--port", device, "flash", hex, "--family", "r3c"};

    const Run r = cli(flash);
    QVERIFY2(r.code == 10, qPrintable(QString::number(r.code) + r.err));
    QVERIFY(r.err.contains("Firmware update failed."));
    QCOMPARE(r.err.contains("power cycle"), powerCycle);
    QVERIFY(!r.out.contains("successfully"));

    const Run after = cli(next == "detect" ? QStringList{"--port", device, "detect"} : flash);
    QVERIFY2(after.code == nextCode, qPrintable(QString::number(after.code) + after.err));
    if (next == "detect")
        QVERIFY(after.out.endsWith("driver: update mode\n"));
    else if (nextCode == 0)
        QVERIFY(after.out.endsWith("Firmware update successfully.\n"));
    else
        QVERIFY(after.err.contains("power cycle"));
}

void TestCli::flashCutInBlock_data()
{
    QTest::addColumn<bool>("vanishes");      // the tool's port goes, or the tool hangs
    QTest::addColumn<int>("bytesPassed");    // of block 1, before the tool stops
    QTest::addColumn<bool>("backInTheRun");  // the hanging tool recovers at once
    QTest::addColumn<int>("firstCode");
    QTest::addColumn<QString>("firstSays");
    QTest::newRow("connection cut after the announcement")
        << true << 0 << false << 3 << "connect the tool and flash again with --family";
    QTest::newRow("connection cut in the block")
        << true << 300 << false << 3 << "connect the tool and flash again with --family";
    QTest::newRow("tool hangs in the block until it is restarted")
        << false << 300 << false << 10 << "power cycle";
    // The first flash itself finds the tool silent once the tool is back.
    QTest::newRow("tool hangs for a moment in the block")
        << false << 300 << true << 10 << "Firmware update failed.";
}

// A download cut off in block 1 leaves the bootloader waiting for the rest of
// the block, taking every later byte as part of it. With the tool back, the
// next flash ends that wait and recovers the driver without a power cycle.
void TestCli::flashCutInBlock()
{
    QFETCH(bool, vanishes);
    QFETCH(int, bytesPassed);
    QFETCH(bool, backInTheRun);
    QFETCH(int, firstCode);
    QFETCH(QString, firstSays);
    auto line = std::make_shared<sim::LinePort>(QVector<sim::Family>{sim::Family::ThreeChannel});
    sim::Faults stop;
    stop.toolStopInBlock = 1;
    stop.toolStopAfterBlockBytes = bytesPassed;
    stop.toolStopVanishes = vanishes;
    line->setFaults(stop);
    line->setUpdateMode(true);
    line->plug(true);
    sim::SimDevice *driver = nullptr;
    line->beforeFrame = [&driver, backInTheRun](sim::SimDevice &device) {
        driver = &device;
        if (backInTheRun && device.toolStopped())
            device.setFaults(sim::Faults());
    };
    m_rig->addPort("ttyCUT", line);
    const QByteArray image = HexText::pattern(1100);
    const QString hex = m_dir->filePath("fw.hex");
    QVERIFY(writeFile(hex, HexText::file(image, 0x08004000,
                                         HexText::infoArea(1100, 10, InfoWord))));
    const QStringList flash{"--port", "ttyCUT", "flash", hex, "--family", "r3c"};

    const Run first = cli(flash);
    QVERIFY2(first.code == firstCode, qPrintable(QString::number(first.code) + first.err));
    QVERIFY2(first.err.contains(firstSays), qPrintable(first.err));
    if (backInTheRun)
        QVERIFY2(!first.err.contains("power cycle"), qPrintable(first.err));
    QVERIFY(driver);
    QCOMPARE(driver->flashedImage(), image.left(512));

    line->setFaults(sim::Faults()); // the tool is plugged in again, or restarted
    const Run second = cli(flash);
    QVERIFY2(second.code == 0, qPrintable(QString::number(second.code) + second.err));
    QVERIFY(second.out.endsWith("Firmware update successfully.\n"));
    QCOMPARE(driver->flashedImage(), image);
    QVERIFY(!driver->updateMode());
}

void TestCli::errors_data()
{
    QTest::addColumn<QStringList>("simArgs"); // empty: no simulator
    QTest::addColumn<QString>("file");        // written into the test directory
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("args");    // DEV and FILE stand for the paths
    QTest::addColumn<int>("code");

    const QByteArray goodHex =
        HexText::file(HexText::pattern(600), 0x08004000, HexText::infoArea(600, 10, InfoWord));
    const QByteArray wrongSize =
        HexText::file(HexText::pattern(600), 0x08004000, HexText::infoArea(900, 10, InfoWord));
    QTest::newRow("unknown command") << QStringList() << "" << QByteArray()
                                     << QStringList{"frobnicate"} << 2;
    QTest::newRow("unknown option") << QStringList() << "" << QByteArray()
                                    << QStringList{"read", "--colour"} << 2;
    QTest::newRow("--port after the command without its value")
        << QStringList() << "" << QByteArray() << QStringList{"read", "--port"} << 2;
    QTest::newRow("--port before and after the command")
        << QStringList() << "" << QByteArray()
        << QStringList{"--port", "FILE", "detect", "--port", "FILE"} << 2;
    QTest::newRow("no tool on the port")
        << QStringList{"--fault-silent"} << "" << QByteArray()
        << QStringList{"--port", "DEV", "detect"} << 3;
    QTest::newRow("port does not exist") << QStringList() << "" << QByteArray()
                                         << QStringList{"--port", "FILE", "read"} << 3;
    QTest::newRow("read in update mode")
        << QStringList{"--update-mode"} << "" << QByteArray()
        << QStringList{"--port", "DEV", "read"} << 7;
    QTest::newRow("profile of another family")
        << QStringList{"--family", "r3c"} << "configNELO_R1D.ini" << goodProfile("r1c")
        << QStringList{"--port", "DEV", "apply", "FILE"} << 6;
    QTest::newRow("profile name of no family")
        << QStringList() << "settings.ini" << QByteArray("[General]\n")
        << QStringList{"apply", "FILE"} << 8;
    QTest::newRow("--family against the driver")
        << QStringList{"--family", "r3c"} << "customerX.ini" << goodProfile("r1c")
        << QStringList{"--port", "DEV", "apply", "FILE", "--family", "r1c"} << 6;
    QTest::newRow("--family against the file's name")
        << QStringList() << "configNELO_R3C.ini" << goodProfile("r1c")
        << QStringList{"apply", "FILE", "--family", "r1c"} << 8;
    QTest::newRow("--family of no family")
        << QStringList() << "customerX.ini" << goodProfile("r1c")
        << QStringList{"apply", "FILE", "--family", "r9c"} << 2;
    QTest::newRow("flash family mismatch")
        << QStringList{"--family", "r2c"} << "fw.hex" << goodHex
        << QStringList{"--port", "DEV", "flash", "FILE", "--family", "r3c"} << 6;
    QTest::newRow("flash update mode without family")
        << QStringList{"--update-mode"} << "fw.hex" << goodHex
        << QStringList{"--port", "DEV", "flash", "FILE"} << 2;
    QTest::newRow("flash size not in information area")
        << QStringList() << "fw.hex" << wrongSize
        << QStringList{"flash", "FILE", "--family", "r3c"} << 8;
    QTest::newRow("bootloader refuses a block")
        << QStringList{"--update-mode", "--fault-refuse-block", "1"} << "fw.hex" << goodHex
        << QStringList{"--port", "DEV", "flash", "FILE", "--family", "r3c"} << 10;
    QTest::newRow("bad HEX record")
        << QStringList() << "fw.hex" << QByteArray(":10000000ZZ\n:00000001FF\n")
        << QStringList{"hex-info", "FILE", "--family", "r3c"} << 8;
    QTest::newRow("HEX cut off") << QStringList() << "fw.hex" << goodHex.left(200)
                                 << QStringList{"hex-info", "FILE", "--family", "r1c"} << 8;
    QTest::newRow("hex-info without family")
        << QStringList() << "fw.hex" << goodHex << QStringList{"hex-info", "FILE"} << 2;
    QTest::newRow("html without all") << QStringList() << "" << QByteArray()
                                      << QStringList{"read", "--html", "FILE"} << 2;
    QTest::newRow("html file in no folder")
        << QStringList() << "" << QByteArray()
        << QStringList{"read", "--all", "--html", "/nonexistent-folder/report.html"} << 8;
}

void TestCli::errors()
{
    QFETCH(QStringList, simArgs);
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, args);
    QFETCH(int, code);

    QString device;
    if (!simArgs.isEmpty()) {
        device = addTool(simArgs);
        QVERIFY(!device.isEmpty());
    }
    const QString path = m_dir->filePath(file.isEmpty() ? "absent" : file);
    if (!file.isEmpty())
        QVERIFY(writeFile(path, content));
    for (QString &a : args) {
        if (a == "DEV")
            a = device;
        else if (a == "FILE")
            a = path;
    }
    const Run r = cli(args);
    QVERIFY2(r.code == code, qPrintable(QString::number(r.code) + ": " + r.err));
    QVERIFY(!r.err.isEmpty());
}

void TestCli::usageErrorsInOneLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out"); // a pattern for the whole of stdout
    QTest::addColumn<QString>("err");
    const QString anyCommand = "see `nelo-cli COMMAND --help`\n";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "^nelo-cli \\d+\\.\\d+\\.\\d+\n$"
                               << "";
    QTest::newRow("mistyped command") << QStringList{"raed"} << 2 << "^$"
                                      << "nelo-cli: unknown command raed\n" + anyCommand;
    QTest::newRow("mistyped option before the command")
        << QStringList{"--prot", "ttyS0", "read"} << 2 << "^$"
        << "nelo-cli: unknown option or missing value: --prot\n" + anyCommand;
    QTest::newRow("--port given twice") << QStringList{"--port", "a", "--port", "b", "read"} << 2
                                        << "^$"
                                        << "nelo-cli: --port is given twice\n" + anyCommand;
    QTest::newRow("value missing after the command")
        << QStringList{"detect", "--port"} << 2 << "^$"
        << "nelo-cli: detect: --port needs a value\nsee `nelo-cli detect --help`\n";
    QTest::newRow("value missing after an unknown command")
        << QStringList{"raed", "--port"} << 2 << "^$"
        << "nelo-cli: raed: --port needs a value\n" + anyCommand;
    QTest::newRow("the command's own refusal")
        << QStringList{"read", "--colour"} << 2 << "^$"
        << "nelo-cli: read: unknown option --colour\nsee `nelo-cli read --help`\n";
}

// --version, and usage errors in one line with where to read on, never the
// whole help; nothing reaches the bus.
void TestCli::usageErrorsInOneLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const Run r = cli(args);
    QCOMPARE(r.code, code);
    QVERIFY2(QRegularExpression(out).match(r.out).hasMatch(), qPrintable(r.out));
    QCOMPARE(r.err, err);
    QVERIFY(framesLogged().isEmpty());
}

void TestCli::brokenProfileSendsNothing_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("bad"); // "LINE KEY", line 0 for a missing key

    auto allMissing = [](const QString &family) {
        QStringList bad;
        for (const QString &key : profileKeys(family))
            bad << "0 " + key;
        return bad;
    };
    const QByteArray r3c = goodProfile("r3c");
    const QByteArray r2c = goodProfile("r2c");
    const QByteArray r1c = goodProfile("r1c");
    const QByteArray current = "CurrentProgrammingValue";

    QTest::newRow("empty file") << "r3c" << QByteArray() << allMissing("r3c");
    QTest::newRow("comment only") << "r1c" << QByteArray("; saved by hand\n")
                                  << allMissing("r1c");
    QTest::newRow("keys in another section")
        << "r3c" << QByteArray(r3c).replace("[General]", "[R3C]") << allMissing("r3c");
    QByteArray junk = HexText::pattern(700);
    junk[5] = '\0';
    QTest::newRow("binary junk") << "r3c" << junk << allMissing("r3c");
    QTest::newRow("current missing") << "r3c" << withValue(r3c, current, QByteArray())
                                     << QStringList{"0 " + current};
    QTest::newRow("current not a number") << "r3c" << withValue(r3c, current, "12a")
                                          << QStringList{"5 " + current};
    QTest::newRow("current empty") << "r3c" << withValue(r3c, current, "")
                                   << QStringList{"5 " + current};
    QTest::newRow("current negative") << "r3c" << withValue(r3c, current, "-1400")
                                      << QStringList{"5 " + current};
    QTest::newRow("current huge") << "r3c" << withValue(r3c, current, "99999999999999999999")
                                  << QStringList{"5 " + current};
    QTest::newRow("current with a unit") << "r3c" << withValue(r3c, current, "1400mA")
                                         << QStringList{"5 " + current};
    QTest::newRow("current above range") << "r2c" << withValue(r2c, current, "2001")
                                         << QStringList{"5 " + current};
    QTest::newRow("OTP below range") << "r1c" << withValue(r1c, "OTPTriggerPoint", "69")
                                     << QStringList{"4 OTPTriggerPoint"};
    QTest::newRow("channel state 9") << "r3c" << withValue(r3c, "ChannelState", "9")
                                     << QStringList{"9 ChannelState"};
    // 5 is a three-channel state; the two-channel window has no CH03.
    QTest::newRow("two-channel state 5") << "r2c" << withValue(r2c, "ChannelState", "5")
                                         << QStringList{"9 ChannelState"};
    QTest::newRow("dim level 300") << "r1c" << withValue(r1c, "CurrentDimLevel", "300")
                                   << QStringList{"5 CurrentDimLevel"};
    QTest::newRow("key set twice") << "r3c" << r3c + "CurrentDimLevel=100\n"
                                   << QStringList{"10 CurrentDimLevel"};
    // The settings reader takes a lone CR as a line end too.
    QTest::newRow("key set twice, CR line ends")
        << "r3c" << QByteArray(r3c + "CurrentDimLevel=100\n").replace('\n', '\r')
        << QStringList{"10 CurrentDimLevel"};
    QTest::newRow("key set twice, CR LF line ends")
        << "r3c" << QByteArray(r3c + "CurrentDimLevel=100\n").replace("\n", "\r\n")
        << QStringList{"10 CurrentDimLevel"};
    QTest::newRow("key in other letter case")
        << "r3c" << r3c + "currentprogrammingvalue=900\n"
        << QStringList{"10 currentprogrammingvalue"};
    // Every bad key at once, each with its line; a key the family does not
    // use is no fault.
    QByteArray several = withValue(r2c, "DALIBusPower", "yes");
    several = withValue(several, "CurrentProgrammingChannel", "3");
    several = withValue(several, "NTCType", "2");
    several = withValue(several, "AddressMode", QByteArray());
    QTest::newRow("several bad keys")
        << "r2c" << several
        << QStringList{"2 DALIBusPower", "3 CurrentProgrammingChannel", "7 NTCType",
                       "0 AddressMode"};
    QTest::newRow("single-channel: other families' keys ignored")
        << "r1c" << withValue(r1c, "NTCType", QByteArray()) + "AddressMode=7\n"
        << QStringList{"0 NTCType"};
}

// A profile with any missing, malformed or out-of-range value is refused
// before the port is opened, with each bad key and its line.
void TestCli::brokenProfileSendsNothing()
{
    QFETCH(QString, family);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, bad);
    const QString path = m_dir->filePath(profileFile(family));
    QVERIFY(writeFile(path, content));
    framesLogged();

    const Run r = cli({"--port", m_logDevice, "apply", path});
    QVERIFY2(r.code == 8, qPrintable(QString::number(r.code) + ": " + r.err + r.out));
    QVERIFY(r.out.isEmpty());
    QCOMPARE(framesLogged(), QByteArray());

    // One line per bad key, in the order of the file, and a last line.
    const QStringList lines = r.err.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), bad.size() + 1);
    for (int i = 0; i < bad.size(); ++i) {
        const int line = bad.at(i).section(' ', 0, 0).toInt();
        const QString key = bad.at(i).section(' ', 1);
        const QString expected = line > 0 ? QStringLiteral("nelo-cli: %1:%2: %3: ")
                                                .arg(path)
                                                .arg(line)
                                                .arg(key)
                                          : "nelo-cli: " + path + ": " + key + ": missing";
        QVERIFY2(lines.at(i).startsWith(expected), qPrintable(lines.at(i)));
    }
    QVERIFY(lines.last().contains("nothing was sent"));
}

void TestCli::notRegularFile_data()
{
    QTest::addColumn<QString>("kind"); // fifo, directory or device
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("args"); // DEV and FILE stand for the paths

    QTest::newRow("apply, FIFO") << "fifo" << "configNELO_R3C.ini"
                                 << QStringList{"--port", "DEV", "apply", "FILE"};
    QTest::newRow("apply, directory") << "directory" << "configNELO_R3C.ini"
                                      << QStringList{"--port", "DEV", "apply", "FILE"};
    QTest::newRow("apply, device") << "device" << "configNELO_R3C.ini"
                                   << QStringList{"--port", "DEV", "apply", "FILE"};
    QTest::newRow("hex-info, FIFO") << "fifo" << "fw.hex"
                                    << QStringList{"hex-info", "FILE", "--family", "r3c"};
    QTest::newRow("flash, FIFO") << "fifo" << "fw.hex"
                                 << QStringList{"--port", "DEV", "flash", "FILE"};
    QTest::newRow("flash, device") << "device" << "fw.hex"
                                   << QStringList{"--port", "DEV", "flash", "FILE", "--family",
                                                  "r3c"};
}

// Refused at once: a FIFO would wait for a writer for good.
void TestCli::notRegularFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QStringList, args);
    const QString path = m_dir->filePath(name);
    if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == "directory")
        QVERIFY(QDir().mkdir(path));
    else
        QVERIFY(QFile::link("/dev/null", path));
    for (QString &a : args)
        a = a == "DEV" ? m_logDevice : a == "FILE" ? path : a;
    framesLogged();

    const Run r = cli(args);
    QVERIFY2(r.code == 8, qPrintable(QString::number(r.code) + ": " + r.err));
    QCOMPARE(r.err, "nelo-cli: " + path + ": not a regular file\n");
    QCOMPARE(framesLogged(), QByteArray());
}

void TestCli::notRegularOutput_data()
{
    // fifo, directory, device (/dev/null itself) or a path in no folder
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("args"); // DEV, HEX and OUT stand for the paths
    QTest::addColumn<QString>("reason");

    const QStringList readAll{"--port", "DEV", "read", "--all"};
    const QStringList hexInfo{"hex-info", "HEX", "--family", "r3c"};
    QTest::newRow("read --html, FIFO") << "fifo" << readAll + QStringList{"--html", "OUT"}
                                       << ": not a regular file";
    QTest::newRow("read --pdf, device") << "device" << readAll + QStringList{"--pdf", "OUT"}
                                        << ": not a regular file";
    QTest::newRow("read --html, directory")
        << "directory" << readAll + QStringList{"--html", "OUT"} << ": is a directory";
    QTest::newRow("read --pdf, no such folder")
        << "no folder" << readAll + QStringList{"--pdf", "OUT"} << ": no such folder";
    QTest::newRow("hex-info --image, FIFO") << "fifo" << hexInfo + QStringList{"--image", "OUT"}
                                            << ": not a regular file";
    QTest::newRow("hex-info --info, device") << "device" << hexInfo + QStringList{"--info", "OUT"}
                                             << ": not a regular file";
}

// A report or image is written beside its target and renamed over it, which
// would leave a plain file where a FIFO or a device was; opening a FIFO
// would wait for a reader. Refused before the driver or the file is read.
void TestCli::notRegularOutput()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, args);
    QFETCH(QString, reason);
    const QString hex = m_dir->filePath("fw.hex");
    QVERIFY(writeFile(hex, HexText::file(HexText::pattern(774), 0x08004000,
                                         HexText::infoArea(774, 10, InfoWord))));
    QString out = m_dir->filePath("out");
    if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(out).constData(), 0600), 0);
    else if (kind == "directory")
        QVERIFY(QDir().mkdir(out));
    else if (kind == "no folder")
        out = m_dir->filePath("gone/out");
    else
        out = QStringLiteral("/dev/null");
    for (QString &a : args)
        a = a == "DEV" ? m_logDevice : a == "HEX" ? hex : a == "OUT" ? out : a;
    framesLogged();

    const Run r = cli(args);
    QVERIFY2(r.code == 8, qPrintable(QString::number(r.code) + ": " + r.err));
    QCOMPARE(r.err, "nelo-cli: " + out + reason + "\n");
    QVERIFY(r.out.isEmpty());
    QCOMPARE(framesLogged(), QByteArray());
    const QStringList left = QDir(m_dir->path()).entryList(
        QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System | QDir::Hidden);
    if (kind == "no folder") {
        QCOMPARE(left, QStringList{"fw.hex"});
        return;
    }
    // Still what it was, and nothing left beside it.
    struct stat status;
    QCOMPARE(::stat(QFile::encodeName(out).constData(), &status), 0);
    const auto type = status.st_mode & S_IFMT;
    QCOMPARE(type, kind == "fifo" ? S_IFIFO : kind == "directory" ? S_IFDIR : S_IFCHR);
    if (kind != "device")
        QCOMPARE(left, (QStringList{"fw.hex", "out"}));
}

// The gear answers the write of output 1's low current byte with the byte
// but keeps the old one: the read-back names the setting.
void TestCli::applyReadBackDiffers()
{
    const QString device = addTool({"--family", "r1c", "--fault-lost-write", "3:5"});
    QVERIFY(!device.isEmpty());
    const QString path = m_dir->filePath(profileFile("r1c"));
    QVERIFY(writeFile(path, goodProfile("r1c")));

    const Run r = cli({"--port", device, "apply", path});
    QVERIFY2(r.code == 9, qPrintable(QString::number(r.code) + ": " + r.err + r.out));
    QVERIFY2(r.out.contains("outputCurrent: written\n"), qPrintable(r.out));
    QVERIFY2(r.out.contains("outputCurrent: DIFFERS (bank 3 location 5 holds "),
             qPrintable(r.out));
    QVERIFY(r.out.contains("busPower: verified\n"));
    QVERIFY(r.out.contains("otp: verified\n"));
    QCOMPARE(r.err, "nelo-cli: the driver does not hold what was written: outputCurrent\n");
}

void TestCli::verboseDecodesFrames()
{
    const QString device = addTool({"--family", "r3c"});
    QVERIFY(!device.isEmpty());
    const Run r = cli({"--port", device, "--verbose", "detect"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out, "port: " + device + "\ndriver: NELO-R3C\n");
    const QStringList lines = r.err.split('\n');
    // The link's log lines stay, the decoded frames come beside them.
    QCOMPARE(lines.filter("has been detected successfully").size(), 1);
    const QRegularExpression toolCheck(
        R"(^\d\d:\d\d:\d\d\.\d{3} TX +FF 90 01 +tool check: QUERY STATUS, broadcast  \[find the tool\]$)");
    QVERIFY2(!lines.filter(toolCheck).isEmpty(), qPrintable(r.err));
    QVERIFY2(!lines.filter(QRegularExpression(
                               R"( RX +01 81 +READ MEMORY LOCATION, broadcast -> 0x81 \(129\)  )"
                               R"(\[detect the driver\]$)"))
                  .isEmpty(),
             qPrintable(r.err));
}

// The options of every command work after the command too.
void TestCli::globalOptionsAfterCommand()
{
    const Run r = cli({"detect", "--port", m_logDevice, "--verbose"});
    QVERIFY2(r.code == 0, qPrintable(QString::number(r.code) + ": " + r.err));
    QCOMPARE(r.out, "port: " + m_logDevice + "\ndriver: NELO-R3C\n");
    QVERIFY(r.err.contains("has been detected successfully"));
}

void TestCli::damagedHexRefused_data()
{
    QTest::addColumn<QStringList>("args"); // FILE: the HEX file, DEV: the logging simulator
    QTest::newRow("flash") << QStringList{"--port", "DEV", "flash", "FILE"};
    QTest::newRow("flash --family") << QStringList{"--port", "DEV", "flash", "FILE", "--family",
                                                   "r3c"};
    QTest::newRow("produce") << QStringList{"produce", "--profile", "PROFILE", "--firmware", "FILE",
                                            "--port", "DEV", "--log", "LOG"};
}

// A record whose checksum does not match its bytes was damaged on its way:
// the file is refused before anything is sent, naming the line.
void TestCli::damagedHexRefused()
{
    QFETCH(QStringList, args);
    QByteArray hex = HexText::file(HexText::pattern(600), 0x08004000,
                                   HexText::infoArea(600, 10, InfoWord));
    // Line 3: the second data record; its last checksum digit changed.
    int end = -1;
    for (int line = 0; line < 3; ++line)
        end = hex.indexOf('\n', end + 1);
    hex[end - 1] = hex.at(end - 1) == '0' ? '1' : '0';
    const QString path = m_dir->filePath("fw.hex");
    QVERIFY(writeFile(path, hex));
    const QString profile = m_dir->filePath(profileFile("r3c"));
    QVERIFY(writeFile(profile, goodProfile("r3c")));
    for (QString &a : args) {
        a = a == "DEV"       ? m_logDevice
            : a == "FILE"    ? path
            : a == "PROFILE" ? profile
            : a == "LOG"     ? m_dir->filePath("log.csv")
                             : a;
    }
    framesLogged();

    const Run r = cli(args);
    QVERIFY2(r.code == 8, qPrintable(QString::number(r.code) + ": " + r.err));
    QVERIFY2(r.err.contains(path + ":3: the record's checksum is wrong"), qPrintable(r.err));
    QCOMPARE(framesLogged(), QByteArray());
    QVERIFY(!QFile::exists(m_dir->filePath("log.csv")));
}

void TestCli::portErrors_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("verbose");
    QTest::addColumn<QString>("reason"); // PORT stands for the port's path
    QTest::newRow("no such port") << "missing" << false << "PORT: no such port";
    QTest::newRow("no such port, verbose") << "missing" << true << "PORT: no such port";
    QTest::newRow("a file, not a serial device") << "file" << false
                                                 << "PORT: not a serial device";
    QTest::newRow("the tool does not answer") << "silent" << false
                                              << "PORT: the DALI interface tool does not answer";
    // A port held by another program and one the user may not open are
    // real devices: tst_cliprocess.
}

// With --port the operator is told which failure it is and what fixes it;
// --verbose lists the port as passed over, with the same reason. A path
// that no simulated tool has is opened as the system's serial port.
void TestCli::portErrors()
{
    QFETCH(QString, kind);
    QFETCH(bool, verbose);
    QFETCH(QString, reason);
    QString port = m_dir->filePath("ttyNothing");
    if (kind == "file") {
        QVERIFY(writeFile(port, "not a tty\n"));
    } else if (kind == "silent") {
        port = addTool({"--family", "none", "--fault-silent"});
        QVERIFY(!port.isEmpty());
    }
    QStringList args{"--port", port, "detect"};
    if (verbose)
        args.append("--verbose");
    const Run r = cli(args);

    reason.replace("PORT", port);
    QVERIFY2(r.code == 3, qPrintable(QString::number(r.code) + ": " + r.err));
    QVERIFY2(r.err.endsWith("nelo-cli: cannot find the DALI interface tool: " + reason + "\n"),
             qPrintable(r.err));
    QCOMPARE(r.err.contains("passed over " + reason + "\n"), verbose);
}

void TestCli::namedPortTriedAtOnce_data()
{
    QTest::addColumn<bool>("named");
    QTest::newRow("--port") << true;
    QTest::newRow("scan") << false;
}

// A named port is opened at once: no port watcher is started and nothing
// waits for its list. A scan without --port waits for the watcher's first
// list, and finds the tool on the same port either way.
void TestCli::namedPortTriedAtOnce()
{
    QFETCH(bool, named);
    QStringList args{"detect", "--verbose"};
    if (named)
        args = QStringList{"--port", m_logDevice} + args;
    const Run r = cli(args);
    QVERIFY2(r.code == 0, qPrintable(QString::number(r.code) + ": " + r.err));
    QCOMPARE(r.out, "port: " + m_logDevice + "\ndriver: NELO-R3C\n");
    QVERIFY2(r.err.contains("Start detect port: " + m_logDevice + " \n"), qPrintable(r.err));
    QCOMPARE(m_rig->watcherWaitedMs() > 0, !named);
}

void TestCli::toolPulled_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("cue"); // the line of stdout on which the tool is pulled
    QTest::newRow("apply") << "apply" << "channelMask: written";
    QTest::newRow("flash") << "flash" << "progress 32%";
}

// The tool pulled out (its port gone) in the middle of a command: the
// command says the tool was lost and ends with the no-tool status, and
// nothing more is reported as written or sent.
void TestCli::toolPulled()
{
    QFETCH(QString, command);
    QFETCH(QString, cue);
    const QString device = addTool({"--family", "r3c"});
    QVERIFY(!device.isEmpty());
    QString file;
    if (command == "apply") {
        file = m_dir->filePath(profileFile("r3c"));
        QVERIFY(writeFile(file, goodProfile("r3c")));
    } else {
        file = m_dir->filePath("fw.hex");
        QVERIFY(writeFile(file, HexText::file(HexText::pattern(1100), 0x08004000,
                                              HexText::infoArea(1100, 10, InfoWord))));
    }
    bool pulled = false;
    m_rig->onOut = [&](const QString &line) {
        if (!pulled && line.trimmed() == cue) {
            m_rig->unplug(device);
            pulled = true;
        }
    };
    const Run r = cli({"--port", device, command, file});
    QVERIFY2(pulled, qPrintable(r.out + r.err));
    QVERIFY2(r.code == 3, qPrintable(QString::number(r.code) + ": " + r.out + r.err));
    QVERIFY2(r.err.endsWith("nelo-cli: the DALI interface tool on " + device
                            + " was lost (unplugged?)\n"),
             qPrintable(r.err));
    const QString after = r.out.mid(r.out.indexOf(cue));
    QVERIFY2(!r.out.contains("FAILED") && !r.out.contains("sent") && !r.out.contains("verified"),
             qPrintable(r.out));
    QVERIFY2(!r.err.contains("power cycle") && !r.err.contains("did not confirm"),
             qPrintable(r.err));
    // Nothing goes out after the pull.
    QVERIFY2(after.count('\n') == 1, qPrintable(after));
}

QTEST_MAIN(TestCli)
#include "tst_cli.moc"
