// Tests of the add-on window and its DALI configuration tab: the window is
// built as the opener asks, and its buttons send the exact DALI runs to the
// simulated gear, under the link's lock, and show what came back.

#include "ui/addon/addonfunctions.h"
#include "core/addon/daliconfig.h"
#include "sim/simdevice.h"
#include "sim/simtransport.h"
#include "support/addonwindowrig.h"
#include "core/addon/threadreadalltabdaliconfig.h"
#include "core/link/uartdrv.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QtTest>

#include <atomic>
#include <functional>
#include <future>
#include <thread>

namespace {

// The casts keep the low eight bits of each number, so rows can be written with plain ints from 0
// to 255. The same helper builds the expected log entries and the frames a test tells the port to
// swallow, so both are matched as whole byte strings.
QByteArray frame(int a, int b, int c)
{
    return ToolFrame::make(quint8(a), quint8(b), quint8(c));
}

// Virtual time whose pauses also note whether the link's lock was free
// meanwhile, so a test sees which pauses belong to a run under the lock.
class ProbeClock : public VirtualClock
{
public:
    // `at` is the virtual time at which the pause began, before the clock moved on. `lockFree`
    // tells whether another thread could have taken the link's lock at that moment.
    struct Pause
    {
        qint64 at;
        bool lockFree;
    };

    // Records the pause first and lets the base class advance the time afterwards, so now() still
    // gives the start of the pause. While `lock` is null nothing is recorded and the pause just
    // passes.
    void sleep(int ms) override
    {
        if (QRecursiveMutex *m = lock.load()) {
            // The try has to come from another thread. The mutex is recursive, so the thread that
            // already holds it would be granted it again and a run under the lock would look as if
            // the lock were free. get() waits for the answer, so the state noted is the one at
            // this pause.
            const bool free = std::async(std::launch::async, [m] {
                                  if (!m->tryLock())
                                      return false;
                                  // A mutex must be released by the thread that took it, so this
                                  // happens inside the task and not after get().
                                  m->unlock();
                                  return true;
                              }).get();
            QMutexLocker l(&m_mutex);
            m_pauses.append({now(), free});
        }
        VirtualClock::sleep(ms);
    }
    // Returns a copy made under the mutex, so a test can walk the list while a worker thread may
    // still be adding pauses.
    QList<Pause> pauses() const
    {
        QMutexLocker l(&m_mutex);
        return m_pauses;
    }
    void clearPauses()
    {
        QMutexLocker l(&m_mutex);
        m_pauses.clear();
    }

    // Not owned. It stays null until the rig has built its link, and it is atomic because sleep()
    // may read it on a worker thread while the GUI thread sets it.
    std::atomic<QRecursiveMutex *> lock{nullptr};

private:
    mutable QMutex m_mutex;
    QList<Pause> m_pauses;
};

// The add-on window on a clock that notes the lock's state at each pause.
struct AddonRig : AddonWindowRig
{
    // The same object as the clock handed to the base rig, kept under its own type so that tests
    // can get at the recorded pauses.
    std::shared_ptr<ProbeClock> probe;

    explicit AddonRig(sim::Family family = sim::Family::ThreeChannel)
        : AddonRig(family, std::make_shared<ProbeClock>())
    {
    }
    // The base class is initialised before the member, so it gets its copy of the pointer while
    // `onClock` is still set; the move into `probe` comes after that. Both then share one clock.
    AddonRig(sim::Family family, std::shared_ptr<ProbeClock> onClock)
        : AddonWindowRig(family, onClock), probe(std::move(onClock))
    {
        // The link exists only once the base rig is built, so pauses taken during that
        // construction are not recorded.
        probe->lock = &link->Lock();
    }

    // Opens the window as a main window does; the log starts after it.
    void open(int guiType = 81, int commState = 0)
    {
        openWindow(guiType, commState);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Opening the window already talks to the gear, and a test may have sent presets before
        // it. Clearing both records here lets a test count frames and pauses from its own first
        // click.
        gear->clearFrameLog();
        probe->clearPauses();
    }

    // The gear's settings, set through the program's own exchange.
    void preset(DaliConfig::Setting setting, int dtr0) const
    {
        // This goes out over the link like any other run and leaves frames in the log. Call it
        // before open(), which clears them, when the test compares the log afterwards.
        QVERIFY(DaliConfig::applySetting(*link, setting, dtr0).ok);
    }
};

// The buttons that the read of the whole tab disables while it runs and gives back at its end,
// whether it succeeds or fails. The names must match the widgets' object names letter by letter,
// including odd spellings such as btnControgearFailure.
const QStringList configButtons = {
    "btnSetPoweronLevel", "btnSetSysFailLevel", "btnDimCurve",          "btnFadeTime",
    "btnExFadeTime",      "btnSetFadeRate",     "btnReadGTIN",          "btnReadID",
    "btnControgearFailure", "btnReadLampFailure", "btnReadLampOn",      "btnReadLimitError",
    "btnReadFadeRunning", "btnReadResetState",  "btnReadShortAddr",     "btnReadPowerCycleSeen",
    "btnQueryDALIConfig",
};

// QObject::receivers is protected; this reaches it for the connection checks.
struct Receivers : QObject
{
    static int count(const QObject *o, const char *signal)
    {
        // Naming the protected member through the derived class is what C++ allows here. The
        // resulting pointer has the type of a QObject member, so it can be applied to any QObject
        // and `o` need not be a Receivers.
        return (o->*(&Receivers::receivers))(signal);
    }
};

} // namespace

// A test that needs the window builds its own AddonRig, so the gear's settings, the virtual clock
// and the frame log start afresh in each data row and the rows can run in any order or alone.
class TestAddon : public QObject
{
    Q_OBJECT

private slots:
    void multiplierItemsNameTheGearsSteps();
    void construction_data();
    void construction();
    void familyAdaptations_data();
    void familyAdaptations();
    void broadcastWay_data();
    void broadcastWay();
    void everyControlConnectedOnce();

    void namedSettingFrames_data();
    void namedSettingFrames();
    void settings_data();
    void settings();
    void settingFailures_data();
    void settingFailures();
    void emptyItemSendsNothing();
    void answerChecks_data();
    void answerChecks();

