// Tests of the simulated interface tool, control gear and bootloader entry.

#include "sim/lineport.h"
#include "sim/simdevice.h"

#include <QtTest>

using sim::Family;
using sim::SimDevice;

// Makes Family known to Qt's metatype system. The test tables need it, because QTest::addColumn
// and QFETCH carry the column values by metatype.
Q_DECLARE_METATYPE(sim::Family)

namespace {

// The three arguments are raw byte values from 0 to 255. Where char is signed, 255 is stored as -1
// with the same bit pattern, so code that reads a byte back as a number must go through quint8
// first.
QByteArray frame(int address, int data, int mode)
{
    QByteArray f;
    f.append(char(address));
    f.append(char(data));
    f.append(char(mode));
    return f;
}

// The tool's answer is two bytes, the status first and the value second. An acknowledged frame
// without data is reply(1, 0).
QByteArray reply(int status, int value)
{
    QByteArray r;
    r.append(char(status));
    r.append(char(value));
    return r;
}

// In each of the three bootloader frames the second byte equals the frame's length of 4 and the
// last byte is the low byte of the sum of the others. Here 0xFA + 0x04 + 0x07 = 0x105, which
// leaves 0x05. Change a byte and the last one has to be worked out again.
const QByteArray enterBl("\xFA\x04\x07\x05", 4);
const QByteArray blInfo("\xFA\x04\x01\xFF", 4);
const QByteArray blExit("\xFA\x04\x04\x02", 4);
// Two real bytes by which the tool reports that the gear gave no answer. It is not the same as an
// empty QByteArray, which means that the tool itself sent nothing, so the two must not be swapped
// in the expectations.
const QByteArray noAnswer = reply(0, 0);
// The same opcode first in mode 2 and then in mode 1. Write access opens only after both copies
// have come one right after the other.
const QByteArray ewmPair = frame(255, 0x81, 2) + frame(255, 0x81, 1);

// Drives the device as the tool link does: a frame, then a 100-ms pause for its reply.
struct Bus
{
    explicit Bus(Family f = Family::ThreeChannel) : dev(f) {}

    // Returns what arrived for this one frame. The pause of 100 ms is longer than the slowest
    // fault-free reply in replyTiming (50 ms), so the reply is complete when it is fetched.
    // Replies delayed by a fault can miss it, which is why splitAndSlowReply talks to the device
    // directly.
    QByteArray send(const QByteArray &bytes)
    {
        // Drops bytes left over from earlier traffic. Without this a late reply would be returned
        // as the answer to the new frame.
        dev.takeArrived(now);
        dev.hostWrite(bytes, now);
        now += 100;
        return dev.takeArrived(now);
    }
    QByteArray send(int address, int data, int mode) { return send(frame(address, data, mode)); }
    // Sends a run of 3-byte tool frames one by one; returns the last reply.
    QByteArray sendFrames(const QByteArray &frames)
    {
        QByteArray last;
        // A rest shorter than three bytes is not sent, and an empty run returns an empty array.
        // The four-byte bootloader frames must go through send(), as they would be cut apart here.
        for (int i = 0; i + 3 <= frames.size(); i += 3)
            last = send(frames.mid(i, 3));
        return last;
    }
    // Loads DTR1 with the bank and DTR0 with the location, then reads. The replies to both loads
    // are dropped. A read can step DTR0 on, so a second raw read without a new load gets the next
    // location.
    QByteArray read(int bank, int location)
    {
        send(195, bank, 1);
        send(163, location, 1);
        return send(255, 0xC5, 3);
    }
    // Returns an echo of the value when the write is accepted and noAnswer when it is refused.
    // Write access stays open afterwards, so a test that checks for a refusal has to close it
    // first with another command, as writeRules does.
    QByteArray write(int bank, int location, int value)
    {
        send(195, bank, 1);
        send(163, location, 1);
        sendFrames(ewmPair);
        return send(199, value, 3);
    }
    // Sends a configuration command as the gear demands it, in mode 2 and then in mode 1 with
    // nothing in between. An operand taken from DTR0 must be loaded before this call, since a load
    // between the copies breaks the pair.
    void twice(int opcode)
    {
        send(255, opcode, 2);
        send(255, opcode, 1);
    }

    SimDevice dev;
    // Time in milliseconds on the test's own line. Each send() moves it on by 100; a test that
    // calls dev directly passes this value and moves it by hand where time has to go by.
    qint64 now = 1000;
};

} // namespace

// The simulator through its byte interface, on the tests' own time line.
class TstSim : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls a slot ending in _data first and then runs the slot of the same name once for
    // each row, so the two names must stay in step. The tests share no device and do not depend on
    // their order.
    void replyTiming_data();
    void replyTiming();
    void unansweredFrames_data();
    void unansweredFrames();
    void framing_data();
    void framing();

    void readAutoIncrement();
    void readLocation_data();
    void readLocation();
    void writeRules_data();
    void writeRules();
    void writeRunAutoIncrement();

    void familyFromName_data();
    void familyFromName();
    void productIndex_data();
    void productIndex();

    void configCommands_data();
    void configCommands();
    void storeActualLevel_data();
    void storeActualLevel();
    void dimmingCurve_data();
    void dimmingCurve();
    void levelsAndStatus_data();
    void levelsAndStatus();
    void mainsPowerCycle();

    void bootloaderEntry_data();
    void bootloaderEntry();
    void bootloaderExit();

    void statusByteFault();
    void splitAndSlowReply_data();
    void splitAndSlowReply();
    void toolSilent();
    void wrongWriteAnswer();
    void portVanishes();
    void lineNumbersItsDrivers_data();
    void lineNumbersItsDrivers();
};

