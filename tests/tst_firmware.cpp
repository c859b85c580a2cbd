// Tests of the firmware update: where HEX records land in the application
// image and the information area, which files are refused, and the bootloader
// protocol against the simulated bootloader (the dialog: tst_firmwaredialog).

#include "ui/firmware/bl81_drv.h"
#include "ui/firmware/bl86_drv.h"
#include "core/firmware/blprotocol.h"
#include "core/firmware/downloadthread.h"
#include "core/firmware/hexfile.h"
#include "core/firmware/hexreaderthread.h"
#include "sim/simdevice.h"
#include "support/gearfaults.h"
#include "support/bootrig.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// The buffer is opened in text mode, so Qt turns CRLF line ends into LF before HexFile::read sees
// them. The error's line number is not passed on; refused() calls HexFile::read itself to get it.
HexFile::Error parse(const QByteArray &text, quint32 window, HexFile::Image *image)
{
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    return HexFile::read(buffer, window, image);
}

} // namespace

using namespace BootTest;

// Qt Test runs each private slot as a test and calls a slot named with a _data suffix first, to
// fill the rows that the test fetches one at a time. The tests against the simulated driver build
// a rig of their own, so no driver state passes from one row or test to the next.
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
    void prepareRetries_data();
    void prepareRetries();
    void downloadTimeouts_data();
    void downloadTimeouts();
    void lostAnnouncementAnswer_data();
    void lostAnnouncementAnswer();
    void hungBootloaderLeavesToolSilent();
    void releaseEndsCutBlock_data();
    void releaseEndsCutBlock();

};

// Each row gives the window start, the HEX text and the application image expected from it.
// Addresses are the linear base plus the record's offset: with base 0x0800, offset 0x4000 is
// 0x08004000, where the three-channel window starts.
void TestFirmware::placement_data()
{
    QTest::addColumn<quint32>("window");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("image");

    const quint32 r3c = HexFile::AppWindowStartR3C;
    const quint32 r1c = HexFile::AppWindowStartR1C2C;
    const QByteArray a = bytesOf(16, 1);
    const QByteArray b = bytesOf(16, 0x40);

    // The second record covers 0x3FF0 to 0x3FFF and so ends on the last byte before the window.
    // The file is still accepted, with an empty image.
    QTest::newRow("only below the window")
        << r3c << linear(0x0800) + record(0, 0x0000, a) + record(0, 0x3FF0, b) + End
        << QByteArray();
    QTest::newRow("below skipped, at start lands at 0")
        << r3c << linear(0x0800) + record(0, 0x3FF0, a) + record(0, 0x4000, b) + End << b;
    // Same boundary check for the lower start: 0x27F0 plus 16 bytes ends right before 0x2800, so
    // only the second record is kept.
    QTest::newRow("single/two-channel window starts lower")
        << r1c << linear(0x0800) + record(0, 0x27F0, a) + record(0, 0x2800, b) + End << b;
    QTest::newRow("three-channel window skips the lower start")
        << r3c << linear(0x0800) + record(0, 0x2800, a) + record(0, 0x4100, b) + End << b;
    // Offset 0 of the image is the first kept record, not the window start: nothing is put in for
    // the 256 bytes from 0x4000 to 0x40FF.
    QTest::newRow("image starts at the first record")
        << r3c << linear(0x0800) + record(0, 0x4100, a) + record(0, 0x4110, b) + End << a + b;
    // The first record ends at 0x400F and the next starts at 0x4020, which leaves 16 bytes to
    // fill.
    QTest::newRow("gap filled with 0xFF")
        << r3c << linear(0x0800) + record(0, 0x4000, a) + record(0, 0x4020, b) + End
        << a + QByteArray(16, '\xFF') + b;
    // 0xF7F0 plus 32 bytes runs to 0xF80F, 16 bytes into the information area. All 32 stay in the
    // image, and placement() also checks that none of them shows up in the information area.
    QTest::newRow("record straddling the window end is kept whole")
        << r3c << linear(0x0800) + record(0, 0xF7F0, bytesOf(32, 7)) + End << bytesOf(32, 7);
    // Types 5 and 3 are the Intel HEX start addresses, linear and segment. They must neither move
    // the base nor add bytes, so the data record after them still lands at 0x08004000.
    QTest::newRow("start-address records change nothing")
        << r3c
        << linear(0x0800) + record(5, 0, QByteArray::fromHex("08004000"))
               + record(3, 0, QByteArray::fromHex("00001234")) + record(0, 0x4000, a) + End
        << a;
    // Segment 0x0001 stands for base 0x10, so the second record's address is 0x10 + 0x4010 =
    // 0x4020. That is far below the window at 0x08004000, and the record is skipped.
    QTest::newRow("segment address replaces the linear base")
        << r3c
        << linear(0x0800) + record(0, 0x4000, a) + record(2, 0, QByteArray::fromHex("0001"))
               + record(0, 0x4010, b) + End
        << a;
    QTest::newRow("records after the end are not read")
        << r3c << linear(0x0800) + record(0, 0x4000, a) + End + record(0, 0x4010, b) << a;
    QTest::newRow("lower case, LF line ends, empty lines")
        << r3c
        << linear(0x0800) + record(0, 0x4000, a, true).replace("\r\n", "\n") + "\n\n"
               + record(0, 0x4010, b, true) + End
        << a + b;
}