    void statusFlags_data();
    void statusFlags();
    void directCommands_data();
    void directCommands();

    void bank0Reads_data();
    void bank0Reads();
    void allTabRead_data();
    void allTabRead();
    void allTabReadFailsAtDimCurve();
    void readBackWithoutItem();
    void closeWhileWorkerRuns_data();
    void closeWhileWorkerRuns();
};

// ---------------------------------------------------------------- the frame

void TestAddon::construction_data()
{
    QTest::addColumn<int>("enableByte"); // -1: the location does not answer
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enableUsable");
    QTest::addColumn<bool>("disableUsable");
    // Only the button that would change the state is usable: with enable byte 0 that is Enable,
    // with 7 it is Disable.
    QTest::newRow("CLO disabled") << 0 << "Extra functions tab" << true << false;
    QTest::newRow("CLO enabled") << 7 << "Extra functions tab" << false << true;
    // When the state cannot be read, neither button can be ruled out, so both stay usable and the
    // status line reports the failure.
    QTest::newRow("enable byte unreadable") << -1 << "Initialize CLO module failed." << true
                                            << true;
}

void TestAddon::multiplierItemsNameTheGearsSteps()
{
    // Each multiplier item must name the fade step the gear applies for its
    // code (0 ms, 100 ms, 1 s, 10 s), so the operator gets the fade they chose.
    const QStringList steps = {"0ms", "100ms", "1s", "10s"};
    AddonRig rig;
    rig.open();
    auto *multiplier = rig.w<QComboBox>("comboBoxExFadeTimeMultiplier");
    // The count must match before the loop, which indexes `steps` with the item number. It also
    // makes sure that no code above 3 is offered.
    QCOMPARE(multiplier->count(), steps.size());
    for (int i = 0; i < steps.size(); ++i) {
        QCOMPARE(multiplier->itemText(i), QString("%1 (%2)").arg(i).arg(steps[i]));
        // Base item 0 gives a low nibble of 0, so the byte sent holds the multiplier alone. Item
        // 2, for example, sends 0x20, and the shift by four below brings back 2.
        rig.w<QComboBox>("comboBoxExFadeTimeBase")->setCurrentIndex(0);
        multiplier->setCurrentIndex(i);
        rig.click("btnExFadeTime");
        QCOMPARE(rig.gear->extendedFadeTime() >> 4, i);
    }
}

void TestAddon::construction()
{
    QFETCH(int, enableByte);
    QFETCH(QString, text);
    QFETCH(bool, enableUsable);
    QFETCH(bool, disableUsable);
    AddonRig rig;
    // This must come before open(), because the window reads the location while it is being built
    // and sets the two buttons and the status text from it.
    rig.gear->setMemory(5, 3, enableByte);
    rig.open();
    QCOMPARE(rig.window->windowTitle(), QString("Add-on functions"));
    QCOMPARE(rig.status(), text);
    QCOMPARE(rig.w<QPushButton>("btnCLOEnable")->isEnabled(), enableUsable);
    QCOMPARE(rig.w<QPushButton>("btnCLODisable")->isEnabled(), disableUsable);
    QCOMPARE(rig.w<QTabWidget>("tabWidget")->currentIndex(), 0);
    QCOMPARE(rig.w<QTabWidget>("tabWidget_2")->currentIndex(), 0);
    QCOMPARE(rig.w<QTabWidget>("tabWidget_3")->currentIndex(), 0);
    for (int k = 1; k <= 8; ++k)
        QCOMPARE(rig.w<QSpinBox>(QString("spinBoxCLOPercent%1").arg(k))->minimum(), 50);
    for (int k = 1; k <= 3; ++k)
        QVERIFY(!rig.w<QLineEdit>(QString("lineEditCLOCurrentTimes%1").arg(k))->isReadOnly());
    QCOMPARE(rig.window->minimumSize(), QSize(771, 500));
    QCOMPARE(rig.window->maximumSize(), QSize(900, 900));
}

void TestAddon::familyAdaptations_data()
{
    QTest::addColumn<int>("guiType");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<QStringList>("labels"); // label_69, label_71, label_73
    // The second and the third channel, each with its field and its two labels. A single-channel
    // driver hides both sets, while the first set stays.
    const QStringList all = {"lineEditCLOCurrentTimes2", "lineEditCLOCurrentTimes3", "label_71",
                             "label_73", "label_75", "label_78"};
    QTest::newRow("three-channel") << 81 << QStringList()
                                   << QStringList{"CH1 start time", "CH2 start time",
                                                  "CH3 start time"};
    QTest::newRow("single-channel") << 86 << all
                                    << QStringList{"CH1 start time", "CH2 start time",
                                                   "CH3 start time"};
    // The middle set is hidden and the third one is relabelled, so the second channel of such a
    // driver appears in the third field under the text \"CH2 start time\".
    QTest::newRow("two-channel") << 6029
                                 << QStringList{"lineEditCLOCurrentTimes2", "label_71", "label_75"}
                                 << QStringList{"CH1 start time", "CH2 start time",
                                                "CH2 start time"};
    // A code the window has no special case for gets the three-channel layout.
    QTest::newRow("other family code") << 5 << QStringList()
                                       << QStringList{"CH1 start time", "CH2 start time",
                                                      "CH3 start time"};
}

void TestAddon::familyAdaptations()
{
    QFETCH(int, guiType);
    QFETCH(QStringList, hidden);
    QFETCH(QStringList, labels);
    AddonRig rig;
    rig.open(guiType);
    QCOMPARE(rig.window->guiType(), guiType);
    // Includes the three widgets of the first channel, which are in no row's hidden list, so the
    // loop also proves that they are left showing.
    const QStringList group = {"lineEditCLOCurrentTimes1", "label_69", "label_51",
                               "lineEditCLOCurrentTimes2", "label_71", "label_75",
                               "lineEditCLOCurrentTimes3", "label_73", "label_78"};
    // isHidden() tells whether the widget itself was hidden. isVisible() would not do, as it is
    // also false for a widget on a tab that is not the current one.
    for (const QString &name : group)
        QVERIFY2(rig.w<QWidget>(name)->isHidden() == hidden.contains(name), qPrintable(name));
    QCOMPARE(rig.w<QLabel>("label_69")->text(), labels[0]);
    QCOMPARE(rig.w<QLabel>("label_71")->text(), labels[1]);
    QCOMPARE(rig.w<QLabel>("label_73")->text(), labels[2]);
}