// ---- Tool replies ------------------------------------------------------------

void TstSim::replyTiming_data()
{
    QTest::addColumn<Family>("family");
    QTest::addColumn<bool>("update");
    QTest::addColumn<QByteArray>("bytes");
    // Milliseconds from the write of the frame to the arrival of its reply.
    QTest::addColumn<int>("delay");
    QTest::addColumn<QByteArray>("answer");

    const Family r3c = Family::ThreeChannel;
    // An acknowledgement needs no answer from the gear and comes after 26 ms, whether or not any
    // gear is connected.
    QTest::newRow("mode 1 acknowledged") << r3c << false << frame(255, 5, 1) << 26 << reply(1, 0);
    QTest::newRow("mode 2 first copy acknowledged")
        << r3c << false << frame(255, 0x21, 2) << 26 << reply(1, 0);
    QTest::newRow("mode 3 backward frame")
        << r3c << false << frame(255, 0x91, 3) << 42 << reply(1, 255);
    // A query answered NO cannot be told from a missing gear: both give two zero bytes after 50
    // ms, later than the 42 ms of a real answer.
    QTest::newRow("mode 3 query answered NO")
        << r3c << false << frame(255, 0x92, 3) << 50 << noAnswer;
    QTest::newRow("mode 3 command without answer")
        << r3c << false << frame(163, 9, 3) << 50 << noAnswer;
    QTest::newRow("no gear, mode 1") << Family::NoGear << false << frame(255, 0x90, 1) << 26
                                     << reply(1, 0);
    QTest::newRow("no gear, mode 3") << Family::NoGear << false << frame(255, 0x91, 3) << 50
                                     << noAnswer;
    // In update mode the gear no longer takes part in DALI traffic, but the tool still reports the
    // missing answer.
    QTest::newRow("update mode, DALI query")
        << r3c << true << frame(255, 0x91, 3) << 50 << noAnswer;
    QTest::newRow("update mode, bootloader information") << r3c << true << blInfo << 30
                                                         << reply(1, 10);
    // A frame with an unknown mode is still answered, as quickly as an acknowledgement but with
    // status 0.
    QTest::newRow("unknown mode byte") << r3c << false << frame(255, 0x91, 7) << 26 << noAnswer;
}

void TstSim::replyTiming()
{
    QFETCH(Family, family);
    QFETCH(bool, update);
    QFETCH(QByteArray, bytes);
    QFETCH(int, delay);
    QFETCH(QByteArray, answer);

    // Uses the device without Bus, because the 100-ms steps of send() would hide the exact moment
    // of arrival.
    SimDevice dev(family);
    dev.setUpdateMode(update);
    dev.hostWrite(bytes, 1000);
    QCOMPARE(dev.nextArrival(), qint64(1000 + delay));
    // One millisecond before the due time nothing may be there, and at the due time both bytes
    // must be. With a delay of 42 these are the times 1041 and 1042. Afterwards nextArrival()
    // gives -1, so no third byte is waiting.
    QCOMPARE(dev.takeArrived(1000 + delay - 1), QByteArray());
    QCOMPARE(dev.takeArrived(1000 + delay), answer);
    QCOMPARE(dev.nextArrival(), qint64(-1));
}

void TstSim::unansweredFrames_data()
{
    QTest::addColumn<Family>("family");
    QTest::addColumn<bool>("update");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("information request to the application")
        << Family::ThreeChannel << false << blInfo;
    QTest::newRow("information request with no gear") << Family::NoGear << false << blInfo;
    QTest::newRow("enter bootloader") << Family::ThreeChannel << false << enterBl;
    QTest::newRow("enter bootloader in update mode") << Family::ThreeChannel << true << enterBl;
    QTest::newRow("exit") << Family::ThreeChannel << true << blExit;
    // The sum of the first three bytes is 0xFF and the frame carries 0x00. The bootloader would
    // answer the intact frame, so the silence comes from the last byte alone.
    QTest::newRow("damaged checksum") << Family::ThreeChannel << true
                                      << QByteArray("\xFA\x04\x01\x00", 4);
}

void TstSim::unansweredFrames()
{
    QFETCH(Family, family);
    QFETCH(bool, update);
    QFETCH(QByteArray, bytes);

    SimDevice dev(family);
    dev.setUpdateMode(update);
    dev.hostWrite(bytes, 0);
    QCOMPARE(dev.nextArrival(), qint64(-1));
    QCOMPARE(dev.takeArrived(5000), QByteArray());
    // A frame is logged even when it gets no answer, the one with the damaged checksum included.
    QCOMPARE(dev.frameLog().size(), 1);
}

