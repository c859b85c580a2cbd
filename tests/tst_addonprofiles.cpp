// Tests of the add-on window's two lighting-profile pages: the level bytes and
// the time grid, the exchanges with banks 5 and 6 of the simulated gear, the
// editing rules of the pages, and the points of their two charts.

#include "ui/addon/addonfunctions.h"
#include "core/addon/clo_drv.h"
#include "core/addon/clobank.h"
#include "core/addon/levelbyte.h"
#include "sim/simdevice.h"
#include "sim/simtransport.h"
#include "support/addonwindowrig.h"
#include "core/addon/stdbank.h"
#include "core/link/toolframes.h"
#include "core/link/uartdrv.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtTest>

#include <atomic>
#include <functional>
#include <thread>

// Runs the add-on window and its worker threads against simulated gear on virtual time, and checks
// both sides of each exchange: what the widgets show, and which bytes and frames the gear saw. A
// window test usually seeds the gear's memory, opens the window, clicks a button, waits for the
// status text and then compares widgets, memory and access order. The tests get their Rig from
// rig(), which keeps it alive until cleanup() has looked for prompts nobody expected. Frame counts
// start from the last clearFrameLog(), so edits that cause traffic of their own must come before
// that call or be counted.
QT_CHARTS_USE_NAMESPACE

using Points = QVector<QPointF>;

namespace {

// A memory-bank access as the gear saw it: a read, or a write with its byte.
using Access = MemoryAccess;

// The add-on window on virtual time, with the pages' own helpers.
struct Rig : AddonWindowRig
{
    using AddonWindowRig::AddonWindowRig;

    // Opens the window as a main window does; the log starts after it.
    void open(int guiType = 81, int commState = 0)
    {
        openWindow(guiType, commState);
        // QVERIFY leaves only open() when it fails. The calling test is marked as failed but runs
        // on with the log not yet cleared.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The enable byte of bank 5 already shows in the buttons right after opening, so opening
        // reads from the gear. Those frames must not count in a test's comparisons.
        gear->clearFrameLog();
    }

    // The widgets are numbered from 1, and the number is appended to the name: "spinBoxCLOHour"
    // with k = 3 finds "spinBoxCLOHour3".
    QSpinBox *spin(const QString &name, int k) const { return w<QSpinBox>(name + QString::number(k)); }
    QTimeEdit *timeEdit(int k) const { return w<QTimeEdit>(QString("timeEditSTDTime%1").arg(k)); }
    bool usable(const QString &button) const { return w<QPushButton>(button)->isEnabled(); }

    // Collects boxes 1 to count in order, so index 0 of the result belongs to box 1.
    QList<int> values(const QString &prefix, int count) const
    {
        QList<int> out;
        for (int k = 1; k <= count; ++k)
            out.append(spin(prefix, k)->value());
        return out;
    }
    // Stores a 32-bit number in four consecutive locations, most significant byte first: 3600 is
    // 0x00000E10 and becomes 0, 0, 14, 16.
    void setNumber(int bank, int first, quint32 value) const
    {
        // The shifts run 24, 16, 8, 0. The mask keeps one byte even where the conversion to int
        // gives a negative number.
        for (int i = 0; i < 4; ++i)
            gear->setMemory(bank, first + i, int(value >> (24 - 8 * i)) & 0xFF);
    }

    // The bank is dropped here, so a test that needs to tell bank 5 from bank 6 has to compare
    // accesses() itself.
    QList<int> readLocations() const
    {
        QList<int> out;
        for (const Access &a : accesses())
            if (!a.isWrite())
                out.append(a.location);
        return out;
    }
    // For each memory write: the time from its last frame to the next
    // exchange's first frame.
    QList<qint64> gapsAfterWrites() const
    {
        // The last access has no successor and gives no gap: three writes in a row yield two gaps.
        // Writing the bound as i + 1 < size also copes with an empty list.
        QList<qint64> out;
        const QList<Access> seen = accesses();
        for (int i = 0; i + 1 < seen.size(); ++i)
            if (seen[i].isWrite())
                out.append(seen[i + 1].startMs - seen[i].atMs);
        return out;
    }
    // Keeps whole accesses rather than locations, so that tests can compare bank, location and
    // byte in one go.
    QList<Access> writes() const
    {
        QList<Access> out;
        for (const Access &a : accesses())
            if (a.isWrite())
                out.append(a);
        return out;
    }

    // Fetch the chart again after an edit instead of keeping the pointer, because the pages put a
    // new chart into the view when a drawn value changes.
    QChart *chart(const QString &view) const { return w<QChartView>(view)->chart(); }
    // A chart without a series, or with another kind of series first, gives an empty list. The
    // comparison then fails instead of following a null pointer.
    Points series(const QString &view) const
    {
        auto *line = qobject_cast<QLineSeries *>(chart(view)->series().value(0));
        return line ? line->pointsVector() : Points();
    }
    // The STD series with x as minutes from the start of the chart's day.
    Points stdMinutes() const
    {
        // The horizontal axis supplies the zero point, since the chart's day can start at 00:00 or
        // at 12:00 depending on the timer mode.
        auto *axis = qobject_cast<QDateTimeAxis *>(chart("ChartViewSTD")->axes(Qt::Horizontal)
                                                       .value(0));
        Points out;
        if (!axis)
            return out;
        // Points and axis both count in milliseconds since the epoch. Taking the difference in
        // whole milliseconds first keeps the minutes exact: 7,200,000 ms after the start is 120.
        const qint64 start = axis->min().toMSecsSinceEpoch();
        for (const QPointF &p : series("ChartViewSTD"))
            out.append(QPointF(qreal(qint64(p.x()) - start) / 60000, p.y()));
        return out;
    }
};

// The times the eight hour boxes hold on a freshly opened form. Tests use them as the expected
// values of steps they did not touch.
QList<int> cloForm() { return {0, 10, 20, 30, 40, 50, 60, 70}; }

Points pts(std::initializer_list<std::pair<qreal, qreal>> list)
{
    Points out;
    for (const auto &p : list)
        out.append(QPointF(p.first, p.second));
    return out;
}

// Text that does not match hh:mm becomes an invalid QTime, so a mistyped entry would surface as a
// failed comparison.
QList<QTime> times(std::initializer_list<const char *> list)
{
    QList<QTime> out;
    for (const char *t : list)
        out.append(QTime::fromString(t, "hh:mm"));
    return out;
}

} // namespace

// Qt Test runs the private slots in order. A slot with a partner ending in _data runs once per row
// of that partner, and cleanup() follows each run, so no window or gear state passes from one row
// to the next.
class TestAddonProfiles : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void levelByteFromPercent_data();
    void levelByteFromPercent();
    void levelByteToPercent_data();
    void levelByteToPercent();
    void levelByteRoundTrip();
    void workerReadOrder_data();
    void workerReadOrder();
    void cloWriteRefusesMalformedLists_data();
    void cloWriteRefusesMalformedLists();

    void cloEditCascade_data();
    void cloEditCascade();
    void cloEditReadsEnableByte();
    void cloRead();
    void cloReadStepOneNotZero();
    void cloReadFails();
    void cloWrite();
    void cloWriteFails();
    void levelAbove100Refused_data();
    void levelAbove100Refused();
    void currentTimeRead_data();
    void currentTimeRead();
    void currentTimeReadFails();
    void currentTimeClear_data();
    void currentTimeClear();
    void enableSwitch_data();
    void enableSwitch();

    void modeSelection_data();
    void modeSelection();
    void modeRead_data();
    void modeRead();
    void modeReadFails();
    void modeWrite_data();
    void modeWrite();
    void modeWriteFails_data();
    void modeWriteFails();
    void parameterRead_data();
    void parameterRead();
    void parameterReadFails();
    void parameterWrite_data();
    void parameterWrite();
    void parameterWriteFails();

    void cloChart();
    void cloChartFollowsEdits();
    void stdChart_data();
    void stdChart();
    void stdChartRebuilds();

    void broadcastWay();
    void closeWhileWorkerRuns_data();
    void closeWhileWorkerRuns();

private:
    // Held by the class and not by the test function, because a failing check returns early and
    // cleanup() still has to read the prompts afterwards.
    std::unique_ptr<Rig> m_rig;
    // Builds a fresh rig and hands out a reference that stays valid until cleanup() or the next
    // call of rig().
    Rig &rig(sim::Family family = sim::Family::ThreeChannel)
    {
        m_rig = std::make_unique<Rig>(family);
        return *m_rig;
    }
};

