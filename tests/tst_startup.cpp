// Tests of start-up: driver detection and the detection dialog's reactions,
// the Broadcast box, the choice of the main window, closing, the log's time
// stamps and the operator-prompt seam.

#include "core/common/programversion.h"
#include "core/startup/detectthread.h"
#include "ui/common/dialogprompts.h"
#include "core/startup/logline.h"
#include "ui/driverwin/main178DH.h"
#include "ui/driverwin/main81.h"
#include "ui/driverwin/main86.h"
#include "ui/startup/mainwin.h"
#include "ui/startup/programentry.h"
#include "ui/startup/scandrivers.h"
#include "core/link/routedtransport.h"
#include "sim/simdevice.h"
#include "support/linkrig.h"
#include "support/queuedprompts.h"
#include "ui_ScanForDrivers.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QtTest>

#include <atomic>

namespace {

// Takes byte values from 0 to 255 as plain ints, so that the expected frames can be written in
// decimal without a cast for each byte.
QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray out;
    for (int b : list)
        out.append(static_cast<char>(b));
    return out;
}

// For names written in the test tables only. A misspelt one stops a debug build at the assertion.
sim::Family familyNamed(const QString &name)
{
    bool ok = false;
    const sim::Family f = sim::SimDevice::familyFromName(name, &ok);
    Q_ASSERT(ok);
    return f;
}

// The log's texts without their stamps. A line whose stamp is not
// HH:MM:SS.mmm is kept whole, so that comparing it fails.
QStringList logTexts(const ScanDriverType &dialog)
{
    // The blank after the milliseconds is part of the pattern, so the text that remains starts at
    // its first character. A line "09:05:03.007 text" becomes "text".
    static const QRegularExpression stamp(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d "));
    const QString all = dialog.ui->textBrowserLog->toPlainText();
    // Splitting an empty string would give a list with one empty line, and an empty log could not
    // be compared with an empty list.
    if (all.isEmpty())
        return {};
    QStringList out;
    for (const QString &line : all.split(QLatin1Char('\n'))) {
        const auto m = stamp.match(line);
        out.append(m.hasMatch() ? line.mid(m.capturedLength()) : line);
    }
    return out;
}

// A check box takes a click on its indicator.
void clickBox(QCheckBox *box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    // The style decides where the indicator lies, so its rectangle is asked for and not assumed.
    // The centre of the whole widget could lie beside the part that reacts.
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option,
                                                        box);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator.center());
}

// Virtual time for the start-up sequence. The controller pauses after
// starting the port watcher so that the watcher's first poll has listed the
// ports; the watcher polls on wall time, so the first pause taken on this
// clock lasts until the ports are listed.
class StartupClock : public VirtualClock
{
public:
    // Tells whether the watcher has seen all the ports the test expects. While it is not set,
    // sleep() only moves the virtual time.
    std::function<bool()> portsListed;

    void sleep(int ms) override
    {
        if (!m_listed && portsListed) {
            QElapsedTimer t;
            t.start();
            // Waits on wall time, in steps of 2 ms and for 5 s at most. After that the start-up
            // goes on anyway, and a missing port shows up as a failed comparison and not as a test
            // that hangs.
            while (!portsListed() && t.elapsed() < 5000)
                QThread::msleep(2);
            // Set after a timeout as well, so the wait on wall time happens only once for each
            // clock.
            m_listed = true;
        }
        // The pause asked for still has to pass on the virtual clock, whether or not there was a
        // wait before it.
        VirtualClock::sleep(ms);
    }

private:
    // Atomic, so that sleeps taken on different threads can share the flag.
    std::atomic<bool> m_listed{false};
};

// The detection dialog on a link that is already connected to a simulated
// tool with one driver, set up as the controller shows it.
struct DialogRig
{
    // Declared before the dialog and so destroyed after it. The dialog works on this link by
    // reference and must not outlive it.
    LinkRig link;
    std::shared_ptr<sim::SimDevice> device;
    // Collects what the dialog passes to its process-end callback, in place of ending the test
    // program.
    QList<int> endStatuses;
    std::unique_ptr<ScanDriverType> dialog;

    explicit DialogRig(sim::Family family, bool connected = true)
        : device(std::make_shared<sim::SimDevice>(family))
    {
        link.addPort(QStringLiteral("ttyUSB0"), device);
        // Without this step the port exists but the link has no connection, which is the state of
        // a tool that was lost.
        if (connected)
            link.connectTo(QStringLiteral("ttyUSB0"));
        dialog = std::make_unique<ScanDriverType>(*link.link);
        dialog->setProcessEnd([this](int status) { endStatuses.append(status); });
        // Detection depends on this caption: with "OK" on the button a click starts none. Text and
        // enabled state are set here because no controller runs in this rig.
        dialog->ui->ButtonDriverType->setText(QStringLiteral("Detect"));
        dialog->ui->ButtonDriverType->setEnabled(true);
    }
    // Takes the dialog down while the link, the device and the status list its callback writes to
    // are all still there.
    ~DialogRig() { dialog.reset(); }

    QPushButton *button() const { return dialog->ui->ButtonDriverType; }
};