void TstSim::framing_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    // Times of the writes in milliseconds after 1000, one for each chunk.
    QTest::addColumn<QList<int>>("offsets");
    QTest::addColumn<QByteArrayList>("frames");
    // The log gives a frame the time of the write that completed it. A frame written at 0, 20 and
    // 40 is therefore logged at 40.
    QTest::addColumn<int>("lastFrameOffset");
    QTest::addColumn<QByteArray>("replies");

    QTest::newRow("frame split over three writes")
        << QByteArrayList{QByteArray(1, char(255)), QByteArray(1, char(0x91)), QByteArray(1, 3)}
        << QList<int>{0, 20, 40} << QByteArrayList{frame(255, 0x91, 3)} << 40 << reply(1, 255);
    // The fragment FF 91 is 60 ms old when the next write comes and must be thrown away. If it
    // were kept, the next byte, 163, would be taken as its mode and the frames after it would be
    // cut wrongly. Gaps of 20 ms in the row above still belong to one frame.
    QTest::newRow("stale fragment dropped after a pause")
        << QByteArrayList{QByteArray("\xFF\x91", 2), frame(163, 5, 1), frame(255, 0x98, 3)}
        << QList<int>{0, 60, 100} << QByteArrayList{frame(163, 5, 1), frame(255, 0x98, 3)}
        << 100 << reply(1, 0) + reply(1, 5);
    // Both frames are cut out of a single write and handled in order: the load is acknowledged
    // first, then the query returns the 7 just loaded.
    QTest::newRow("two frames in one write")
        << QByteArrayList{frame(163, 7, 1) + frame(255, 0x98, 3)} << QList<int>{0}
        << QByteArrayList{frame(163, 7, 1), frame(255, 0x98, 3)} << 0
        << reply(1, 0) + reply(1, 7);
    // The first part already holds the length byte 4, so the device waits for four bytes here and
    // not for the usual three.
    QTest::newRow("bootloader frame split by length")
        << QByteArrayList{blInfo.left(2), blInfo.mid(2)} << QList<int>{0, 30}
        << QByteArrayList{blInfo} << 30 << reply(1, 10);
}

void TstSim::framing()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(QList<int>, offsets);
    QFETCH(QByteArrayList, frames);
    QFETCH(int, lastFrameOffset);
    QFETCH(QByteArray, replies);

    SimDevice dev;
    // The application leaves bootloader frames unanswered, so rows starting with 0xFA need the
    // device in update mode to get a reply.
    if (frames.first().startsWith('\xFA'))
        dev.setUpdateMode(true);
    for (int i = 0; i < chunks.size(); ++i)
        dev.hostWrite(chunks.at(i), 1000 + offsets.at(i));

    const QList<sim::FrameRecord> log = dev.frameLog();
    QByteArrayList logged;
    for (const sim::FrameRecord &r : log)
        logged.append(r.bytes);
    QCOMPARE(logged, frames);
    QCOMPARE(log.last().timeMs, qint64(1000 + lastFrameOffset));
    QCOMPARE(dev.takeArrived(5000), replies);
}

// ---- Memory banks ------------------------------------------------------------

void TstSim::readAutoIncrement()
{
    Bus bus;
    // Bank and first location are loaded only once. The six reads that follow rely on DTR0
    // stepping on by itself, from 3 up to 9.
    bus.send(195, 0, 1);
    bus.send(163, 3, 1);
    quint64 gtin = 0;
    for (int loc = 3; loc <= 8; ++loc) {
        const QByteArray r = bus.send(255, 0xC5, 3);
        QCOMPARE(r.size(), 2);
        QCOMPARE(quint8(r.at(0)), quint8(1));
        QCOMPARE(int(quint8(r.at(1))), bus.dev.memory(0, loc));
        // The number is stored with its highest byte first, so each step shifts the sum by one
        // byte. Bytes 1 and 2 in a row would give 1 * 256 + 2 = 258. The quint8 cast keeps bytes
        // from 128 up from counting as negative.
        gtin = gtin * 256 + quint8(r.at(1));
    }
    QCOMPARE(gtin, Q_UINT64_C(4065400000129));
    QCOMPARE(bus.dev.dtr0(), 9);
}

void TstSim::readLocation_data()
{
    QTest::addColumn<int>("bank");
    QTest::addColumn<int>("location");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("dtr0After");

    QTest::newRow("product index low byte") << 2 << 4 << reply(1, 129) << 5;
    QTest::newRow("lock byte, locked") << 3 << 2 << reply(1, 0xFF) << 3;
    QTest::newRow("last accessible location") << 1 << 0 << reply(1, 119) << 1;
    // With an absent bank DTR0 stays at 3. In a bank that exists it steps on even when the
    // location gives no answer, as the next three rows show.
    QTest::newRow("absent bank, DTR0 kept") << 100 << 3 << noAnswer << 3;
    QTest::newRow("past the last location") << 2 << 5 << noAnswer << 6;
    QTest::newRow("gap inside a bank") << 3 << 6 << noAnswer << 7;
    QTest::newRow("bank 0 reserved location") << 0 << 1 << noAnswer << 2;
    // DTR0 stays at 255 and does not wrap round to 0, so a run of reads cannot start again at the
    // beginning of the bank.
    QTest::newRow("DTR0 stops at 255") << 1 << 255 << noAnswer << 255;
}

void TstSim::readLocation()
{
    QFETCH(int, bank);
    QFETCH(int, location);
    QFETCH(QByteArray, answer);
    QFETCH(int, dtr0After);

    Bus bus;
    QCOMPARE(bus.read(bank, location), answer);
    QCOMPARE(bus.dev.dtr0(), dtr0After);
}