// Runs after each test and each data row. Tests without a window never call rig(), so the pointer
// may be null here.
void TestAddonProfiles::cleanup()
{
    if (m_rig) {
        // The messages are copied first because reset() destroys the prompts with the rig. The
        // check comes last, since a failing QVERIFY2 returns at once and would otherwise leave the
        // rig alive.
        const QStringList unexpected = m_rig->prompts.unexpected();
        m_rig.reset();
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join("; ")));
    }
}

// ---------------------------------------------------------------- UI-free

void TestAddonProfiles::levelByteFromPercent_data()
{
    // The byte is the percentage times 2.55, and a result exactly between two bytes goes to the
    // even one: 76.5 becomes 76, but 127.5 becomes 128.
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("byte"); // -1: no byte holds it
    QTest::newRow("30 % (76.5 to even)") << 30 << 76;
    QTest::newRow("50 % (127.5 to even)") << 50 << 128;
    QTest::newRow("70 % (178.5 to even)") << 70 << 178;
    QTest::newRow("100 %") << 100 << 255;
    QTest::newRow("0 %") << 0 << 0;
    // 101 times 2.55 is 257.55, rounded 258, which would be left as 2 in one byte. A percentage
    // outside 0 to 100 gives -1 instead.
    QTest::newRow("101 % would wrap") << 101 << -1;
    QTest::newRow("201 % would wrap to 1") << 201 << -1;
    QTest::newRow("negative") << -1 << -1;
}

void TestAddonProfiles::levelByteFromPercent()
{
    QFETCH(int, percent);
    QFETCH(int, byte);
    QCOMPARE(LevelByte::fromPercent(percent), byte);
}

void TestAddonProfiles::levelByteToPercent_data()
{
    // The way back is byte * 100 / 255, rounded to the nearest whole percent: 126 gives 49.4 and
    // thus 49, while 76 gives 29.8 and thus 30.
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("percent");
    QTest::newRow("128") << 128 << 50;
    QTest::newRow("76") << 76 << 30;
    QTest::newRow("126") << 126 << 49;
    QTest::newRow("255") << 255 << 100;
    QTest::newRow("0") << 0 << 0;
    // 51 * 100 / 255 is exactly 20; 1 * 100 / 255 rounds down.
    QTest::newRow("51") << 51 << 20;
    QTest::newRow("1") << 1 << 0;
}

void TestAddonProfiles::levelByteToPercent()
{
    QFETCH(int, byte);
    QFETCH(int, percent);
    QCOMPARE(LevelByte::toPercent(byte), percent);
}

// This holds because rounding to a byte is off by at most half a byte, about 0.2 %, which the
// rounding back to whole percent removes.
void TestAddonProfiles::levelByteRoundTrip()
{
    // Every level the pages can write reads back as itself.
    for (int p = 0; p <= 100; ++p)
        QCOMPARE(LevelByte::toPercent(LevelByte::fromPercent(p)), p);
}

void TestAddonProfiles::workerReadOrder_data()
{
    // The position in the locations list doubles as the code the worker reports with each byte, so
    // the order of the numbers is part of what is checked.
    QTest::addColumn<QString>("worker");
    QTest::addColumn<QList<int>>("locations");
    // Time from a read's query frame (or the start) to the next read's first
    // frame: the reply poll, plus the worker's own pause if it takes one.
    QTest::addColumn<int>("minGap");
    QTest::addColumn<int>("maxGap");
    // The CLO worker goes step by step, time then level: 4 and 12 belong to step 1, 5 and 13 to
    // step 2, up to 11 and 19 for step 8.
    QTest::newRow("CLO information, 0.3 s before each read")
        << "clo" << QList<int>{4, 12, 5, 13, 6, 14, 7, 15, 8, 16, 9, 17, 10, 18, 11, 19} << 300
        << 500;
    // Three bytes per step here: time from location 4, level from 10 and fade time from 17
    // upwards.
    QTest::newRow("STD parameters, no pause of its own")
        << "std" << QList<int>{4, 10, 17, 5, 11, 18, 6, 12, 19, 7, 13, 20, 8, 14, 21} << 0
        << 200;
}

// Runs the reading workers without a window and compares the reported codes and bytes, the order
// seen by the gear, and the pauses in virtual time.
void TestAddonProfiles::workerReadOrder()
{
    QFETCH(QString, worker);
    QFETCH(QList<int>, locations);
    QFETCH(int, minGap);
    QFETCH(int, maxGap);
    Rig &r = rig();
    const int bank = worker == "clo" ? 5 : 6;
    // Each location holds its own number, so each code shows where it was read.
    for (int loc : locations)
        r.gear->setMemory(bank, loc, loc);
    std::unique_ptr<QThread> thread;
    if (worker == "clo")
        thread = std::make_unique<ThreadReadCLOInfo>(*r.link);
    else
        thread = std::make_unique<ThreadReadSTDParameters>(*r.link);
    // The signal is named as text because the pointer has the base type QThread. QSignalSpy
    // connects directly, so it records in the worker's thread and needs no event loop.
    QSignalSpy spy(thread.get(), SIGNAL(SigReadResultType(int, int)));
    // Taken before the start, so that the pause ahead of the very first read is measured too.
    qint64 previous = r.clock->now();
    thread->start();
    // The spy may be read only once the worker has ended, as the recording happens in the worker's
    // thread. The limit of 10 s is real time, not the gear's.
    QVERIFY(thread->wait(10000));
    QCOMPARE(spy.size(), locations.size());
    // Code 0 carries the byte from the first location, code 1 that from the second, and so on. For
    // the CLO worker, code 1 must bring 12, the level location of step 1.
    for (int code = 0; code < locations.size(); ++code) {
        QCOMPARE(spy[code][0].toInt(), code);
        QCOMPARE(spy[code][1].toInt(), locations[code]);
    }
    // The signals show what the worker reported; this shows what the gear was asked, so a repeated
    // or extra read would be noticed.
    QCOMPARE(r.readLocations(), locations);
    for (const sim::FrameRecord &f : r.gear->frameLog()) {
        // The query frame ends one read and sets the mark; the next frame beginning with
        // SpecialDtr1 opens the following read and closes the gap. Other frames in between do not
        // move the mark.
        if (f.bytes == ToolFrame::CMDReadMemLocation()) {
            previous = f.timeMs;
        } else if (quint8(f.bytes.at(0)) == ToolFrame::SpecialDtr1) {
            const qint64 gap = f.timeMs - previous;
            QVERIFY2(gap >= minGap && gap <= maxGap, qPrintable(QString::number(gap)));
        }
    }
}

void TestAddonProfiles::cloWriteRefusesMalformedLists_data()
{
    // Each row breaks one rule and keeps the other list valid: exactly eight times, exactly eight
    // levels, and each value within 0 to 255.
    QTest::addColumn<QList<int>>("times");
    QTest::addColumn<QList<int>>("levels");
    const QList<int> eight = {0, 1, 2, 3, 4, 5, 6, 7};
    QTest::newRow("seven times") << QList<int>{0, 1, 2, 3, 4, 5, 6} << eight;
    QTest::newRow("nine levels") << eight << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9};
    QTest::newRow("level 256") << eight << QList<int>{1, 2, 3, 4, 5, 6, 7, 256};
    QTest::newRow("time -1") << QList<int>{0, -1, 2, 3, 4, 5, 6, 7} << eight;
}

// A malformed list must be caught before the first exchange, because a write that stopped halfway
// would leave the gear with a mixture of old and new steps.
void TestAddonProfiles::cloWriteRefusesMalformedLists()
{
    QFETCH(QList<int>, times);
    QFETCH(QList<int>, levels);
    Rig &r = rig();
    ThreadWriteCLOInfo thread(*r.link, times, levels);
    QSignalSpy spy(&thread, &ThreadWriteCLOInfo::SigReadResultType);
    thread.start();
    QVERIFY(thread.wait(10000));
    QCOMPARE(spy.size(), 1);
    // Code 254, reported once, is the worker's whole outcome for a refused list.
    QCOMPARE(spy[0][0].toInt(), 254);
    QVERIFY(r.gear->frameLog().isEmpty());
}

// ---------------------------------------------------------------- CLO page

void TestAddonProfiles::cloEditCascade_data()
{
    // The times may not decrease from one box to the next. Raising a box lifts the later ones that
    // are lower, and a value below the previous box is pulled up to it.
    QTest::addColumn<int>("box");
    QTest::addColumn<int>("value");
    QTest::addColumn<QList<int>>("hours");
    QTest::newRow("step 1 stays at 0") << 1 << 5 << cloForm();
    QTest::newRow("box 3 to 100 lifts every later box")
        << 3 << 100 << QList<int>{0, 10, 100, 100, 100, 100, 100, 100};
    // 35 exceeds the 20 and 30 in boxes 3 and 4, so these follow. Box 5 already holds 40 and ends
    // the cascade.
    QTest::newRow("box 2 to 35 lifts boxes 3 and 4 only")
        << 2 << 35 << QList<int>{0, 35, 35, 35, 40, 50, 60, 70};
    QTest::newRow("last box alone") << 8 << 255 << QList<int>{0, 10, 20, 30, 40, 50, 60, 255};
    QTest::newRow("box 4 below box 3 lands on it")
        << 4 << 5 << QList<int>{0, 10, 20, 20, 40, 50, 60, 70};
}