// Presses Detect and waits until the detection run has reported everything.
void detectAndWait(ScanDriverType &dialog)
{
    // The button must read "Detect" when this is called. A failed check leaves only this function,
    // so callers that cannot go on without a result look at QTest::currentTestFailed() afterwards.
    QTest::mouseClick(dialog.ui->ButtonDriverType, Qt::LeftButton);
    QVERIFY(dialog.ThreadScan);
    // Runs the event loop while it waits, so the dialog can already react to what the run reports.
    // The call after it delivers whatever was still queued when the thread ended.
    QTRY_VERIFY(dialog.ThreadScan->isFinished());
    // Every outcome was queued before the run finished.
    QCoreApplication::processEvents();
}

// The system's ports, listed the first time only after `ms` of wall time, as
// a loaded machine enumerates them.
class SlowFirstList : public PortCatalogue
{
public:
    SlowFirstList(std::shared_ptr<PortCatalogue> base, int ms) : m_base(std::move(base)), m_ms(ms)
    {
    }
    QList<PortInfo> ports() const override
    {
        // exchange() hands the value true to one caller only, so just the first listing is
        // delayed, even if two threads ask at the same time.
        if (m_first.exchange(false))
            QThread::msleep(m_ms);
        return m_base->ports();
    }

private:
    std::shared_ptr<PortCatalogue> m_base;
    int m_ms;
    // Mutable because ports() is const and still has to note that the first call has been made.
    mutable std::atomic<bool> m_first{true};
};

// The whole start-up: a silent port, then the simulated tool with one driver.
struct StartupRig
{
    std::shared_ptr<StartupClock> clock = std::make_shared<StartupClock>();
    // Names it has no simulated port for go to the real transport.
    std::shared_ptr<sim::SimTransport> transport =
        std::make_shared<sim::SimTransport>(clock, std::make_shared<RoutedTransport>());
    // What the system lists is kept apart from what the transport can open. A port can thus be
    // ready in the transport while the program does not see it yet.
    std::shared_ptr<sim::ListPortCatalogue> ports = std::make_shared<sim::ListPortCatalogue>();
    std::shared_ptr<sim::SimDevice> device;
    QList<int> endStatuses;
    // Declared last and so destroyed first: the window uses the clock, the transport and the port
    // list, and its callback writes to endStatuses.
    std::unique_ptr<MainWin> win;

    // firstListMs: the system takes that long (wall time) for its first
    // list, and the clock does not wait for it.
    // `toolPlugged` false: the tool's port is listed only once plugTool()
    // is called. `named`: the ports named on the command line.
    StartupRig(sim::Family family, bool updateMode, Prompts &prompts, int firstListMs = 0,
               bool toolPlugged = true, const QStringList &named = {})
        : device(std::make_shared<sim::SimDevice>(family))
    {
        // Set before the window exists, so the very first frame already meets the device in the
        // wanted mode.
        device->setUpdateMode(updateMode);
        // A port where nobody answers. It makes the scan run into a timeout before it gets to the
        // tool.
        transport->addPort(QStringLiteral("ttyS0"), std::make_shared<sim::SilentPeer>());
        // The tool is put into the transport in any case. The toolPlugged argument decides only
        // whether its port is listed.
        transport->addPort(QStringLiteral("ttyUSB0"), device);
        ports->plug({QStringLiteral("ttyS0"), QStringLiteral("Serial port")});
        if (toolPlugged)
            plugTool();
        LinkSeams seams = LinkRig::simulatedSeams(clock, transport, ports);
        seams.named = named;
        // Wraps the same port list, so a port plugged in later still appears.
        if (firstListMs > 0)
            seams.catalogue = std::make_shared<SlowFirstList>(ports, firstListMs);
        win = std::make_unique<MainWin>(seams, prompts,
                                        [this](int status) { endStatuses.append(status); });
        const int listed = toolPlugged ? 2 : 1;
        // Left unset for a slow first list, since there the start-up itself has to wait and the
        // clock must not do it for it. It can be set only here, because the condition asks the
        // finished window for its watcher.
        if (firstListMs == 0)
            clock->portsListed = [this, listed] {
                return win->toolSerial()->watchedPorts().size() == listed;
            };
    }

    void plugTool()
    {
        ports->plug({QStringLiteral("ttyUSB0"), QStringLiteral("Simulated DALI interface tool")});
    }

    ScanDriverType &dialog() const { return *win->scanWindow(); }

    // Runs ScanDriver; `during` acts inside the dialog's modal loop. Should it
    // fail before the dialog is hidden, the dialog is hidden for it, so the
    // modal loop always ends.
    void scanDriver(const std::function<void()> &during)
    {
        // The call must be queued before ScanDriver(), which blocks until the dialog is hidden.
        // The timer then fires inside that modal loop. With the window as its context, the call is
        // dropped should the window go first.
        QTimer::singleShot(0, win.get(), [this, during] {
            during();
            if (win->scanWindow()->isVisible())
                win->scanWindow()->hide();
        });
        win->ScanDriver();
    }
};

} // namespace

// Works at two levels. DialogRig runs the detection dialog alone on a connected link, while
// StartupRig runs the whole start-up with port watcher, scan and main window. Each test and each
// row builds its own rig, and only the prompts are shared through m_prompts.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void initialState();
    void outcomes_data();
    void outcomes();
    void titleVersion_data();
    void titleVersion();
    void detectionFrames_data();
    void detectionFrames();
    void broadcastTickAndUntick();
    void toolLamp_data();
    void toolLamp();
    void logStamp_data();
    void logStamp();

    void startupScanThenDetect();
    void startupScanWaitsForTheFirstList();
    void detectScansAgain_data();
    void detectScansAgain();
    void showMain_data();
    void showMain();
    void closingEndsTheRun_data();
    void closingEndsTheRun();

    void queuedPromptsDeclineTheUnexpected();
    void dialogQuestion_data();
    void dialogQuestion();

