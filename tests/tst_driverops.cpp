// Tests of the driver-settings exchanges: the bytes they write, the order and
// pauses of their frames, how they judge answers, and the read-all steps.

#include "core/addon/clobank.h"
#include "core/driver/driverops.h"
#include "core/driver/driverthreads.h"
#include "support/gearrig.h"
#include "sim/simdevice.h"
#include "core/link/toolframes.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>

namespace {

// Virtual time on which every pause of one chosen thread gives a concurrent
// worker a turn to put an exchange on the bus, and waits (in real time) until
// the worker has done so, or has evidently been kept waiting.
class TurnClock : public VirtualClock
{
public:
    void sleep(int ms) override
    {
        VirtualClock::sleep(ms);
        if (QThread::currentThread() != gated.load())
            return;
        turns.release();
        done.tryAcquire(1, 20);
    }
    std::atomic<QThread *> gated{nullptr};
    QSemaphore turns;
    QSemaphore done;
};

// A frame as the gear logs it.
QByteArray frame(int a, int b, int c)
{
    return ToolFrame::make(quint8(a), quint8(b), quint8(c));
}

// The frames of one WriteMemBank.
QList<QByteArray> writeFrames(int bank, int location, int data)
{
    return {frame(195, bank, 1), frame(163, location, 1), frame(255, 129, 2),
            frame(255, 129, 1), frame(199, data, 3)};
}

} // namespace

class TestDriverOps : public QObject
{
    Q_OBJECT

private slots:
    void clamping_data();
    void clamping();
    void channelMasks_data();
    void channelMasks();
    void productIndexFamilies();
    void familyLookups_data();
    void familyLookups();

    void currentPerChannel_data();
    void currentPerChannel();
    void currentRefusedUnlock();
    void currentBroadcastOnSilentBus();
    void otpWritesTriggerEndAndNtc();
    void otpStopsAtFirstWrongAnswer();
    void channelMaskPausesAfterUnlock();
    void readAllSteps_data();
    void readAllSteps();
    void readAllStopsAtFailedStep();
    void storedWordIsNotAFailure_data();
    void storedWordIsNotAFailure();
    void actualLevelTransaction();
    void lockKeepsRunsWholeAgainstWorker_data();
    void lockKeepsRunsWholeAgainstWorker();
};

void TestDriverOps::clamping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("digits");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("otp");
    QTest::newRow("650") << "650" << true << 700 << 130;
    QTest::newRow("700") << "700" << true << 700 << 130;
    QTest::newRow("1250") << "1250" << true << 1250 << 130;
    QTest::newRow("2500") << "2500" << true << 2000 << 130;
    QTest::newRow("95") << "95" << true << 700 << 95;
    QTest::newRow("0") << "0" << true << 700 << 70;
    QTest::newRow("huge") << "99999999999999999999999" << true << 2000 << 130;
    QTest::newRow("letter") << "12a" << false << 0 << 0;
    QTest::newRow("minus") << "-5" << false << 0 << 0;
    QTest::newRow("blank") << " 100" << false << 0 << 0;
    QTest::newRow("empty") << "" << false << 0 << 0;
    QTest::newRow("arabic digits") << QString::fromUtf8("١٢") << false << 0 << 0;
}

void TestDriverOps::clamping()
{
    QFETCH(QString, text);
    QFETCH(bool, digits);
    QCOMPARE(isDecimalDigits(text), digits);
    if (!digits)
        return;
    QFETCH(int, current);
    QFETCH(int, otp);
    QCOMPARE(clampCurrent(decimalValue(text)), current);
    QCOMPARE(clampOtpTrigger(decimalValue(text)), otp);
}

void TestDriverOps::channelMasks_data()
{
    QTest::addColumn<int>("box");
    QTest::addColumn<bool>("enable");
    QTest::addColumn<bool>("other");
    QTest::addColumn<int>("mask");
    QTest::newRow("CH02 off, CH03 off") << 2 << false << false << 1;
    QTest::newRow("CH02 off, CH03 on") << 2 << false << true << 5;
    QTest::newRow("CH02 on, CH03 off") << 2 << true << false << 3;
    QTest::newRow("CH02 on, CH03 on") << 2 << true << true << 7;
    QTest::newRow("CH03 off, CH02 off") << 3 << false << false << 1;
    QTest::newRow("CH03 off, CH02 on") << 3 << false << true << 3;
    QTest::newRow("CH03 on, CH02 off") << 3 << true << false << 5;
    QTest::newRow("CH03 on, CH02 on") << 3 << true << true << 7;
}