void TestAddon::broadcastWay_data()
{
    QTest::addColumn<int>("commState");
    QTest::addColumn<int>("stored");
    QTest::newRow("normal") << 0 << 0;
    QTest::newRow("broadcast") << 1 << 1;
    // Whatever is not 0 is stored as 1, so commState() gives back 1 here and not the 2 passed in.
    QTest::newRow("any other value") << 2 << 1;
}

void TestAddon::broadcastWay()
{
    QFETCH(int, commState);
    QFETCH(int, stored);
    AddonRig rig;
    rig.open(81, commState);
    QCOMPARE(rig.window->commState(), stored);
    auto *tabs = rig.w<QTabWidget>("tabWidget");
    const QStringList titles = {"DALI Config", "Part 251", "Part 252", "Part 253",
                                "Constant lumen output", "Smart timer dim"};
    for (int i = 0; i < tabs->count(); ++i) {
        QCOMPARE(tabs->tabText(i), titles[i]);
        // In the normal way every tab shows. In broadcast the first four are hidden and those at
        // index 4 and 5 remain, which is why the current tab checked below must be 4 and not the
        // default 0.
        QCOMPARE(tabs->isTabVisible(i), !stored || i >= 4);
    }
    QCOMPARE(tabs->currentIndex(), stored ? 4 : 0);
    // These buttons need an answer and are disabled in broadcast; the write buttons below stay
    // usable in both ways.
    for (const char *read : {"btnReadCLO", "btnReadCLOCurrentTime_2", "btnReadSTDMode",
                             "btnReadSTD"})
        QCOMPARE(rig.w<QPushButton>(read)->isEnabled(), !stored);
    for (const char *write : {"btnWriteCLO", "btnWriteCLOCurrentTime", "btnWriteSTDMode",
                              "btnWriteSTD"})
        QVERIFY(rig.w<QPushButton>(write)->isEnabled());
}

void TestAddon::everyControlConnectedOnce()
{
    AddonRig rig;
    rig.open();
    // Qt wires some widgets to themselves; count only what the window added.
    const QPushButton freshButton;
    const QSpinBox freshSpin;
    const QTimeEdit freshTime;
    const QComboBox freshCombo;
    // The receivers of the window's widget less those of a bare widget of the same type. If a bare
    // spin box had one receiver of its own and the window's had two, the result would be 1, the
    // window's own connection.
    const auto added = [](const QObject *o, const QObject &fresh, const char *signal) {
        return Receivers::count(o, signal) - Receivers::count(&fresh, signal);
    };

    const auto buttons = rig.window->findChildren<QPushButton *>();
    // Pins the number of push buttons so that one added to or dropped from the form is noticed.
    // Change it together with the form.
    QCOMPARE(buttons.size(), 111);
    for (const QPushButton *b : buttons) {
        const QByteArray n = b->objectName().toLatin1();
        // The handlers hang on released(). A second connection, or one on clicked() or pressed()
        // as well, would make one click send its run twice, so those two must have none.
        QVERIFY2(added(b, freshButton, SIGNAL(released())) == 1, n);
        QVERIFY2(added(b, freshButton, SIGNAL(clicked(bool))) == 0, n);
        QVERIFY2(added(b, freshButton, SIGNAL(pressed())) == 0, n);
    }
    for (const QSpinBox *s : rig.window->findChildren<QSpinBox *>()) {
        const QString n = s->objectName();
        // Only the spin boxes with these name prefixes react while their value changes. The others
        // are read when their button is clicked, so a connection on them would be an error.
        const bool starts = n.startsWith("spinBoxCLO") || n.startsWith("spinBoxSTDPercent");
        QVERIFY2(added(s, freshSpin, SIGNAL(valueChanged(int))) == (starts ? 1 : 0),
                 qPrintable(n));
    }
    const auto times = rig.window->findChildren<QTimeEdit *>();
    QCOMPARE(times.size(), 5);
    for (const QTimeEdit *t : times)
        QCOMPARE(added(t, freshTime, SIGNAL(timeChanged(QTime))), 1);
    for (const QComboBox *c : rig.window->findChildren<QComboBox *>())
        QVERIFY2(added(c, freshCombo, SIGNAL(currentIndexChanged(int)))
                     == (c->objectName() == "ComBoxSTDMode" ? 1 : 0),
                 qPrintable(c->objectName()));
}

// ---------------------------------------------------------------- settings

void TestAddon::namedSettingFrames_data()
{
    QTest::addColumn<QByteArray>("named");
    QTest::addColumn<QByteArray>("bytes");
    using namespace DaliConfig;
    // The expected bytes are written out as numbers, so a wrong value in a named frame cannot hide
    // behind the same name on both sides.
    const auto row = [](const char *name, const QByteArray &named, int a, int b, int c) {
        QTest::newRow(name) << named << frame(a, b, c);
    };
    // A set command comes as two frames that differ in the last byte, 2 and then 1, and go out in
    // that order. The queries end in 3.
    row("CMDSetPowerOnLevel2", CMDSetPowerOnLevel2(), 255, 45, 2);
    row("CMDSetPowerOnLevel1", CMDSetPowerOnLevel1(), 255, 45, 1);
    row("CMDQueryPowerOnLevel", CMDQueryPowerOnLevel(), 255, 163, 3);
    row("CMDSetSysFailLevel2", CMDSetSysFailLevel2(), 255, 44, 2);
    row("CMDSetSysFailLevel1", CMDSetSysFailLevel1(), 255, 44, 1);
    row("CMDQuerySysFailureLevel", CMDQuerySysFailureLevel(), 255, 164, 3);
    row("CMDSelectDimCurve2", CMDSelectDimCurve2(), 255, 227, 2);
    row("CMDSelectDimCurve1", CMDSelectDimCurve1(), 255, 227, 1);
    row("CMDQueryDimCurve", CMDQueryDimCurve(), 255, 238, 3);
    row("CMDSetFadeTime2", CMDSetFadeTime2(), 255, 46, 2);
    row("CMDSetFadeTime1", CMDSetFadeTime1(), 255, 46, 1);
    row("CMDQueryFadeTime", CMDQueryFadeTime(), 255, 165, 3);
    row("CMDSetExFadeTime2", CMDSetExFadeTime2(), 255, 48, 2);
    row("CMDSetExFadeTime1", CMDSetExFadeTime1(), 255, 48, 1);
    row("CMDQueryExFadeTime", CMDQueryExFadeTime(), 255, 168, 3);
    // Fade rate has no query of its own. It is read back with CMDQueryFadeTime, whose answer holds
    // the fade time in the high nibble and the fade rate in the low one.
    row("CMDSetFadeRate2", CMDSetFadeRate2(), 255, 47, 2);
    row("CMDSetFadeRate1", CMDSetFadeRate1(), 255, 47, 1);
}