// Runs one row through parse(). Size and checksum are compared with values worked out from the
// expected image, so a row only has to state the bytes. No row may touch the information area,
// which has to stay 0xFF throughout.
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

// Bytes at 0xF800 and up go to the information area at their offset from there, and bytes that no
// record covers stay 0xFF. They do not count as application, hence the size of 0.
void TestFirmware::informationArea()
{
    HexFile::Image out;
    // The second record starts at offset 2046 of 2048, so two of its four bytes fit. The third
    // one, at 0x08010000, is the first address past the area and must be dropped without an error.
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
    QTest::addColumn<int>("line"); // of the bad record; 0 when no line is to blame
    using E = HexFile::Error;
    const QByteArray data = record(0, 0x4000, bytesOf(16, 1));
    // The last data byte changed, the checksum left as it was.
    QByteArray damaged = data;
    // Counted from the end, the record has LF, CR, two checksum digits and then the last data
    // byte, so size - 6 is that byte's high digit. Choosing between '1' and '0' makes sure that
    // the digit really changes.
    damaged[damaged.size() - 6] = damaged.at(damaged.size() - 6) == '0' ? '1' : '0';
    QTest::newRow("bad digit") << QByteArray(":10400000G0\r\n") + End << int(E::BadRecord)
                               << 1;
    QTest::newRow("short data record")
        << linear(0x0800) + ":10400000010203\r\n" + End << int(E::BadRecord) << 2;
    // The checksum is right here: 01 + 04 + 08 = 0x0D, and 0x100 - 0x0D = 0xF3. The record is
    // refused only because a linear address needs two data bytes and this one has one.
    QTest::newRow("short linear record") << QByteArray(":0100000408F3\r\n") + End
                                         << int(E::BadRecord) << 1;
    QTest::newRow("data record without its checksum")
        << linear(0x0800) + data.left(data.size() - 4) + "\r\n" + End << int(E::BadRecord) << 2;
    QTest::newRow("data byte damaged")
        << linear(0x0800) + record(0, 0x3FF0, bytesOf(16, 1)) + damaged + End
        << int(E::BadChecksum) << 3;
    // The bytes add up to 02 + 04 + 08 = 0x0E, so the right checksum would be F2. The file must be
    // refused here, as a wrong base would misplace the data that follows.
    QTest::newRow("linear address record damaged")
        << QByteArray(":020000040800F3\r\n") + data + End << int(E::BadChecksum) << 1;
    // The bytes of an end record add up to 1, so its checksum has to be FF. A damaged one gives
    // BadChecksum, not NoEndRecord.
    QTest::newRow("end record damaged") << linear(0x0800) + data + ":00000001FE\r\n"
                                        << int(E::BadChecksum) << 3;
    // The bytes add up to 0x51, which needs AF. Start addresses change nothing in the image, yet
    // their checksum counts like that of other records.
    QTest::newRow("start address record damaged")
        << linear(0x0800) + ":0400000508004000AE\r\n" + data + End << int(E::BadChecksum) << 2;
    QTest::newRow("no end record") << linear(0x0800) + record(0, 0x4000, bytesOf(4, 1))
                                   << int(E::NoEndRecord) << 0;
    // The length 9 is given because the data holds zero bytes, at which a plain C string would
    // end. The literal is split after \x7f since the E would otherwise be read as another hex
    // digit.
    QTest::newRow("binary") << QByteArray("\x7f" "ELF\0\0\0\x01\x02", 9) << int(E::NotText)
                            << 1;
    QTest::newRow("overlong line") << ":" + QByteArray(5000, '0') + "\n" + End
                                   << int(E::LineTooLong) << 1;
}