void TestDriverOps::channelMasks()
{
    QFETCH(int, box);
    QFETCH(bool, enable);
    QFETCH(bool, other);
    QFETCH(int, mask);
    QCOMPARE(threeChannelMask(box, enable, other), mask);
}

void TestDriverOps::productIndexFamilies()
{
    DriverFamily f;
    QVERIFY(familyFromProductIndex(129, &f) && f == DriverFamily::ThreeChannel);
    QVERIFY(familyFromProductIndex(5854, &f) && f == DriverFamily::ThreeChannel);
    QVERIFY(familyFromProductIndex(6029, &f) && f == DriverFamily::TwoChannel);
    QVERIFY(familyFromProductIndex(134, &f) && f == DriverFamily::SingleChannel);
    QVERIFY(!familyFromProductIndex(135, &f));
    QCOMPARE(QString(familyInfo(DriverFamily::SingleChannel).profileFile),
             QString("configNELO_R1D.ini"));
    QCOMPARE(familyInfo(DriverFamily::TwoChannel).guiType, 6029);
}

// Each way the program names a family leads back to that family's row.
void TestDriverOps::familyLookups_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("guiType");
    QTest::addColumn<int>("detectCode");
    QTest::addColumn<int>("listIndex");
    QTest::addColumn<QString>("shortName");
    QTest::addColumn<int>("outputOfCH02"); // 0: no CH02
    QTest::addColumn<QList<int>>("cloBlocks");
    QTest::newRow("three-channel") << int(DriverFamily::ThreeChannel) << 81 << 1 << 0 << "R3C"
                                   << 2 << QList<int>{1, 2, 3};
    QTest::newRow("two-channel") << int(DriverFamily::TwoChannel) << 6029 << 3 << 1 << "r2c"
                                 << 3 << QList<int>{1, 3};
    QTest::newRow("single-channel") << int(DriverFamily::SingleChannel) << 86 << 2 << 2 << "r1c"
                                    << 0 << QList<int>{1};
}

void TestDriverOps::familyLookups()
{
    QFETCH(int, family);
    QFETCH(int, guiType);
    QFETCH(int, detectCode);
    QFETCH(int, listIndex);
    QFETCH(QString, shortName);
    QFETCH(int, outputOfCH02);
    QFETCH(QList<int>, cloBlocks);
    const DriverFamily expected = DriverFamily(family);
    const FamilyInfo *byGui = familyOfGuiType(guiType);
    QVERIFY(byGui);
    QVERIFY(byGui->family == expected);
    QCOMPARE(CloBank::currentTimeBlocks(guiType), cloBlocks);
    DriverFamily f = DriverFamily(-1);
    QVERIFY(familyFromDetectCode(detectCode, &f) && f == expected);
    QVERIFY(familyOfListIndex(listIndex) == expected);
    QVERIFY(familyFromShortName(shortName, &f) && f == expected);
    const QString file = QString::fromLatin1(familyInfo(expected).profileFile).toUpper();
    QVERIFY(familyFromProfileFile(file, &f) && f == expected);
    // "All" stays all; CH01 is output 1 everywhere.
    if (outputOfCH02) {
        QCOMPARE(outputOfListIndex(expected, 0), 0);
        QCOMPARE(outputOfListIndex(expected, 1), 1);
        QCOMPARE(outputOfListIndex(expected, 2), outputOfCH02);
    } else {
        QCOMPARE(outputOfListIndex(expected, 0), 1);
    }
    // A code of no family, an undetected driver and an unknown name find nothing.
    QVERIFY(!familyOfGuiType(0));
    QCOMPARE(CloBank::currentTimeBlocks(0), (QList<int>{1, 2, 3}));
    QVERIFY(!familyFromDetectCode(0, &f) && !familyFromDetectCode(255, &f));
    QVERIFY(!familyFromShortName(QStringLiteral("r4c"), &f));
}