void TestAddon::namedSettingFrames()
{
    QFETCH(QByteArray, named);
    QFETCH(QByteArray, bytes);
    QCOMPARE(named, bytes);
}

void TestAddon::settings_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("value"); // spin value or item index
    QTest::addColumn<QString>("input2");
    QTest::addColumn<int>("value2");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<QString>("progress");
    QTest::addColumn<QString>("success");
    QTest::addColumn<QString>("gearValue");
    QTest::addColumn<int>("stored");

    // The pattern of a setting: the value goes out first in the frame that starts with 163, then
    // the two set frames, then the query that reads the value back. The success text depends on
    // that last answer.
    QTest::newRow("power on level MASK")
        << "btnSetPoweronLevel" << "spinBoxPoweronLevel" << 255 << "" << 0
        << QList<QByteArray>{frame(163, 255, 1), frame(255, 45, 2), frame(255, 45, 1),
                             frame(255, 163, 3)}
        << "Set power on level to level 255" << "Set power on level to level 255 successfully."
        << "powerOn" << 255;
    QTest::newRow("system failure level 200")
        << "btnSetSysFailLevel" << "spinBoxSysFailLevel" << 200 << "" << 0
        << QList<QByteArray>{frame(163, 200, 1), frame(255, 44, 2), frame(255, 44, 1),
                             frame(255, 164, 3)}
        << "Set system failure level." << "Set system failure level to level 200 successfully."
        << "sysFail" << 200;
    // The curve commands belong to a device type, so frame(193, 6, 1) has to precede them. It is
    // sent twice, once before the pair of set frames and again before the query, which makes six
    // frames instead of four.
    QTest::newRow("dimming curve linear")
        << "btnDimCurve" << "comboBoxDimCurve" << 1 << "" << 0
        << QList<QByteArray>{frame(163, 1, 1), frame(193, 6, 1), frame(255, 227, 2),
                             frame(255, 227, 1), frame(193, 6, 1), frame(255, 238, 3)}
        << "Select dimming curve" << "Select dim curve to Linear successfully." << "curve" << 1;
    QTest::newRow("fade time 7 (5.7s)")
        << "btnFadeTime" << "comboBoxFadeTime" << 7 << "" << 0
        << QList<QByteArray>{frame(163, 7, 1), frame(255, 46, 2), frame(255, 46, 1),
                             frame(255, 165, 3)}
        << "Set fade time." << "Set fade time successfully." << "fadeTime" << 7;
    // The base index goes into the low nibble and the multiplier into the high one: 15 + 2 * 16 =
    // 47, or 0x2F. Index 15 stands for a base of 16, hence the row's name.
    QTest::newRow("extended fade time 16 x 1s")
        << "btnExFadeTime" << "comboBoxExFadeTimeBase" << 15 << "comboBoxExFadeTimeMultiplier"
        << 2
        << QList<QByteArray>{frame(163, 47, 1), frame(255, 48, 2), frame(255, 48, 1),
                             frame(255, 168, 3)}
        << "Set extended fade time." << "Set extended fade time succesfully." << "exFade" << 47;
    // The list starts at rate 1, as rate 0 has no item, so the value sent is the index plus one:
    // item 0 sends 1.
    QTest::newRow("fade rate 1 (358steps/s)")
        << "btnSetFadeRate" << "comboBoxFadeRateStep" << 0 << "" << 0
        << QList<QByteArray>{frame(163, 1, 1), frame(255, 47, 2), frame(255, 47, 1),
                             frame(255, 165, 3)}
        << "Set fade rate." << "Set fade rate successfully." << "fadeRate" << 1;
}

void TestAddon::settings()
{
    QFETCH(QString, button);
    QFETCH(QString, input);
    QFETCH(int, value);
    QFETCH(QString, input2);
    QFETCH(int, value2);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(QString, progress);
    QFETCH(QString, success);
    QFETCH(QString, gearValue);
    QFETCH(int, stored);

    AddonRig rig;
    rig.open();
    // A row names either a spin box or a combo box. findChild() gives null when no spin box has
    // that name, and the value is then taken as an item index.
    const auto setInput = [&](const QString &name, int v) {
        if (auto *spin = rig.window->findChild<QSpinBox *>(name))
            spin->setValue(v);
        else
            rig.w<QComboBox>(name)->setCurrentIndex(v);
    };
    setInput(input, value);
    if (!input2.isEmpty())
        setInput(input2, value2);

    // While the run goes out (in the GUI thread) the label shows the
    // progress text and the button and its input are disabled.
    QString shownDuringRun;
    // Starts as true, and the text above starts empty, so the checks after the click fail if the
    // hook never ran.
    bool usableDuringRun = true;
    // Runs at each write, so what is kept comes from the last frame of the run. The controls must
    // therefore stay disabled up to the query and not just at the start.
    rig.port->onWrite = [&](const QByteArray &) {
        shownDuringRun = rig.status();
        usableDuringRun = rig.w<QPushButton>(button)->isEnabled()
                          || rig.w<QWidget>(input)->isEnabled();
    };
    const qint64 t0 = rig.clock->now();
    rig.click(button);
    // The hook refers to locals declared after `rig`, which are destroyed before it. Removing the
    // hook here keeps a later write from touching them.
    rig.port->onWrite = nullptr;
    QCOMPARE(shownDuringRun, progress);
    QVERIFY(!usableDuringRun);

    QCOMPARE(rig.frames(), frames);
    QCOMPARE(rig.status(), success);
    const auto log = rig.gear->frameLog();
    const bool powerOn = button == "btnSetPoweronLevel";
    // The power-on run sends its first frame at once; the others pause for 100 ms first. The fade
    // time row, for instance, has its frames at 100, 200, 300 and 400 ms after the click.
    QCOMPARE(log.first().timeMs - t0, powerOn ? 0 : 100);
    for (int i = 1; i < log.size(); ++i)
        QCOMPARE(log[i].timeMs - log[i - 1].timeMs, 100);
    // From DTR0 to the end of the reply poll the lock is never let go.
    const auto pauses = rig.probe->pauses();
    QVERIFY(!pauses.isEmpty());
    for (int i = 0; i < pauses.size(); ++i) {
        // The pause before the first frame is taken before the lock and must leave it free for
        // others. The power-on run has no such pause, so all of its pauses must find the lock
        // held.
        const bool leading = !powerOn && i == 0;
        QVERIFY2(pauses[i].lockFree == leading, qPrintable(QString::number(i)));
    }
    QVERIFY(rig.w<QPushButton>(button)->isEnabled());
    QVERIFY(rig.w<QWidget>(input)->isEnabled());

    const QMap<QString, int> gear{{"powerOn", rig.gear->powerOnLevel()},
                                  {"sysFail", rig.gear->systemFailureLevel()},
                                  {"curve", rig.gear->dimmingCurve()},
                                  {"fadeTime", rig.gear->fadeTime()},
                                  {"exFade", rig.gear->extendedFadeTime()},
                                  {"fadeRate", rig.gear->fadeRate()}};
    // value() gives 0 for an unknown key. Every row expects something other than 0, so a mistyped
    // key fails here; keep that in mind when adding a row.
    QCOMPARE(gear.value(gearValue), stored);
}