void TstSim::writeRules_data()
{
    QTest::addColumn<int>("bank");
    QTest::addColumn<int>("location");
    QTest::addColumn<int>("value");
    // Whether the bank's lock byte at location 2 is set to 0x55 before the write under test.
    QTest::addColumn<bool>("unlock");
    QTest::addColumn<QByteArray>("prelude"); // frames between the DTR loads and the write
    QTest::addColumn<bool>("stored");

    QTest::newRow("unlocked bank") << 3 << 4 << 7 << true << ewmPair << true;
    QTest::newRow("locked bank") << 3 << 4 << 7 << false << ewmPair << false;
    // The lock byte itself must be writable while the bank is locked, or no bank could ever be
    // unlocked.
    QTest::newRow("lock byte while locked") << 3 << 2 << 0x55 << false << ewmPair << true;
    QTest::newRow("lock byte of bank 2") << 2 << 2 << 0x55 << false << ewmPair << true;
    // Unlocking does not help with read-only locations: the write is refused and the old value
    // stays.
    QTest::newRow("read-only product index") << 2 << 3 << 1 << true << ewmPair << false;
    QTest::newRow("bank 0, no lock byte at 2") << 0 << 2 << 0x55 << false << ewmPair << false;
    QTest::newRow("read-only diagnostics") << 205 << 13 << 60 << true << ewmPair << false;
    QTest::newRow("bank header") << 3 << 0 << 20 << true << ewmPair << false;
    QTest::newRow("gap inside a bank") << 3 << 6 << 1 << true << ewmPair << false;
    QTest::newRow("absent bank") << 100 << 3 << 1 << false << ewmPair << false;
    QTest::newRow("ENABLE WRITE MEMORY only once")
        << 3 << 4 << 7 << true << frame(255, 0x81, 1) << false;
    // A DTR load between the two copies breaks the pair. The same load after a complete pair does
    // no harm, as the row "kept through DTR loads" shows.
    QTest::newRow("first copy cut off by a DTR load")
        << 3 << 4 << 7 << true << frame(255, 0x81, 2) + frame(163, 4, 1) + frame(255, 0x81, 1)
        << false;
    // Write access ends with the next command that has nothing to do with memory. DTR loads and
    // QUERY CONTENT DTR0 are exceptions, because a tool needs them between writes.
    QTest::newRow("cleared by another command")
        << 3 << 4 << 7 << true << ewmPair + frame(255, 0x90, 1) << false;
    QTest::newRow("cleared by a direct arc power")
        << 3 << 4 << 7 << true << ewmPair + frame(254, 100, 1) << false;
    QTest::newRow("kept through DTR loads")
        << 3 << 4 << 7 << true << ewmPair + frame(195, 3, 1) + frame(163, 4, 1) << true;
    QTest::newRow("kept through QUERY CONTENT DTR0")
        << 3 << 4 << 7 << true << ewmPair + frame(255, 0x98, 3) << true;
}

void TstSim::writeRules()
{
    QFETCH(int, bank);
    QFETCH(int, location);
    QFETCH(int, value);
    QFETCH(bool, unlock);
    QFETCH(QByteArray, prelude);
    QFETCH(bool, stored);

    Bus bus;
    // The unlock goes through write() and so leaves write access open. If it stayed open, rows
    // that expect a refusal for lack of a proper pair would see their value stored.
    if (unlock) {
        QCOMPARE(bus.write(bank, 2, 0x55), reply(1, 0x55));
        bus.send(255, 0x90, 1); // ends the write access the unlock opened
        QVERIFY(!bus.dev.writeEnabled());
    }
    const int before = bus.dev.memory(bank, location);
    // Guards the table: if the location already held the value, a refused write could not be told
    // from a stored one.
    QVERIFY(before != value);

    bus.send(195, bank, 1);
    bus.send(163, location, 1);
    bus.sendFrames(prelude);
    const QByteArray answer = bus.send(199, value, 3);

    // The answer and the memory are checked separately, since a device could echo a value without
    // storing it or store it without an echo.
    QCOMPARE(answer, stored ? reply(1, value) : noAnswer);
    QCOMPARE(bus.dev.memory(bank, location), stored ? value : before);
}

void TstSim::writeRunAutoIncrement()
{
    // One ENABLE WRITE MEMORY carries a run of writes, DTR0 stepping on.
    Bus bus;
    // Bank 206 is locked at first, so its lock byte is set before the run starts.
    bus.write(206, 2, 0x55);
    bus.send(195, 206, 1);
    bus.send(163, 10, 1);
    bus.sendFrames(ewmPair);
    const int bytes[4] = {0x01, 0x02, 0x03, 0x04};
    for (int b : bytes)
        QCOMPARE(bus.send(199, b, 3), reply(1, b));
    // Four writes from location 10 on fill 10 to 13 and leave DTR0 at 14.
    QCOMPARE(bus.dev.dtr0(), 14);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(bus.dev.memory(206, 10 + i), bytes[i]);
    QCOMPARE(bus.dev.memory(206, 14), 0); // the next location, read-only, untouched
}

void TstSim::familyFromName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<Family>("family");

    QTest::newRow("r3c") << "r3c" << true << Family::ThreeChannel;
    // The name has a leading blank and capital letters. Neither may matter.
    QTest::newRow("r2c, any case") << " R2C" << true << Family::TwoChannel;
    QTest::newRow("r1c") << "r1c" << true << Family::SingleChannel;
    QTest::newRow("unknown") << "unknown" << true << Family::Unrecognised;
    QTest::newRow("none") << "none" << true << Family::NoGear;
    // An invalid name still returns a family, ThreeChannel, so callers can tell the failure only
    // by the flag.
    QTest::newRow("invalid") << "r4c" << false << Family::ThreeChannel;
}