void TestDriverOps::currentPerChannel_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("mA");
    QTest::addColumn<QList<int>>("locations");
    QTest::addColumn<QList<int>>("bytes");
    QTest::newRow("2000 on output 1") << 1 << 2000 << QList<int>{4, 5} << QList<int>{7, 208};
    QTest::newRow("1250 on output 2") << 2 << 1250 << QList<int>{7, 8} << QList<int>{4, 226};
    QTest::newRow("1000 on output 3") << 3 << 1000 << QList<int>{10, 11} << QList<int>{3, 232};
    QTest::newRow("700 on all") << 0 << 700 << QList<int>{4, 5, 7, 8, 10, 11}
                                << QList<int>{2, 188, 2, 188, 2, 188};
}

void TestDriverOps::currentPerChannel()
{
    QFETCH(int, channel);
    QFETCH(int, mA);
    QFETCH(QList<int>, locations);
    QFETCH(QList<int>, bytes);
    GearRig rig;
    QCOMPARE(DriverOps::programOutputCurrent(*rig.link, channel, mA, DriverOps::Verify::Judge), 0);

    // RECALL MAX LEVEL first, 0.1 s before the unlock's first frame.
    const auto log = rig.gear->frameLog();
    QCOMPARE(log.first().bytes, QByteArray("\xFF\x05\x01", 3));
    QCOMPARE(log.at(1).timeMs - log.first().timeMs, 100);
    QList<QPair<int, int>> expected{{2, 85}};
    for (int i = 0; i < locations.size(); ++i)
        expected.append({locations[i], bytes[i]});
    QCOMPARE(rig.writesTo(3), expected);
    for (int i = 0; i < locations.size(); ++i)
        QCOMPARE(rig.gear->memory(3, locations[i]), bytes[i]);
}

void TestDriverOps::currentRefusedUnlock()
{
    GearRig rig;
    rig.failWrite(3, 2, 84);
    QCOMPARE(DriverOps::programOutputCurrent(*rig.link, 0, 1000, DriverOps::Verify::Judge), 255);
    QCOMPARE(rig.writesTo(3).size(), 1);
}

void TestDriverOps::currentBroadcastOnSilentBus()
{
    GearRig rig(sim::Family::NoGear);
    QCOMPARE(DriverOps::programOutputCurrent(*rig.link, 0, 1000, DriverOps::Verify::Broadcast), 0);
    QCOMPARE(rig.writesTo(3).size(), 7);
    QCOMPARE(DriverOps::programOutputCurrent(*rig.link, 0, 1000, DriverOps::Verify::Judge), 255);
}

void TestDriverOps::otpWritesTriggerEndAndNtc()
{
    GearRig rig;
    QVERIFY(DriverOps::writeOtp(*rig.link, 95, 1, DriverOps::Verify::Judge));
    QCOMPARE(rig.writesTo(4), (QList<QPair<int, int>>{{2, 85}, {11, 95}, {13, 105}}));
    QCOMPARE(rig.writesTo(6), (QList<QPair<int, int>>{{2, 85}, {63, 1}}));
    QCOMPARE(rig.gear->memory(4, 13), 105);
    QCOMPARE(rig.gear->memory(6, 63), 1);
}

void TestDriverOps::otpStopsAtFirstWrongAnswer()
{
    GearRig rig;
    rig.failWrite(4, 11, 7);
    QVERIFY(!DriverOps::writeOtp(*rig.link, 95, 1, DriverOps::Verify::Judge));
    QCOMPARE(rig.writesTo(4).size(), 2);
    QVERIFY(rig.writesTo(6).isEmpty());
    // In broadcast way nothing is judged and the whole run goes out.
    rig.gear->clearFrameLog();
    QVERIFY(DriverOps::writeOtp(*rig.link, 95, 1, DriverOps::Verify::Broadcast));
    QCOMPARE(rig.writesTo(6).size(), 2);
}

void TestDriverOps::channelMaskPausesAfterUnlock()
{
    GearRig rig;
    QVERIFY(DriverOps::writeChannelMask(*rig.link, 5, DriverOps::Verify::Judge));
    const auto log = rig.gear->frameLog();
    QCOMPARE(log.size(), 10);
    // The unlock's WRITE MEMORY LOCATION, its 0.1-s reply poll, the 0.2-s
    // pause, then the mask's DTR1.
    QCOMPARE(log.at(5).timeMs - log.at(4).timeMs, 100 + 200);
    QCOMPARE(rig.gear->memory(3, 3), 5);
}