void TestAddonProfiles::cloEditCascade()
{
    QFETCH(int, box);
    QFETCH(int, value);
    QFETCH(QList<int>, hours);
    Rig &r = rig();
    r.open();
    // One edit first, so every box's minimum follows its predecessor.
    r.spin("spinBoxCLOPercent", 1)->setValue(51);
    // A spin box clamps setValue() to its range: box 4 has the minimum 20 from box 3, so 5 ends up
    // as 20.
    r.spin("spinBoxCLOHour", box)->setValue(value);
    // The list counts from 0 and the boxes from 1, so the predecessor of box k is hours[k - 2]:
    // box 2 must have the minimum hours[0], which is 0.
    QCOMPARE(r.values("spinBoxCLOHour", 8), hours);
    for (int k = 2; k <= 8; ++k)
        QCOMPARE(r.spin("spinBoxCLOHour", k)->minimum(), hours[k - 2]);
}

// Checks that the two enable buttons follow the gear's byte at bank 5, location 3, which is read
// on opening and again after an edit on the CLO page.
void TestAddonProfiles::cloEditReadsEnableByte()
{
    Rig &r = rig();
    // Must be set before open(), because the window reads it while opening.
    r.gear->setMemory(5, 3, 0);
    r.open();
    QVERIFY(r.usable("btnCLOEnable"));
    QVERIFY(!r.usable("btnCLODisable"));
    // The driver was switched on meanwhile; the next edit shows it.
    r.gear->setMemory(5, 3, 1);
    // Raises box 3 and with it boxes 4 to 8, which is the case where a careless handler would read
    // the enable byte once per box.
    r.spin("spinBoxCLOHour", 3)->setValue(100);
    QVERIFY(!r.usable("btnCLOEnable"));
    QVERIFY(r.usable("btnCLODisable"));
    // A cascade over six boxes is one edit: one enable read.
    QCOMPARE(r.accesses(), (QList<Access>{{5, 3, -1}}));

    // A location set to -1 does not answer. The failed read is reported, and the buttons keep the
    // state of the last successful one.
    r.gear->setMemory(5, 3, -1);
    r.spin("spinBoxCLOPercent", 2)->setValue(60);
    QCOMPARE(r.status(), QString("Initialize CLO module failed."));
    QVERIFY(!r.usable("btnCLOEnable"));
    QVERIFY(r.usable("btnCLODisable"));
}

void TestAddonProfiles::cloRead()
{
    Rig &r = rig();
    // Step 4's time lies below step 3's; levels 126 and 76 are below the box minimum.
    r.setBytes(5, 4, {0, 12, 24, 20, 48, 60, 72, 255});
    // These convert to 50, 49, 30, 70, 75, 80, 90 and 100 %. The level boxes start at 50, so 49
    // and 30 are shown as 50.
    r.setBytes(5, 12, {128, 126, 76, 178, 191, 204, 230, 255});
    r.open();
    r.click("btnReadCLO");
    // Progress text and locked buttons are compared straight after the click, before QTRY_COMPARE
    // lets the event loop run.
    QCOMPARE(r.status(), QString("Reading CLO information..."));
    QVERIFY(!r.usable("btnReadCLO"));
    QVERIFY(!r.usable("btnWriteCLO"));
    QTRY_COMPARE(r.status(), QString("Read CLO information successfully."));
    // Box 4 was sent 20 but box 3 already holds 24, so the rule of non-decreasing times applies to
    // values read from the gear as well.
    QCOMPARE(r.values("spinBoxCLOHour", 8), (QList<int>{0, 12, 24, 24, 48, 60, 72, 255}));
    QCOMPARE(r.values("spinBoxCLOPercent", 8), (QList<int>{50, 50, 50, 70, 75, 80, 90, 100}));
    QVERIFY(r.usable("btnReadCLO"));
    QVERIFY(r.usable("btnWriteCLO"));
    QVERIFY(r.prompts.shown().isEmpty());
}

// A first time other than 0 does not make the read fail. The user gets one prompt, and the
// remaining steps are filled in as usual.
void TestAddonProfiles::cloReadStepOneNotZero()
{
    Rig &r = rig();
    r.setBytes(5, 4, {5, 15, 25, 35, 45, 55, 65, 75});
    r.open();
    // Queued before the click so that the answer is ready when the prompt appears during the read.
    r.prompts.queueOk();
    r.click("btnReadCLO");
    QTRY_COMPARE(r.status(), QString("Read CLO information successfully."));
    QCOMPARE(r.prompts.shown().size(), 1);
    QCOMPARE(r.prompts.shown()[0].title, QString("Tip"));
    QCOMPARE(r.prompts.shown()[0].text,
             QString("The first time step is not 0. Please reset it before enable the CLO."));
    // The gear holds 5 for step 1, yet box 1 stays at 0; the other boxes take the gear's values.
    QCOMPARE(r.values("spinBoxCLOHour", 8), (QList<int>{0, 15, 25, 35, 45, 55, 65, 75}));
}

void TestAddonProfiles::cloReadFails()
{
    Rig &r = rig();
    // The values differ from the form's 10, 20 and 30, so a box shows by its number whether it was
    // filled from the gear.
    r.setBytes(5, 4, {0, 11, 22, 33});
    r.gear->setMemory(5, 13, 178);
    r.gear->setMemory(5, 14, -1); // step 3's level does not answer
    r.open();
    r.click("btnReadCLO");
    QTRY_COMPARE(r.status(), QString("Read CLO information failed."));
    // Times 1 to 3 arrived before the failure and remain shown. Box 4 keeps the form's 30,
    // although the gear holds 33 for it.
    QCOMPARE(r.values("spinBoxCLOHour", 4), (QList<int>{0, 11, 22, 30}));
    // Location 12 is not set by this test, so box 1 shows the 85 % the simulated gear holds by
    // itself. 70 comes from byte 178, and box 3 still has the form's 60.
    QCOMPARE(r.values("spinBoxCLOPercent", 3), (QList<int>{85, 70, 60}));
    QVERIFY(r.usable("btnReadCLO"));
    QVERIFY(r.usable("btnWriteCLO"));
    // Nothing is read after the failed byte (location 3 is the page's own
    // enable read after each box the read fills).
    QList<int> reads = r.readLocations();
    reads.removeAll(3);
    QCOMPARE(reads, (QList<int>{4, 12, 5, 13, 6, 14}));
}

// Two edited levels among unedited ones show that the worker sends the current contents of the
// boxes, converted to bytes, and not the form's start values.
void TestAddonProfiles::cloWrite()
{
    Rig &r = rig();
    r.open();
    r.spin("spinBoxCLOPercent", 1)->setValue(100);
    r.spin("spinBoxCLOPercent", 3)->setValue(70);
    // The edits above read the enable byte, and those reads should not mix with the write's
    // traffic.
    r.gear->clearFrameLog();
    r.click("btnWriteCLO");
    QCOMPARE(r.status(), QString("Writing CLO information..."));
    QVERIFY(!r.usable("btnReadCLO"));
    QVERIFY(!r.usable("btnWriteCLO"));
    QTRY_COMPARE(r.status(), QString("Write CLO information successfully."));
    QVERIFY(r.usable("btnReadCLO"));
    QVERIFY(r.usable("btnWriteCLO"));
    QCOMPARE(r.memory(5, 4, 8), cloForm());
    // 100, 55, 70, 65 ... 85 %: 140.25 -> 140, 165.75 -> 166, 216.75 -> 217.
    QCOMPARE(r.memory(5, 12, 8), (QList<int>{255, 140, 178, 166, 178, 191, 204, 217}));
    const QList<Access> w = r.writes();
    // One unlocking byte, eight times and eight levels.
    QCOMPARE(w.size(), 17);
    QCOMPARE(w.first(), (Access{5, 2, 85}));
    // Unlike the read, which alternates, the write goes straight up from location 4 to 19: first
    // the times, then the levels.
    for (int i = 1; i < 17; ++i)
        QCOMPARE(w[i].location, 3 + i);
}

