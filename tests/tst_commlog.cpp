// Tests of the communication log window: frames of a running exchange, the
// line cap with its note, the frames kept from before it opened, Pause and
// Clear, Save (through the real file dialog too), opening the one window from
// the main and add-on windows and using it beside their modal windows, and
// the operation each frame is tagged with.

#include "ui/commlog/commlogwindow.h"
#include "ui/common/dialogprompts.h"
#include "ui/driverwin/main81.h"
#include "core/link/toolframes.h"
#include "support/addonwindowrig.h"
#include "support/gearrig.h"
#include "support/queuedprompts.h"
#include "sim/simdevice.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QToolBar>
#include <QtTest>

#include <sys/stat.h>

#include <thread>

namespace {

LinkFrame sentFrame(int n)
{
    LinkFrame f;
    f.wallMs = 1'700'000'000'000 + n;
    f.kind = LinkFrame::Sent;
    f.bytes = ToolFrame::CMDDTR0(static_cast<quint8>(n % 256));
    f.operation = QStringLiteral("frame %1").arg(n);
    return f;
}

// The first line of a saved log: version, port, the time of saving.
QRegularExpression savedHeader(const QString &port)
{
    return QRegularExpression(
        QStringLiteral("^nelo \\d+\\.\\d+\\.\\d+ communication log, port %1, saved "
                       "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d([+-]\\d\\d:\\d\\d|Z)$")
            .arg(QRegularExpression::escape(port)));
}

void feed(CommLogWindow *log, int first, int count)
{
    for (int n = first; n < first + count; ++n)
        log->addFrame(sentFrame(n));
}

QPushButton *button(CommLogWindow *log, const char *name)
{
    return log->findChild<QPushButton *>(QLatin1String(name));
}

// True when a line is "HH:mm:ss.zzz DIR bytes  meaning  [operation]".
QRegularExpression lineShape(const QString &dir, const QString &hex, const QString &meaning,
                             const QString &operation)
{
    return QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d ")
                              + QRegularExpression::escape(dir) + QStringLiteral(" +")
                              + QRegularExpression::escape(hex) + QStringLiteral(" +")
                              + QRegularExpression::escape(meaning) + QStringLiteral("  \\[")
                              + QRegularExpression::escape(operation) + QStringLiteral("\\]$"));
}

// Counts the events of one type a widget receives.
class EventCounter : public QObject
{
public:
    EventCounter(QWidget *watched, QEvent::Type type) : m_type(type)
    {
        watched->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            ++count;
        return false;
    }

private:
    QEvent::Type m_type;
};

// Runs `act` on the real file dialog once it is up as the modal window, and
// again while it stays up: the dialog fills its file list in a thread of its
// own and may take the first answer as a change of folder. After 10 s it
// closes whatever modal window is up, so a dialog that never comes or never
// goes fails the test instead of hanging it.
void onFileDialog(std::function<void(QFileDialog *)> act)
{
    auto *timer = new QTimer;
    auto since = std::make_shared<QElapsedTimer>();
    auto acted = std::make_shared<int>(0);
    since->start();
    QObject::connect(timer, &QTimer::timeout, [timer, act, since, acted] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        const bool up = dialog && dialog->isVisible();
        const bool done = *acted > 0 && !up;
        const bool late = since->elapsed() > 10000;
        if (done || late) {
            timer->stop();
            timer->deleteLater();
            if (!done)
                if (QWidget *modal = QApplication::activeModalWidget())
                    modal->close();
            return;
        }
        if (up) {
            ++*acted;
            act(dialog);
        }
    });
    timer->start(50);
}

// The operation tags of the frames a link records from now on.
struct TagRecorder
{
    explicit TagRecorder(UARTSerial &link)
    {
        QObject::connect(&link, &UARTSerial::SigFrame, &context,
                         [this](const LinkFrame &f) {
                             QMutexLocker lock(&mutex);
                             tags.append(f.operation);
                         },
                         Qt::DirectConnection);
    }
    // The tags recorded since the last call.
    QStringList take()
    {
        QMutexLocker lock(&mutex);
        return std::exchange(tags, {});
    }
    QObject context;
    QMutex mutex;
    QStringList tags;
};

} // namespace