// Calls HexFile::read directly for its last argument, the line of the bad record. It starts at 0,
// the value expected when no line is to blame.
void TestFirmware::refused()
{
    QFETCH(QByteArray, file);
    QFETCH(int, error);
    QFETCH(int, line);
    HexFile::Image out;
    QBuffer buffer;
    buffer.setData(file);
    QVERIFY(buffer.open(QIODevice::ReadOnly | QIODevice::Text));
    int at = 0;
    QCOMPARE(int(HexFile::read(buffer, HexFile::AppWindowStartR3C, &out, &at)), error);
    QCOMPARE(at, line);
}

// The thread has to emit its result exactly once, for a good file as well as for one it cannot
// read. QSignalSpy connects directly, so the signal is recorded in the worker's thread, and the
// spy is read only after wait() has returned.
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
    // The file has no record for the information area, and the buffer still has its full size.
    QCOMPARE(reader.FlashData.size(), HexFile::InfoAreaSize);

    threadReadHexFile missing(dir.filePath("none.hex"), HexFile::AppWindowStartR3C);
    QSignalSpy spy2(&missing, &threadReadHexFile::sigReadResult);
    missing.start();
    QVERIFY(missing.wait(5000));
    QCOMPARE(spy2.count(), 1);
    QCOMPARE(spy2.first().first().toBool(), false);

#ifdef Q_OS_UNIX
    // A FIFO picked in the file dialog is refused, not waited on.
    const QString fifo = dir.filePath("fifo.hex");
    // Opening a FIFO for reading normally blocks until somebody opens it for writing, which nobody
    // does here. A reader that just opened the path would hang, and the wait() below would time
    // out.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    threadReadHexFile pipe(fifo, HexFile::AppWindowStartR3C);
    QSignalSpy spy3(&pipe, &threadReadHexFile::sigReadResult);
    pipe.start();
    QVERIFY(pipe.wait(5000));
    QCOMPARE(spy3.count(), 1);
    QCOMPARE(spy3.first().first().toBool(), false);
#endif
}

namespace {

// Builds expected frames from plain numbers. Taking int rather than char allows values above 127
// in the braces without a narrowing error.
QByteArray raw(std::initializer_list<int> list)
{
    QByteArray out;
    for (int b : list)
        out.append(char(b));
    return out;
}

// The 16-bit sum that a block's announcement carries. The cast to quint8 matters where char is
// signed, as 0xFF would otherwise add -1. 512 bytes of 0xFF give 130560, which is 65024 modulo
// 65536.
int sum16(const QByteArray &b)
{
    int s = 0;
    for (char c : b)
        s = (s + quint8(c)) % 65536;
    return s;
}

} // namespace