void TestDriverOps::readAllSteps_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QList<int>>("steps");
    QTest::newRow("three-channel") << int(DriverFamily::ThreeChannel)
                                   << QList<int>{6, 5, 1, 2, 8, 3, 4};
    QTest::newRow("two-channel") << int(DriverFamily::TwoChannel)
                                 << QList<int>{6, 5, 1, 2, 8, 3, 4};
    QTest::newRow("single-channel") << int(DriverFamily::SingleChannel)
                                    << QList<int>{1, 2, 8, 3, 4};
}

void TestDriverOps::readAllSteps()
{
    QFETCH(int, family);
    QFETCH(QList<int>, steps);
    GearRig rig(family == int(DriverFamily::SingleChannel) ? sim::Family::SingleChannel
                                                            : sim::Family::ThreeChannel);
    rig.gear->setMemory(3, 3, 3);
    rig.gear->setMemory(8, 4, 3);
    rig.gear->setMemory(3, 4, 4);
    rig.gear->setMemory(3, 5, 226);
    rig.gear->setMemory(6, 63, 2);
    rig.gear->setMemory(4, 11, 95);
    rig.gear->setActualLevel(200);
    const QMap<int, int> values{{6, 3}, {5, 3}, {1, rig.gear->memory(201, 6)}, {2, 1250},
                                {8, 2}, {3, 95}, {4, 200}};

    ThreadReadAllInfo thread(*rig.link, DriverFamily(family));
    QSignalSpy spy(&thread, &ThreadReadAllInfo::SigReadState);
    thread.start();
    QVERIFY(thread.wait(10000));
    QCOMPARE(spy.count(), steps.size());
    for (int i = 0; i < steps.size(); ++i) {
        QCOMPARE(spy.at(i).at(0).toInt(), steps[i]);
        QCOMPARE(spy.at(i).at(1).toInt(), values[steps[i]]);
        QCOMPARE(spy.at(i).at(2).toInt(), DriverOps::ReadDone);
    }
    // The single-channel run never touches the channel mask or bank 8.
    if (family == int(DriverFamily::SingleChannel))
        for (const auto &f : rig.gear->frameLog())
            QVERIFY(!(quint8(f.bytes.at(0)) == 195 && quint8(f.bytes.at(1)) == 8));
}

void TestDriverOps::readAllStopsAtFailedStep()
{
    // A bus-power value other than 0 and 1 fails step 1.
    GearRig rig;
    rig.gear->setMemory(201, 6, 2);
    ThreadReadAllInfo thread(*rig.link, DriverFamily::ThreeChannel);
    QSignalSpy spy(&thread, &ThreadReadAllInfo::SigReadState);
    thread.start();
    QVERIFY(thread.wait(10000));
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.last().at(0).toInt(), 1);
    QCOMPARE(spy.last().at(1).toInt(), 65535);
    QCOMPARE(spy.last().at(2).toInt(), DriverOps::ReadNotDone);
}

void TestDriverOps::storedWordIsNotAFailure_data()
{
    QTest::addColumn<int>("high"); // -1: the location does not answer
    QTest::addColumn<int>("low");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::newRow("erased bank, 255 and 255") << 255 << 255 << true << 65535;
    QTest::newRow("0 and 0") << 0 << 0 << true << 0;
    QTest::newRow("1250") << 4 << 226 << true << 1250;
    QTest::newRow("low byte fails") << 4 << -1 << false << 65535;
    QTest::newRow("high byte fails") << -1 << 226 << false << 65535;
}