class TestCommLog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showsFramesOfRunningExchange();
    void keepsLastLinesWithNote();
    void followsNewestLineUnlessScrolledUp();
    void pauseHoldsLinesAndClearEmpties();
    void saveWritesLines();
    void copyTakesSelectionOrAll();
    void mainWindowOpensTheOneLog();
    void addonWindowOpensTheOneLog();
    void opensWithFramesKeptSinceStart();
    void opensAtTheLeft();
    void toolLostAfterMainWindowOpened();
    void takesOverFromHistoryDuringExchange();
    void saveThroughRealFileDialog_data();
    void saveThroughRealFileDialog();
    void usableBesideModalWindows_data();
    void usableBesideModalWindows();
    void framesCarryTheirOperation_data();
    void framesCarryTheirOperation();
    void addonFramesCarryTheirOperation();

private:
    std::unique_ptr<QueuedPrompts> m_prompts;
};

void TestCommLog::init()
{
    m_prompts = std::make_unique<QueuedPrompts>();
}

void TestCommLog::cleanup()
{
    CommLogWindow::destroyInstance();
    QVERIFY(!CommLogWindow::instance());
    QVERIFY2(m_prompts->unexpected().isEmpty(),
             qPrintable(m_prompts->unexpected().join(QLatin1String(" | "))));
    QCOMPARE(m_prompts->unusedAnswers(), 0);
}

void TestCommLog::showsFramesOfRunningExchange()
{
    GearRig rig(sim::Family::ThreeChannel);
    CommLogWindow *log = CommLogWindow::open(*rig.link, *m_prompts, nullptr);
    QVERIFY(log->isVisible());
    rig.link->setOperation(QStringLiteral("Read product index"));

    // The exchange runs in a worker thread, as the windows' reads do.
    int value = -1;
    std::thread worker([&] { value = rig.link->ReadMemBank(2, 4); });
    worker.join();
    QCOMPARE(value, 129);

    QTRY_COMPARE(log->lines().size(), 6);
    const QStringList lines = log->lines();
    const QString op = QStringLiteral("Read product index");
    QVERIFY2(lines[0].contains(lineShape("TX", "C3 02 01", "DTR1 = 2", op)), qPrintable(lines[0]));
    QVERIFY2(lines[3].contains(lineShape("RX", "01 00", "DTR0 = 4 -> ok", op)),
             qPrintable(lines[3]));
    QVERIFY2(lines[5].contains(lineShape("RX", "01 81",
                                         "READ MEMORY LOCATION, broadcast -> 0x81 (129)", op)),
             qPrintable(lines[5]));

    // A bank the driver lacks: no backward frame, as the tool reports it.
    rig.link->setOperation(QStringLiteral("Missing bank"));
    QCOMPARE(rig.link->ReadMemBank(250, 0), UARTSerial::ReadFailed);
    QTRY_COMPARE(log->lines().size(), 12);
    QVERIFY2(log->lines().last().contains(QStringLiteral(
                 "READ MEMORY LOCATION, broadcast -> no backward frame  [Missing bank]")),
             qPrintable(log->lines().last()));
}

void TestCommLog::keepsLastLinesWithNote()
{
    GearRig rig;
    CommLogWindow *log = CommLogWindow::open(*rig.link, *m_prompts, nullptr);
    auto *note = log->findChild<QLabel *>(QStringLiteral("labelDropped"));
    feed(log, 0, CommLogWindow::MaxLines);
    log->flush();
    QCOMPARE(log->lines().size(), CommLogWindow::MaxLines);
    QCOMPARE(log->droppedLines(), 0);
    QVERIFY(note->isHidden());
    QVERIFY(!log->text().startsWith(QStringLiteral("Older lines")));

    // Two batches past the cap: the oldest lines go, the newest stay.
    feed(log, CommLogWindow::MaxLines, 30);
    log->flush();
    feed(log, CommLogWindow::MaxLines + 30, 20);
    log->flush();
    const QStringList lines = log->lines();
    QCOMPARE(lines.size(), CommLogWindow::MaxLines);
    QCOMPARE(log->droppedLines(), 50);
    QVERIFY2(lines.first().endsWith(QStringLiteral("[frame 50]")), qPrintable(lines.first()));
    QVERIFY2(lines.last().endsWith(QStringLiteral("[frame 10049]")), qPrintable(lines.last()));

    // Said once, at the top: the label above the lines and the first line of
    // the text that Copy and Save take.
    QVERIFY(!note->isHidden());
    QVERIFY(note->text().contains(QStringLiteral("Older lines were dropped (50)")));
    const QStringList text = log->text().split(QLatin1Char('\n'));
    QCOMPARE(text.first(), note->text());
    QCOMPARE(text.filter(QStringLiteral("Older lines")).size(), 1);
    QCOMPARE(text.mid(1), lines);
}