// In these frames the second byte is the length of the whole frame and the last one the sum of all
// bytes before it, modulo 256. For "enter" that is 250 + 4 + 7 = 261, so 5.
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
    // Size and sum go out high byte first: 512 is 2, 0 and the sum is 18, 52. The next row has a
    // size with both bytes in use, 300 = 1 * 256 + 44.
    QTest::newRow("announce") << CMDDownlaodInfo(512, 18 * 256 + 52)
                              << raw({250, 9, 3, 5, 2, 0, 18, 52, 83});
    QTest::newRow("announce 300") << CMDDownlaodInfo(300, 0) << raw({250, 9, 3, 5, 1, 44, 0, 0, 56});
    // The value takes four bytes, high byte first. 184 * 256 = 47104 is the size of a full
    // three-channel window, 92 blocks of 512 bytes.
    QTest::newRow("image size") << CMDWriteInfo(5, 184 * 256)
                                << raw({250, 9, 5, 5, 0, 0, 184, 0, 197});
    QTest::newRow("version") << CMDVersion(3) << raw({250, 6, 5, 37, 3, 45});
    QTest::newRow("boot flag 69") << CMDBootFlag(69, 10) << raw({250, 6, 5, 69, 10, 84});
    QTest::newRow("boot flag 133") << CMDBootFlag(133, 11) << raw({250, 6, 5, 133, 11, 149});
    // The two dialogs have constants of their own for these frames. They are checked against the
    // same bytes as the shared functions above, so the two cannot drift apart.
    QTest::newRow("three-channel dialog's enter") << windowBL81::CMDEnterBL << raw({250, 4, 7, 5});
    QTest::newRow("single/two-channel dialog's info request")
        << windowBL86::CMDCheckkMCUMode << raw({250, 4, 1, 255});
}

void TestFirmware::frames()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, expected);
    QCOMPARE(frame, expected);
}

// Blocks hold 512 bytes and the last one takes what is left, without padding: 1025 gives 512, 512
// and 1. An exact multiple must not add an empty block, and an empty image has none at all.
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

// The values fit (index + 1) * 98 / count, rounded down: for three blocks 98 / 3 = 32, 196 / 3 =
// 65 and 98. The download itself thus ends at 98, not at 100.
void TestFirmware::progressValues()
{
    QCOMPARE(Bootloader::progressAfterBlock(0, 3), 32);
    QCOMPARE(Bootloader::progressAfterBlock(1, 3), 65);
    QCOMPARE(Bootloader::progressAfterBlock(2, 3), 98);
    // 92 blocks (a full three-channel window): 1, 2, 3, ... up to 98.
    int last = 0;
    // With 92 blocks a step is a little over 1, so rounding makes it 1 or, now and then, 2. The
    // value must never go back.
    for (int k = 0; k < 92; ++k) {
        const int p = Bootloader::progressAfterBlock(k, 92);
        QVERIFY(p >= last && p - last <= 2);
        last = p;
    }
    QCOMPARE(Bootloader::progressAfterBlock(0, 92), 1);
    QCOMPARE(last, 98);
}