void TestAddonProfiles::cloWriteFails()
{
    Rig &r = rig();
    r.open();
    // The gear answers the write to location 13, the level of step 2, with 9 instead of the byte
    // sent, which the worker has to treat as a failure.
    r.failWrite(5, 13, 9);
    r.click("btnWriteCLO");
    QTRY_COMPARE(r.status(), QString("Write CLO information failed."));
    // Locations 14 to 19 must not follow. What was written before the failure is not taken back.
    QCOMPARE(r.writes().last().location, 13);
    QVERIFY(r.usable("btnReadCLO"));
    QVERIFY(r.usable("btnWriteCLO"));
}

// The level boxes themselves accept values above 100, so the limit is applied when a write button
// is clicked.
void TestAddonProfiles::levelAbove100Refused_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("write");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("step");
    QTest::newRow("CLO 101 %") << "spinBoxCLOPercent3" << "btnWriteCLO" << 101 << 3;
    QTest::newRow("CLO 255 % would store 0")
        << "spinBoxCLOPercent8" << "btnWriteCLO" << 255 << 8;
    QTest::newRow("STD 101 %") << "spinBoxSTDPercent1" << "btnWriteSTD" << 101 << 1;
    QTest::newRow("STD 201 % would store 1")
        << "spinBoxSTDPercent5" << "btnWriteSTD" << 201 << 5;
}

// A refused level must stop the write before the unlocking byte goes out, and the status has to
// name the step at fault.
void TestAddonProfiles::levelAbove100Refused()
{
    QFETCH(QString, box);
    QFETCH(QString, write);
    QFETCH(int, level);
    QFETCH(int, step);
    Rig &r = rig();
    r.open();
    r.w<QSpinBox>(box)->setValue(level);
    // An accepted STD write moves the time fields onto the time grid at once, so the time is
    // remembered to show that a refusal leaves it alone.
    const QTime shown = r.timeEdit(1)->time();
    // Setting a CLO level has already read the enable byte. Without this the check for an empty
    // log would fail.
    r.gear->clearFrameLog();
    r.click(write);
    QCOMPARE(r.status(), QString("The level of step %1 should not be above 100 %.").arg(step));
    QVERIFY(r.gear->frameLog().isEmpty());
    QVERIFY(r.usable(write));
    QCOMPARE(r.timeEdit(1)->time(), shown);
}

void TestAddonProfiles::currentTimeRead_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("guiType");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QList<int>>("locations");
    // Block n starts at location 16 + 4 * n and holds four bytes, one operating time per block.
    const QList<int> b1 = {20, 21, 22, 23}, b2 = {24, 25, 26, 27}, b3 = {28, 29, 30, 31};
    QTest::newRow("three-channel") << int(sim::Family::ThreeChannel) << 81
                                   << QStringList{"1.0", "0.2778", "0.0"} << b1 + b2 + b3;
    QTest::newRow("single-channel") << int(sim::Family::SingleChannel) << 86
                                    << QStringList{"1.0", "0", "0"} << b1;
    // The second channel of the two-channel driver is block 3, shown as CH2.
    QTest::newRow("two-channel") << int(sim::Family::TwoChannel) << 6029
                                 << QStringList{"1.0", "0", "0.0"} << b1 + b3;
}

// The gear counts seconds and the fields show hours: 3600 becomes 1.0, and 1000 becomes 0.2778.
// The driver family decides which blocks are read.
void TestAddonProfiles::currentTimeRead()
{
    QFETCH(int, family);
    QFETCH(int, guiType);
    QFETCH(QStringList, fields);
    QFETCH(QList<int>, locations);
    Rig &r = rig(sim::Family(family));
    r.setNumber(5, 20, 3600);
    r.setNumber(5, 24, 1000);
    r.setNumber(5, 28, 0);
    r.open(guiType);
    r.click("btnReadCLOCurrentTime_2");
    QCOMPARE(r.status(), QString("Reading CLO current time..."));
    QVERIFY(!r.usable("btnReadCLOCurrentTime_2"));
    QVERIFY(!r.usable("btnWriteCLOCurrentTime"));
    QTRY_COMPARE(r.status(), QString("Reading CLO current time successfully."));
    // "0.0" is a zero that was read, whereas "0" is the untouched text of a field whose block this
    // driver does not have.
    for (int k = 1; k <= 3; ++k)
        QCOMPARE(r.w<QLineEdit>(QString("lineEditCLOCurrentTimes%1").arg(k))->text(),
                 fields[k - 1]);
    // Blocks the driver lacks must not even be asked for.
    QCOMPARE(r.readLocations(), locations);
    QVERIFY(r.usable("btnReadCLOCurrentTime_2"));
    QVERIFY(r.usable("btnWriteCLOCurrentTime"));
}

void TestAddonProfiles::currentTimeReadFails()
{
    Rig &r = rig();
    // 4442400 s are 1234 hours.
    r.setNumber(5, 20, 4442400);
    // Location 26 is the third of the four bytes of block 2, so the failure falls inside a number.
    r.gear->setMemory(5, 26, -1);
    r.open();
    r.click("btnReadCLOCurrentTime_2");
    QTRY_COMPARE(r.status(), QString("Reading CLO current time failed."));
    QCOMPARE(r.w<QLineEdit>("lineEditCLOCurrentTimes1")->text(), QString("1234.0"));
    // A number that came only in part is not shown; the field keeps its old text.
    QCOMPARE(r.w<QLineEdit>("lineEditCLOCurrentTimes2")->text(), QString("0"));
    QCOMPARE(r.readLocations().last(), 26);
    QVERIFY(r.usable("btnReadCLOCurrentTime_2"));
    QVERIFY(r.usable("btnWriteCLOCurrentTime"));
}

void TestAddonProfiles::currentTimeClear_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("guiType");
    QTest::addColumn<QList<int>>("cleared"); // blocks
    QTest::newRow("three-channel") << int(sim::Family::ThreeChannel) << 81 << QList<int>{1, 2, 3};
    QTest::newRow("single-channel") << int(sim::Family::SingleChannel) << 86 << QList<int>{1};
    QTest::newRow("two-channel clears the block shown as CH2")
        << int(sim::Family::TwoChannel) << 6029 << QList<int>{1, 3};
}

// Clears the counters, compares each block, and then repeats the click with a failing gear on the
// same window.
void TestAddonProfiles::currentTimeClear()
{
    QFETCH(int, family);
    QFETCH(int, guiType);
    QFETCH(QList<int>, cleared);
    Rig &r = rig(sim::Family(family));
    // The four bytes 1, 2, 3, 4 are distinct and not zero, so a block that was skipped, or cleared
    // only partly, can be recognised.
    for (int block = 1; block <= 3; ++block)
        r.setNumber(5, 16 + 4 * block, 0x01020304);
    r.open(guiType);
    r.click("btnWriteCLOCurrentTime");
    QCOMPARE(r.status(), QString("Writing CLO current times..."));
    QVERIFY(!r.usable("btnReadCLOCurrentTime_2"));
    QVERIFY(!r.usable("btnWriteCLOCurrentTime"));
    QTRY_COMPARE(r.status(), QString("Write CLO current time successfully."));
    for (int block = 1; block <= 3; ++block) {
        const QList<int> expected =
            cleared.contains(block) ? QList<int>{0, 0, 0, 0} : QList<int>{1, 2, 3, 4};
        QCOMPARE(r.memory(5, 16 + 4 * block, 4), expected);
        const auto *field = r.w<QLineEdit>(QString("lineEditCLOCurrentTimes%1").arg(block));
        // The field of a cleared block shows the new zero as "0.0"; that of a skipped block keeps
        // "0".
        QCOMPARE(field->text(), QString(cleared.contains(block) ? "0.0" : "0"));
    }
    QCOMPARE(r.writes().first(), (Access{5, 2, 85}));
    // The unlocking byte plus four bytes per block: 13 writes for three blocks, 9 for two and 5
    // for one.
    QCOMPARE(r.writes().size(), 1 + 4 * cleared.size());
    QVERIFY(r.usable("btnReadCLOCurrentTime_2"));
    QVERIFY(r.usable("btnWriteCLOCurrentTime"));

    // A wrong answer is a failure.
    r.failWrite(5, 16 + 4 * cleared.last() + 3, 9);
    // The wrong answer is set for the last byte of the last block, location 31 or 23, so even a
    // failure at the very end must be reported.
    r.click("btnWriteCLOCurrentTime");
    QTRY_COMPARE(r.status(), QString("Write CLO current time failed."));
    QVERIFY(r.usable("btnWriteCLOCurrentTime"));
}