void TstSim::familyFromName()
{
    QFETCH(QString, name);
    QFETCH(bool, ok);
    QFETCH(Family, family);

    // Starts with the opposite of the expected flag, so the test fails if familyFromName() leaves
    // it untouched.
    bool parsed = !ok;
    QCOMPARE(SimDevice::familyFromName(name, &parsed), family);
    QCOMPARE(parsed, ok);
}

void TstSim::productIndex_data()
{
    QTest::addColumn<Family>("family");
    QTest::addColumn<int>("index");
    // One bit for each channel, lowest first: 7 has bits 0 to 2 set, while 5 has bits 0 and 2 with
    // a gap at bit 1.
    QTest::addColumn<int>("channelMask");

    QTest::newRow("three-channel") << Family::ThreeChannel << 129 << 7;
    QTest::newRow("two-channel") << Family::TwoChannel << 6029 << 5;
    QTest::newRow("single-channel") << Family::SingleChannel << 134 << 1;
    QTest::newRow("unrecognised") << Family::Unrecognised << 135 << 7;
}

void TstSim::productIndex()
{
    QFETCH(Family, family);
    QFETCH(int, index);
    QFETCH(int, channelMask);

    // What detection does: presence query, then the two index bytes.
    Bus bus(family);
    QCOMPARE(bus.send(255, 0x91, 3), reply(1, 255));
    const QByteArray high = bus.read(2, 3);
    const QByteArray low = bus.read(2, 4);
    QCOMPARE(high.at(0), char(1));
    QCOMPARE(low.at(0), char(1));
    // The high byte is at location 3 and the low byte at 4. For 6029 they are 23 and 141: 23 * 256
    // + 141.
    QCOMPARE(quint8(high.at(1)) * 256 + quint8(low.at(1)), index);
    QCOMPARE(bus.read(3, 3), reply(1, channelMask));
}

// ---- Control gear ------------------------------------------------------------

void TstSim::configCommands_data()
{
    QTest::addColumn<int>("opcode");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("twice");
    QTest::addColumn<int>("query");
    QTest::addColumn<int>("answer");

    QTest::newRow("power-on level MASK") << 0x2D << 255 << true << 0xA3 << 255;
    // The command came only once and must be ignored, so the query still gives the 254 that was
    // there before.
    QTest::newRow("power-on level sent once") << 0x2D << 100 << false << 0xA3 << 254;
    QTest::newRow("system failure level") << 0x2C << 100 << true << 0xA4 << 100;
    QTest::newRow("system failure level sent once") << 0x2C << 100 << false << 0xA4 << 254;
    // One byte answers for both settings: the fade time in the upper nibble and the fade rate in
    // the lower. Setting the time to 7 leaves the rate at 7, hence 0x77.
    QTest::newRow("fade time, upper nibble") << 0x2E << 7 << true << 0xA5 << 0x77;
    // 200 is cut down to 15 and not to its low four bits, which would be 8. The result is 0xF with
    // the unchanged rate 7.
    QTest::newRow("fade time above 15") << 0x2E << 200 << true << 0xA5 << 0xF7;
    QTest::newRow("fade rate, lower nibble") << 0x2F << 1 << true << 0xA5 << 0x01;
    QTest::newRow("fade rate 0 taken as 1") << 0x2F << 0 << true << 0xA5 << 0x01;
    QTest::newRow("extended fade time") << 0x30 << 47 << true << 0xA8 << 47;
    QTest::newRow("extended fade time sent once") << 0x30 << 47 << false << 0xA8 << 0;
    QTest::newRow("max level") << 0x2A << 200 << true << 0xA1 << 200;
    QTest::newRow("min level") << 0x2B << 50 << true << 0xA2 << 50;
    // The min level is limited by the max level in force, 254 here.
    QTest::newRow("min level above max") << 0x2B << 255 << true << 0xA2 << 254;
}

void TstSim::configCommands()
{
    QFETCH(int, opcode);
    QFETCH(int, value);
    QFETCH(bool, twice);
    QFETCH(int, query);
    QFETCH(int, answer);

    Bus bus;
    // The configuration commands carry no operand of their own and take it from DTR0, so this load
    // must come first.
    bus.send(163, value, 1);
    if (twice)
        bus.twice(opcode);
    else
        bus.send(255, opcode, 1);
    QCOMPARE(bus.send(255, query, 3), reply(1, answer));
}