private:
    // Made anew for each row. The rigs are local to the test functions and so are gone before
    // cleanup() looks at the prompts.
    std::unique_ptr<QueuedPrompts> m_prompts;
};

void TestStartup::initTestCase()
{
    initUiResources();
}

void TestStartup::init()
{
    m_prompts = std::make_unique<QueuedPrompts>();
}

void TestStartup::cleanup()
{
    // Runs after each row, so a question nobody had queued an answer for fails the row that caused
    // it. An answer left in the queue fails it as well, because the question it was meant for
    // never came.
    QVERIFY2(m_prompts->unexpected().isEmpty(),
             qPrintable(m_prompts->unexpected().join(QLatin1String(" | "))));
    QCOMPARE(m_prompts->unusedAnswers(), 0);
}

void TestStartup::initialState()
{
    DialogRig rig(sim::Family::ThreeChannel);
    ScanDriverType &d = *rig.dialog;
    QCOMPARE(d.windowTitle(), QString("ScanForDrivers"));
    QCOMPARE(d.size(), QSize(398, 261));
    // Equal minimum and maximum sizes mean that the operator cannot resize the dialog.
    QCOMPARE(d.minimumSize(), d.maximumSize());
    QVERIFY(!d.windowIcon().isNull());
    // 255 stands for "nothing detected". It stays in place when a detection ends without a result.
    QCOMPARE(d.DriverType, 255);
    QVERIFY(!d.ui->ComBoxDriverType->isEnabled());
    QCOMPARE(d.ui->ComBoxDriverType->count(), 3);
    QCOMPARE(d.ui->ComBoxDriverType->itemText(0), QString("NELO-R3C"));
    QCOMPARE(d.ui->ComBoxDriverType->itemText(1), QString("NELO-R2C"));
    QCOMPARE(d.ui->ComBoxDriverType->itemText(2), QString("NELO-R1C"));
    // The lamps show their state through the enabled property, so a disabled button is a dark
    // lamp.
    QVERIFY(!d.ui->btnStateToolConnected->isEnabled());
    QVERIFY(!d.ui->btnStateDriverConnected->isEnabled());
    QVERIFY(!d.ui->btnStateDriverType->isEnabled());
    QVERIFY(logTexts(d).isEmpty());
    QVERIFY(!d.ui->checkBoxCommWay->isChecked());
}

void TestStartup::outcomes_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("updateMode");
    QTest::addColumn<int>("productIndex"); // -1: the family's own
    QTest::addColumn<int>("unreadable");   // bank-2 location with no answer, or -1
    QTest::addColumn<bool>("connected");
    // Rows that expect the list to move start from a different entry, so a detection that failed
    // to set it would be noticed. The other rows expect it to stay where it was.
    QTest::addColumn<int>("startIndex");   // family list before detection
    QTest::addColumn<QStringList>("lines");
    // The codes follow from the rows: 1 for R3C, 2 for R1C, 3 for R2C, 0 for a driver present but
    // not recognised, and 255 for none. They do not follow the order of the list, where R2C is
    // entry 1 and R1C entry 2.
    QTest::addColumn<int>("driverType");
    QTest::addColumn<bool>("driverLamp");
    QTest::addColumn<bool>("typeLamp");
    QTest::addColumn<bool>("listEnabled");
    QTest::addColumn<int>("listIndex");
    QTest::addColumn<QString>("button");

    const QString start = "Start check if the driver has been connected.";
    const QStringList present = {start, "Driver has been detected.",
                                 "Start to check the driver type."};
    const QStringList notNormal = {start, "All drivers are not in normal mode.",
                                   "Start to check if the driver is in updating mode."};
    const QStringList indexFailed = present + QStringList{"Read driver product index failed.",
                                                          "Please choose the driver manually."};

    QTest::newRow("product index 129") << "r3c" << false << -1 << -1 << true << 2
        << present + QStringList{"NELO-R3C has been detected."}
        << 1 << true << true << true << 0 << "OK";
    // R3C has two product indexes, 129 and this one. Stored in two bytes it is 22 and 222: 22 *
    // 256 + 222 = 5854.
    QTest::newRow("product index 5854") << "r3c" << false << 5854 << -1 << true << 2
        << present + QStringList{"NELO-R3C has been detected."}
        << 1 << true << true << true << 0 << "OK";
    QTest::newRow("product index 134") << "r1c" << false << -1 << -1 << true << 0
        << present + QStringList{"NELO-R1C has been detected."}
        << 2 << true << true << true << 2 << "OK";
    QTest::newRow("product index 6029") << "r2c" << false << -1 << -1 << true << 2
        << present + QStringList{"NELO-R2C has been detected."}
        << 3 << true << true << true << 1 << "OK";
    // The index could be read but is not a known one. The type lamp lights all the same, and the
    // list goes to its first entry for the operator to choose from.
    QTest::newRow("product index 135") << "r3c" << false << 135 << -1 << true << 2
        << present + QStringList{"Could not recognize the driver type.",
                                 "Please choose the driver type manually."}
        << 0 << true << true << true << 0 << "OK";
    // A driver in update mode counts as present but tells nothing about its type, so only the
    // driver lamp lights and the list keeps its entry.
    QTest::newRow("update mode") << "r3c" << true << -1 << -1 << true << 2
        << notNormal + QStringList{"The driver is in update mode."}
        << 0 << true << false << true << 2 << "OK";
    QTest::newRow("no answer at all") << "none" << false << -1 << -1 << true << 1
        << notNormal + QStringList{"Could not check the driver connected state.",
                                   "Please choose the driver type manually."}
        << 255 << false << false << true << 1 << "OK";
    // One missing byte is enough to give up, whichever of the two it is. DriverType stays at 255,
    // although the driver lamp shows that a driver is there.
    QTest::newRow("high index byte unreadable") << "r3c" << false << -1 << 3 << true << 2
        << indexFailed << 255 << true << false << true << 2 << "OK";
    QTest::newRow("low index byte unreadable") << "r2c" << false << -1 << 4 << true << 2
        << indexFailed << 255 << true << false << true << 2 << "OK";
    // Nothing is sent without a connection. The button keeps "Detect" and the list stays locked,
    // so the operator can only try again.
    QTest::newRow("tool lost") << "r3c" << false << -1 << -1 << false << 0
        << QStringList{"The tool have been lost."}
        << 255 << false << false << false << 0 << "Detect";
}