void TestAddonProfiles::enableSwitch_data()
{
    // The two usable columns describe the buttons after the click: success leaves just the
    // opposite action open, while a failure leaves both open for another try.
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enableUsable");
    QTest::addColumn<bool>("disableUsable");
    QTest::newRow("enable") << "btnCLOEnable" << false << 1 << "Enable CLO module successfully."
                            << false << true;
    QTest::newRow("disable") << "btnCLODisable" << false << 0
                             << "Disable CLO module successfully." << true << false;
    // With no answer the byte must still be the 7 that the test put there.
    QTest::newRow("enable, no answer") << "btnCLOEnable" << true << 7
                                       << "Enable CLO module failed." << true << true;
    QTest::newRow("disable, no answer") << "btnCLODisable" << true << 7
                                        << "Disable CLO module failed." << true << true;
}

void TestAddonProfiles::enableSwitch()
{
    QFETCH(QString, button);
    QFETCH(bool, silent);
    QFETCH(int, stored);
    QFETCH(QString, text);
    QFETCH(bool, enableUsable);
    QFETCH(bool, disableUsable);
    Rig &r = rig();
    // Unreadable at first, so both buttons start usable.
    r.gear->setMemory(5, 3, -1);
    r.open();
    // 7 is neither the enabled 1 nor the disabled 0, so a byte that was never written cannot pass
    // for a success.
    r.gear->setMemory(5, 3, 7);
    sim::Faults f;
    f.toolSilent = silent;
    r.gear->setFaults(f);
    r.click(button);
    // Compared without waiting, because the switch finishes its exchange within the click and uses
    // no worker.
    QCOMPARE(r.status(), text);
    QCOMPARE(r.gear->memory(5, 3), stored);
    QCOMPARE(r.usable("btnCLOEnable"), enableUsable);
    QCOMPARE(r.usable("btnCLODisable"), disableUsable);
    // The unlocking byte has to precede the enable byte.
    if (!silent)
        QCOMPARE(r.writes(), (QList<Access>{{5, 2, 85}, {5, 3, stored}}));
}

// ---------------------------------------------------------------- STD page

void TestAddonProfiles::modeSelection_data()
{
    // Choosing a mode loads that mode's preset times into the five fields and decides whether the
    // midnight shift can be edited.
    QTest::addColumn<int>("index");
    QTest::addColumn<QList<QTime>>("times");
    QTest::addColumn<bool>("shiftEditable");
    const QList<QTime> day = times({"02:00", "05:00", "06:00", "12:00", "16:00"});
    QTest::newRow("fixed timer") << 1 << day << false;
    QTest::newRow("midnight centric timer")
        << 2 << times({"16:00", "20:00", "01:00", "03:00", "05:00"}) << true;
    QTest::newRow("ratio rescale timer") << 3 << day << false;
}

void TestAddonProfiles::modeSelection()
{
    QFETCH(int, index);
    QFETCH(QList<QTime>, times);
    QFETCH(bool, shiftEditable);
    Rig &r = rig();
    r.open();
    // On a fresh form the shift field is open, so the closed state in the other rows is an effect
    // of the selection.
    QVERIFY(r.w<QLineEdit>("lineEditSTDMidnightShift")->isEnabled());
    r.w<QComboBox>("ComBoxSTDMode")->setCurrentIndex(index);
    for (int k = 1; k <= 5; ++k)
        QCOMPARE(r.timeEdit(k)->time(), times[k - 1]);
    QCOMPARE(r.w<QLineEdit>("lineEditSTDMidnightShift")->isEnabled(), shiftEditable);
    // Selecting a mode is a local edit; nothing reaches the gear until a write button is clicked.
    QVERIFY(r.gear->frameLog().isEmpty());
}

void TestAddonProfiles::modeRead_data()
{
    // List index and stored byte differ: indexes 0, 1, 2 and 3 stand for the bytes 3, 1, 2 and 5.
    QTest::addColumn<int>("modeByte");
    QTest::addColumn<int>("shiftByte");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("shift");
    QTest::newRow("disable") << 3 << 0 << 0 << "0";
    QTest::newRow("fixed timer") << 1 << 30 << 1 << "30";
    // The shift is a signed byte: 200 - 256 is -56, and 255 reads as -1.
    QTest::newRow("midnight centric, shift 200") << 2 << 200 << 2 << "-56";
    QTest::newRow("ratio rescale timer (5)") << 5 << 128 << 3 << "-128";
    // A mode byte outside the known four is shown as index 0, and the read still counts as
    // successful.
    QTest::newRow("unknown mode byte 4") << 4 << 255 << 0 << "-1";
}

void TestAddonProfiles::modeRead()
{
    QFETCH(int, modeByte);
    QFETCH(int, shiftByte);
    QFETCH(int, index);
    QFETCH(QString, shift);
    Rig &r = rig();
    r.gear->setMemory(6, 3, modeByte);
    r.gear->setMemory(6, 16, shiftByte);
    r.open();
    auto *mode = r.w<QComboBox>("ComBoxSTDMode");
    // Start from another selection, so the read has to change it.
    mode->setCurrentIndex(index == 1 ? 2 : 1);
    r.click("btnReadSTDMode");
    QCOMPARE(r.status(), QString("Read STD mode successfully."));
    QCOMPARE(mode->currentIndex(), index);
    QCOMPARE(r.w<QLineEdit>("lineEditSTDMidnightShift")->text(), shift);
    // A mode that comes from the gear loads the preset times just as a selection by hand does.
    QCOMPARE(r.timeEdit(1)->time(), StdBank::presetTimes(index).first());
    // The read touches the mode and the shift and leaves the time, level and fade bytes alone.
    QCOMPARE(r.readLocations(), (QList<int>{3, 16}));
}

void TestAddonProfiles::modeReadFails()
{
    Rig &r = rig();
    r.gear->setMemory(6, 3, 2);
    r.gear->setMemory(6, 16, -1);
    r.open();
    // A text that the gear could not have sent here, so a field left alone can be told from one
    // that was reset.
    r.w<QLineEdit>("lineEditSTDMidnightShift")->setText("12");
    r.click("btnReadSTDMode");
    QCOMPARE(r.status(), QString("Read STD mode failed."));
    // The mode byte came and is shown; the shift did not and is left alone.
    QCOMPARE(r.w<QComboBox>("ComBoxSTDMode")->currentIndex(), 2);
    QCOMPARE(r.w<QLineEdit>("lineEditSTDMidnightShift")->text(), QString("12"));

    // Now the first byte fails too, so neither mode nor shift arrives and the selection made by
    // hand has to stay.
    r.gear->setMemory(6, 3, -1);
    r.w<QComboBox>("ComBoxSTDMode")->setCurrentIndex(1);
    r.click("btnReadSTDMode");
    QCOMPARE(r.status(), QString("Read STD mode failed."));
    QCOMPARE(r.w<QComboBox>("ComBoxSTDMode")->currentIndex(), 1);
}

void TestAddonProfiles::modeWrite_data()
{
    // The shift is checked before anything is sent, with both limits allowed. Negative values are
    // stored as value + 256: -56 as 200 and -120 as 136.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("shift");
    QTest::addColumn<int>("modeByte"); // -1: nothing written
    QTest::addColumn<int>("shiftByte");
    QTest::addColumn<QString>("text");
    const QString ok = "Write STD mode successfully.";
    const QString range = "The value of midnight shift should be in the range of -120~120";
    QTest::newRow("midnight centric, -56") << 2 << "-56" << 2 << 200 << ok;
    QTest::newRow("fixed, shift written though disabled") << 1 << "120" << 1 << 120 << ok;
    QTest::newRow("disable, -120") << 0 << "-120" << 3 << 136 << ok;
    QTest::newRow("ratio rescale") << 3 << "0" << 5 << 0 << ok;
    QTest::newRow("121 refused") << 2 << "121" << -1 << -1 << range;
    QTest::newRow("-121 refused") << 2 << "-121" << -1 << -1 << range;
    QTest::newRow("not a whole number") << 2 << "1.5" << -1 << -1 << range;
    QTest::newRow("empty") << 2 << "" << -1 << -1 << range;
}