void TestAddon::settingFailures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("frameCount");
    // With no gear the run still sends all four frames and fails only because the query brings no
    // answer.
    QTest::newRow("no gear answers") << "silent" << "btnSetSysFailLevel"
                                     << "Set system failure level failed." << 4;
    QTest::newRow("tool reports failure") << "status" << "btnDimCurve"
                                          << "Select dim curve failed." << 6;
    // The port swallows the query, so it is missing from the gear's log: of the four frames, three
    // are left.
    QTest::newRow("query swallowed") << "swallow" << "btnSetFadeRate" << "Set fade rate failed."
                                     << 3;
    QTest::newRow("tool unplugged") << "unplugged" << "btnSetPoweronLevel"
                                    << "Set power on level failed." << 0;
    QTest::newRow("tool lost") << "lost" << "btnExFadeTime" << "Set extended fade time failed."
                               << 0;
}

void TestAddon::settingFailures()
{
    QFETCH(QString, fault);
    QFETCH(QString, button);
    QFETCH(QString, text);
    QFETCH(int, frameCount);
    AddonRig rig(fault == "silent" ? sim::Family::NoGear : sim::Family::ThreeChannel);
    rig.open();
    // A failed run must not write anything into the inputs. The system failure box stands for them
    // here and is compared again after the click.
    const int before = rig.w<QSpinBox>("spinBoxSysFailLevel")->value();
    sim::Faults f;
    // The fault is set after open(), so that the window is built on a working tool and only the
    // run under test meets it.
    if (fault == "status") {
        f.statusByte = 2;
        rig.gear->setFaults(f);
    } else if (fault == "swallow") {
        rig.port->silenced = frame(255, 165, 3);
    } else if (fault == "unplugged") {
        rig.transport->unplug("ttyUSB0");
    } else if (fault == "lost") {
        // Only the link's flag changes while the port itself is still there. No frame may go out
        // all the same.
        rig.link->ConnectedState = false;
    }
    rig.click(button);
    QCOMPARE(rig.status(), text);
    QCOMPARE(rig.frames().size(), frameCount);
    QVERIFY(rig.w<QPushButton>(button)->isEnabled());
    QCOMPARE(rig.w<QSpinBox>("spinBoxSysFailLevel")->value(), before);
}

void TestAddon::emptyItemSendsNothing()
{
    // A value read from the driver that has no item leaves its box empty; the
    // button then asks for a choice instead of sending a made-up value.
    AddonRig rig;
    rig.open();
    rig.w<QComboBox>("comboBoxFadeRateStep")->setCurrentIndex(-1);
    rig.click("btnSetFadeRate");
    QCOMPARE(rig.status(), QString("Select a fade rate first."));
    // The base box keeps its item, so the message has to name the multiplier as the choice that is
    // missing.
    rig.w<QComboBox>("comboBoxExFadeTimeMultiplier")->setCurrentIndex(-1);
    rig.click("btnExFadeTime");
    QCOMPARE(rig.status(), QString("Select an extended fade time multiplier first."));
    rig.w<QComboBox>("comboBoxDimCurve")->setCurrentIndex(-1);
    rig.click("btnDimCurve");
    QCOMPARE(rig.status(), QString("Select a dimming curve first."));
    // One check at the end covers all three clicks, since the log was last cleared in open().
    QVERIFY(rig.frames().isEmpty());
}

void TestAddon::answerChecks_data()
{
    using S = DaliConfig::Setting;
    QTest::addColumn<int>("setting");
    QTest::addColumn<int>("dtr0");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("ok");
    QTest::newRow("power on 255 back") << int(S::PowerOnLevel) << 255 << 255 << true;
    QTest::newRow("power on differs") << int(S::PowerOnLevel) << 254 << 255 << false;
    // The answer carries two settings: 0x71 has 7 in the high nibble, the fade time, and 1 in the
    // low one, the fade rate. The next row swaps them, so a check on the wrong nibble would accept
    // it.
    QTest::newRow("fade time in high bits") << int(S::FadeTime) << 7 << 0x71 << true;
    QTest::newRow("fade time in low bits") << int(S::FadeTime) << 7 << 0x17 << false;
    QTest::newRow("fade rate in low bits") << int(S::FadeRate) << 1 << 0x71 << true;
    QTest::newRow("fade rate differs") << int(S::FadeRate) << 2 << 0x71 << false;
    QTest::newRow("extended 47") << int(S::ExtendedFadeTime) << 47 << 0x2F << true;
    // 0x0F has the right base of 15 but multiplier 0 where 47 (0x2F) has 2. The extended fade time
    // must match as a whole byte.
    QTest::newRow("extended nibble only") << int(S::ExtendedFadeTime) << 47 << 0x0F << false;
    QTest::newRow("curve log") << int(S::DimmingCurve) << 0 << 0 << true;
    // The value asked for is 0 on purpose: an answer that did not come (-1) must not be taken for
    // a level of 0.
    QTest::newRow("no answer") << int(S::SystemFailureLevel) << 0 << -1 << false;
}

