// Tests of the HEX firmware reader: where records land in the application
// image and the information area, and which files are refused.

#include "bl81_drv.h"
#include "bl86_drv.h"
#include "blprotocol.h"
#include "downloadthread.h"
#include "hexfile.h"
#include "hexreaderthread.h"
#include "linkfixture.h"
#include "queuedprompts.h"
#include "simdevice.h"

#include <QBuffer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One record line with a correct checksum.
QByteArray record(int type, quint16 address, const QByteArray &data, bool lower = false)
{
    QByteArray raw;
    raw.append(char(data.size()));
    raw.append(char(address >> 8));
    raw.append(char(address & 0xFF));
    raw.append(char(type));
    raw.append(data);
    quint8 sum = 0;
    for (char c : raw)
        sum += quint8(c);
    raw.append(char(quint8(-sum)));
    QByteArray hex = raw.toHex();
    return ":" + (lower ? hex : hex.toUpper()) + "\r\n";
}

QByteArray linear(quint16 upper)
{
    return record(4, 0, QByteArray::fromHex(QByteArray::number(upper, 16).rightJustified(4, '0')));
}

QByteArray bytesOf(int n, int first)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b.append(char(first + i));
    return b;
}

const QByteArray End = ":00000001FF\r\n";

HexFile::Error parse(const QByteArray &text, quint32 window, HexFile::Image *image)
{
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    return HexFile::read(buffer, window, image);
}

quint32 sum(const QByteArray &b)
{
    quint32 s = 0;
    for (char c : b)
        s += quint8(c);
    return s;
}

} // namespace

class TestFirmware : public QObject
{
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
    void informationArea();
    void refused_data();
    void refused();
    void readerThreadReportsOnce();

    void frames_data();
    void frames();
    void blockPlan_data();
    void blockPlan();
    void progressValues();
    void enterAndLeave();
    void fullUpdate();
    void failureAtEachStepThenRetry_data();
    void failureAtEachStepThenRetry();
    void informationLayouts_data();
    void informationLayouts();

    void dialogUpdateWithoutFile();
    void dialogFullUpdateAndRetry_data();
    void dialogFullUpdateAndRetry();
    void dialogSizeCheckFails();
    void dialogCancelKeepsImage();
    void dialogEmptyAndBadFiles();
    void dialogEnterAndExit();
    void dialogPortNotOpen();
};

void TestFirmware::placement_data()
{
    QTest::addColumn<quint32>("window");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("image");

    const quint32 r3c = HexFile::AppWindowStartR3C;
    const quint32 r1c = HexFile::AppWindowStartR1C2C;
    const QByteArray a = bytesOf(16, 1);
    const QByteArray b = bytesOf(16, 0x40);

    QTest::newRow("only below the window")
        << r3c << linear(0x0800) + record(0, 0x0000, a) + record(0, 0x3FF0, b) + End
        << QByteArray();
    QTest::newRow("below skipped, at start lands at 0")
        << r3c << linear(0x0800) + record(0, 0x3FF0, a) + record(0, 0x4000, b) + End << b;
    QTest::newRow("single/two-channel window starts lower")
        << r1c << linear(0x0800) + record(0, 0x27F0, a) + record(0, 0x2800, b) + End << b;
    QTest::newRow("three-channel window skips the lower start")
        << r3c << linear(0x0800) + record(0, 0x2800, a) + record(0, 0x4100, b) + End << b;
    QTest::newRow("image starts at the first record")
        << r3c << linear(0x0800) + record(0, 0x4100, a) + record(0, 0x4110, b) + End << a + b;
    QTest::newRow("gap filled with 0xFF")
        << r3c << linear(0x0800) + record(0, 0x4000, a) + record(0, 0x4020, b) + End
        << a + QByteArray(16, '\xFF') + b;
    QTest::newRow("record straddling the window end is kept whole")
        << r3c << linear(0x0800) + record(0, 0xF7F0, bytesOf(32, 7)) + End << bytesOf(32, 7);
    QTest::newRow("start-address records change nothing")
        << r3c
        << linear(0x0800) + record(5, 0, QByteArray::fromHex("08004000"))
               + record(3, 0, QByteArray::fromHex("00001234")) + record(0, 0x4000, a) + End
        << a;
    QTest::newRow("segment address replaces the linear base")
        << r3c
        << linear(0x0800) + record(0, 0x4000, a) + record(2, 0, QByteArray::fromHex("0001"))
               + record(0, 0x4010, b) + End
        << a;
    QTest::newRow("records after the end are not read")
        << r3c << linear(0x0800) + record(0, 0x4000, a) + End + record(0, 0x4010, b) << a;
    QTest::newRow("wrong checksum accepted, lower case, empty lines")
        << r3c
        << linear(0x0800) + QByteArray(":10400000") + a.toHex() + "00\n\n"
               + record(0, 0x4010, b, true) + End
        << a + b;
}