void TestStartup::outcomes()
{
    QFETCH(QString, family);
    QFETCH(bool, updateMode);
    QFETCH(int, productIndex);
    QFETCH(int, unreadable);
    QFETCH(bool, connected);
    QFETCH(int, startIndex);

    DialogRig rig(familyNamed(family), connected);
    rig.device->setUpdateMode(updateMode);
    if (productIndex >= 0) {
        // Splits the index as the detection puts it together, with the high byte at location 3 and
        // the low byte at 4. For 135 the bytes are 0 and 135.
        rig.device->setMemory(2, 3, productIndex >> 8);
        rig.device->setMemory(2, 4, productIndex & 0xFF);
    }
    if (unreadable >= 0)
        rig.device->setMemory(2, unreadable, -1);
    ScanDriverType &d = *rig.dialog;
    d.ui->ComBoxDriverType->setCurrentIndex(startIndex);

    detectAndWait(d);
    // A failure inside detectAndWait() does not end this function. Without the check, results of
    // an unfinished run would be compared.
    if (QTest::currentTestFailed())
        return;

    QTEST(logTexts(d), "lines");
    QTEST(d.DriverType, "driverType");
    QTEST(d.ui->btnStateDriverConnected->isEnabled(), "driverLamp");
    QTEST(d.ui->btnStateDriverType->isEnabled(), "typeLamp");
    QTEST(d.ui->ComBoxDriverType->isEnabled(), "listEnabled");
    QTEST(d.ui->ComBoxDriverType->currentIndex(), "listIndex");
    QTEST(d.ui->ButtonDriverType->text(), "button");
    QVERIFY(d.ui->ButtonDriverType->isEnabled());
    // No detection line is the scan's success line.
    QVERIFY(!d.ui->btnStateToolConnected->isEnabled());
}

void TestStartup::detectionFrames_data()
{
    QTest::addColumn<bool>("updateMode");
    QTest::addColumn<bool>("toolSilent");
    QTest::addColumn<QList<QByteArray>>("frames");
    // Virtual time, so the gap is exact and does not depend on the speed of the machine.
    QTest::addColumn<int>("firstGap"); // ms from the presence query to the next frame

    const QByteArray presence = bytes({255, 145, 3});
    const QByteArray bootInfo = bytes({250, 4, 1, 255});
    // The presence query's reply poll ends at the first 0.1-s poll that finds
    // bytes; with none at all it takes its two polls.
    QTest::newRow("driver present") << false << false << QList<QByteArray>{
        presence,
        bytes({195, 2, 1}), bytes({163, 3, 1}), bytes({255, 197, 3}),
        bytes({195, 2, 1}), bytes({163, 4, 1}), bytes({255, 197, 3})} << 100;
    // The tool reports the missing answer after 50 ms, so the poll at 100 ms finds bytes and the
    // next frame goes out then.
    QTest::newRow("update mode") << true << false << QList<QByteArray>{presence, bootInfo}
                                 << 100;
    // A silent tool delivers no bytes, so both polls pass: 2 * 100 = 200 ms. The bootloader is
    // asked even then.
    QTest::newRow("silent tool") << false << true << QList<QByteArray>{presence, bootInfo}
                                 << 200;
}

void TestStartup::detectionFrames()
{
    QFETCH(bool, updateMode);
    QFETCH(bool, toolSilent);
    QFETCH(QList<QByteArray>, frames);

    DialogRig rig(sim::Family::ThreeChannel);
    rig.device->setUpdateMode(updateMode);
    sim::Faults faults;
    faults.toolSilent = toolSilent;
    rig.device->setFaults(faults);
    // Gives the first frame a known time. The check for 1000 below also shows that the detection
    // does not pause before its first query.
    rig.link.clock->advanceTo(1000);
    detectAndWait(*rig.dialog);

    const QList<sim::FrameRecord> log = rig.device->frameLog();
    QList<QByteArray> sent;
    for (const sim::FrameRecord &r : log)
        sent.append(r.bytes);
    // Compares the whole traffic, so an additional or repeated frame fails the test too. Bank and
    // location are loaded again for each index byte and not left to the automatic step.
    QCOMPARE(sent, frames);
    QCOMPARE(log.first().timeMs, 1000);
    QTEST(int(log.at(1).timeMs - log.at(0).timeMs), "firstGap");
}