void TestCommLog::followsNewestLineUnlessScrolledUp()
{
    GearRig rig;
    CommLogWindow *log = CommLogWindow::open(*rig.link, *m_prompts, nullptr);
    QScrollBar *bar = log->findChild<QPlainTextEdit *>()->verticalScrollBar();
    feed(log, 0, 40);
    log->flush();
    // One batch that pushes every line shown out.
    feed(log, 40, CommLogWindow::MaxLines);
    log->flush();
    QVERIFY(bar->maximum() > 0);
    QTRY_COMPARE(bar->value(), bar->maximum());

    // Someone reading older lines keeps their place.
    bar->setValue(100);
    feed(log, 0, 30);
    log->flush();
    QCoreApplication::processEvents();
    QCOMPARE(bar->value(), 100 - 30);
    QVERIFY(bar->value() < bar->maximum());
}

void TestCommLog::pauseHoldsLinesAndClearEmpties()
{
    GearRig rig;
    CommLogWindow *log = CommLogWindow::open(*rig.link, *m_prompts, nullptr);
    feed(log, 0, 3);
    log->flush();
    QCOMPARE(log->lines().size(), 3);

    QTest::mouseClick(button(log, "btnPause"), Qt::LeftButton);
    QVERIFY(log->isPaused());
    QCOMPARE(button(log, "btnPause")->text(), QStringLiteral("Resume"));
    feed(log, 3, 4);
    log->flush();
    QCOMPARE(log->lines().size(), 3);

    QTest::mouseClick(button(log, "btnPause"), Qt::LeftButton);
    QVERIFY(!log->isPaused());
    QCOMPARE(button(log, "btnPause")->text(), QStringLiteral("Pause"));
    QCOMPARE(log->lines().size(), 7);
    QVERIFY(log->lines().last().endsWith(QStringLiteral("[frame 6]")));

    // Clear also forgets what was dropped and what waits for the next batch.
    feed(log, 7, CommLogWindow::MaxLines);
    log->flush();
    QVERIFY(log->droppedLines() > 0);
    feed(log, 0, 2);
    QTest::mouseClick(button(log, "btnClear"), Qt::LeftButton);
    QVERIFY(log->lines().isEmpty());
    QCOMPARE(log->droppedLines(), 0);
    QVERIFY(log->text().isEmpty());
    log->flush();
    QVERIFY(log->lines().isEmpty());
    feed(log, 100, 1);
    QTRY_COMPARE(log->lines().size(), 1);
}