void TestFirmware::placement()
{
    QFETCH(quint32, window);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, image);
    HexFile::Image out;
    QCOMPARE(parse(file, window, &out), HexFile::Error::None);
    QCOMPARE(out.app, image);
    QCOMPARE(out.appSize, quint32(image.size()));
    QCOMPARE(out.checksum, sum(image));
    QCOMPARE(out.info, QByteArray(HexFile::InfoAreaSize, '\xFF'));
}

void TestFirmware::informationArea()
{
    HexFile::Image out;
    const QByteArray file = linear(0x0800) + record(0, 0xF800 + 64, bytesOf(4, 9))
                            + record(0, 0xF800 + 2046, bytesOf(4, 0x60))
                            + linear(0x0801) + record(0, 0x0000, bytesOf(4, 0x70)) + End;
    QCOMPARE(parse(file, HexFile::AppWindowStartR3C, &out), HexFile::Error::None);
    QCOMPARE(out.appSize, 0u);
    QByteArray expected(HexFile::InfoAreaSize, '\xFF');
    expected.replace(64, 4, bytesOf(4, 9));
    expected.replace(2046, 2, bytesOf(2, 0x60)); // the rest falls past the area
    QCOMPARE(out.info, expected);
}

void TestFirmware::refused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("error");
    using E = HexFile::Error;
    QTest::newRow("bad digit") << QByteArray(":10400000G0\r\n") + End << int(E::BadRecord);
    QTest::newRow("short data record")
        << linear(0x0800) + ":10400000010203\r\n" + End << int(E::BadRecord);
    QTest::newRow("short linear record") << QByteArray(":0100000408F3\r\n") + End
                                         << int(E::BadRecord);
    QTest::newRow("no end record") << linear(0x0800) + record(0, 0x4000, bytesOf(4, 1))
                                   << int(E::NoEndRecord);
    QTest::newRow("binary") << QByteArray("\x7f" "ELF\0\0\0\x01\x02", 9) << int(E::NotText);
    QTest::newRow("overlong line") << ":" + QByteArray(5000, '0') + "\n" + End
                                   << int(E::LineTooLong);
}

void TestFirmware::refused()
{
    QFETCH(QByteArray, file);
    QFETCH(int, error);
    HexFile::Image out;
    QCOMPARE(int(parse(file, HexFile::AppWindowStartR3C, &out)), error);
}

void TestFirmware::readerThreadReportsOnce()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("app.hex");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(linear(0x0800) + record(0, 0x2800, bytesOf(16, 3)) + End);
    f.close();

    threadReadHexFile reader(path, HexFile::AppWindowStartR1C2C);
    QSignalSpy spy(&reader, &threadReadHexFile::sigReadResult);
    reader.start();
    QVERIFY(reader.wait(5000));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toBool(), true);
    QCOMPARE(reader.FlashAppSize, 16u);
    QCOMPARE(reader.FlashApp, bytesOf(16, 3));
    QCOMPARE(reader.FlashData.size(), HexFile::InfoAreaSize);

    threadReadHexFile missing(dir.filePath("none.hex"), HexFile::AppWindowStartR3C);
    QSignalSpy spy2(&missing, &threadReadHexFile::sigReadResult);
    missing.start();
    QVERIFY(missing.wait(5000));
    QCOMPARE(spy2.count(), 1);
    QCOMPARE(spy2.first().first().toBool(), false);
}