void TestStartup::broadcastTickAndUntick()
{
    DialogRig rig(sim::Family::ThreeChannel);
    ScanDriverType &d = *rig.dialog;
    QCheckBox *box = d.ui->checkBoxCommWay;

    // Ticking the box alone is enough to get "OK" and a free choice in the list, without any
    // detection.
    clickBox(box);
    QVERIFY(box->isChecked());
    QCOMPARE(d.ui->ButtonDriverType->text(), QString("OK"));
    QVERIFY(d.ui->ComBoxDriverType->isEnabled());
    QCOMPARE(logTexts(d), QStringList({"Configure the GUI into broadcast way.",
                                       "Please choose the driver type manually."}));
    // "OK" starts no detection.
    QTest::mouseClick(rig.button(), Qt::LeftButton);
    // ThreadScan is created by a detection run, so a null pointer here proves that none was
    // started.
    QVERIFY(!d.ThreadScan);
    QCOMPARE(d.DriverType, 255);

    // Unticking takes back both changes: the caption returns to "Detect" and the list is locked
    // again.
    clickBox(box);
    QVERIFY(!box->isChecked());
    QCOMPARE(d.ui->ButtonDriverType->text(), QString("Detect"));
    QVERIFY(!d.ui->ComBoxDriverType->isEnabled());
    QCOMPARE(logTexts(d).last(), QString("Please detect the driver state firstly."));

    // Detection runs again once the button reads "Detect".
    detectAndWait(d);
    QCOMPARE(logTexts(d).last(), QString("NELO-R3C has been detected."));
    QCOMPARE(d.DriverType, 1);
}

void TestStartup::toolLamp_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("lit");
    QTest::newRow("scan success") << "Port: ttyUSB0 has been detected successfully" << true;
    // The lamp belongs to the tool and must not react to a detected driver, although this line
    // also contains "has been detected". A change to the wording of either message has to keep the
    // two apart.
    QTest::newRow("family detected") << "NELO-R3C has been detected." << false;
    QTest::newRow("time-out") << "Port: ttyS0 response time out." << false;
}

void TestStartup::toolLamp()
{
    QFETCH(QString, line);
    DialogRig rig(sim::Family::ThreeChannel);
    rig.dialog->DisplayMsg(line);
    QCOMPARE(logTexts(*rig.dialog), QStringList{line});
    QTEST(rig.dialog->ui->btnStateToolConnected->isEnabled(), "lit");
}

void TestStartup::logStamp_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("line");
    // All parts are padded with zeros, the milliseconds to three digits: 7 becomes .007.
    // logTexts() relies on this fixed width.
    QTest::newRow("7 ms after a second") << QTime(9, 5, 3, 7) << "09:05:03.007 text";
    QTest::newRow("24-hour afternoon") << QTime(15, 42, 59, 120) << "15:42:59.120 text";
    QTest::newRow("midnight") << QTime(0, 0, 0, 0) << "00:00:00.000 text";
}

void TestStartup::logStamp()
{
    QFETCH(QTime, time);
    QTEST(logLine(time, QStringLiteral("text")), "line");
}

void TestStartup::startupScanThenDetect()
{
    StartupRig rig(sim::Family::ThreeChannel, false, *m_prompts);
    QStringList afterScan;
    bool toolLampAfterScan = false;
    rig.scanDriver([&] {
        // The scan is over by the time this runs, so the log is copied here, before the detection
        // adds its own lines.
        afterScan = logTexts(rig.dialog());
        toolLampAfterScan = rig.dialog().ui->btnStateToolConnected->isEnabled();
        QCOMPARE(rig.dialog().ui->ButtonDriverType->text(), QString("Detect"));
        QVERIFY(rig.dialog().ui->ButtonDriverType->isEnabled());
        detectAndWait(rig.dialog());
    });
    // The blank at the end of the "Start detect port" lines is part of the text, and the
    // comparison is exact.
    QCOMPARE(afterScan, QStringList({"Start scan all connected ports.",
                                     "Start detect port: ttyS0 ",
                                     "Port: ttyS0 response time out.",
                                     "Start detect port: ttyUSB0 ",
                                     "Port: ttyUSB0 has been detected successfully"}));
    QVERIFY(toolLampAfterScan);
    QCOMPARE(logTexts(rig.dialog()).last(), QString("NELO-R3C has been detected."));
    // The lamp lit by the scan must still be on after the detection, which has no line of its own
    // that would light it.
    QVERIFY(rig.dialog().ui->btnStateToolConnected->isEnabled());
    // Pressing "Detect" opened nothing, and the watcher still runs.
    QVERIFY(!rig.win->mainApp());
    QVERIFY(rig.win->toolSerial()->watcherRunning());
    QVERIFY(rig.endStatuses.isEmpty());
}

// The system's first list of its ports comes late: the start-up's one scan
// waits for it instead of finding no port.
void TestStartup::startupScanWaitsForTheFirstList()
{
    // The first listing takes 150 ms of wall time, and this rig's clock does not wait for it. The
    // scan can find the ports only if the start-up itself waits for the list.
    StartupRig rig(sim::Family::ThreeChannel, false, *m_prompts, 150);
    QStringList afterScan;
    rig.scanDriver([&] { afterScan = logTexts(rig.dialog()); });
    QCOMPARE(afterScan, QStringList({"Start scan all connected ports.",
                                     "Start detect port: ttyS0 ",
                                     "Port: ttyS0 response time out.",
                                     "Start detect port: ttyUSB0 ",
                                     "Port: ttyUSB0 has been detected successfully"}));
    QVERIFY(rig.win->toolSerial()->ConnectedState);
}