void TestCommLog::saveWritesLines()
{
    GearRig rig;
    CommLogWindow *log = CommLogWindow::open(*rig.link, *m_prompts, nullptr);
    feed(log, 0, 5);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    m_prompts->queuePath(QueuedPrompts::Kind::SaveFile, path);
    // Save takes the lines still waiting for their batch as well.
    QTest::mouseClick(button(log, "btnSave"), Qt::LeftButton);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString saved = QString::fromUtf8(file.readAll());
    const QString header = saved.section(QLatin1Char('\n'), 0, 0);
    QVERIFY2(savedHeader("none").match(header).hasMatch(), qPrintable(header));
    QCOMPARE(saved.mid(header.size() + 1),
             log->lines().join(QLatin1Char('\n')) + QLatin1Char('\n'));
    QCOMPARE(log->lines().size(), 5);
    QVERIFY(saved.contains(QStringLiteral("A3 04 01  DTR0 = 4  [frame 4]")));

    // A name without an extension gets .txt; the operator is asked before
    // that name's file is replaced.
    m_prompts->queuePath(QueuedPrompts::Kind::SaveFile, dir.filePath("log"));
    m_prompts->queueAnswer(false);
    log->save();
    QCOMPARE(m_prompts->shownTexts(QueuedPrompts::Kind::Question),
             QStringList{"log.txt already exists.\nDo you want to replace it?"});
    QVERIFY(!QFile::exists(dir.filePath("log")));
    feed(log, 5, 1);
    m_prompts->queuePath(QueuedPrompts::Kind::SaveFile, dir.filePath("log"));
    m_prompts->queueAnswer(true);
    log->save();
    QFile again(path);
    QVERIFY(again.open(QIODevice::ReadOnly | QIODevice::Text));
    QVERIFY(QString::fromUtf8(again.readAll()).endsWith(QStringLiteral("[frame 5]\n")));
    QVERIFY(!QFile::exists(dir.filePath("log")));

    // Cancelled: nothing written. Unwritable: the operator is told.
    m_prompts->queuePath(QueuedPrompts::Kind::SaveFile, QString());
    log->save();
    m_prompts->queuePath(QueuedPrompts::Kind::SaveFile, dir.filePath("missing/log.txt"));
    m_prompts->queueOk();
    log->save();
    QCOMPARE(m_prompts->shownTexts(QueuedPrompts::Kind::Notice),
             QStringList{"The log could not be written to " + dir.filePath("missing/log.txt")
                         + ".\n" + dir.filePath("missing/log.txt") + ": no such folder"});
    QVERIFY(!QFile::exists(dir.filePath("missing/log.txt")));

    // A FIFO is refused (a rename would replace it with a plain file), and
    // stays a FIFO.
    const QString fifo = dir.filePath("fifo.txt");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    m_prompts->queuePath(QueuedPrompts::Kind::SaveFile, fifo);
    m_prompts->queueOk();
    log->save();
    QCOMPARE(m_prompts->shownTexts(QueuedPrompts::Kind::Notice).value(1),
             fifo + " is not a regular file: the log is saved only into a regular file.");
    struct stat status;
    QCOMPARE(::stat(QFile::encodeName(fifo).constData(), &status), 0);
    QVERIFY(S_ISFIFO(status.st_mode));
}

void TestCommLog::copyTakesSelectionOrAll()
{
    GearRig rig;
    CommLogWindow *log = CommLogWindow::open(*rig.link, *m_prompts, nullptr);
    feed(log, 0, 3);
    QTest::mouseClick(button(log, "btnCopy"), Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), log->lines().join(QLatin1Char('\n')));

    auto *view = log->findChild<QPlainTextEdit *>(QStringLiteral("plainTextLog"));
    QTextCursor cursor(view->document()->findBlockByNumber(1));
    cursor.select(QTextCursor::BlockUnderCursor);
    view->setTextCursor(cursor);
    QTest::mouseClick(button(log, "btnCopy"), Qt::LeftButton);
    QVERIFY(QApplication::clipboard()->text().endsWith(QStringLiteral("[frame 1]")));
    QVERIFY(!QApplication::clipboard()->text().contains(QStringLiteral("[frame 0]")));
}

void TestCommLog::mainWindowOpensTheOneLog()
{
    GearRig rig;
    MainWindow81 win(*rig.link, false, 0, *m_prompts);
    win.show();
    QVERIFY(QTest::qWaitForWindowActive(&win));
    QAction *action = win.findChild<QAction *>(QStringLiteral("actionLog"));
    QVERIFY(action);
    QCOMPARE(action->text(), QStringLiteral("Log"));
    QVERIFY(win.findChild<QToolBar *>(QStringLiteral("toolBar"))->actions().contains(action));

    QTest::keyClick(&win, Qt::Key_L, Qt::ControlModifier);
    CommLogWindow *log = CommLogWindow::instance();
    QVERIFY(log);
    QVERIFY(log->isVisible());
    log->close();
    action->trigger();
    QCOMPARE(CommLogWindow::instance(), log);
    QVERIFY(log->isVisible());

    // The window's status texts name the frames' operation.
    QTest::mouseClick(win.findChild<QPushButton *>(QStringLiteral("btnDALIPowerRead")),
                      Qt::LeftButton);
    QTRY_VERIFY(!log->lines().isEmpty());
    QVERIFY2(log->lines().first().endsWith(QStringLiteral("[Read DALI power state.]")),
             qPrintable(log->lines().first()));
}