namespace {

QByteArray raw(std::initializer_list<int> list)
{
    QByteArray out;
    for (int b : list)
        out.append(char(b));
    return out;
}

// A link on virtual time to a simulated driver already in update mode.
struct BootRig : LinkRig
{
    std::shared_ptr<sim::SimDevice> gear = std::make_shared<sim::SimDevice>();
    BootRig()
    {
        addPort("ttyUSB0", gear);
        connectTo("ttyUSB0");
        gear->setUpdateMode(true);
    }
    QList<QByteArray> frames() const
    {
        QList<QByteArray> out;
        for (const auto &f : gear->frameLog())
            out << f.bytes;
        return out;
    }
};

QByteArray pattern(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char((i * 7 + i / 256) & 0xFF);
    return b;
}

// An information area for a given image size in layout 10 or 11.
QByteArray infoArea(quint32 size, int layout, quint8 version = 3, quint32 word = 0x01020304)
{
    QByteArray info(HexFile::InfoAreaSize, '\xFF');
    const int sizeAt = layout == 10 ? 72 : 56;
    const int wordAt = layout == 10 ? 40 : 8;
    for (int i = 0; i < 4; ++i) {
        info[sizeAt + i] = char((size >> (8 * i)) & 0xFF);
        info[wordAt + i] = char((word >> (8 * i)) & 0xFF);
    }
    info[layout == 10 ? 32 : 0] = char(version);
    info[layout == 10 ? 128 : 136] = char(layout);
    return info;
}

} // namespace

void TestFirmware::frames_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("expected");
    using namespace Bootloader;
    QTest::newRow("enter") << CMDEnterBL() << raw({250, 4, 7, 5});
    QTest::newRow("info request") << CMDCheckkMCUMode() << raw({250, 4, 1, 255});
    QTest::newRow("auto baud") << CMDSetAutoBaudRateCheck() << raw({250, 5, 253, 0, 252});
    QTest::newRow("baud") << CMDBaudrate() << raw({250, 7, 253, 1, 29, 76, 104});
    QTest::newRow("reset baud") << CMDResetBaudRate() << raw({250, 5, 253, 2, 254});
    QTest::newRow("erase") << CMDEraseFlash() << raw({250, 5, 6, 5, 10});
    QTest::newRow("exit") << CMDExit() << raw({250, 4, 4, 2});
    QTest::newRow("announce") << CMDDownlaodInfo(512, 18 * 256 + 52)
                              << raw({250, 9, 3, 5, 2, 0, 18, 52, 83});
    QTest::newRow("announce 300") << CMDDownlaodInfo(300, 0) << raw({250, 9, 3, 5, 1, 44, 0, 0, 56});
    QTest::newRow("image size") << CMDWriteInfo(5, 184 * 256)
                                << raw({250, 9, 5, 5, 0, 0, 184, 0, 197});
    QTest::newRow("version") << CMDVersion(3) << raw({250, 6, 5, 37, 3, 45});
    QTest::newRow("boot flag 69") << CMDBootFlag(69, 10) << raw({250, 6, 5, 69, 10, 84});
    QTest::newRow("boot flag 133") << CMDBootFlag(133, 11) << raw({250, 6, 5, 133, 11, 149});
}

void TestFirmware::frames()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, expected);
    QCOMPARE(frame, expected);
}

void TestFirmware::blockPlan_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("blocks");
    QTest::newRow("300") << 300 << QList<int>{300};
    QTest::newRow("512") << 512 << QList<int>{512};
    QTest::newRow("two blocks") << 1024 << QList<int>{512, 512};
    QTest::newRow("one byte more") << 1025 << QList<int>{512, 512, 1};
    QTest::newRow("empty") << 0 << QList<int>{};
}

void TestFirmware::blockPlan()
{
    QFETCH(int, size);
    QFETCH(QList<int>, blocks);
    QCOMPARE(Bootloader::blockPlan(size), blocks);
}

void TestFirmware::progressValues()
{
    QCOMPARE(Bootloader::progressAfterBlock(0, 3), 32);
    QCOMPARE(Bootloader::progressAfterBlock(1, 3), 65);
    QCOMPARE(Bootloader::progressAfterBlock(2, 3), 98);
    // 92 blocks (a full three-channel window): 1, 2, 3, ... up to 98.
    int last = 0;
    for (int k = 0; k < 92; ++k) {
        const int p = Bootloader::progressAfterBlock(k, 92);
        QVERIFY(p >= last && p - last <= 2);
        last = p;
    }
    QCOMPARE(Bootloader::progressAfterBlock(0, 92), 1);
    QCOMPARE(last, 98);
}