void TstSim::storeActualLevel_data()
{
    QTest::addColumn<QByteArray>("setup");
    QTest::addColumn<bool>("twice");
    QTest::addColumn<int>("dtr0");

    QTest::newRow("after DAPC") << frame(254, 100, 1) << true << 100;
    QTest::newRow("lamp off") << frame(255, 0, 1) << true << 0;
    // The value 255 means "no change" for a direct arc power command and is not a level.
    QTest::newRow("DAPC MASK keeps the level")
        << frame(254, 100, 1) + frame(254, 255, 1) << true << 100;
    // With the max level set to 200, a request for 230 ends at 200.
    QTest::newRow("DAPC above max level")
        << frame(163, 200, 1) + frame(255, 0x2A, 2) + frame(255, 0x2A, 1) + frame(254, 230, 1)
        << true << 200;
    // The step down takes nine levels off: 100 - 9 = 91.
    QTest::newRow("DOWN by 200 ms at fade rate 7") << frame(254, 100, 1) + frame(255, 2, 1)
                                                   << true << 91;
    // UP only changes the level of a lamp that is already on, so it cannot switch one on.
    QTest::newRow("UP from off stays off") << frame(255, 0, 1) + frame(255, 1, 1) << true << 0;
    // DTR0 holds 77 as a marker. A store that ran after a single copy would overwrite it with 100.
    QTest::newRow("store sent once leaves DTR0")
        << frame(254, 100, 1) + frame(163, 77, 1) << false << 77;
}

void TstSim::storeActualLevel()
{
    QFETCH(QByteArray, setup);
    QFETCH(bool, twice);
    QFETCH(int, dtr0);

    // The actual level as the driver windows read it.
    Bus bus;
    bus.sendFrames(setup);
    if (twice)
        bus.twice(0x21);
    else
        bus.send(255, 0x21, 1);
    // Opcode 0x21 copies the actual level into DTR0, and this query then reads DTR0 back.
    QCOMPARE(bus.send(255, 0x98, 3), reply(1, dtr0));
}

void TstSim::dimmingCurve_data()
{
    QTest::addColumn<int>("typeBeforeSelect"); // -1: no ENABLE DEVICE TYPE
    QTest::addColumn<int>("typeBeforeQuery");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("curve");

    QTest::newRow("device type 6 enabled both times") << 6 << 6 << reply(1, 1) << 1;
    QTest::newRow("select without ENABLE DEVICE TYPE") << -1 << 6 << reply(1, 0) << 0;
    QTest::newRow("select for another device type") << 8 << 6 << reply(1, 0) << 0;
    // The curve has been selected, but the query goes unanswered: the enabling sent before the
    // selection does not last until the query.
    QTest::newRow("query without ENABLE DEVICE TYPE") << 6 << -1 << noAnswer << 1;
}

void TstSim::dimmingCurve()
{
    QFETCH(int, typeBeforeSelect);
    QFETCH(int, typeBeforeQuery);
    QFETCH(QByteArray, answer);
    QFETCH(int, curve);

    Bus bus;
    bus.send(163, 1, 1);
    if (typeBeforeSelect >= 0)
        bus.send(193, typeBeforeSelect, 1);
    // One ENABLE DEVICE TYPE covers both copies of the pair. It must come right before them, with
    // DTR0 loaded even earlier.
    bus.twice(0xE3);
    if (typeBeforeQuery >= 0)
        bus.send(193, typeBeforeQuery, 1);
    QCOMPARE(bus.send(255, 0xEE, 3), answer);
    // Looks into the device itself, since without an answer to the query the bus cannot show
    // whether the selection took effect.
    QCOMPARE(bus.dev.dimmingCurve(), curve);
}

void TstSim::levelsAndStatus_data()
{
    QTest::addColumn<QByteArray>("setup");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("status");

    const QByteArray powerOn100 = frame(163, 100, 1) + frame(255, 0x2D, 2) + frame(255, 0x2D, 1);
    const QByteArray max200 = frame(163, 200, 1) + frame(255, 0x2A, 2) + frame(255, 0x2A, 1);
    // Lamp on, reset state, no short address, power cycle seen.
    QTest::newRow("as delivered") << QByteArray() << 254 << 0xE4;
    // Compared with 0xE4 only the lamp bit 0x04 is gone. Switching off does not end the reset
    // state, bit 0x20.
    QTest::newRow("off") << frame(255, 0, 1) << 0 << 0xE0;
    QTest::newRow("recall min level") << frame(255, 6, 1) << 1 << 0xE4;
    // The command does not need to be sent twice, so a mode 2 frame without its second copy is
    // carried out too.
    QTest::newRow("unpaired first copy still runs") << frame(255, 0, 2) << 0 << 0xE0;
    // A changed setting ends the reset state: 0xE4 - 0x20 = 0xC4.
    QTest::newRow("setting off its reset value") << powerOn100 << 254 << 0xC4;
    // RESET brings bit 0x20 back and clears the power cycle bit 0x80, which gives 0x64.
    QTest::newRow("RESET after a setting")
        << powerOn100 + frame(255, 0x20, 2) + frame(255, 0x20, 1) << 254 << 0x64;
    // The request for 230 is held at 200 and sets the limit error bit: 0xC4 + 0x08 = 0xCC. The
    // next request within the limits clears it.
    QTest::newRow("limit error") << max200 + frame(254, 230, 1) << 200 << 0xCC;
    QTest::newRow("limit error cleared") << max200 + frame(254, 230, 1) + frame(254, 150, 1)
                                         << 150 << 0xC4;
}

void TstSim::levelsAndStatus()
{
    QFETCH(QByteArray, setup);
    QFETCH(int, level);
    QFETCH(int, status);

    Bus bus;
    bus.sendFrames(setup);
    QCOMPARE(bus.send(255, 0xA0, 3), reply(1, level));
    QCOMPARE(bus.send(255, 0x90, 3), reply(1, status));
}