void TestCommLog::addonWindowOpensTheOneLog()
{
    AddonWindowRig rig;
    rig.openWindow();
    QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
    auto *bar = rig.window->findChild<QToolBar *>(QStringLiteral("toolBar"));
    QVERIFY(bar);
    QCOMPARE(rig.window->toolBar(), bar);
    // Above the tabs, at the top of the window.
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->mapTo(rig.window.get(), QPoint(0, 0)).y(), 0);
    QAction *action = rig.window->findChild<QAction *>(QStringLiteral("actionLog"));
    QVERIFY(action);
    // Log comes first; the window's other actions follow it.
    QVERIFY(!bar->actions().isEmpty());
    QCOMPARE(bar->actions().first(), action);

    QTest::keyClick(rig.window.get(), Qt::Key_L, Qt::ControlModifier);
    CommLogWindow *log = CommLogWindow::instance();
    QVERIFY(log && log->isVisible());
    action->trigger();
    QCOMPARE(CommLogWindow::instance(), log);
    // The add-on window, opened without exec here, leaves the log a window of its own.
    QVERIFY(!log->parentWidget());
}

// Lines wider than the window: it opens, and stays while lines come, at
// the left, with the time column in view.
void TestCommLog::opensAtTheLeft()
{
    GearRig rig;
    rig.link->setOperation(QStringLiteral("Read all information ").repeated(8));
    QCOMPARE(rig.link->ReadMemBank(2, 4), 129);
    CommLogWindow *log = CommLogWindow::open(*rig.link, *m_prompts, nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(log));
    auto *view = log->findChild<QPlainTextEdit *>(QStringLiteral("plainTextLog"));
    QScrollBar *across = view->horizontalScrollBar();
    QVERIFY(across->maximum() > 0);
    QCOMPARE(across->value(), 0);

    QCOMPARE(rig.link->ReadMemBank(2, 3), 0);
    QTRY_COMPARE(log->lines().size(), 12);
    QCoreApplication::processEvents();
    QCOMPARE(across->value(), 0);
    QCOMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
}

// The tool pulled while the main window is open: the read that finds it
// gone leaves a line with the port in the log, and each later operation
// one saying nothing was sent.
void TestCommLog::toolLostAfterMainWindowOpened()
{
    GearRig rig;
    rig.link->StartScanSerialDetect();
    QTRY_VERIFY(!rig.link->watchedPorts().isEmpty());
    rig.link->ScanALLPorts();
    QVERIFY(rig.link->ConnectedState);
    MainWindow81 win(*rig.link, false, 0, *m_prompts);
    win.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    CommLogWindow *log = CommLogWindow::open(*rig.link, *m_prompts, &win);
    auto *status = win.findChild<QLabel *>(QStringLiteral("labelStatus"));

    rig.transport->unplug(QStringLiteral("ttyUSB0"));
    const QString tool = QStringLiteral("the DALI interface tool on ttyUSB0 was lost (unplugged?)");
    const struct
    {
        const char *button;
        const char *failed;
        QString meaning;
        const char *operation;
    } steps[] = {
        {"btnOTPRead", "Read OTP failed.", tool, "Read OTP"},
        {"btnAddressModeRead", "Read address mode failed.", "nothing sent: " + tool,
         "Read address mode"},
    };
    for (const auto &step : steps) {
        QTest::mouseClick(win.findChild<QPushButton *>(QLatin1String(step.button)),
                          Qt::LeftButton);
        QTRY_COMPARE(status->text(), QLatin1String(step.failed));
        QTRY_VERIFY(log->lines().last().contains(QStringLiteral("  [%1]").arg(step.operation)));
        QVERIFY2(log->lines().last().contains(
                     lineShape("--", "", step.meaning, QLatin1String(step.operation))),
                 qPrintable(log->lines().last()));
        QCOMPARE(log->lines().filter(step.meaning).size(), 1);
    }
    rig.link->StopScanSerialDetect();
}