void TestFirmware::enterAndLeave()
{
    BootRig rig;
    rig.gear->setUpdateMode(false);
    QVERIFY(!Bootloader::requestInfo(*rig.link));
    QVERIFY(Bootloader::enterFromApp(*rig.link));
    QVERIFY(rig.gear->updateMode());

    // Leaving sends the pair and CMDExit, answered or not.
    rig.gear->clearFrameLog();
    Bootloader::exitUpdate(*rig.link);
    QCOMPARE(rig.frames(), (QList<QByteArray>{Bootloader::CMDEnterBL(), Bootloader::CMDEnterBL(),
                                              Bootloader::CMDExit()}));
    QVERIFY(!rig.gear->updateMode());

    // At power-up: one CMDEnterBL while the power is off, one after it is back.
    rig.gear->setMainsPower(false, rig.clock->now());
    Bootloader::enterAtPowerUpFirst(*rig.link);
    rig.gear->setMainsPower(true, rig.clock->now());
    QVERIFY(Bootloader::enterAtPowerUpFinish(*rig.link));
    QVERIFY(rig.gear->updateMode());

    // No driver at all: the request fails after its 0.2-s poll window.
    LinkRig empty;
    empty.addPort("ttyUSB0", std::make_shared<sim::SimDevice>(sim::Family::NoGear));
    empty.connectTo("ttyUSB0");
    QVERIFY(!Bootloader::enterAtPowerUpFinish(*empty.link));
}

void TestFirmware::fullUpdate()
{
    BootRig rig;
    const QByteArray image = pattern(3 * 512 + 100);
    const QByteArray info = infoArea(quint32(image.size()), 10);
    QVERIFY(Bootloader::sizeMatches(info, quint32(image.size())));
    Bootloader::prepare(*rig.link, Bootloader::BaudAckPollsR3C);
    QVERIFY(rig.gear->baudRateSet());

    ThreadDownloadAppFLash worker(*rig.link, image);
    QSignalSpy progress(&worker, &ThreadDownloadAppFLash::sigUpdateProcess);
    QSignalSpy state(&worker, &ThreadDownloadAppFLash::sigUpdateState);
    worker.start();
    QVERIFY(worker.wait(10000));
    QCOMPARE(state.count(), 1);
    QCOMPARE(state.first().first().toBool(), true);
    QList<int> values;
    for (const auto &p : progress)
        values << p.first().toInt();
    QCOMPARE(values, (QList<int>{24, 49, 73, 98}));
    QCOMPARE(rig.gear->flashedImage(), image);

    bool written = false;
    QCOMPARE(Bootloader::writeInfoR3C(*rig.link, info, [&] { written = true; }),
             Bootloader::InfoResult::Written);
    QVERIFY(written);
    QCOMPARE(rig.gear->infoItems(),
             (QMap<int, quint32>{{5, quint32(image.size())}, {21, 0x01020304}, {37, 3}}));
    QVERIFY(!rig.gear->baudRateSet());

    // The erase goes out 1 s after the start, and its reply is read 1 s later.
    const auto log = rig.gear->frameLog();
    int erase = 0;
    while (log[erase].bytes != Bootloader::CMDEraseFlash())
        ++erase;
    QCOMPARE(log[erase + 1].timeMs - log[erase].timeMs, 1000 + 50);
}

void TestFirmware::failureAtEachStepThenRetry_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("blocksBefore");
    QTest::newRow("erase refused") << "erase" << 0;
    QTest::newRow("first announcement refused") << "announce0" << 0;
    QTest::newRow("third block refused") << "block2" << 2;
    QTest::newRow("last announcement refused") << "announce3" << 3;
}

