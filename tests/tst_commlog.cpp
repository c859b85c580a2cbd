// Tests of the communication log window: frames of a running exchange, the
// line cap with its note, Pause and Clear, Save, and opening the one window
// from the main and add-on windows.

#include "commlog/commlogwindow.h"
#include "driverwin/main81.h"
#include "link/toolframes.h"
#include "support/addonwindowrig.h"
#include "support/gearrig.h"
#include "support/queuedprompts.h"
#include "sim/simdevice.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QToolBar>
#include <QtTest>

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
    void logFollowsModalAddonWindow();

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
    QCOMPARE(saved, log->lines().join(QLatin1Char('\n')) + QLatin1Char('\n'));
    QCOMPARE(log->lines().size(), 5);
    QVERIFY(saved.contains(QStringLiteral("A3 04 01  DTR0 = 4  [frame 4]")));

    // Cancelled: nothing written. Unwritable: the operator is told.
    m_prompts->queuePath(QueuedPrompts::Kind::SaveFile, QString());
    log->save();
    m_prompts->queuePath(QueuedPrompts::Kind::SaveFile, dir.filePath("missing/log.txt"));
    m_prompts->queueOk();
    log->save();
    QCOMPARE(m_prompts->shownTexts(QueuedPrompts::Kind::Notice).size(), 1);
    QVERIFY(!QFile::exists(dir.filePath("missing/log.txt")));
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

void TestCommLog::logFollowsModalAddonWindow()
{
    GearRig rig;
    MainWindow81 win(*rig.link, false, 0, *m_prompts);
    win.show();
    CommLogWindow::open(*rig.link, *m_prompts, &win);
    QPointer<CommLogWindow> log = CommLogWindow::instance();

    QWidget *seenParent = nullptr;
    bool logShownInDialog = false;
    QTimer::singleShot(0, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        // Ctrl+L in the modal add-on window brings the log under it, where
        // the dialog's modality leaves it usable.
        QTest::keyClick(dialog, Qt::Key_L, Qt::ControlModifier);
        QApplication::processEvents();
        seenParent = log ? log->parentWidget() : nullptr;
        logShownInDialog = log && log->isVisible() && seenParent == dialog;
        dialog->close();
    });
    QTest::mouseClick(win.findChild<QPushButton *>(QStringLiteral("btnExtraFunc")),
                      Qt::LeftButton);
    QVERIFY(logShownInDialog);
    QCOMPARE(seenParent, static_cast<QWidget *>(win.addonWindow()));

    // Closed, the dialog gives the log back; deleting it leaves the log alone.
    QVERIFY(log);
    QVERIFY(!log->parentWidget());
    QVERIFY(log->isVisible());
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    QTest::mouseClick(win.findChild<QPushButton *>(QStringLiteral("btnExtraFunc")),
                      Qt::LeftButton);
    QVERIFY(log);
    QVERIFY(!log->parentWidget());
}

QTEST_MAIN(TestCommLog)
#include "tst_commlog.moc"