void TestCommLog::opensWithFramesKeptSinceStart()
{
    GearRig rig;
    // Detection runs before any log window exists.
    rig.link->setOperation(QStringLiteral("Detect driver"));
    QCOMPARE(rig.link->ReadMemBank(2, 4), 129);

    CommLogWindow *log = CommLogWindow::open(*rig.link, *m_prompts, nullptr);
    // Shown as the window opens, not a batch later.
    QStringList lines = log->lines();
    QCOMPARE(lines.size(), 6);
    QVERIFY2(lines[0].contains(lineShape("TX", "C3 02 01", "DTR1 = 2", "Detect driver")),
             qPrintable(lines[0]));
    QVERIFY2(lines[5].contains(QStringLiteral("-> 0x81 (129)  [Detect driver]")),
             qPrintable(lines[5]));

    // Later frames follow them, none twice.
    rig.link->setOperation(QStringLiteral("Read OTP"));
    QCOMPARE(rig.link->ReadMemBank(4, 11) != UARTSerial::ReadFailed, true);
    QTRY_COMPARE(log->lines().size(), 12);
    lines = log->lines();
    QCOMPARE(lines.filter(QStringLiteral("[Detect driver]")).size(), 6);
    QCOMPARE(lines.filter(QStringLiteral("[Read OTP]")).size(), 6);

    // Closed and opened again, the window keeps its lines and takes nothing twice.
    log->close();
    QCOMPARE(CommLogWindow::open(*rig.link, *m_prompts, nullptr), log);
    QCoreApplication::processEvents();
    log->flush();
    QCOMPARE(log->lines(), lines);
}

void TestCommLog::takesOverFromHistoryDuringExchange()
{
    // More than the log keeps were recorded before it opened: it shows the
    // newest and says how many went.
    GearRig rig;
    const int before = CommLogWindow::MaxLines + 5;
    for (int n = 0; n < before; ++n)
        rig.link->noteSent(ToolFrame::CMDDTR0(static_cast<quint8>(n % 256)));
    const FrameHistory::Snapshot kept = rig.link->history();
    QCOMPARE(kept.frames.size(), CommLogWindow::MaxLines);
    QCOMPARE(kept.dropped, 5);
    QCOMPARE(kept.frames.first().seq, 6);
    QCOMPARE(kept.lastSeq, before);

    // Opened while an exchange goes on in another thread: every frame shows
    // once, in order, whether it came with the history or after it.
    const int during = 256;
    std::thread worker([&] {
        for (int n = 0; n < during; ++n)
            rig.link->noteSent(ToolFrame::CMDDTR1(static_cast<quint8>(n)));
    });
    CommLogWindow *log = CommLogWindow::open(*rig.link, *m_prompts, nullptr);
    worker.join();
    QTRY_COMPARE(log->droppedLines() + log->lines().size(), qint64(before + during));
    const QStringList lines = log->lines();
    QCOMPARE(lines.size(), CommLogWindow::MaxLines);
    for (int n = 0; n < during; ++n) {
        const QString &line = lines[lines.size() - during + n];
        QVERIFY2(line.contains(ToolFrame::CMDDTR1(static_cast<quint8>(n)).toHex(' ').toUpper()),
                 qPrintable(QStringLiteral("%1: %2").arg(n).arg(line)));
    }
    QVERIFY(log->text().startsWith(
        QStringLiteral("Older lines were dropped (%1)").arg(before + during - CommLogWindow::MaxLines)));
}

void TestCommLog::saveThroughRealFileDialog_data()
{
    QTest::addColumn<bool>("besideAddon");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("typed"); // the name typed into the dialog
    QTest::newRow("saved, .txt added") << false << true << "saved log";
    QTest::newRow("dialog closed") << false << false << "";
    QTest::newRow("saved beside the add-on window") << true << true << "saved log.txt";
}