// Covers the ways into and out of update mode. The driver is first taken out of it, and
// requestInfo() has to fail there, since otherwise the success of enterFromApp() would prove
// nothing.
void TestFirmware::enterAndLeave()
{
    BootRig rig;
    rig.gear->setUpdateMode(false);
    QVERIFY(!Bootloader::requestInfo(*rig.link));
    QVERIFY(Bootloader::enterFromApp(*rig.link));
    QVERIFY(rig.gear->updateMode());

    // Leaving sends the pair and CMDExit, answered or not.
    rig.gear->clearFrameLog();
    // The log was cleared just before, so the comparison sees only the frames of exitUpdate().
    Bootloader::exitUpdate(*rig.link);
    QCOMPARE(rig.frames(), (QList<QByteArray>{Bootloader::CMDEnterBL(), Bootloader::CMDEnterBL(),
                                              Bootloader::CMDExit()}));
    QVERIFY(!rig.gear->updateMode());

    // At power-up: one CMDEnterBL while the power is off, one after it is back.
    rig.gear->setMainsPower(false, rig.clock->now());
    // The order matters: the first half is sent with the power off, the second only once it is
    // back, and the second tells whether the driver is in update mode.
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

// The whole update in its order: check the size against the information area, set the baud rate,
// download, write the information. The information comes last because writing it also resets the
// baud rate, as the end of the test checks.
void TestFirmware::fullUpdate()
{
    BootRig rig;
    // 1636 bytes make four blocks, the last of them 100 bytes long, so a short block is part of
    // the normal run.
    const QByteArray image = pattern(3 * 512 + 100);
    const QByteArray info = infoArea(quint32(image.size()), 10);
    QVERIFY(Bootloader::sizeMatches(info, quint32(image.size())));
    Bootloader::prepare(*rig.link, Bootloader::BaudAckPollsR3C);
    QVERIFY(rig.gear->baudRateSet());

    ThreadDownloadAppFLash worker(*rig.link, image);
    QSignalSpy progress(&worker, &ThreadDownloadAppFLash::sigUpdateProcess);
    QSignalSpy state(&worker, &ThreadDownloadAppFLash::sigUpdateState);
    worker.start();
    // The worker uses the same link as the test, so it must have finished before the test sends or
    // reads anything itself.
    QVERIFY(worker.wait(10000));
    QCOMPARE(state.count(), 1);
    QCOMPARE(state.first().first().toBool(), true);
    QList<int> values;
    for (const auto &p : progress)
        values << p.first().toInt();
    // Four blocks at 98 / 4 = 24.5 each, rounded down: 24, 49, 73, 98.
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
    // From the erase to the next frame: 1 s until the reply is read, and 50 ms more before that
    // frame goes out.
    QCOMPARE(log[erase + 1].timeMs - log[erase].timeMs, 1000 + 50);
}

// The digit at the end of a fault's name is the index of the block concerned, counted from 0.
// "announce3" therefore hits the last, 100-byte block, after three blocks have been programmed.
void TestFirmware::failureAtEachStepThenRetry_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("blocksBefore");
    QTest::newRow("erase refused") << "erase" << 0;
    QTest::newRow("first announcement refused") << "announce0" << 0;
    QTest::newRow("third block refused") << "block2" << 2;
    QTest::newRow("last announcement refused") << "announce3" << 3;
}

// Makes the bootloader refuse one step, checks what was sent and programmed up to there, and then
// downloads again on the same rig. The retry has to work from any of these states without the
// power being switched.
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
    // Progress is reported only for blocks that were programmed, so the number of calls must match
    // the simulated bootloader's own count.
    QCOMPARE(progress.size(), blocksBefore);
    QCOMPARE(rig.gear->blocksFlashed(), blocksBefore);
    // Nothing is sent after the refused step.
    const QList<QByteArray> frames = rig.frames();
    const QByteArray last = frames.last();
    if (fault == "erase")
        QCOMPARE(last, Bootloader::CMDEraseFlash());
    // A refusal may be a good answer damaged on the line, so the filler
    // follows it; the bootloader that really refused programs none of it.
    if (fault.startsWith("announce")) {
        const int size = Bootloader::blockPlan(image.size()).at(blocksBefore);
        const QByteArray filler =
            Bootloader::fillerBlock(size, sum16(image.mid(blocksBefore * 512, size)));
        // The first three bytes, start, length and command, are the same in every announcement.
        // Size and sum come after them, so this prefix finds the last announcement whatever it
        // announced.
        const QByteArray announceHead = Bootloader::CMDDownlaodInfo(0, 0).left(3);
        int announce = frames.size() - 1;
        while (announce > 0 && !frames.at(announce).startsWith(announceHead))
            --announce;
        QVERIFY(announce > 0);
        // Not taken as a block, the filler reaches the tool, which frames
        // it three bytes at a time and drops a last unfinished frame.
        QByteArray after;
        for (int i = announce + 1; i < frames.size(); ++i)
            after += frames.at(i);
        // Up to two bytes may be missing at the end: of 512 filler bytes 510 arrive as frames of
        // three, of 100 bytes 99. What did arrive must be the start of the filler, unchanged.
        QVERIFY2(after.size() > size - 3 && filler.startsWith(after), after.toHex().constData());
        QCOMPARE(rig.gear->flashedImage(), image.left(blocksBefore * 512));
    }

    rig.gear->setFaults(sim::Faults());
    QVERIFY(Bootloader::download(*rig.link, image, nullptr));
    QCOMPARE(rig.gear->flashedImage(), image);
}