void TstSim::mainsPowerCycle()
{
    Bus bus;
    // Sets power-on level 100 against an actual level of 200 and unlocks bank 3, so that the power
    // cycle has something visible to undo.
    bus.send(163, 100, 1);
    bus.twice(0x2D);
    bus.send(254, 200, 1);
    bus.write(3, 2, 0x55);

    bus.dev.setMainsPower(false, bus.now);
    QCOMPARE(bus.send(255, 0x91, 3), noAnswer);
    bus.dev.setMainsPower(true, bus.now);
    // The bootloader listens first; the gear answers once the application runs.
    QCOMPARE(bus.send(255, 0x91, 3), noAnswer);
    // Steps over the bootloader's listening time. Without it the query would still go unanswered.
    bus.now += SimDevice::BootListenMs;
    QCOMPARE(bus.send(255, 0xA0, 3), reply(1, 100));
    QCOMPARE(bus.dev.memory(3, 2), 0xFF); // banks locked again
    QVERIFY(bus.dev.statusByte() & 0x80);
    QVERIFY(!bus.dev.updateMode());

    // CMDEnterBL right after power-up is taken by the bootloader.
    bus.dev.setMainsPower(false, bus.now);
    // Goes out while the mains is off. The copy after power-up comes inside the listening time and
    // needs no request in bank 8, unlike entry from the running application.
    bus.send(enterBl);
    bus.dev.setMainsPower(true, bus.now);
    bus.send(enterBl);
    QVERIFY(bus.dev.updateMode());
    QCOMPARE(bus.send(blInfo), reply(1, 10));
}

// ---- Bootloader entry ----------------------------------------------------------

void TstSim::bootloaderEntry_data()
{
    QTest::addColumn<bool>("request"); // bank 8 location 8 written with 85 first
    QTest::addColumn<QByteArrayList>("frames");
    QTest::addColumn<bool>("entered");

    // Entry from the running application takes both the request in bank 8 and two enter frames in
    // a row. Each of the next rows lacks one of these conditions.
    QTest::newRow("requested, pair") << true << QByteArrayList{enterBl, enterBl} << true;
    QTest::newRow("not requested") << false << QByteArrayList{enterBl, enterBl} << false;
    QTest::newRow("requested, single") << true << QByteArrayList{enterBl} << false;
    QTest::newRow("requested, pair broken")
        << true << QByteArrayList{enterBl, frame(255, 0x90, 1), enterBl} << false;
}

void TstSim::bootloaderEntry()
{
    QFETCH(bool, request);
    QFETCH(QByteArrayList, frames);
    QFETCH(bool, entered);

    Bus bus;
    if (request) {
        // Bank 8 has to be unlocked before the request can be stored.
        bus.write(8, 2, 0x55);
        QCOMPARE(bus.write(8, 8, 85), reply(1, 85));
    }
    // The enter frame gets no reply, not even when it is the one that works. The DALI frame that
    // breaks the pair is acknowledged as usual.
    for (const QByteArray &f : frames)
        QCOMPARE(bus.send(f), f == enterBl ? QByteArray() : reply(1, 0));
    QCOMPARE(bus.dev.updateMode(), entered);
    QCOMPARE(bus.send(blInfo), entered ? reply(1, 10) : QByteArray());
    QCOMPARE(bus.send(255, 0x91, 3), entered ? noAnswer : reply(1, 255));
    if (entered)
        QCOMPARE(bus.dev.memory(8, 8), 0); // the request is used up
}

void TstSim::bootloaderExit()
{
    Bus bus;
    bus.dev.setUpdateMode(true);
    // An enter frame in update mode must neither end that mode nor upset it.
    bus.send(enterBl);
    QVERIFY(bus.dev.updateMode());
    bus.send(blExit);
    QVERIFY(!bus.dev.updateMode());
    QCOMPARE(bus.send(255, 0x91, 3), reply(1, 255));
    // After the exit the application is running again and ignores bootloader frames.
    QCOMPARE(bus.send(blInfo), QByteArray());
}

// ---- Faults ------------------------------------------------------------------

void TstSim::statusByteFault()
{
    Bus bus;
    sim::Faults f;
    // The fault replaces the status only in replies that would carry 1. The zero status of a
    // missing answer stays as it is, as the last check shows.
    f.statusByte = 7;
    bus.dev.setFaults(f);
    QCOMPARE(bus.send(255, 0x91, 3), reply(7, 255));
    QCOMPARE(bus.send(255, 0x90, 1), reply(7, 0));
    QCOMPARE(bus.send(255, 0x92, 3), noAnswer);
}

void TstSim::splitAndSlowReply_data()
{
    QTest::addColumn<bool>("split");
    QTest::addColumn<int>("extra");
    QTest::addColumn<int>("first");
    // With a split reply the second byte comes 150 ms after the first: 42 + 150 = 192. The extra
    // delay moves both: 42 + 300 = 342 and 342 + 150 = 492.
    QTest::addColumn<int>("second");

    QTest::newRow("plain") << false << 0 << 42 << 42;
    QTest::newRow("split") << true << 0 << 42 << 192;
    QTest::newRow("slow") << false << 300 << 342 << 342;
    QTest::newRow("slow and split") << true << 300 << 342 << 492;
}