void TestStartup::detectScansAgain_data()
{
    QTest::addColumn<bool>("plugLater");   // the tool is plugged in after the start-up scan
    QTest::addColumn<QStringList>("named"); // --port
    QTest::addColumn<QStringList>("scanLog"); // the start-up scan's lines
    QTest::addColumn<QStringList>("detectLog"); // the lines Detect adds

    const QStringList silentPort{"Start detect port: ttyS0 ", "Port: ttyS0 response time out."};
    const QStringList found = QStringList{"Start scan all connected ports."} + silentPort
                              + QStringList{"Start detect port: ttyUSB0 ",
                                            "Port: ttyUSB0 has been detected successfully",
                                            "Start check if the driver has been connected.",
                                            "Driver has been detected.",
                                            "Start to check the driver type.",
                                            "NELO-R3C has been detected."};
    const QStringList nothing = QStringList{"Start scan all connected ports."} + silentPort
                                + QStringList{"Can not find the tool."};
    QTest::newRow("tool plugged in after start-up")
        << true << QStringList() << nothing << found;
    // Detect repeats the scan in full, so its lines appear a second time before the loss of the
    // tool is reported.
    QTest::newRow("no tool at all: the scan's lines, then the tool lost")
        << false << QStringList() << nothing << nothing + QStringList{"The tool have been lost."};
    // The simulator has no port of this name, so the request goes on to the real transport, which
    // reports that the port does not exist.
    const QString missing = QStringLiteral("/nonexistent/ttyUSB9");
    // A named port is tried first even though it is not in the system's list. The listed ports
    // follow as usual.
    const QStringList named = QStringList{"Start scan all connected ports.",
                                          "Start detect port: " + missing + " ",
                                          "Port: " + missing + ": no such port"}
                              + silentPort + QStringList{"Can not find the tool."};
    QTest::newRow("named port that does not exist")
        << false << QStringList{missing} << named
        << named + QStringList{"The tool have been lost."};
}

// Detect after a start-up that found no tool scans the ports again (the named
// ones first) before it reports: a tool plugged in meanwhile is found and its
// driver detected; with none, the scan's lines and the lost tool as before.
void TestStartup::detectScansAgain()
{
    QFETCH(bool, plugLater);
    QFETCH(QStringList, named);
    QFETCH(QStringList, scanLog);
    QFETCH(QStringList, detectLog);
    StartupRig rig(sim::Family::ThreeChannel, false, *m_prompts, 0, false, named);
    QStringList afterScan;
    QStringList afterDetect;
    QString button;
    rig.scanDriver([&] {
        afterScan = logTexts(rig.dialog());
        if (plugLater) {
            rig.plugTool();
            // The watcher polls on wall time. Without this wait Detect could scan before the new
            // port is listed and miss the tool.
            QTRY_COMPARE(rig.win->toolSerial()->watchedPorts().size(), 2);
        }
        detectAndWait(rig.dialog());
        // Leaves out the lines of the start-up scan, so that only what Detect added is compared.
        afterDetect = logTexts(rig.dialog()).mid(afterScan.size());
        button = rig.dialog().ui->ButtonDriverType->text();
    });
    QCOMPARE(afterScan, scanLog);
    QCOMPARE(afterDetect, detectLog);
    QCOMPARE(button, QString(plugLater ? "OK" : "Detect"));
    QCOMPARE(rig.dialog().ui->btnStateToolConnected->isEnabled(), plugLater);
    // The cast gives both sides of the comparison the same type, which QCOMPARE demands.
    QCOMPARE(bool(rig.win->toolSerial()->ConnectedState), plugLater);
}