// The marker decides which boot flag item goes first, 69 for layout 10 or 133 for layout 11. Items
// 5, 21 and 37 follow only after the flag has been answered, so an unanswered one ends the list
// after a single item.
void TestFirmware::informationLayouts_data()
{
    QTest::addColumn<QByteArray>("info");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("result");
    QTest::addColumn<QList<int>>("items"); // in the order written
    const int ok = int(Bootloader::InfoResult::Written);
    const int failed = int(Bootloader::InfoResult::Failed);
    QByteArray both = infoArea(600, 10);
    // This sets layout 11's marker in an area that already has layout 10's. Layout 10 must win,
    // with item 69 sent and 133 not.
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
    // The callback must run only when the result is Written; the next check ties the two together.
    QCOMPARE(int(Bootloader::writeInfoR1C2C(*rig.link, info, [&] { written = true; })), result);
    QCOMPARE(written, result == int(Bootloader::InfoResult::Written));
    QList<int> sent;
    // Byte 2 of a frame is its command and 5 writes an item, whose number is in byte 3: 250, 6, 5,
    // 37, 3, 45 counts as item 37. The baud-rate reset has 253 there and is left out.
    for (const QByteArray &fr : rig.frames())
        if (quint8(fr.at(2)) == 5)
            sent << quint8(fr.at(3));
    QCOMPARE(sent, items);
    // Every end resets the baud rate.
    QCOMPARE(rig.frames().last(), Bootloader::CMDResetBaudRate());
}

// A pair of CMDEnterBL opens the sequence, and one more pair follows each request that got no
// answer in time. The sequence goes on to the baud rate even when the automatic check was not
// answered.
void TestFirmware::prepareRetries_data()
{
    QTest::addColumn<bool>("r3c");
    QTest::addColumn<int>("lostAnswers"); // the bootloader's next answers lost on the way
    QTest::addColumn<int>("delayMs");     // added to every answer's delay
    // E CMDEnterBL, A automatic baud-rate check, B baud rate.
    QTest::addColumn<QString>("frames");
    QTest::newRow("both answered") << true << 0 << 0 << "EEAB";
    QTest::newRow("first answer lost: one more pair") << true << 1 << 0 << "EEAEEB";
    QTest::newRow("both lost: a pair after each") << false << 2 << 0 << "EEAEEBEE";
    // The same delay of 150 ms gives different frames in this row and the next, since the
    // three-channel variant polls for the answer more often before it gives up.
    QTest::newRow("slow answers, one poll misses them") << false << 0 << 150 << "EEAEEBEE";
    QTest::newRow("slow answers, three polls take them") << true << 0 << 150 << "EEAB";
}

void TestFirmware::prepareRetries()
{
    QFETCH(bool, r3c);
    QFETCH(int, lostAnswers);
    QFETCH(int, delayMs);
    QFETCH(QString, frames);
    BootRig rig;
    sim::Faults f;
    f.bootLoseReplies = lostAnswers;
    f.extraDelayMs = delayMs;
    rig.gear->setFaults(f);
    // prepare() returns nothing that is checked here, so the frames it sent are the only measure.
    // A frame of another kind becomes "?" and fails the comparison.
    Bootloader::prepare(*rig.link,
                        r3c ? Bootloader::BaudAckPollsR3C : Bootloader::BaudAckPollsR1C2C);
    QString sent;
    for (const QByteArray &fr : rig.frames())
        sent += fr == Bootloader::CMDEnterBL()                ? "E"
                : fr == Bootloader::CMDSetAutoBaudRateCheck() ? "A"
                : fr == Bootloader::CMDBaudrate()             ? "B"
                                                              : "?";
    QCOMPARE(sent, frames);
}