void TestAddonProfiles::modeWrite()
{
    QFETCH(int, index);
    QFETCH(QString, shift);
    QFETCH(int, modeByte);
    QFETCH(int, shiftByte);
    QFETCH(QString, text);
    Rig &r = rig();
    r.open();
    r.w<QComboBox>("ComBoxSTDMode")->setCurrentIndex(index);
    // setText() works on a disabled field too, which the fixed-timer row relies on.
    r.w<QLineEdit>("lineEditSTDMidnightShift")->setText(shift);
    r.click("btnWriteSTDMode");
    QCOMPARE(r.status(), text);
    // Neither opening (its log was cleared) nor choosing a mode leaves frames, so an empty log
    // shows that the refusal came before the unlocking byte.
    if (modeByte < 0) {
        QVERIFY(r.gear->frameLog().isEmpty());
        return;
    }
    // The order is unlock, mode, shift. The gear must be unlocked before the other two are
    // written.
    QCOMPARE(r.writes(), (QList<Access>{{6, 2, 85}, {6, 3, modeByte}, {6, 16, shiftByte}}));
    QCOMPARE(r.gear->memory(6, 3), modeByte);
    QCOMPARE(r.gear->memory(6, 16), shiftByte);
    // The reply poll (0.1 s) and the 0.1 s wait lie between two writes.
    const QList<qint64> gaps = r.gapsAfterWrites();
    // Three writes leave two gaps. Checking the number first keeps the loop below from passing on
    // an empty list.
    QCOMPARE(gaps.size(), 2);
    for (qint64 gap : gaps)
        QVERIFY2(gap >= 200, qPrintable(QString::number(gap)));
}

void TestAddonProfiles::modeWriteFails_data()
{
    QTest::addColumn<int>("refusedAt"); // bank 6 location whose write is answered wrongly
    QTest::addColumn<QList<int>>("written"); // locations written, in order
    QTest::addColumn<int>("storedMode");
    QTest::addColumn<int>("storedShift");
    // The driver held Fixed timer (1) and no shift; the window writes midnight
    // centric (2) with -56 (200).
    QTest::newRow("unlock refused") << 2 << QList<int>{2} << 1 << 0;
    QTest::newRow("mode refused") << 3 << QList<int>{2, 3} << 1 << 0;
    // By now the new mode is stored and stays stored; the failed shift does not bring the old mode
    // back.
    QTest::newRow("shift refused") << 16 << QList<int>{2, 3, 16} << 2 << 0;
}

// Refuses each of the three writes in turn and checks how far the sequence went and what the gear
// holds afterwards.
void TestAddonProfiles::modeWriteFails()
{
    QFETCH(int, refusedAt);
    QFETCH(QList<int>, written);
    Rig &r = rig();
    r.gear->setMemory(6, 3, 1);
    r.gear->setMemory(6, 16, 0);
    r.open();
    r.w<QComboBox>("ComBoxSTDMode")->setCurrentIndex(2);
    r.w<QLineEdit>("lineEditSTDMidnightShift")->setText("-56");
    r.failWrite(6, refusedAt, 7);
    r.click("btnWriteSTDMode");
    QCOMPARE(r.status(), QString("Write STD mode failed."));
    // Nothing follows the refused write.
    QList<int> locations;
    for (const Access &a : r.writes())
        locations.append(a.location);
    QCOMPARE(locations, written);
    // QTEST compares with the data column of that name directly, so these two columns need no
    // QFETCH.
    QTEST(r.gear->memory(6, 3), "storedMode");
    QTEST(r.gear->memory(6, 16), "storedShift");
}

void TestAddonProfiles::parameterRead_data()
{
    // One unit of a time byte is a tenth of an hour, six minutes. It counts from 12:00 in midnight
    // centric mode and from 00:00 in the others: 25 is 02:30 or 14:30.
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("timeByte");
    QTest::addColumn<QTime>("time");
    QTest::newRow("fixed, 25") << 1 << 25 << QTime(2, 30);
    QTest::newRow("midnight centric, 25") << 2 << 25 << QTime(14, 30);
    // 130 units are 13 hours, and 13 hours after 12:00 is 01:00.
    QTest::newRow("midnight centric, 130") << 2 << 130 << QTime(1, 0);
    QTest::newRow("disable, 240 is the next midnight") << 0 << 240 << QTime(0, 0);
    // 255 units are 25 and a half hours, which wraps past midnight to 01:30.
    QTest::newRow("ratio rescale, 255 past the day") << 3 << 255 << QTime(1, 30);
}

// The mode selected in the window decides how the time bytes are read, so the gear is given a
// different stored mode on purpose.
void TestAddonProfiles::parameterRead()
{
    QFETCH(int, index);
    QFETCH(int, timeByte);
    QFETCH(QTime, time);
    Rig &r = rig();
    // The driver's stored mode plays no part.
    r.gear->setMemory(6, 3, 5);
    r.setBytes(6, 4, {timeByte, 50, 60, 70, 80});
    r.setBytes(6, 10, {255, 76, 128, 0, 178});
    // Fade times above 10 are cut to 10 by the box, as with 12 and 255 here.
    r.setBytes(6, 17, {12, 0, 3, 10, 255});
    r.open();
    r.w<QComboBox>("ComBoxSTDMode")->setCurrentIndex(index);
    r.gear->clearFrameLog();
    r.click("btnReadSTD");
    QCOMPARE(r.status(), QString("Reading STD parameters..."));
    QVERIFY(!r.usable("btnReadSTD"));
    QVERIFY(!r.usable("btnWriteSTD"));
    // The input fields are locked along with the buttons while the worker runs, and must be open
    // again at the end.
    QVERIFY(!r.timeEdit(5)->isEnabled());
    QTRY_COMPARE(r.status(), QString("Read STD parameters successfully."));
    QCOMPARE(r.timeEdit(1)->time(), time);
    const QTime base = index == 2 ? QTime(12, 0) : QTime(0, 0);
    // For k = 2 to 5 the bytes are 50 to 80, that is 30 + 10 * k, and one unit is 360 s: byte 50
    // is 05:00, or 17:00 when counted from noon.
    for (int k = 2; k <= 5; ++k)
        QCOMPARE(r.timeEdit(k)->time(), base.addSecs((30 + 10 * k) * 360));
    QCOMPARE(r.values("spinBoxSTDPercent", 5), (QList<int>{100, 30, 50, 0, 70}));
    QCOMPARE(r.values("spinBoxSTDFadeTime", 5), (QList<int>{10, 0, 3, 10, 10}));
    for (int k = 1; k <= 5; ++k) {
        QVERIFY(r.timeEdit(k)->isEnabled());
        QVERIFY(r.spin("spinBoxSTDPercent", k)->isEnabled());
        QVERIFY(r.spin("spinBoxSTDFadeTime", k)->isEnabled());
    }
    QVERIFY(r.usable("btnReadSTD"));
    QVERIFY(r.usable("btnWriteSTD"));
}

void TestAddonProfiles::parameterReadFails()
{
    Rig &r = rig();
    // 10 and 20 units are 01:00 and 02:00, so step 2 differs from the 05:00 preset of the fixed
    // timer.
    r.setBytes(6, 4, {10, 20});
    r.gear->setMemory(6, 11, 128);
    r.gear->setMemory(6, 18, -1); // step 2's fade time does not answer
    r.open();
    r.w<QComboBox>("ComBoxSTDMode")->setCurrentIndex(1);
    r.click("btnReadSTD");
    QTRY_COMPARE(r.status(), QString("Read STD parameters failed."));
    QCOMPARE(r.timeEdit(2)->time(), QTime(2, 0));
    QCOMPARE(r.spin("spinBoxSTDPercent", 2)->value(), 50);
    // The step not reached keeps its values, usable again.
    QCOMPARE(r.timeEdit(3)->time(), QTime(6, 0));
    // The fade time that did not answer keeps its form value 1, although time and level of the
    // same step were taken over.
    QCOMPARE(r.spin("spinBoxSTDFadeTime", 2)->value(), 1);
    QVERIFY(r.timeEdit(5)->isEnabled());
    QVERIFY(r.spin("spinBoxSTDFadeTime", 5)->isEnabled());
    QVERIFY(r.usable("btnReadSTD"));
    QVERIFY(r.usable("btnWriteSTD"));
}

void TestAddonProfiles::parameterWrite_data()
{
    // The minutes since the start of the mode's day are divided by six and rounded, ties to even.
    // The field then shows the time that was really stored.
    QTest::addColumn<int>("index");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QTime>("shown");
    QTest::newRow("fixed, 01:03 (10.5 to even)") << 1 << QTime(1, 3) << 10 << QTime(1, 0);
    // 01:03 is 783 minutes after noon, giving 130.5 units. The even neighbour 130 is 13 hours,
    // shown as 01:00.
    QTest::newRow("midnight centric, 01:03 (130.5 to even)")
        << 2 << QTime(1, 3) << 130 << QTime(1, 0);
    QTest::newRow("disable, 01:09 (11.5 to even)") << 0 << QTime(1, 9) << 12 << QTime(1, 12);
    // 1439 minutes round to 240 units, the full day, so the field jumps to 00:00.
    QTest::newRow("ratio rescale, 23:59") << 3 << QTime(23, 59) << 240 << QTime(0, 0);
    QTest::newRow("midnight centric, 12:00") << 2 << QTime(12, 0) << 0 << QTime(12, 0);
    // A minute before noon is the very end of this day: it is stored as 240 and not as 0, though
    // both are shown as 12:00.
    QTest::newRow("midnight centric, 11:59") << 2 << QTime(11, 59) << 240 << QTime(12, 0);
}

