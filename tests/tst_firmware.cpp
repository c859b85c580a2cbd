// Tests of the HEX firmware reader: where records land in the application
// image and the information area, and which files are refused.

#include "blprotocol.h"
#include "downloadthread.h"
#include "hexfile.h"
#include "hexreaderthread.h"
#include "linkfixture.h"
#include "simdevice.h"

#include <QBuffer>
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

QTEST_GUILESS_MAIN(TestFirmware)
#include "tst_firmware.moc"