void TestFirmware::downloadTimeouts_data()
{
    QTest::addColumn<QString>("step"); // whose answer the bootloader loses
    // From that step's frame to the next frame, or to the end of the
    // download when nothing follows.
    QTest::addColumn<int>("waitedMs");
    QTest::newRow("erase: 1 s, then 5 s") << "erase" << 1000 + 5000;
    QTest::newRow("announcement: 0.5 s, then the filler's pause") << "announce" << 500 + 50;
    QTest::newRow("block: 3 s") << "block" << 3000;
}

void TestFirmware::downloadTimeouts()
{
    QFETCH(QString, step);
    QFETCH(int, waitedMs);
    BootRig rig;
    const QByteArray image = pattern(3 * 512);
    const QByteArray block1 = image.mid(512, 512);
    sim::Faults f;
    // The erase is the first frame of a download, so losing just the next answer hits it. For the
    // other two faults the value is a block index, and -1 means no block.
    f.bootLoseReplies = step == "erase" ? 1 : 0;
    f.bootLoseAnnounceReplyAt = step == "announce" ? 1 : -1;
    f.bootLoseBlockReplyAt = step == "block" ? 1 : -1;
    rig.gear->setFaults(f);

    QVERIFY(!Bootloader::download(*rig.link, image, nullptr));
    const qint64 end = rig.clock->now();
    const QByteArray announce1 = Bootloader::CMDDownlaodInfo(512, sum16(block1));
    // Block 1 is used for the later steps because it has a finished block before it and another
    // one due after it.
    const QByteArray unanswered = step == "erase"      ? Bootloader::CMDEraseFlash()
                                  : step == "announce" ? announce1
                                                       : block1;
    const auto log = rig.gear->frameLog();
    // The search runs backwards: two announcements are equal when size and sum are, and a search
    // from the front could then stop at block 0's, which was answered at once.
    int at = log.size() - 1; // block 0's announcement may look the same
    while (at >= 0 && log[at].bytes != unanswered)
        --at;
    QVERIFY(at >= 0);
    // After a lost erase or block answer nothing more is sent, so the wait runs to the end of the
    // download. The log and rig.clock use the same time.
    const qint64 next = at + 1 < log.size() ? log[at + 1].timeMs : end;
    QCOMPARE(next - log[at].timeMs, qint64(waitedMs));
}

void TestFirmware::lostAnnouncementAnswer_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<int>("block"); // whose announcement's answer is lost
    QTest::addColumn<bool>("garbled"); // the answer comes, damaged into a refusal
    QTest::newRow("first block") << pattern(3 * 512 + 100) << 0 << false;
    QTest::newRow("short last block") << pattern(3 * 512 + 100) << 3 << false;
    // 512 bytes of 0xFF sum to what 0xFF filler would: the filler must differ.
    QTest::newRow("block of erased bytes") << QByteArray(3 * 512, '\xFF') << 1 << false;
    QTest::newRow("answer garbled into a refusal") << pattern(3 * 512 + 100) << 1 << true;
}

// The bootloader takes the announcement, its answer is lost (or garbled into
// a refusal), and it waits for the block's bytes: the download gives up, but
// leaves it at its commands.
void TestFirmware::lostAnnouncementAnswer()
{
    QFETCH(QByteArray, image);
    QFETCH(int, block);
    QFETCH(bool, garbled);
    BootRig rig;
    Bootloader::prepare(*rig.link, Bootloader::BaudAckPollsR3C);
    QVERIFY(rig.gear->baudRateSet());
    sim::Faults f;
    (garbled ? f.bootGarbleAnnounceReplyAt : f.bootLoseAnnounceReplyAt) = block;
    rig.gear->setFaults(f);

    QList<int> progress;
    QVERIFY(!Bootloader::download(*rig.link, image, [&](int p) { progress << p; }));
    QCOMPARE(progress.size(), block);
    // The announced number of bytes went out, with another sum: nothing of
    // them was programmed.
    const int size = Bootloader::blockPlan(image.size()).at(block);
    const QByteArray filler = rig.frames().last();
    // The bootloader counts bytes, so the filler has to be exactly as long as announced, 100 bytes
    // for the short last block. The different sum then makes it reject the block.
    QCOMPARE(filler.size(), size);
    QVERIFY(sum16(filler) != sum16(image.mid(block * 512, size)));
    QCOMPARE(rig.gear->flashedImage(), image.left(block * 512));

    // Back at its commands: the baud-rate reset takes effect, the tool answers
    // its check, and the next download runs through.
    Bootloader::resetBaudRate(*rig.link);
    QVERIFY(!rig.gear->baudRateSet());
    QVERIFY(Bootloader::toolAnswers(*rig.link));
    // A garbled answer comes once: its fault stays set for the second run.
    if (!garbled)
        rig.gear->setFaults(sim::Faults());
    QVERIFY(Bootloader::download(*rig.link, image, nullptr));
    QCOMPARE(rig.gear->flashedImage(), image);
}