void TestAddonProfiles::parameterWrite()
{
    QFETCH(int, index);
    QFETCH(QTime, time);
    QFETCH(int, stored);
    QFETCH(QTime, shown);
    Rig &r = rig();
    r.open();
    // Through another mode, so the five fields hold the mode's preset times.
    r.w<QComboBox>("ComBoxSTDMode")->setCurrentIndex(index == 1 ? 2 : 1);
    r.w<QComboBox>("ComBoxSTDMode")->setCurrentIndex(index);
    // Set after the mode, because choosing a mode overwrites the five times with its presets.
    r.timeEdit(1)->setTime(time);
    r.spin("spinBoxSTDPercent", 1)->setValue(30);
    r.spin("spinBoxSTDFadeTime", 5)->setValue(10);
    r.gear->clearFrameLog();
    r.click("btnWriteSTD");
    QCOMPARE(r.status(), QString("Writing STD parameters..."));
    QVERIFY(!r.usable("btnWriteSTD"));
    QVERIFY(!r.timeEdit(1)->isEnabled());
    // The field moves to the grid at the click, before the worker has finished.
    QCOMPARE(r.timeEdit(1)->time(), shown);
    QTRY_COMPARE(r.status(), QString("Write STD parameters successfully."));
    QCOMPARE(r.gear->memory(6, 4), stored);
    // The other steps keep the mode's preset times, which lie on the grid.
    const QList<int> rest =
        index == 2 ? QList<int>{80, 130, 150, 170} : QList<int>{50, 60, 120, 160};
    QCOMPARE(r.memory(6, 5, 4), rest);
    // The edited 30 % and the form's 20, 30, 40 and 50 %, as bytes.
    QCOMPARE(r.memory(6, 10, 5), (QList<int>{76, 51, 76, 102, 128}));
    QCOMPARE(r.memory(6, 17, 5), (QList<int>{1, 1, 1, 1, 10}));
    QCOMPARE(r.writes().first(), (Access{6, 2, 85}));
    // One unlocking byte and three bytes for each of the five steps.
    QCOMPARE(r.writes().size(), 16);
    QVERIFY(r.timeEdit(1)->isEnabled());
    QVERIFY(r.usable("btnReadSTD"));
    QVERIFY(r.usable("btnWriteSTD"));
}

void TestAddonProfiles::parameterWriteFails()
{
    Rig &r = rig();
    r.open();
    // Location 12 holds the level of step 3, so the failure comes in the middle of the data.
    r.failWrite(6, 12);
    r.click("btnWriteSTD");
    QTRY_COMPARE(r.status(), QString("Write STD parameters failed."));
    QCOMPARE(r.writes().last().location, 12);
    QVERIFY(r.timeEdit(1)->isEnabled());
    QVERIFY(r.usable("btnWriteSTD"));
}

// ---------------------------------------------------------------- charts

void TestAddonProfiles::cloChart()
{
    Rig &r = rig();
    r.open();
    // One point per step, with the time from the hour box and the level from the percent box.
    QCOMPARE(r.series("ChartViewCLO"),
             pts({{0, 50}, {10, 55}, {20, 60}, {30, 65}, {40, 70}, {50, 75}, {60, 80},
                  {70, 85}}));
    QChart *chart = r.chart("ChartViewCLO");
    QVERIFY(!chart->legend()->isVisible());
    QVERIFY(r.w<QChartView>("ChartViewCLO")->renderHints() & QPainter::Antialiasing);
    auto *line = qobject_cast<QLineSeries *>(chart->series().value(0));
    QCOMPARE(line->color(), QColor(71, 163, 255));

    auto *x = qobject_cast<QValueAxis *>(chart->axes(Qt::Horizontal).value(0));
    QVERIFY(x);
    // The axis spans the whole range of a time byte, whatever the boxes hold, so it does not
    // rescale with edits.
    QCOMPARE(x->min(), 0.0);
    QCOMPARE(x->max(), 255.0);
    QCOMPARE(x->tickCount(), 11);
    QCOMPARE(x->minorTickCount(), 1);
    QCOMPARE(x->labelFormat(), QString("%d"));
    QCOMPARE(x->labelsFont().family(), QString("Arial"));
    QCOMPARE(x->labelsFont().pointSize(), 9);
    QCOMPARE(x->titleText(), QString("Operation Time (K Hours)"));
    QCOMPARE(x->titleFont().pointSize(), 10);

    auto *y = qobject_cast<QCategoryAxis *>(chart->axes(Qt::Vertical).value(0));
    QVERIFY(y);
    // The category axis allows uneven labels: 50 and 60 lie ten apart, the next ones twenty, and
    // 150 closes the axis.
    const QStringList labels = {"50", "60", "80", "100", "120", "140", "150"};
    QCOMPARE(y->categoriesLabels(), labels);
    // Each label has to sit at the position of its own number, or the grid would mislead.
    for (const QString &l : labels)
        QCOMPARE(y->endValue(l), l.toDouble());
    QCOMPARE(y->labelsPosition(), QCategoryAxis::AxisLabelsPositionOnValue);
    QCOMPARE(y->min(), 50.0);
    QCOMPARE(y->max(), 150.0);
    QCOMPARE(y->labelsFont().pointSize(), 9);
    QCOMPARE(y->titleText(), QString("Output Level (%)"));
    QCOMPARE(y->titleFont().pointSize(), 10);
}

void TestAddonProfiles::cloChartFollowsEdits()
{
    Rig &r = rig();
    r.open();
    // Kept for comparing addresses only; it may no longer point to a living chart after the edits.
    const QChart *before = r.chart("ChartViewCLO");
    // Also lifts box 8 from 70 to 200, so the last two points share one time and form a vertical
    // line.
    r.spin("spinBoxCLOHour", 7)->setValue(200);
    // The chart draws what the box holds, even a level that a write would refuse.
    r.spin("spinBoxCLOPercent", 8)->setValue(150);
    QVERIFY(r.chart("ChartViewCLO") != before);
    QCOMPARE(r.series("ChartViewCLO"),
             pts({{0, 50}, {10, 55}, {20, 60}, {30, 65}, {40, 70}, {50, 75}, {200, 80},
                  {200, 150}}));
}

void TestAddonProfiles::stdChart_data()
{
    // Steps are drawn as stairs: two points per level, its start and its end. In fixed timer mode
    // a time field is a duration added to the previous ones; in midnight centric mode it is the
    // clock time at which the level begins.
    QTest::addColumn<int>("index");
    QTest::addColumn<QList<QTime>>("times");
    QTest::addColumn<QList<int>>("levels");
    QTest::addColumn<Points>("points"); // minutes from the start of the chart's day
    QTest::addColumn<QTime>("dayStart");
    // Durations that follow each other: steps end at 02:00, 07:00, 13:00,
    // 25:00 and 41:00, the last two past the axis.
    QTest::newRow("fixed timer")
        << 1 << times({"02:00", "05:00", "06:00", "12:00", "16:00"})
        << QList<int>{100, 70, 50, 70, 100}
        << pts({{0, 100}, {120, 100}, {120, 70}, {420, 70}, {420, 50}, {780, 50}, {780, 70},
                {1500, 70}, {1500, 100}, {2460, 100}, {1440, 100}})
        << QTime(0, 0);
    // 50 % from 12:00 to 16:00, 10 % to 20:00, 20 % to 01:00, 30 % to 03:00,
    // 40 % to 05:00 and 50 % to 12:00.
    QTest::newRow("midnight centric timer")
        << 2 << times({"16:00", "20:00", "01:00", "03:00", "05:00"})
        << QList<int>{10, 20, 30, 40, 50}
        << pts({{0, 50}, {240, 50}, {240, 10}, {480, 10}, {480, 20}, {780, 20}, {780, 30},
                {900, 30}, {900, 40}, {1020, 40}, {1020, 50}, {1440, 50}})
        << QTime(12, 0);
    // Step 1 begins at minute 0, so the last level, which carries over from the day before, lasts
    // no time and gives two equal points. 11:54 lies 23 hours 54 minutes after noon, which is
    // minute 1434.
    QTest::newRow("midnight centric, a step at 12:00 starts the day")
        << 2 << times({"12:00", "18:00", "00:00", "06:00", "11:54"})
        << QList<int>{100, 80, 60, 40, 20}
        << pts({{0, 20}, {0, 20}, {0, 100}, {360, 100}, {360, 80}, {720, 80}, {720, 60},
                {1080, 60}, {1080, 40}, {1434, 40}, {1434, 20}, {1440, 20}})
        << QTime(12, 0);
}