void TestStartup::showMain_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("updateMode");
    QTest::addColumn<bool>("detect");
    QTest::addColumn<bool>("broadcast"); // ticked just before "OK"
    QTest::addColumn<int>("listIndex");  // the operator's choice, or -1
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("title");
    // True only when the family was detected and Broadcast is off. It goes together with the
    // status line about reading from the driver.
    QTest::addColumn<bool>("initFlag");
    // 1 in broadcast way and 0 otherwise.
    QTest::addColumn<int>("commState");
    QTest::addColumn<int>("driverType");
    QTest::addColumn<QString>("status");

    const QString r3c = "NELO-R3C Programmming Tool V0.4";
    const QString r2c = "NELO-R2C Programmming Tool V0.4";
    const QString r1c = "NELO-R1C Programmming Tool V0.4";
    const QString reading = "Reading basic information from driver.";
    const QString noRead = "Tool connected.Driver disconnected.";
    const QString broadcast = "Configure driver in broadcast way.";

    QTest::newRow("R3C detected") << "r3c" << false << true << false << -1
        << "MainWindow81" << r3c << true << 0 << 1 << reading;
    QTest::newRow("R1C detected") << "r1c" << false << true << false << -1
        << "MainWindow86" << r1c << true << 0 << 2 << reading;
    QTest::newRow("R2C detected") << "r2c" << false << true << false << -1
        << "MainWindow178DH" << r2c << true << 0 << 3 << reading;
    // Once the family is detected, a later change of the list has no effect: entry 2 is R1C, yet
    // the R3C window opens.
    QTest::newRow("R3C detected, list changed") << "r3c" << false << true << false << 2
        << "MainWindow81" << r3c << true << 0 << 1 << reading;
    // Ticking Broadcast sets the detected type back to 255. The window still fits the driver, as
    // the detection had already moved the list to its family.
    QTest::newRow("R3C detected, Broadcast") << "r3c" << false << true << true << -1
        << "MainWindow81" << r3c << false << 1 << 255 << broadcast;
    QTest::newRow("R1C detected, Broadcast") << "r1c" << false << true << true << -1
        << "MainWindow86" << r1c << false << 1 << 255 << broadcast;
    // Without a detected family the entry in the list decides. It is the first one here, as the
    // operator leaves it alone.
    QTest::newRow("unrecognised, list R3C") << "unknown" << false << true << false << -1
        << "MainWindow81" << r3c << false << 0 << 0 << noRead;
    QTest::newRow("unrecognised, list R1C") << "unknown" << false << true << false << 2
        << "MainWindow86" << r1c << false << 0 << 0 << noRead;
    QTest::newRow("update mode, list R2C") << "r3c" << true << true << false << 1
        << "MainWindow178DH" << r2c << false << 0 << 0 << noRead;
    QTest::newRow("no driver, list R3C") << "none" << false << true << false << -1
        << "MainWindow81" << r3c << false << 0 << 255 << noRead;
    // The tick has already turned the button to "OK", so the main window opens without a detection
    // and ThreadScan stays null.
    QTest::newRow("Broadcast before detection, list R2C") << "r3c" << false << false << true
        << 1 << "MainWindow178DH" << r2c << false << 1 << 255 << broadcast;
}

void TestStartup::showMain()
{
    QFETCH(QString, family);
    QFETCH(bool, updateMode);
    QFETCH(bool, detect);
    QFETCH(bool, broadcast);
    QFETCH(int, listIndex);
    QFETCH(QString, window);
    QFETCH(bool, initFlag);
    QFETCH(int, commState);

    StartupRig rig(familyNamed(family), updateMode, *m_prompts);
    rig.scanDriver([&] {
        ScanDriverType &d = rig.dialog();
        if (detect) {
            detectAndWait(d);
            // Leaves only the lambda. scanDriver() then hides the dialog, and the check after the
            // call ends the test itself.
            if (QTest::currentTestFailed())
                return;
        }
        if (broadcast)
            clickBox(d.ui->checkBoxCommWay);
        // Done after detection and Broadcast, since a detection can set the list itself and would
        // overwrite an earlier choice.
        if (listIndex >= 0)
            d.ui->ComBoxDriverType->setCurrentIndex(listIndex);
        QCOMPARE(d.ui->ButtonDriverType->text(), QString("OK"));
        // With "OK" on the button this click closes the dialog, and so ends the modal loop in
        // ScanDriver().
        QTest::mouseClick(d.ui->ButtonDriverType, Qt::LeftButton);
    });
    if (QTest::currentTestFailed())
        return;

    QVERIFY(!rig.dialog().isVisible());
    QCOMPARE(rig.dialog().ThreadScan != nullptr, detect);
    QTEST(rig.dialog().DriverType, "driverType");
    QMainWindow *app = rig.win->mainApp();
    QVERIFY(app);
    QCOMPARE(QString(app->metaObject()->className()), window);
    QVERIFY(app->isVisible());
    QTEST(app->windowTitle(), "title");
    const auto *status = app->findChild<QLabel *>(QStringLiteral("labelStatus"));
    QVERIFY(status);
    QTEST(status->text(), "status");
    // The windows are asked through their own classes. No final else is needed, because the class
    // name checked above already settles which of them it is.
    if (auto *w = qobject_cast<MainWindow81 *>(app)) {
        QCOMPARE(w->initFlag(), initFlag);
        QCOMPARE(w->commState(), commState);
    } else if (auto *w = qobject_cast<MainWindow178DH *>(app)) {
        QCOMPARE(w->initFlag(), initFlag);
        QCOMPARE(w->commState(), commState);
    } else if (auto *w = qobject_cast<MainWindow86 *>(app)) {
        QCOMPARE(w->initFlag(), initFlag);
        QCOMPARE(w->commState(), commState);
    }
    // The run goes on in the main window.
    QVERIFY(rig.win->toolSerial()->watcherRunning());
    QVERIFY(rig.endStatuses.isEmpty());
}

void TestStartup::closingEndsTheRun_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("detection dialog closed") << "close dialog";
    QTest::newRow("Escape in the detection dialog") << "escape";
    QTest::newRow("main window closed") << "close main";
}

void TestStartup::closingEndsTheRun()
{
    QFETCH(QString, how);
    StartupRig rig(sim::Family::ThreeChannel, false, *m_prompts);
    rig.scanDriver([&] {
        ScanDriverType &d = rig.dialog();
        if (how == "close dialog") {
            // Closing the dialog before "OK" ends the whole program run and must not open a main
            // window.
            d.close();
        } else if (how == "escape") {
            QTest::keyClick(&d, Qt::Key_Escape);
        } else {
            // Takes the way through to the main window, which is closed only after the modal loop
            // is over.
            detectAndWait(d);
            QTest::mouseClick(d.ui->ButtonDriverType, Qt::LeftButton);
        }
    });
    if (QTest::currentTestFailed())
        return;

    if (how == "close main") {
        QVERIFY(rig.win->mainApp());
        // Opening the main window hides the dialog, and this must not be mistaken for the operator
        // closing it.
        QVERIFY(rig.endStatuses.isEmpty());
        QVERIFY(rig.win->toolSerial()->watcherRunning());
        rig.win->mainApp()->close();
    } else {
        QVERIFY(!rig.win->mainApp());
    }
    // Exactly one status is expected, so an end reported twice, by the dialog and by the window,
    // would fail here.
    QCOMPARE(rig.endStatuses, QList<int>{0});
    QVERIFY(rig.win->runEnded());
    QCOMPARE(rig.win->endStatus(), 0);
    // The watcher has to be stopped at the end of the run, or it would go on polling for a program
    // that has finished.
    QVERIFY(!rig.win->toolSerial()->watcherRunning());
}