void TestAddon::answerChecks()
{
    QFETCH(int, setting);
    QFETCH(int, dtr0);
    QFETCH(int, answer);
    QFETCH(bool, ok);
    QCOMPARE(DaliConfig::checkAnswer(DaliConfig::Setting(setting), dtr0, answer), ok);
}

// ---------------------------------------------------------------- status and commands

void TestAddon::statusFlags_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("combo");
    QTest::addColumn<int>("index");
    // The rows follow the bits of the DALI status byte from bit 0 up to bit 7. The byte read in
    // the test is 0x84 = 0x80 + 0x04, so only bit 2 (lamp on) and bit 7 (power cycle seen) expect
    // item 1.
    QTest::newRow("control gear failure") << "btnControgearFailure" << "comboBoxCtrlGearFailure"
                                          << 0;
    QTest::newRow("lamp failure") << "btnReadLampFailure" << "comboBoxLampFailure" << 0;
    QTest::newRow("lamp on") << "btnReadLampOn" << "comboBoxLampOn" << 1;
    QTest::newRow("limit error") << "btnReadLimitError" << "comboBoxLimitError" << 0;
    QTest::newRow("fade running") << "btnReadFadeRunning" << "comboBoxFadeRunning" << 0;
    QTest::newRow("reset state") << "btnReadResetState" << "comboBoxResetState" << 0;
    QTest::newRow("short address") << "btnReadShortAddr" << "comboBoxShortAddr" << 0;
    QTest::newRow("power cycle seen") << "btnReadPowerCycleSeen" << "comboBoxPowerCycleSeen"
                                      << 1;
}

void TestAddon::statusFlags()
{
    QFETCH(QString, button);
    QFETCH(QString, combo);
    QFETCH(int, index);
    AddonRig rig;
    // Lamp on and power cycle seen: a gear with an address, out of its reset state.
    rig.gear->setShortAddress(3);
    // Together with the address above, this keeps the reset-state and missing-address bits (5 and
    // 6) clear, which the exact text with 0x84 below relies on.
    rig.preset(DaliConfig::Setting::FadeTime, 4);
    rig.open();
    // Start every box on the other item, so each must be set by its own bit.
    for (auto *c : rig.window->findChildren<QComboBox *>())
        if (c->count() == 2 && c->itemText(1) == "YES")
            c->setCurrentIndex(1 - index);
    rig.click(button);
    QCOMPARE(rig.status(), QString("Read status 0x84 successfully."));
    QCOMPARE(rig.frames(), QList<QByteArray>{frame(255, 144, 3)});
    QCOMPARE(rig.w<QComboBox>(combo)->currentIndex(), index);
    QCOMPARE(rig.w<QComboBox>(combo)->currentText(), QString(index ? "YES" : "NO"));

    // No answer: the box keeps what it showed.
    rig.port->silenced = frame(255, 144, 3);
    // Moves the box off the value just read. If the failed read wrote the old result again, or a
    // default equal to it, the last check would show it.
    rig.w<QComboBox>(combo)->setCurrentIndex(1 - index);
    rig.click(button);
    QCOMPARE(rig.status(), QString("Read status failed."));
    QCOMPARE(rig.w<QComboBox>(combo)->currentIndex(), 1 - index);
}

void TestAddon::directCommands_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("level"); // gear's actual level afterwards
    // In DALI the lowest bit of the address byte tells a direct level (0) from a command (1). Both
    // address everyone here, so the level goes out with 254 and the commands below with 255.
    QTest::newRow("DAPC") << "btnDAPC" << frame(254, 100, 1) << "DAPC to level 100"
                          << "DAPC to level 100 failed." << 100;
    QTest::newRow("Off") << "btnOff" << frame(255, 0, 1) << "Turn off the LED"
                         << "Turn off the LED failed." << 0;
    QTest::newRow("Recall max") << "btnRecallMaxLevel" << frame(255, 5, 1) << "Recall max level"
                                << "Recall max level failed." << 254;
    QTest::newRow("Recall min") << "btnRecallMinLevel" << frame(255, 6, 1) << "Recall min level"
                                << "Recall min level failed." << 1;
    // -1 leaves the level unchecked for Up and Down; their rows check only the frame and the
    // texts.
    QTest::newRow("Down") << "btnDown" << frame(255, 2, 1) << "Down" << "Down failed." << -1;
    QTest::newRow("Up") << "btnUP" << frame(255, 1, 1) << "Up" << "Up failed." << -1;
}

void TestAddon::directCommands()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, sent);
    QFETCH(QString, text);
    QFETCH(QString, failure);
    QFETCH(int, level);
    AddonRig rig;
    rig.open();
    // Set in every row, though only the DAPC frame carries the 100.
    rig.w<QSpinBox>("spinBoxDAPCLevel")->setValue(100);
    rig.click(button);
    QCOMPARE(rig.frames(), QList<QByteArray>{sent});
    QCOMPARE(rig.status(), text);
    if (level >= 0)
        QCOMPARE(rig.gear->actualLevel(), level);

    // The tool's acknowledgement must not pass for the next query's reply:
    // the status read right after still sees the gear's own status byte.
    rig.click("btnReadLampOn");
    // The expected byte is asked from the gear, because its lamp-on bit depends on the command
    // before: after Off it differs from what it is after Recall max.
    QCOMPARE(rig.status(),
             QString("Read status 0x%1 successfully.").arg(rig.gear->statusByte(), 0, 16));

    rig.transport->unplug("ttyUSB0");
    rig.click(button);
    QCOMPARE(rig.status(), failure);
}

// ---------------------------------------------------------------- workers