void TestFirmware::failureAtEachStepThenRetry()
{
    QFETCH(QString, fault);
    QFETCH(int, blocksBefore);
    BootRig rig;
    const QByteArray image = pattern(3 * 512 + 100);
    sim::Faults f;
    f.bootRefuseErase = fault == "erase";
    if (fault.startsWith("announce"))
        f.bootRefuseAnnounceAt = fault.right(1).toInt();
    if (fault.startsWith("block"))
        f.bootRefuseBlockAt = fault.right(1).toInt();
    rig.gear->setFaults(f);

    QList<int> progress;
    QVERIFY(!Bootloader::download(*rig.link, image, [&](int p) { progress << p; }));
    QCOMPARE(progress.size(), blocksBefore);
    QCOMPARE(rig.gear->blocksFlashed(), blocksBefore);
    // Nothing is sent after the refused step.
    const QByteArray last = rig.frames().last();
    if (fault == "erase")
        QCOMPARE(last, Bootloader::CMDEraseFlash());

    rig.gear->setFaults(sim::Faults());
    QVERIFY(Bootloader::download(*rig.link, image, nullptr));
    QCOMPARE(rig.gear->flashedImage(), image);
}

void TestFirmware::informationLayouts_data()
{
    QTest::addColumn<QByteArray>("info");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("result");
    QTest::addColumn<QList<int>>("items"); // in the order written
    const int ok = int(Bootloader::InfoResult::Written);
    const int failed = int(Bootloader::InfoResult::Failed);
    QByteArray both = infoArea(600, 10);
    both[136] = 11;
    QTest::newRow("layout 10") << infoArea(600, 10) << false << ok << QList<int>{69, 5, 21, 37};
    QTest::newRow("layout 11") << infoArea(600, 11) << false << ok << QList<int>{133, 5, 21, 37};
    QTest::newRow("both markers: layout 10") << both << false << ok << QList<int>{69, 5, 21, 37};
    QTest::newRow("no marker") << QByteArray(2048, '\xFF') << false << failed << QList<int>{};
    QTest::newRow("layout 10 unanswered") << infoArea(600, 10) << true << failed << QList<int>{69};
    QTest::newRow("layout 11 unanswered") << infoArea(600, 11) << true << failed << QList<int>{133};
}

void TestFirmware::informationLayouts()
{
    QFETCH(QByteArray, info);
    QFETCH(bool, silent);
    QFETCH(int, result);
    QFETCH(QList<int>, items);
    BootRig rig;
    sim::Faults f;
    f.bootSilentInfo = silent;
    rig.gear->setFaults(f);
    bool written = false;
    QCOMPARE(int(Bootloader::writeInfoR1C2C(*rig.link, info, [&] { written = true; })), result);
    QCOMPARE(written, result == int(Bootloader::InfoResult::Written));
    QList<int> sent;
    for (const QByteArray &fr : rig.frames())
        if (quint8(fr.at(2)) == 5)
            sent << quint8(fr.at(3));
    QCOMPARE(sent, items);
    // Every end resets the baud rate.
    QCOMPARE(rig.frames().last(), Bootloader::CMDResetBaudRate());
}

namespace {

// A whole HEX file for an image at `windowStart` and an information area.
QByteArray hexText(const QByteArray &image, quint32 windowStart, const QByteArray &info)
{
    QByteArray out;
    auto emitData = [&out](quint32 address, const QByteArray &data) {
        quint16 upper = 0xFFFF;
        for (int i = 0; i < data.size(); i += 16) {
            const quint32 a = address + quint32(i);
            if ((a >> 16) != upper) {
                upper = quint16(a >> 16);
                out += linear(upper);
            }
            out += record(0, quint16(a & 0xFFFF), data.mid(i, 16));
        }
    };
    emitData(windowStart, image);
    emitData(HexFile::InfoAreaStart, info);
    return out + End;
}

// Prompts that also act on the notices that ask for the operator's hand.
class PowerPrompts : public QueuedPrompts
{
public:
    std::function<void(const QString &)> onNotice;
    void notice(QWidget *w, NoticeKind k, const QString &title, const QString &text) override
    {
        QueuedPrompts::notice(w, k, title, text);
        if (onNotice)
            onNotice(text);
    }
    QStringList notices() const
    {
        QStringList out;
        for (const auto &s : shown())
            if (s.kind == Kind::Notice)
                out << s.text;
        return out;
    }
};

struct DialogRig : BootRig
{
    PowerPrompts prompts;
    QTemporaryDir dir;
    std::unique_ptr<FirmwareUpdateDialog> dialog;