void TestCommLog::saveThroughRealFileDialog()
{
    QFETCH(bool, besideAddon);
    QFETCH(bool, accept);
    QFETCH(QString, typed);
    GearRig rig;
    // Found by the scan, as at the program's start: the saved log names the port.
    rig.link->StartScanSerialDetect();
    QTRY_VERIFY(!rig.link->watchedPorts().isEmpty());
    rig.link->ScanALLPorts();
    QVERIFY(rig.link->ConnectedState);
    DialogPrompts prompts;
    rig.link->setOperation(QStringLiteral("Detect driver"));
    QCOMPARE(rig.link->ReadMemBank(2, 4), 129);
    MainWindow81 win(*rig.link, false, 0, prompts);
    win.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saved log.txt"));

    QPointer<CommLogWindow> log;
    bool dialogSeen = false;
    QString offered;
    const auto saveInLog = [&](QWidget *from) {
        from->findChild<QAction *>(QStringLiteral("actionLog"))->trigger();
        log = CommLogWindow::instance();
        QVERIFY(log && log->isVisible());
        onFileDialog([&](QFileDialog *dialog) {
            dialogSeen = true;
            // The log stays a window of its own, shown, beside its dialog.
            QVERIFY(log && log->isVisible());
            QVERIFY(!log->parentWidget());
            QCOMPARE(dialog->parentWidget(), static_cast<QWidget *>(log.data()));
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Save communication log"));
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            // A name is offered, in the working folder.
            if (offered.isEmpty()) {
                offered = name->text();
                QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir::current().canonicalPath());
            }
            if (accept) {
                // As the operator does: the folder, then the name typed in.
                dialog->setDirectory(dir.path());
                name->setText(typed);
                static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept runs
            } else {
                dialog->reject();
            }
        });
        QTest::mouseClick(button(log, "btnSave"), Qt::LeftButton);
    };
    if (besideAddon) {
        QTimer::singleShot(0, [&] {
            QWidget *addon = QApplication::activeModalWidget();
            QVERIFY(addon);
            saveInLog(addon);
            addon->close();
        });
        QTest::mouseClick(win.findChild<QPushButton *>(QStringLiteral("btnExtraFunc")),
                          Qt::LeftButton);
    } else {
        saveInLog(&win);
    }
    QVERIFY(dialogSeen);
    QVERIFY2(QRegularExpression(QStringLiteral("^nelo-log-\\d{8}-\\d{6}\\.txt$")).match(offered).hasMatch(),
             qPrintable(offered));
    QVERIFY(log && !log->parentWidget());
    QCOMPARE(QFile::exists(path), accept);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), accept ? QStringList{"saved log.txt"}
                                                             : QStringList());
    if (!accept)
        return;
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString saved = QString::fromUtf8(file.readAll());
    const QString header = saved.section(QLatin1Char('\n'), 0, 0);
    QVERIFY2(savedHeader("ttyUSB0").match(header).hasMatch(), qPrintable(header));
    QCOMPARE(saved.mid(header.size() + 1), log->text() + QLatin1Char('\n'));
    // The frames from before the log opened are in it.
    QCOMPARE(saved.count(QStringLiteral("[Detect driver]")), 6);
}

void TestCommLog::usableBesideModalWindows_data()
{
    QTest::addColumn<QString>("opener");
    QTest::newRow("add-on window") << "btnExtraFunc";
    QTest::newRow("firmware update dialog") << "btnOption";
}