// Here the bootloader hangs at block 1's announcement instead of waiting for bytes, so the filler
// cannot bring it back. The failed check after the download tells this case from a lost answer.
void TestFirmware::hungBootloaderLeavesToolSilent()
{
    BootRig rig;
    sim::Faults f;
    f.bootHangAtAnnounce = 1;
    rig.gear->setFaults(f);
    QVERIFY(!Bootloader::download(*rig.link, pattern(3 * 512), nullptr));
    QVERIFY(!Bootloader::toolAnswers(*rig.link));
    // Switching the driver off and on ends it.
    rig.gear->setMainsPower(false, rig.clock->now());
    rig.gear->setMainsPower(true, rig.clock->now());
    QVERIFY(Bootloader::toolAnswers(*rig.link));
}

// With 300 bytes passed, 212 are still due. With 511 only one is, so nearly all of the filler
// arrives after the block is full and must do no harm there.
void TestFirmware::releaseEndsCutBlock_data()
{
    QTest::addColumn<int>("bytesPassed"); // of block 1 before the tool stops; -1: no cut
    QTest::newRow("cut after the announcement") << 0;
    QTest::newRow("cut in the block") << 300;
    QTest::newRow("cut before the block's last byte") << 511;
    // The filler then goes to the tool alone, which must still answer.
    QTest::newRow("nothing cut") << -1;
}

// A tool that stops in block 1 leaves the bootloader waiting for the rest of
// the block, taking the tool's check as part of it. The filler ends the wait
// without programming anything, and the next download runs through.
void TestFirmware::releaseEndsCutBlock()
{
    QFETCH(int, bytesPassed);
    BootRig rig;
    const QByteArray image = pattern(3 * 512);
    QByteArray flashed;
    if (bytesPassed >= 0) {
        sim::Faults stop;
        stop.toolStopInBlock = 1;
        stop.toolStopAfterBlockBytes = bytesPassed;
        rig.gear->setFaults(stop);
        QVERIFY(!Bootloader::download(*rig.link, image, nullptr));
        // Only the tool works again after this. The driver still waits inside block 1, which is
        // why the check on the next line gets no answer.
        rig.gear->setFaults(sim::Faults()); // the tool is restarted, the driver is not
        QVERIFY(!Bootloader::toolAnswers(*rig.link));
        // Block 0 was programmed before the cut, block 1 never in full. In the row without a cut
        // nothing was downloaded, and the expected image stays empty.
        flashed = image.left(512);
    }
    QCOMPARE(rig.gear->flashedImage(), flashed);

    Bootloader::releaseBlockWait(*rig.link);
    QVERIFY(Bootloader::toolAnswers(*rig.link));
    QCOMPARE(rig.gear->flashedImage(), flashed);
    // The driver has stayed in update mode, so the next download can start without entering it
    // again or switching the power.
    QVERIFY(rig.gear->updateMode());
    QVERIFY(Bootloader::download(*rig.link, image, nullptr));
    QCOMPARE(rig.gear->flashedImage(), image);
}

// Unlike QTEST_APPLESS_MAIN, this creates an application object before the tests run. The moc
// output is included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestFirmware)
#include "tst_firmware.moc"