    explicit DialogRig(bool r3c = true)
    {
        if (r3c)
            dialog = std::make_unique<windowBL81>(*link, prompts);
        else
            dialog = std::make_unique<windowBL86>(*link, prompts);
    }
    QPushButton *button(const char *name) { return dialog->findChild<QPushButton *>(name); }
    QLineEdit *edit(const char *name) { return dialog->findChild<QLineEdit *>(name); }
    void release(const char *name) { QTest::mouseClick(button(name), Qt::LeftButton); }

    QString writeFile(const QByteArray &text)
    {
        const QString path = dir.filePath(QString("fw%1.hex").arg(++m_files));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return path;
    }
    // Chooses a file through the Browse button and waits for the reader.
    bool load(const QByteArray &text, bool answersNotice = false)
    {
        prompts.queuePath(QueuedPrompts::Kind::OpenFile, writeFile(text));
        if (answersNotice)
            prompts.queueOk();
        release("btnChooseFile");
        QElapsedTimer t;
        t.start();
        while (button("btnChooseFile")->text() != "Browse" && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return button("btnChooseFile")->isEnabled();
    }
    int m_files = 0;
};

} // namespace

void TestFirmware::dialogUpdateWithoutFile()
{
    DialogRig rig;
    rig.prompts.queueOk();
    rig.release("btnFirmwareUpdate");
    QCOMPARE(rig.prompts.notices(), QStringList{"Please load hex file first."});
    QVERIFY(rig.gear->frameLog().isEmpty());
    QVERIFY(rig.prompts.unexpected().isEmpty());
}

void TestFirmware::dialogFullUpdateAndRetry_data()
{
    QTest::addColumn<bool>("r3c");
    QTest::addColumn<int>("layout");
    QTest::newRow("three-channel") << true << 10;
    QTest::newRow("single/two-channel, layout 11") << false << 11;
}

void TestFirmware::dialogFullUpdateAndRetry()
{
    QFETCH(bool, r3c);
    QFETCH(int, layout);
    DialogRig rig(r3c);
    const quint32 start = r3c ? HexFile::AppWindowStartR3C : HexFile::AppWindowStartR1C2C;
    const QByteArray image = pattern(2 * 512 + 40);
    QVERIFY(rig.load(hexText(image, start, infoArea(quint32(image.size()), layout))));
    QCOMPARE(rig.edit("lineEditFileSize")->text(), QString("1064bytes"));
    QCOMPARE(rig.edit("lineEditCheckSum")->text(),
             "0x" + QString::number(sum(image), 16));

    for (int run = 0; run < 2; ++run) {
        rig.gear->setFaults(sim::Faults());
        if (run == 0) {
            // First run: the bootloader refuses the second block.
            sim::Faults f;
            f.bootRefuseBlockAt = 1;
            rig.gear->setFaults(f);
        }
        rig.prompts.queueOk();
        rig.release("btnFirmwareUpdate");
        QVERIFY(!rig.button("btnFirmwareUpdate")->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(rig.prompts.notices().size(), run + 1, 10000);
        QVERIFY(rig.button("btnFirmwareUpdate")->isEnabled());
        QCOMPARE(rig.button("btnFirmwareUpdate")->text(), QString("Firmware update"));
        QVERIFY(!rig.gear->baudRateSet());
    }
    QCOMPARE(rig.prompts.notices(),
             (QStringList{"Firmware update failed.", "Firmware update successfully."}));
    QCOMPARE(rig.gear->flashedImage(), image);
    QCOMPARE(rig.gear->infoItems().value(5), quint32(image.size()));
    QCOMPARE(rig.dialog->findChild<QProgressBar *>("progressBar")->value(), 100);
    QVERIFY(rig.prompts.unexpected().isEmpty());
}

void TestFirmware::dialogSizeCheckFails()
{
    DialogRig rig;
    const QByteArray image = pattern(600);
    QByteArray info = infoArea(quint32(image.size()) + 8, 10);
    QVERIFY(rig.load(hexText(image, HexFile::AppWindowStartR3C, info)));
    rig.prompts.queueOk();
    rig.release("btnFirmwareUpdate");
    QCOMPARE(rig.prompts.notices(), QStringList{"Hex file content error."});
    QVERIFY(rig.button("btnFirmwareUpdate")->isEnabled());
    const auto frames = rig.frames();
    QCOMPARE(frames.last(), Bootloader::CMDBaudrate());
    QVERIFY(!frames.contains(Bootloader::CMDEraseFlash()));
    QVERIFY(!frames.contains(Bootloader::CMDResetBaudRate()));

    // The layout-11 size alone passes the check.
    QByteArray eleven = infoArea(quint32(image.size()), 11);
    eleven.replace(72, 4, QByteArray(4, '\xFF'));
    QVERIFY(Bootloader::sizeMatches(eleven, quint32(image.size())));
}

void TestFirmware::dialogCancelKeepsImage()
{
    DialogRig rig;
    const QByteArray image = pattern(700);
    QVERIFY(rig.load(hexText(image, HexFile::AppWindowStartR3C, infoArea(700, 10))));
    rig.prompts.queuePath(QueuedPrompts::Kind::OpenFile, QString());
    rig.prompts.queueOk();
    rig.release("btnChooseFile");
    QCOMPARE(rig.prompts.notices(),
             QStringList{"Could not find firmware file. Please correct the file address."});
    QCOMPARE(rig.edit("lineEditFileAddr")->text(), QString());
    QCOMPARE(rig.dialog->AppFlash, image);
    QCOMPARE(rig.edit("lineEditFileSize")->text(), QString("700bytes"));
}

void TestFirmware::dialogEmptyAndBadFiles()
{
    DialogRig rig;
    QVERIFY(rig.load(hexText(pattern(700), HexFile::AppWindowStartR3C, infoArea(700, 10))));
    QVERIFY(rig.load(linear(0x0800) + record(0, 0x1000, bytesOf(16, 1)) + End, true));
    QVERIFY(rig.load("not a hex file\n", true));
    QCOMPARE(rig.prompts.notices(), (QStringList{"The file is empty.",
                                                 "Could not load hex file.Pleaes check the format."}));
    QCOMPARE(rig.dialog->AppFlashSize, 0u);
    QCOMPARE(rig.edit("lineEditFileSize")->text(), QString());
    QCOMPARE(rig.edit("lineEditCheckSum")->text(), QString());
    QVERIFY(rig.prompts.unexpected().isEmpty());
}

void TestFirmware::dialogEnterAndExit()
{
    DialogRig rig(false);
    rig.gear->setUpdateMode(false);
    // Closing the question without an answer takes the power-up way.
    rig.prompts.queueAnswer(false);
    rig.prompts.queueOk();
    rig.prompts.queueOk();
    rig.prompts.queueOk();
    rig.prompts.onNotice = [&](const QString &text) {
        if (text == "Please turn off the AC power.")
            rig.gear->setMainsPower(false, rig.clock->now());
        if (text == "Please turn on the AC power.")
            rig.gear->setMainsPower(true, rig.clock->now());
    };
    rig.release("btnEnterBL");
    QCOMPARE(rig.prompts.notices(), (QStringList{"Please turn off the AC power.",
                                                 "Please turn on the AC power.",
                                                 "MCU is in updating mode now."}));
    QVERIFY(rig.gear->updateMode());

    rig.prompts.queueOk();
    rig.release("btnExitBootloader");
    QCOMPARE(rig.prompts.notices().last(), QString("Exit updating mode."));
    QVERIFY(!rig.gear->updateMode());

    // From the application, with no driver answering: the failure text.
    rig.gear->setFaults([] { sim::Faults f; f.toolSilent = true; return f; }());
    rig.prompts.queueAnswer(true);
    rig.prompts.queueOk();
    rig.release("btnEnterBL");
    QCOMPARE(rig.prompts.notices().last(), QString("Enter bootloader from app failed."));
    QVERIFY(rig.prompts.unexpected().isEmpty());
}

void TestFirmware::dialogPortNotOpen()
{
    DialogRig rig(false);
    QVERIFY(rig.load(hexText(pattern(700), HexFile::AppWindowStartR1C2C, infoArea(700, 11))));
    rig.transport->close();
    for (const char *b : {"btnEnterBL", "btnFirmwareUpdate", "btnExitBootloader"}) {
        rig.prompts.queueOk();
        rig.release(b);
    }
    QCOMPARE(rig.prompts.notices().size(), 3);
    for (const QString &n : rig.prompts.notices())
        QVERIFY(n.startsWith("The tool's serial port is not open."));
    QVERIFY(rig.gear->frameLog().isEmpty());
}

QTEST_MAIN(TestFirmware)
#include "tst_firmware.moc"