void TstSim::splitAndSlowReply()
{
    QFETCH(bool, split);
    QFETCH(int, extra);
    QFETCH(int, first);
    QFETCH(int, second);

    SimDevice dev;
    sim::Faults f;
    f.splitReply = split;
    f.extraDelayMs = extra;
    dev.setFaults(f);
    dev.hostWrite(frame(255, 0x91, 3), 0);
    QCOMPARE(dev.takeArrived(first - 1), QByteArray());
    QByteArray got = dev.takeArrived(first);
    // Equal times mean an unsplit reply, so both bytes must be there at once and nothing may be
    // left to come.
    QCOMPARE(got.size(), first == second ? 2 : 1);
    QCOMPARE(dev.nextArrival(), first == second ? qint64(-1) : qint64(second));
    got += dev.takeArrived(second);
    QCOMPARE(got, reply(1, 255));
}

void TstSim::toolSilent()
{
    Bus bus;
    sim::Faults f;
    f.toolSilent = true;
    bus.dev.setFaults(f);
    QCOMPARE(bus.send(255, 0x90, 1), QByteArray());
    // Would switch the lamp off if it reached the gear, which makes the level check below
    // meaningful.
    QCOMPARE(bus.send(254, 0, 1), QByteArray());
    QCOMPARE(bus.dev.nextArrival(), qint64(-1));
    QCOMPARE(bus.dev.actualLevel(), 254); // nothing reached the gear
    // The log records what the host wrote, so frames a silent tool swallows appear in it too.
    QCOMPARE(bus.dev.frameLog().size(), 2);
}

void TstSim::wrongWriteAnswer()
{
    Bus bus;
    sim::Faults f;
    f.wrongWriteBank = 3;
    f.wrongWriteLocation = 2;
    f.wrongWriteAnswer = 0x12;
    bus.dev.setFaults(f);
    // Unlocking bank 3 gets a wrong echo, and the value is not stored either. Only this one
    // location is affected: the unlock of bank 4 further down works as usual.
    QCOMPARE(bus.write(3, 2, 0x55), reply(1, 0x12));
    QCOMPARE(bus.dev.memory(3, 2), 0xFF);
    QCOMPARE(bus.write(3, 4, 7), noAnswer); // the bank stayed locked
    QCOMPARE(bus.write(4, 2, 0x55), reply(1, 0x55));
}

void TstSim::portVanishes()
{
    Bus bus;
    sim::Faults f;
    f.vanishAfterFrames = 2;
    bus.dev.setFaults(f);
    QCOMPARE(bus.send(163, 42, 1), reply(1, 0));
    QVERIFY(!bus.dev.portVanished());
    // The second frame is the one that takes the port away. It is still logged but never answered,
    // and frames after it are not even logged.
    bus.dev.hostWrite(frame(255, 0x91, 3), bus.now);
    QVERIFY(bus.dev.portVanished());
    QCOMPARE(bus.dev.nextArrival(), qint64(-1));
    QCOMPARE(bus.dev.takeArrived(bus.now + 1000), QByteArray());
    bus.dev.hostWrite(frame(255, 0x90, 1), bus.now + 1000);
    QCOMPARE(bus.dev.frameLog().size(), 2);
    QCOMPARE(bus.dev.dtr0(), 42);

    SimDevice gone;
    // With a count of 0 the port is gone as soon as the faults are set, before any frame.
    f.vanishAfterFrames = 0;
    gone.setFaults(f);
    QVERIFY(gone.portVanished());
}

// The drivers an operator puts on a line one after the other: numbered, each
// has its own identification number (its family's plus its serial) and its
// family's GTIN; unnumbered, all of a family carry the factory number.
void TstSim::lineNumbersItsDrivers_data()
{
    QTest::addColumn<bool>("numbered");
    QTest::newRow("numbered from 5") << true;
    QTest::newRow("not numbered") << false;
}

void TstSim::lineNumbersItsDrivers()
{
    QFETCH(bool, numbered);
    // Joins count bytes of bank 0 into one number, the highest byte first.
    const auto number = [](const sim::SimDevice &d, int first, int count) {
        quint64 n = 0;
        for (int i = first; i < first + count; ++i)
            n = n << 8 | quint64(d.memory(0, i));
        return n;
    };
    // The families are plugged in turn and start over at the end of the list, so three rounds give
    // single-channel, three-channel and single-channel again.
    sim::LinePort line({Family::SingleChannel, Family::ThreeChannel});
    if (numbered)
        line.numberDrivers(5);
    QList<quint64> ids, gtins;
    // Called while the driver is still on the line, the last moment at which its memory can be
    // read. The handler must be set before the first plug().
    line.beforeUnplug = [&](const sim::SimDevice &d) {
        ids.append(number(d, 11, 8));
        gtins.append(number(d, 3, 6));
    };
    for (int k = 0; k < 3; ++k) {
        line.plug(true);
        line.plug(false);
    }
    const quint64 r1c = 2024052100000134ULL, r3c = 2024052100000129ULL;
    // The serial counts on across the families: the three drivers get 5, 6 and 7, added to the
    // factory number of their own family.
    QCOMPARE(ids, numbered ? (QList<quint64>{r1c + 5, r3c + 6, r1c + 7})
                           : (QList<quint64>{r1c, r3c, r1c}));
    QCOMPARE(gtins, (QList<quint64>{4065400000134ULL, 4065400000129ULL, 4065400000134ULL}));
}

// Needs no display, as nothing here uses a widget.
QTEST_GUILESS_MAIN(TstSim)
#include "tst_sim.moc"