void TestAddonProfiles::stdChart()
{
    QFETCH(int, index);
    QFETCH(QList<QTime>, times);
    QFETCH(QList<int>, levels);
    QFETCH(Points, points);
    QFETCH(QTime, dayStart);
    Rig &r = rig();
    r.open();
    // The mode goes first because selecting it would replace the times set in the loop.
    r.w<QComboBox>("ComBoxSTDMode")->setCurrentIndex(index);
    for (int k = 1; k <= 5; ++k) {
        r.timeEdit(k)->setTime(times[k - 1]);
        r.spin("spinBoxSTDPercent", k)->setValue(levels[k - 1]);
    }
    QCOMPARE(r.stdMinutes(), points);

    QChart *chart = r.chart("ChartViewSTD");
    QVERIFY(!chart->legend()->isVisible());
    QCOMPARE(qobject_cast<QLineSeries *>(chart->series().value(0))->color(),
             QColor(71, 163, 255));
    auto *x = qobject_cast<QDateTimeAxis *>(chart->axes(Qt::Horizontal).value(0));
    QVERIFY(x);
    QCOMPARE(x->min().time(), dayStart);
    QCOMPARE(x->min().secsTo(x->max()), 24 * 3600);
    // Thirteen ticks divide the 24 hours into steps of two hours.
    QCOMPARE(x->tickCount(), 13);
    QCOMPARE(x->format(), QString("hh:mm"));
    QCOMPARE(x->labelsFont().pointSize(), 7);
    QCOMPARE(x->titleText(), QString("Operation Time (HH:MM)"));
    QCOMPARE(x->titleFont().pointSize(), 10);
    auto *y = qobject_cast<QCategoryAxis *>(chart->axes(Qt::Vertical).value(0));
    QVERIFY(y);
    const QStringList labels = {"0", "20", "40", "60", "80", "100"};
    QCOMPARE(y->categoriesLabels(), labels);
    for (const QString &l : labels)
        QCOMPARE(y->endValue(l), l.toDouble());
    QCOMPARE(y->labelsPosition(), QCategoryAxis::AxisLabelsPositionOnValue);
    QCOMPARE(y->min(), 0.0);
    QCOMPARE(y->max(), 100.0);
    QCOMPARE(y->labelsFont().pointSize(), 9);
    QCOMPARE(y->titleText(), QString("Output Level (%)"));
}

// Looks at which edits replace the chart: a level or the mode does, a fade time does not.
void TestAddonProfiles::stdChartRebuilds()
{
    Rig &r = rig();
    r.open();
    // The form's own values: 02:00, 05:00, 09:00, 12:00, 00:00 at 10..50 %.
    QCOMPARE(r.stdMinutes(),
             pts({{0, 10}, {120, 10}, {120, 20}, {420, 20}, {420, 30}, {960, 30}, {960, 40},
                  {1680, 40}, {1680, 50}, {1680, 50}, {1440, 50}}));
    const QChart *before = r.chart("ChartViewSTD");
    r.spin("spinBoxSTDFadeTime", 1)->setValue(5);
    // The fade time is not drawn, so the same chart object stays in place.
    QCOMPARE(r.chart("ChartViewSTD"), before);
    r.spin("spinBoxSTDPercent", 1)->setValue(90);
    QVERIFY(r.chart("ChartViewSTD") != before);
    QCOMPARE(r.stdMinutes().first(), QPointF(0, 90));

    // Times that already are the midnight centric presets: the mode change
    // alone must move the chart to its 12:00 day.
    const QList<QTime> presets = StdBank::presetTimes(2);
    for (int k = 1; k <= 5; ++k)
        r.timeEdit(k)->setTime(presets[k - 1]);
    r.w<QComboBox>("ComBoxSTDMode")->setCurrentIndex(2);
    auto *x = qobject_cast<QDateTimeAxis *>(r.chart("ChartViewSTD")->axes(Qt::Horizontal)
                                                .value(0));
    QCOMPARE(x->min().time(), QTime(12, 0));
    // The level of step 5, still 50 %, holds from noon until step 1 begins at 16:00, 240 minutes
    // later.
    QCOMPARE(r.stdMinutes()[1], QPointF(240, 50));
}

// ---------------------------------------------------------------- broadcast, closing

void TestAddonProfiles::broadcastWay()
{
    Rig &r = rig();
    // The second argument opens the window in broadcast state, where the read buttons stay locked
    // and the write buttons work.
    r.open(81, 1);
    const QStringList reads = {"btnReadCLO", "btnReadCLOCurrentTime_2", "btnReadSTDMode",
                               "btnReadSTD"};
    r.click("btnWriteCLO");
    QTRY_COMPARE(r.status(), QString("Write CLO information successfully."));
    r.click("btnWriteCLOCurrentTime");
    QTRY_COMPARE(r.status(), QString("Write CLO current time successfully."));
    r.click("btnWriteSTD");
    QTRY_COMPARE(r.status(), QString("Write STD parameters successfully."));
    // The mode write finishes within the click, so its status is compared without waiting.
    r.click("btnWriteSTDMode");
    QCOMPARE(r.status(), QString("Write STD mode successfully."));
    // Checked after the writes have ended, because unlocking the buttons at the end of a write
    // must not open the read buttons here.
    for (const QString &b : reads)
        QVERIFY2(!r.usable(b), qPrintable(b));
    for (const char *b : {"btnWriteCLO", "btnWriteCLOCurrentTime", "btnWriteSTD",
                          "btnWriteSTDMode"})
        QVERIFY2(r.usable(b), b);
    // Every frame went to all drivers: no short address anywhere.
    for (const sim::FrameRecord &f : r.gear->frameLog()) {
        // The first byte is either 255, the broadcast address, or one of the special codes, which
        // carry no driver address.
        const auto a = quint8(f.bytes.at(0));
        QVERIFY(a == 255 || a == ToolFrame::SpecialDtr0 || a == ToolFrame::SpecialDtr1
                || a == ToolFrame::SpecialWriteMemory);
    }
    // Locations 20 to 31 are the three counter blocks, cleared together.
    QCOMPARE(r.memory(5, 20, 12), QVector<int>(12, 0).toList());
}

void TestAddonProfiles::closeWhileWorkerRuns_data()
{
    // One row per operation that runs in a worker. The mode and enable buttons are absent, as they
    // finish within the click.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("progress");
    QTest::addColumn<QString>("other"); // the operation's other button
    QTest::newRow("CLO read") << "btnReadCLO" << "Reading CLO information..." << "btnWriteCLO";
    QTest::newRow("CLO write") << "btnWriteCLO" << "Writing CLO information..." << "btnReadCLO";
    QTest::newRow("current time read") << "btnReadCLOCurrentTime_2"
                                       << "Reading CLO current time..."
                                       << "btnWriteCLOCurrentTime";
    QTest::newRow("current time clear") << "btnWriteCLOCurrentTime"
                                        << "Writing CLO current times..."
                                        << "btnReadCLOCurrentTime_2";
    QTest::newRow("STD read") << "btnReadSTD" << "Reading STD parameters..." << "btnWriteSTD";
    QTest::newRow("STD write") << "btnWriteSTD" << "Writing STD parameters..." << "btnReadSTD";
}

// Closing must end the worker early, without a result being reported and without leaving the page
// locked.
void TestAddonProfiles::closeWhileWorkerRuns()
{
    QFETCH(QString, button);
    QFETCH(QString, progress);
    QFETCH(QString, other);
    Rig &r = rig();
    r.open();
    r.clickAndCloseMidExchange(button);
    // The progress text remains, since neither a success nor a failure may be announced for work
    // that was cut short.
    QCOMPARE(r.status(), progress);
    // The worker finished the exchange under way and stopped: at most one
    // memory write (five frames) went out.
    QVERIFY(r.gear->frameLog().size() <= 5);
    // No thread object may be left among the window's children.
    QVERIFY(!r.window->findChild<QThread *>());
    // Both buttons were locked by the click. They must be usable again although no result arrived
    // to unlock them.
    QVERIFY(r.usable(button));
    QVERIFY(r.usable(other));
}

// Supplies main() with the application object that the widgets need. The class is declared in a
// source file, so its generated moc code has to be included after it.
QTEST_MAIN(TestAddonProfiles)
#include "tst_addonprofiles.moc"