void TestCommLog::usableBesideModalWindows()
{
    QFETCH(QString, opener);
    GearRig rig;
    MainWindow81 win(*rig.link, false, 0, *m_prompts);
    win.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    QPointer<CommLogWindow> log = CommLogWindow::open(*rig.link, *m_prompts, &win);
    EventCounter logBlocked(log, QEvent::WindowBlocked);
    EventCounter mainBlocked(&win, QEvent::WindowBlocked);

    bool checked = false;
    QTimer::singleShot(0, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        // Modal to the main window only: the main window is blocked, the
        // log, never moved, is not.
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QCOMPARE(dialog->parentWidget(), static_cast<QWidget *>(&win));
        QVERIFY(mainBlocked.count > 0);
        QCOMPARE(logBlocked.count, 0);
        QVERIFY(log && log->isVisible() && !log->parentWidget());
        checked = true;
        dialog->close();
    });
    QTest::mouseClick(win.findChild<QPushButton *>(opener), Qt::LeftButton);
    QVERIFY(checked);
    QVERIFY(log && log->isVisible() && !log->parentWidget());
}

void TestCommLog::framesCarryTheirOperation_data()
{
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QStringList>("tags");
    QTest::newRow("current after the read-all, then OTP")
        << QStringList{"btnCurrentPrgrammingRead", "btnOTPRead"}
        << QStringList{"Read programmed current", "Read OTP"};
    QTest::newRow("address mode after OTP, then dimming")
        << QStringList{"btnOTPRead", "btnAddressModeRead", "btnDimming"}
        << QStringList{"Read OTP", "Read address mode", "DAPC to level 254"};
    QTest::newRow("current write in its thread, then bus power")
        << QStringList{"btnCurrentPrgrammingWrite", "btnDALIPowerRead"}
        << QStringList{"Programming output current...", "Read DALI power state."};
}

void TestCommLog::framesCarryTheirOperation()
{
    QFETCH(QStringList, buttons);
    QFETCH(QStringList, tags);
    GearRig rig;
    TagRecorder recorder(*rig.link);
    // The read-all leaves its success text in the status line.
    MainWindow81 win(*rig.link, true, 0, *m_prompts);
    win.show();
    // Start-up starts it once the window shows.
    win.ReadAllInfomation();
    auto *status = win.findChild<QLabel *>(QStringLiteral("labelStatus"));
    QTRY_COMPARE(status->text(), QStringLiteral("Read information successfully."));
    const QStringList readAll = recorder.take();
    QVERIFY(!readAll.isEmpty());
    QCOMPARE(readAll.filter(QStringLiteral("Read all information")).size(), readAll.size());

    for (int i = 0; i < buttons.size(); ++i) {
        auto *b = win.findChild<QPushButton *>(buttons[i]);
        QVERIFY2(b && b->isEnabled(), qPrintable(buttons[i]));
        QTest::mouseClick(b, Qt::LeftButton);
        // A write in its thread is over once the status says how it went.
        QTRY_VERIFY(status->text().endsWith(QStringLiteral("successfully."))
                    || status->text().startsWith(QStringLiteral("DAPC")));
        const QStringList got = recorder.take();
        QVERIFY2(!got.isEmpty(), qPrintable(buttons[i]));
        QVERIFY2(got.filter(tags[i]).size() == got.size() && !got.contains(QString()),
                 qPrintable(buttons[i] + QStringLiteral(": ") + got.join(QLatin1String(" | "))));
        status->setText(QString());
    }
}

void TestCommLog::addonFramesCarryTheirOperation()
{
    AddonWindowRig rig;
    rig.openWindow();
    TagRecorder recorder(*rig.link);
    const struct
    {
        const char *button;
        const char *tag;
        const char *done;
    } steps[] = {
        // A read in a worker thread after a read in the window's thread, and back.
        {"btnReadLCRI", "Read CRI", "Read CRI successfully."},
        {"btnReadActiveEnergy", "Reading active energy ...", "Read active energy successfully."},
        {"btnReadLCRI", "Read CRI", "Read CRI successfully."},
    };
    for (const auto &step : steps) {
        rig.click(QLatin1String(step.button));
        QTRY_COMPARE(rig.status(), QLatin1String(step.done));
        const QStringList got = recorder.take();
        QVERIFY2(!got.isEmpty(), step.button);
        QVERIFY2(got.filter(QLatin1String(step.tag)).size() == got.size(),
                 qPrintable(QLatin1String(step.button) + QStringLiteral(": ")
                            + got.join(QLatin1String(" | "))));
    }
}

QTEST_MAIN(TestCommLog)
#include "tst_commlog.moc"