void TestAddon::bank0Reads_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("first");
    QTest::addColumn<QList<int>>("bytes"); // -1: location does not answer
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("text");
    // The six bytes from location 3 on are joined with the highest first: 1 * 256 + 2 = 258, which
    // the status line shows as 0x102 and the field in decimal.
    QTest::newRow("GTIN 258") << "btnReadGTIN" << "lineEditGTIN" << 3
                              << QList<int>{0, 0, 0, 0, 1, 2} << "258"
                              << "Read GTIN 0x102 successfully.";
    // The value is above 2^63 - 1, so it comes out right only if it is kept and printed as an
    // unsigned 64-bit number.
    QTest::newRow("ID over 63 bits")
        << "btnReadID" << "lineEditID" << 11
        << QList<int>{0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10} << "18364758544493064720"
        << "Read ID 0xfedcba9876543210 successfully.";
    // The third location after the first, 6, does not answer. The bytes already read must not
    // appear as a partial number, so the field keeps its zeros.
    QTest::newRow("GTIN fails at its 4th byte")
        << "btnReadGTIN" << "lineEditGTIN" << 3 << QList<int>{1, 2, 3, -1, 5, 6}
        << "000000000000" << "Read GTIN failed.";
    QTest::newRow("ID fails at its last byte")
        << "btnReadID" << "lineEditID" << 11 << QList<int>{1, 2, 3, 4, 5, 6, 7, -1}
        << "000000000000" << "Read ID failed.";
}

void TestAddon::bank0Reads()
{
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(int, first);
    QFETCH(QList<int>, bytes);
    QFETCH(QString, shown);
    QFETCH(QString, text);
    AddonRig rig;
    rig.setBytes(0, first, bytes);
    rig.open();
    rig.click(button);
    // The click returns while the worker is still reading. Its result reaches the window through
    // the event loop, which first runs in QTRY_COMPARE below, so the progress text and the
    // disabled button can be checked here.
    QCOMPARE(rig.status(), QString(button == "btnReadGTIN" ? "Reading GTIN..." : "Reading ID..."));
    QVERIFY(!rig.w<QPushButton>(button)->isEnabled());
    QTRY_COMPARE(rig.status(), text);
    QCOMPARE(rig.w<QLineEdit>(field)->text(), shown);
    QVERIFY(rig.w<QPushButton>(button)->isEnabled());

    // Ascending locations of bank 0, 0.1 s apart, none after a failed one.
    QList<int> locations;
    qint64 lastRead = -1;
    for (const auto &f : rig.gear->frameLog()) {
        // Of the three frames of a bank read, the one starting with 163 carries the location in
        // its second byte.
        if (quint8(f.bytes[0]) == 163)
            locations.append(quint8(f.bytes[1]));
        if (f.bytes == frame(255, 197, 3)) {
            // The first read has nothing before it to measure from. After that, one query follows
            // the last by 400 ms of virtual time.
            if (lastRead >= 0)
                QCOMPARE(f.timeMs - lastRead, 200 + 100 + 100);
            lastRead = f.timeMs;
        }
    }
    const int failed = bytes.indexOf(-1);
    // A failed location is still asked for, so it counts. With the GTIN failing at index 3 that
    // makes 4 reads, locations 3 to 6; without a failure indexOf() gives -1 and all bytes are
    // read.
    const int reads = failed < 0 ? bytes.size() : failed + 1;
    QList<int> expected;
    for (int i = 0; i < reads; ++i)
        expected.append(first + i);
    QCOMPARE(locations, expected);
}

void TestAddon::allTabRead_data()
{
    QTest::addColumn<int>("exFade");
    QTest::addColumn<int>("baseIndex");
    QTest::addColumn<int>("multiplierIndex");
    // 0x2F splits into the low nibble 15, the base index, and the high nibble 2, the multiplier.
    // In the next row 0x4A gives 10 and 4.
    QTest::newRow("base 16 x 1s") << 0x2F << 15 << 2;
    // Multiplier 4 (one minute) has no item: the box stays empty.
    QTest::newRow("multiplier without item") << 0x4A << 10 << -1;
}

void TestAddon::allTabRead()
{
    QFETCH(int, exFade);
    QFETCH(int, baseIndex);
    QFETCH(int, multiplierIndex);
    using S = DaliConfig::Setting;
    AddonRig rig;
    rig.preset(S::PowerOnLevel, 200);
    rig.preset(S::SystemFailureLevel, 100);
    rig.preset(S::DimmingCurve, 1);
    rig.preset(S::FadeTime, 7);
    rig.preset(S::FadeRate, 1);
    rig.preset(S::ExtendedFadeTime, exFade);
    rig.gear->setShortAddress(3);
    rig.setBytes(0, 3, {0, 0, 0, 0, 1, 2});
    // The 1 has two bytes after it, so the ID is 1 * 65536. Like the other values here, it differs
    // from what an untouched box shows.
    rig.setBytes(0, 11, {0, 0, 0, 0, 0, 1, 0, 0});
    rig.open();

    rig.click("btnQueryDALIConfig");
    QCOMPARE(rig.status(),
             QString("Reading all DALI config parameters. Please wait some seconds."));
    QTRY_COMPARE(rig.status(), QString("Read status successfully."));

    QCOMPARE(rig.w<QSpinBox>("spinBoxPoweronLevel")->value(), 200);
    QCOMPARE(rig.w<QSpinBox>("spinBoxSysFailLevel")->value(), 100);
    QCOMPARE(rig.w<QComboBox>("comboBoxDimCurve")->currentText(), QString("Linear"));
    QCOMPARE(rig.w<QComboBox>("comboBoxFadeTime")->currentText(), QString("7 (5.7s)"));
    QCOMPARE(rig.w<QComboBox>("comboBoxFadeRateStep")->currentText(),
             QString("1 (358steps/s)"));
    QCOMPARE(rig.w<QComboBox>("comboBoxExFadeTimeBase")->currentIndex(), baseIndex);
    QCOMPARE(rig.w<QComboBox>("comboBoxExFadeTimeMultiplier")->currentIndex(), multiplierIndex);
    QCOMPARE(rig.w<QLineEdit>("lineEditGTIN")->text(), QString("258"));
    QCOMPARE(rig.w<QLineEdit>("lineEditID")->text(), QString("65536"));
    // Status byte 0x84: lamp on and power cycle seen.
    const QMap<QString, QString> flags{
        {"comboBoxCtrlGearFailure", "NO"}, {"comboBoxLampFailure", "NO"},
        {"comboBoxLampOn", "YES"},         {"comboBoxLimitError", "NO"},
        {"comboBoxFadeRunning", "NO"},     {"comboBoxResetState", "NO"},
        {"comboBoxShortAddr", "NO"},       {"comboBoxPowerCycleSeen", "YES"}};
    for (auto it = flags.cbegin(); it != flags.cend(); ++it)
        QVERIFY2(rig.w<QComboBox>(it.key())->currentText() == it.value(), qPrintable(it.key()));
    for (const QString &b : configButtons)
        QVERIFY2(rig.w<QPushButton>(b)->isEnabled(), qPrintable(b));

    // Six queries, the device-type frame and fourteen bank reads of three frames.
    const auto log = rig.gear->frameLog();
    // Fade time and fade rate share one query, so the six are power on, system failure, curve,
    // fade time, extended fade time and status. The fourteen bank reads are 6 for the GTIN and 8
    // for the ID, giving 49 frames.
    QCOMPARE(log.size(), 6 + 1 + 14 * 3);
    QCOMPARE(log[2].bytes, frame(193, 6, 1));
    QCOMPARE(log[3].bytes, frame(255, 238, 3));
    QCOMPARE(log[3].timeMs - log[2].timeMs, 100);
    QCOMPARE(log.last().bytes, frame(255, 144, 3));
    // The pause inside the dimming-curve step is taken under the lock.
    bool sawHeldBetween = false;
    // The pause is found by its start: it begins at the virtual time at which the device-type
    // frame was logged. If the lock were let go there, another exchange could slip in between that
    // frame and the query that depends on it.
    for (const auto &p : rig.probe->pauses())
        if (p.at == log[2].timeMs)
            sawHeldBetween = !p.lockFree;
    QVERIFY(sawHeldBetween);
}