void TestStartup::queuedPromptsDeclineTheUnexpected()
{
    // A separate object, because this test causes unexpected questions on purpose and cleanup()
    // would fail on them in m_prompts.
    QueuedPrompts prompts;
    QVERIFY(!prompts.question(nullptr, "Tip", "Proceed?", Prompts::Decline::Cancel, true));
    // Queued answers have a kind. The question that follows is declined although something is
    // queued, and the path stays there for the directory prompt.
    prompts.queuePath(QueuedPrompts::Kind::Directory, "/tmp");
    // A question does not take a directory's answer.
    QVERIFY(!prompts.question(nullptr, "Tip", "Again?", Prompts::Decline::No, false));
    QCOMPARE(prompts.existingDirectory(nullptr, "Choose", "."), QString("/tmp"));
    prompts.queueAnswer(true);
    QVERIFY(prompts.question(nullptr, "Tip", "Sure?", Prompts::Decline::No, false));
    QCOMPARE(prompts.unexpected(), QStringList({"Tip: Proceed?", "Tip: Again?"}));
    // Three questions and one directory prompt. Declined ones count as shown as well.
    QCOMPARE(prompts.shown().size(), 4);
    QCOMPARE(prompts.unusedAnswers(), 0);
}

void TestStartup::dialogQuestion_data()
{
    QTest::addColumn<int>("decline");
    QTest::addColumn<bool>("yesIsDefault");
    QTest::addColumn<QString>("press"); // "yes", "decline" or "close"
    QTest::addColumn<bool>("answer");

    // The choices go through the table as plain ints and are turned back into Prompts::Decline for
    // the call.
    const int cancel = int(Prompts::Decline::Cancel);
    const int no = int(Prompts::Decline::No);
    QTest::newRow("Yes/Cancel, Yes") << cancel << false << "yes" << true;
    QTest::newRow("Yes/Cancel, Cancel") << cancel << false << "decline" << false;
    // Closing the box without a button must count as declining, whichever decline button it has.
    QTest::newRow("Yes/Cancel, closed") << cancel << false << "close" << false;
    QTest::newRow("Yes/No, No") << no << true << "decline" << false;
    QTest::newRow("Yes/No, closed") << no << true << "close" << false;
}

void TestStartup::dialogQuestion()
{
    QFETCH(int, decline);
    QFETCH(bool, yesIsDefault);
    QFETCH(QString, press);

    const QMessageBox::StandardButton declineButton =
        decline == int(Prompts::Decline::No) ? QMessageBox::No : QMessageBox::Cancel;
    QString title, text;
    QMessageBox::StandardButtons buttons;
    bool defaultIsYes = false;
    bool found = false;
    // Queued before question() is called, since that call blocks until the box is closed. The
    // timer fires in the box's own event loop, where the box is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        found = true;
        // Everything is copied out before the click, because the box may be gone once question()
        // returns.
        title = box->windowTitle();
        text = box->text();
        buttons = box->standardButtons();
        defaultIsYes = box->defaultButton() == box->button(QMessageBox::Yes);
        if (press == "yes")
            QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        else if (press == "decline")
            QTest::mouseClick(box->button(declineButton), Qt::LeftButton);
        else
            box->close();
    });
    DialogPrompts prompts;
    const bool yes = prompts.question(nullptr, "Tip", "CH02 will be enabled. Please confirm.",
                                      Prompts::Decline(decline), yesIsDefault);
    // Shows that the checks below compare values read from a real message box and not the initial
    // ones.
    QVERIFY(found);
    QCOMPARE(title, QString("Tip"));
    QCOMPARE(text, QString("CH02 will be enabled. Please confirm."));
    QCOMPARE(buttons, QMessageBox::Yes | declineButton);
    QCOMPARE(defaultIsYes, yesIsDefault);
    QTEST(yes, "answer");
}

void TestStartup::titleVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("title");
    // A patch number of 0 is left out of the title, while any other is shown, as in the next row.
    QTest::newRow("release") << "0.4.0" << "V0.4";
    QTest::newRow("patch") << "0.4.2" << "V0.4.2";
    QTest::newRow("major") << "1.0.0" << "V1.0";
    // Only the patch number may be dropped. Stripping trailing zeros from the text would turn
    // 1.10.0 into V1.1.
    QTest::newRow("two-digit minor") << "1.10.0" << "V1.10";
}

// The windows' titles show the program's version as "V0.4"; a patch release
// shows its patch number too, so the title never hides which one runs.
void TestStartup::titleVersion()
{
    QFETCH(QString, version);
    QTEST(ProgramVersion::titleOf(version), "title");
}

// Creates a QApplication, which the dialogs and main windows in these tests need.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