void TestDriverOps::storedWordIsNotAFailure()
{
    QFETCH(int, high);
    QFETCH(int, low);
    QFETCH(bool, ok);
    QFETCH(int, value);
    GearRig rig;
    rig.gear->setMemory(3, 4, high);
    rig.gear->setMemory(3, 5, low);

    const DriverOps::Reading word = DriverOps::readWord(*rig.link, 3, 4);
    QCOMPARE(word.ok(), ok);
    QCOMPARE(word.value, value);
    // Both locations are read, whichever of them fails.
    QList<int> readAt;
    int dtr0 = -1;
    for (const auto &f : rig.gear->frameLog()) {
        if (quint8(f.bytes.at(0)) == 163)
            dtr0 = quint8(f.bytes.at(1));
        else if (f.bytes == frame(255, 197, 3))
            readAt.append(dtr0);
    }
    QCOMPARE(readAt, (QList<int>{4, 5}));

    // The read-all reports the value with its result and goes on past it.
    ThreadReadAllInfo thread(*rig.link, DriverFamily::SingleChannel);
    QSignalSpy spy(&thread, &ThreadReadAllInfo::SigReadState);
    thread.start();
    QVERIFY(thread.wait(10000));
    QCOMPARE(spy.count(), ok ? 5 : 2);
    QCOMPARE(spy.at(1).at(0).toInt(), int(DriverOps::StepCurrent));
    QCOMPARE(spy.at(1).at(1).toInt(), value);
    QCOMPARE(spy.at(1).at(2).toInt(), ok ? DriverOps::ReadDone : DriverOps::ReadNotDone);
}

void TestDriverOps::actualLevelTransaction()
{
    GearRig rig;
    rig.gear->setActualLevel(77);
    QCOMPARE(DriverOps::readActualLevel(*rig.link), 77);
    const auto log = rig.gear->frameLog();
    QCOMPARE(log.size(), 3);
    QCOMPARE(log[0].bytes, QByteArray("\xFF\x21\x02", 3));
    QCOMPARE(log[1].bytes, QByteArray("\xFF\x21\x01", 3));
    QCOMPARE(log[2].bytes, QByteArray("\xFF\x98\x03", 3));
    QCOMPARE(log[1].timeMs - log[0].timeMs, 100);
    QCOMPARE(log[2].timeMs - log[1].timeMs, 100);
}

void TestDriverOps::lockKeepsRunsWholeAgainstWorker_data()
{
    QTest::addColumn<bool>("otp"); // else the actual-level read
    QTest::newRow("level read: two STORE ACTUAL LEVEL copies and the query") << false;
    QTest::newRow("OTP run: banks 4 and 6 with their unlocks") << true;
}

void TestDriverOps::lockKeepsRunsWholeAgainstWorker()
{
    QFETCH(bool, otp);
    auto clock = std::make_shared<TurnClock>();
    GearRig rig(sim::Family::ThreeChannel, clock);
    UARTSerial &link = *rig.link;
    const auto &gear = rig.gear;
    gear->setActualLevel(150);

    // A worker reading the product index's low byte whenever it gets a turn.
    std::atomic<bool> stop{false};
    std::atomic<int> goodReads{0};
    QThread *worker = QThread::create([&] {
        while (!stop) {
            if (!clock->turns.tryAcquire(1, 5))
                continue;
            if (link.ReadMemBank(2, 4) == 129)
                ++goodReads;
            clock->done.release();
        }
    });
    worker->start();
    // Joined on every way out, a failed check included.
    const auto join = qScopeGuard([&] {
        clock->gated = nullptr;
        stop = true;
        worker->wait();
        delete worker;
    });

    clock->gated = QThread::currentThread();
    QList<QByteArray> run;
    if (otp) {
        QVERIFY(DriverOps::writeOtp(link, 95, 1, DriverOps::Verify::Judge));
        for (const auto &w : QList<QList<int>>{{4, 2, 85}, {4, 11, 95}, {4, 13, 105},
                                                {6, 2, 85}, {6, 63, 1}})
            run += writeFrames(w[0], w[1], w[2]);
    } else {
        QCOMPARE(DriverOps::readActualLevel(link), 150);
        run = {frame(255, 33, 2), frame(255, 33, 1), frame(255, 152, 3)};
    }
    clock->gated = nullptr;
    stop = true;
    QVERIFY(worker->wait(10000));

    const QList<QByteArray> log = rig.frames();
    const int start = log.indexOf(run.first());
    QVERIFY(start >= 0);
    QCOMPARE(log.mid(start, run.size()), run);
    // The worker had its turn during the run, waited for the lock and came
    // right after it, and its own read was not disturbed either.
    QVERIFY(log.size() > start + run.size());
    QCOMPARE(log.at(start + run.size()), frame(195, 2, 1));
    QVERIFY(goodReads >= 1);
}

QTEST_GUILESS_MAIN(TestDriverOps)
#include "tst_driverops.moc"