void TestAddon::allTabReadFailsAtDimCurve()
{
    using S = DaliConfig::Setting;
    AddonRig rig;
    rig.preset(S::PowerOnLevel, 180);
    rig.preset(S::SystemFailureLevel, 90);
    rig.open();
    // Set after open(), so that the presets and the window's own reads are done before the curve
    // query starts to go unanswered.
    rig.port->silenced = frame(255, 238, 3);
    rig.click("btnQueryDALIConfig");
    // Checked straight after the click, before the event loop can deliver the worker's result and
    // enable the buttons again.
    for (const QString &b : configButtons)
        QVERIFY2(!rig.w<QPushButton>(b)->isEnabled(), qPrintable(b));
    QTRY_COMPARE(rig.status(), QString("Read parameters failed."));
    // The two values read before the failed step are kept and shown. The curve box and the GTIN,
    // which were not reached, keep their starting values.
    QCOMPARE(rig.w<QSpinBox>("spinBoxPoweronLevel")->value(), 180);
    QCOMPARE(rig.w<QSpinBox>("spinBoxSysFailLevel")->value(), 90);
    QCOMPARE(rig.w<QComboBox>("comboBoxDimCurve")->currentIndex(), 0);
    QCOMPARE(rig.w<QLineEdit>("lineEditGTIN")->text(), QString("000000000000"));
    for (const QString &b : configButtons)
        QVERIFY2(rig.w<QPushButton>(b)->isEnabled(), qPrintable(b));
    // Nothing is asked after the failed step.
    QCOMPARE(rig.frames().last(), frame(193, 6, 1));
}

void TestAddon::readBackWithoutItem()
{
    // Fade rate 0 and the reserved dimming curves have no item: the boxes
    // show nothing rather than a neighbouring item.
    QCOMPARE(DaliConfig::fadeRateIndex(0x70), -1);
    // The low nibble 15 less one gives item 14, the last rate. The same rule takes 0x70, rate 0,
    // to -1 above.
    QCOMPARE(DaliConfig::fadeRateIndex(0x7F), 14);
    QCOMPARE(DaliConfig::fadeTimeIndex(0xF1), 15);
    // The high nibble 3 is the last multiplier with an item; 0x40 below is the first one without.
    QCOMPARE(DaliConfig::extendedFadeMultiplierIndex(0x3F), 3);
    QCOMPARE(DaliConfig::extendedFadeMultiplierIndex(0x40), -1);
    QCOMPARE(DaliConfig::extendedFadeBaseIndex(0x4A), 10);
    QCOMPARE(DaliConfig::dimCurveIndex(1), 1);
    QCOMPARE(DaliConfig::dimCurveIndex(2), -1);
}

void TestAddon::closeWhileWorkerRuns_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("progress");
    QTest::addColumn<int>("frames"); // the one exchange that was under way
    // The read of the whole tab starts with a query of a single frame, while the GTIN and ID reads
    // start with a bank read of three. Closing lets that first exchange finish, and nothing may
    // follow it.
    QTest::newRow("all-tab read")
        << "btnQueryDALIConfig" << "Reading all DALI config parameters. Please wait some seconds."
        << 1;
    QTest::newRow("GTIN") << "btnReadGTIN" << "Reading GTIN..." << 3;
    QTest::newRow("ID") << "btnReadID" << "Reading ID..." << 3;
}

void TestAddon::closeWhileWorkerRuns()
{
    QFETCH(QString, button);
    QFETCH(QString, progress);
    QFETCH(int, frames);
    AddonRig rig;
    rig.open();

    rig.clickAndCloseMidExchange(button);
    // The progress text stays because a result that arrives after closing is no longer shown. The
    // button must be usable again all the same, as checked below.
    QCOMPARE(rig.status(), progress);
    QCOMPARE(rig.frames().size(), frames);
    // The worker's thread must have ended and gone by the time closing returns, since it uses the
    // link and would otherwise go on sending.
    QVERIFY(!rig.window->findChild<QThread *>());
    QVERIFY(rig.w<QPushButton>(button)->isEnabled());
    // Destroys the window while the link, the gear and the clock of the rig still exist, so that a
    // leftover of the worker would show up within this test.
    rig.window.reset();
}

// The test class is declared in this .cpp, so the code moc makes for it has to be included below;
// Qt Test finds the slots through it.
QTEST_MAIN(TestAddon)
#include "tst_addon.moc"
