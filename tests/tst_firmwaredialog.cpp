// Tests of the firmware update dialog through its real buttons: the update
// and its retries, files, entering and leaving update mode, a tool that goes
// away and comes back, and what may not happen while a download runs.

#include "ui/firmware/bl81_drv.h"
#include "ui/firmware/bl86_drv.h"
#include "core/firmware/blprotocol.h"
#include "core/firmware/downloadthread.h"
#include "core/firmware/hexfile.h"
#include "core/firmware/hexreaderthread.h"
#include "ui/driverwin/main81.h"
#include "core/link/routedtransport.h"
#include "sim/lineport.h"
#include "sim/simdevice.h"
#include "support/bootrig.h"
#include "support/gearfaults.h"
#include "support/queuedprompts.h"
#ifdef Q_OS_UNIX
#include "support/tcptoolserver.h"
#endif

#include <QDeadlineTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace BootTest;

namespace {

// Prompts that also act on the notices that ask for the operator's hand.
class PowerPrompts : public QueuedPrompts
{
public:
    // Called from inside notice(), so a test can move the simulated gear at the moment the
    // operator would act, before the dialog takes its next step. Empty unless a test sets it.
    std::function<void(const QString &)> onNotice;
    void notice(QWidget *w, NoticeKind k, const QString &title, const QString &text) override
    {
        // The base class handles the notice before the hook runs, so notices() already includes
        // this text if the hook looks at it.
        QueuedPrompts::notice(w, k, title, text);
        if (onNotice)
            onNotice(text);
    }
    QStringList notices() const { return shownTexts(Kind::Notice); }
};

// The member order matters: the dialog is built with the link and the prompts, and as it is
// declared after both prompts and dir it is destroyed before them and before the link of the base.
// A download that is still running can then end while they exist.
struct DialogRig : BootRig
{
    PowerPrompts prompts;
    QTemporaryDir dir;
    std::unique_ptr<FirmwareUpdateDialog> dialog;

    // True opens the three-channel dialog, false the one for single and two-channel drivers. The
    // image a test loads must start at the window that belongs to the same choice. A test that has
    // to hold the worker passes its own clock.
    explicit DialogRig(bool r3c = true, std::shared_ptr<VirtualClock> onClock = nullptr)
        : BootRig(std::move(onClock))
    {
        if (r3c)
            dialog = std::make_unique<windowBL81>(*link, prompts);
        else
            dialog = std::make_unique<windowBL86>(*link, prompts);
    }
    QPushButton *button(const char *name) { return dialog->findChild<QPushButton *>(name); }
    QLineEdit *edit(const char *name) { return dialog->findChild<QLineEdit *>(name); }
    // The click is delivered directly, not posted, so a notice the slot raises at once has come
    // and gone when this returns. Queue its answer before the call. As with a real click, a
    // disabled button does nothing.
    void release(const char *name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    // The tool found by a scan, as at start-up, so the link knows its port.
    void findTool()
    {
        link->scanPorts({QStringLiteral("ttyUSB0")});
        // A failed check here returns only from this helper; the calling test is marked as failed
        // but runs on.
        QVERIFY(link->ConnectedState);
        // Drops the frames of the scan, so that a later check for an empty log speaks only of what
        // the dialog sent.
        gear->clearFrameLog();
    }

    // Each call writes a new file, fw1.hex, then fw2.hex and so on, so a second choice cannot
    // change a file that an earlier reader may still have open. The file is closed on return,
    // before the dialog is given the path.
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
        // The answers go in before the click because the file prompt is asked inside it. A file
        // that is empty or malformed also raises a notice, for which the caller sets
        // answersNotice.
        prompts.queuePath(QueuedPrompts::Kind::OpenFile, writeFile(text));
        if (answersNotice)
            prompts.queueOk();
        release("btnChooseFile");
        QElapsedTimer t;
        t.start();
        // The text is "Reading" from the click until the reader's result is handled. That result
        // comes through the event loop, so events must be processed here; a plain sleep would
        // never see it.
        while (button("btnChooseFile")->text() != "Browse" && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // True means the reading ended within 5 s, not that the file was accepted: a malformed
        // file also gives the button back. Tests of bad files look at the notices and AppFlashSize
        // instead.
        return button("btnChooseFile")->isEnabled();
    }
    int m_files = 0;
};

} // namespace

// Holds no state of its own. Each test builds its own rig, so the tests do not depend on the order
// they run in.
class TestFirmwareDialog : public QObject
{
    Q_OBJECT

private slots:
    void dialogUpdateWithoutFile();
    void dialogFullUpdateAndRetry_data();
    void dialogFullUpdateAndRetry();
    void dialogSizeCheckFails();
    void dialogCancelKeepsImage();
    void dialogEmptyAndBadFiles();
    void dialogEnterAndExit();
    void dialogToolGoneAndBack();
    void dialogCutDownloadCompletesOnSecondPress_data();
    void dialogCutDownloadCompletesOnSecondPress();
    void dialogCutOverTcpCompletesOnSecondPress();
    void dialogEnterOperations();
    void dialogCannotBeLeftDuringDownload_data();
    void dialogCannotBeLeftDuringDownload();
    void dialogDestroyedMidDownloadStillFinishes();
    void dialogReadingHoldsUpdate_data();
    void dialogReadingHoldsUpdate();
    void dialogStaleReaderIgnored();
};

void TestFirmwareDialog::dialogUpdateWithoutFile()
{
    DialogRig rig;
    rig.prompts.queueOk();
    rig.release("btnFirmwareUpdate");
    QCOMPARE(rig.prompts.notices(), QStringList{"Please load hex file first."});
    // The missing file has to be noticed before anything goes out on the line, so the log must be
    // empty although the rig has a working driver.
    QVERIFY(rig.gear->frameLog().isEmpty());
    QVERIFY(rig.prompts.unexpected().isEmpty());
}

void TestFirmwareDialog::dialogFullUpdateAndRetry_data()
{
    QTest::addColumn<bool>("r3c");
    QTest::addColumn<int>("layout");
    QTest::newRow("three-channel") << true << 10;
    QTest::newRow("single/two-channel, layout 11") << false << 11;
}

void TestFirmwareDialog::dialogFullUpdateAndRetry()
{
    QFETCH(bool, r3c);
    QFETCH(int, layout);
    DialogRig rig(r3c);
    // The two driver families keep their application at different addresses. With the start of the
    // other family the data would not lie in the window this dialog reads.
    const quint32 start = r3c ? HexFile::AppWindowStartR3C : HexFile::AppWindowStartR1C2C;
    // 2 * 512 + 40 = 1064 bytes make two full blocks and a last one of 40 bytes. This is where
    // "1064bytes" and "block 2 of 3" below come from, and it covers a short last block.
    const QByteArray image = pattern(2 * 512 + 40);
    QVERIFY(rig.load(hexText(image, start, infoArea(quint32(image.size()), layout))));
    QCOMPARE(rig.edit("lineEditFileSize")->text(), QString("1064bytes"));
    QCOMPARE(rig.edit("lineEditCheckSum")->text(),
             "0x" + QString::number(sum(image), 16));

    // The image is loaded once, before the loop. The second run must work from what the dialog
    // kept after the failure, without choosing the file again.
    for (int run = 0; run < 2; ++run) {
        rig.gear->setFaults(sim::Faults());
        if (run == 0) {
            // First run: the bootloader refuses the second block.
            sim::Faults f;
            // Counted from 0, so 1 is the second block, which the history line calls block 2.
            f.bootRefuseBlockAt = 1;
            rig.gear->setFaults(f);
        }
        rig.prompts.queueOk();
        rig.release("btnFirmwareUpdate");
        // The download runs in a worker, so the click returns while it is under way, and the
        // button has to be disabled by then to stop a second start.
        QVERIFY(!rig.button("btnFirmwareUpdate")->isEnabled());
        // Notices add up over both runs: one after the failure, two after the success.
        QTRY_COMPARE_WITH_TIMEOUT(rig.prompts.notices().size(), run + 1, 10000);
        QVERIFY(rig.button("btnFirmwareUpdate")->isEnabled());
        QCOMPARE(rig.button("btnFirmwareUpdate")->text(), QString("Firmware update"));
        // Checked after the failed run too: a driver left at the changed baud rate would not
        // understand the frames of the next try.
        QVERIFY(!rig.gear->baudRateSet());
    }
    QCOMPARE(rig.prompts.notices().size(), 2);
    // The box keeps its words and says what to do next.
    QVERIFY2(rig.prompts.notices().first().startsWith("Firmware update failed.\n\nThe driver "
                                                      "waits in update mode. Press Firmware "
                                                      "update"),
             qPrintable(rig.prompts.notices().first()));
    QCOMPARE(rig.prompts.notices().last(), QString("Firmware update successfully."));
    // Exactly one such line, from the first run. A second would mean the retry had met the fault
    // again.
    QVERIFY(rig.link->history().lines().filter("no good answer to block 2 of 3").size() == 1);
    QCOMPARE(rig.gear->flashedImage(), image);
    QCOMPARE(rig.gear->infoItems().value(5), quint32(image.size()));
    QCOMPARE(rig.dialog->findChild<QProgressBar *>("progressBar")->value(), 100);
    QVERIFY(rig.prompts.unexpected().isEmpty());
}

void TestFirmwareDialog::dialogSizeCheckFails()
{
    DialogRig rig;
    const QByteArray image = pattern(600);
    // The information area claims 608 bytes for an image of 600, so the two sizes cannot match.
    QByteArray info = infoArea(quint32(image.size()) + 8, 10);
    QVERIFY(rig.load(hexText(image, HexFile::AppWindowStartR3C, info)));
    rig.prompts.queueOk();
    rig.release("btnFirmwareUpdate");
    // Compared without waiting: the size check is made inside the click, before a worker is
    // started.
    QCOMPARE(rig.prompts.notices(), QStringList{"Hex file content error."});
    QVERIFY(rig.button("btnFirmwareUpdate")->isEnabled());
    const auto frames = rig.frames();
    // The check comes after the baud rate command and before the erase, so a file with a wrong
    // size costs the driver nothing of the firmware it holds.
    QCOMPARE(frames.last(), Bootloader::CMDBaudrate());
    QVERIFY(!frames.contains(Bootloader::CMDEraseFlash()));
    QVERIFY(!frames.contains(Bootloader::CMDResetBaudRate()));

    // The layout-11 size alone passes the check.
    QByteArray eleven = infoArea(quint32(image.size()), 11);
    // Overwrites bytes 72 to 75 in place. Four bytes replace four, so the length and the offsets
    // of the other fields stay as they were.
    eleven.replace(72, 4, QByteArray(4, '\xFF'));
    QVERIFY(Bootloader::sizeMatches(eleven, quint32(image.size())));
}

void TestFirmwareDialog::dialogCancelKeepsImage()
{
    DialogRig rig;
    const QByteArray image = pattern(700);
    QVERIFY(rig.load(hexText(image, HexFile::AppWindowStartR3C, infoArea(700, 10))));
    // An empty path is what a cancelled file prompt returns.
    rig.prompts.queuePath(QueuedPrompts::Kind::OpenFile, QString());
    rig.prompts.queueOk();
    rig.release("btnChooseFile");
    QCOMPARE(rig.prompts.notices(),
             QStringList{"Could not find firmware file. Please correct the file address."});
    QCOMPARE(rig.edit("lineEditFileAddr")->text(), QString());
    // Only the address field is cleared. The image and its size stay as they were, so an update
    // after a cancelled choice still has its data.
    QCOMPARE(rig.dialog->AppFlash, image);
    QCOMPARE(rig.edit("lineEditFileSize")->text(), QString("700bytes"));
}

void TestFirmwareDialog::dialogEmptyAndBadFiles()
{
    DialogRig rig;
    QVERIFY(rig.load(hexText(pattern(700), HexFile::AppWindowStartR3C, infoArea(700, 10))));
    // Well-formed records, but their 16 bytes at 0x08001000 give no application data. The answer
    // is therefore "The file is empty." and not the notice about the format.
    QVERIFY(rig.load(linear(0x0800) + record(0, 0x1000, bytesOf(16, 1)) + End, true));
    QVERIFY(rig.load("not a hex file\n", true));
    // A good file with one checksum damaged: nothing of it may reach the driver.
    QByteArray damaged = hexText(pattern(700), HexFile::AppWindowStartR3C, infoArea(700, 10));
    // Finds the end of the record with 16 data bytes at offset 0x4000 and steps back two
    // characters from the newline, which lands in the checksum that closes the record.
    const int sumAt = damaged.indexOf('\n', damaged.indexOf(":10400000")) - 2;
    // A '0' becomes '1' and any other digit becomes '0', so the digit changes whatever it was. The
    // data bytes stay intact and only the checksum can reveal the damage.
    damaged[sumAt] = damaged.at(sumAt) == '0' ? '1' : '0';
    QVERIFY(rig.load(damaged, true));
    const QString cannotLoad = QStringLiteral("Could not load hex file.Pleaes check the format.");
    QCOMPARE(rig.prompts.notices(), (QStringList{"The file is empty.", cannotLoad, cannotLoad}));
    // Unlike a cancelled choice, a file that cannot be used also drops the image loaded before it,
    // so an update cannot send old data under the new file's name.
    QCOMPARE(rig.dialog->AppFlashSize, 0u);
    QCOMPARE(rig.edit("lineEditFileSize")->text(), QString());
    QCOMPARE(rig.edit("lineEditCheckSum")->text(), QString());
    QVERIFY(rig.prompts.unexpected().isEmpty());
}

void TestFirmwareDialog::dialogEnterAndExit()
{
    DialogRig rig(false);
    // The other tests update without entering first, since the rig's gear starts in update mode.
    // Here that has to be undone for the entry to prove anything.
    rig.gear->setUpdateMode(false);
    // Closing the question without an answer takes the power-up way.
    rig.prompts.queueAnswer(false);
    // Three answers for three notices: power off, power on, and the result.
    rig.prompts.queueOk();
    rig.prompts.queueOk();
    rig.prompts.queueOk();
    // The hook switches the simulated mains while the notice is still open. When the dialog goes
    // on after the "turn on" notice, the driver has just been powered up, which is when this way
    // of entering works.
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
    rig.gear->setFaults(gearfaults::silentTool());
    // True chooses the way from the running application, which asks for no power steps, so one
    // answer for the result is enough.
    rig.prompts.queueAnswer(true);
    rig.prompts.queueOk();
    rig.release("btnEnterBL");
    QCOMPARE(rig.prompts.notices().last(), QString("Enter bootloader from app failed."));
    QVERIFY(rig.prompts.unexpected().isEmpty());
}

// A tool that went away is opened again once it is back: until then each
// button says so and sends nothing; after, no restart of the program is needed.
void TestFirmwareDialog::dialogToolGoneAndBack()
{
    DialogRig rig(false);
    // The dialog can only open the tool again if the link knows its port, which it learns from the
    // scan.
    rig.findTool();
    QVERIFY(rig.load(hexText(pattern(700), HexFile::AppWindowStartR1C2C, infoArea(700, 11))));
    rig.transport->unplug(rig.link->portName());
    for (const char *b : {"btnEnterBL", "btnFirmwareUpdate", "btnExitBootloader"}) {
        rig.prompts.queueOk();
        rig.release(b);
    }
    QCOMPARE(rig.prompts.notices().size(), 3);
    for (const QString &n : rig.prompts.notices())
        QVERIFY2(n.startsWith("The DALI interface tool is not connected."), qPrintable(n));
    // Relies on findTool() having emptied the log; the frames of the scan would otherwise be in
    // it.
    QVERIFY(rig.gear->frameLog().isEmpty());

    // The same gear returns under the same port name, and no scan follows. Opening the port again
    // has to come from the button press itself.
    rig.transport->addPort(rig.link->portName(), rig.gear);
    rig.prompts.queueOk();
    rig.release("btnExitBootloader");
    QCOMPARE(rig.prompts.notices().last(), QString("Exit updating mode."));
    QVERIFY(!rig.gear->updateMode());
    QVERIFY(rig.prompts.unexpected().isEmpty());
}

void TestFirmwareDialog::dialogCutDownloadCompletesOnSecondPress_data()
{
    QTest::addColumn<bool>("vanishes"); // the tool is unplugged, else it stops answering
    QTest::addColumn<int>("bytesPassed"); // of block 2 before the tool stops
    QTest::addColumn<QString>("advice");
    QTest::newRow("tool stops answering in the block")
        << false << 300 << "If the tool was restarted, press Firmware update again";
    // 511 of 512 bytes: the bootloader lacks a single byte, the smallest gap the second press has
    // to fill.
    QTest::newRow("tool stops before the block's last byte")
        << false << 511 << "If the tool was restarted, press Firmware update again";
    // 0 bytes: the block was announced, but none of its data followed.
    QTest::newRow("tool unplugged after the announcement")
        << true << 0 << "Connect the tool again and press Firmware update";
}

// A download cut inside a block leaves the bootloader waiting for the rest of
// it. With the tool back (restarted or plugged in again), the second press of
// Firmware update frees the bootloader and completes the update.
void TestFirmwareDialog::dialogCutDownloadCompletesOnSecondPress()
{
    QFETCH(bool, vanishes);
    QFETCH(int, bytesPassed);
    QFETCH(QString, advice);
    DialogRig rig;
    rig.findTool();
    // 3 * 512 + 100 = 1636 bytes, four blocks with a last one of 100, hence "block 2 of 4" below.
    const QByteArray image = pattern(3 * 512 + 100);
    QVERIFY(rig.load(hexText(image, HexFile::AppWindowStartR3C,
                             infoArea(quint32(image.size()), 10))));
    sim::Faults stop;
    // Counted from 0: the first block passes whole and the second is cut after bytesPassed bytes.
    stop.toolStopInBlock = 1;
    stop.toolStopAfterBlockBytes = bytesPassed;
    stop.toolStopVanishes = vanishes;
    rig.gear->setFaults(stop);
    rig.prompts.queueOk();
    rig.release("btnFirmwareUpdate");
    QTRY_COMPARE_WITH_TIMEOUT(rig.prompts.notices().size(), 1, 20000);
    const QString failed = rig.prompts.notices().first();
    QVERIFY2(failed.startsWith("Firmware update failed.\n\n") && failed.contains(advice),
             qPrintable(failed));
    // The history tells the two cases apart: an unplugged tool is logged as lost, a silent one as
    // a block without a good answer.
    const QStringList log = rig.link->history().lines();
    QVERIFY2(!log.filter(vanishes ? "was lost" : "no good answer to block 2 of 4").isEmpty(),
             qPrintable(log.join('\n')));
    // Only the complete first block is in flash. The bytes of the cut block must not show up
    // there, even with 511 of them passed.
    QCOMPARE(rig.gear->flashedImage(), image.left(512));
    QVERIFY(rig.button("btnFirmwareUpdate")->isEnabled());

    rig.gear->setFaults(sim::Faults()); // the tool is back; the driver was never switched off
    rig.prompts.queueOk();
    rig.release("btnFirmwareUpdate");
    QTRY_COMPARE_WITH_TIMEOUT(rig.prompts.notices().size(), 2, 20000);
    QCOMPARE(rig.prompts.notices().last(), QString("Firmware update successfully."));
    // The whole image, first block included: the second press starts the update anew, and the
    // leftovers of the cut block must not shift or spoil the data.
    QCOMPARE(rig.gear->flashedImage(), image);
    QCOMPARE(rig.gear->infoItems().value(5), quint32(image.size()));
    QVERIFY(!rig.gear->baudRateSet());
    // The port opened again is no lost tool: its first silent check says so
    // no more than its frames, which all went out.
    QVERIFY2(rig.link->history().lines().filter("nothing sent").isEmpty(),
             qPrintable(rig.link->history().lines().join('\n')));
    QVERIFY(rig.prompts.unexpected().isEmpty());
}

// The same over a network tool whose connection drops inside a block: the
// second press connects again and completes the update.
void TestFirmwareDialog::dialogCutOverTcpCompletesOnSecondPress()
{
#ifndef Q_OS_UNIX
    QSKIP("the network tool in the test's process needs POSIX sockets");
#else
    auto line = std::make_shared<sim::LinePort>(QVector<sim::Family>{sim::Family::ThreeChannel});
    sim::Faults cut;
    // Counted from 0, so the third block is cut after 400 bytes. Two blocks are complete by then,
    // which gives the 2 * 512 = 1024 flashed bytes checked below.
    cut.toolStopInBlock = 2;
    cut.toolStopAfterBlockBytes = 400;
    cut.toolStopVanishes = true;
    line->setFaults(cut);
    line->setUpdateMode(true);
    line->plug(true);
    sim::SimDevice *driver = nullptr;
    // The line hands out its device only through this hook. The pointer is null until a first
    // frame has passed, which is why it is verified before its first use.
    line->beforeFrame = [&driver](sim::SimDevice &device) { driver = &device; };
    // Declared before the link and the dialog, so it outlives both; the link's clock and transport
    // come from it.
    TcpToolServer server(line);
    server.cutOnlyTheConnection();
    QVERIFY(server.start());
    LinkSeams seams;
    seams.clock = server.clock();
    seams.transport = server.transport(std::make_shared<RoutedTransport>());
    seams.catalogue = std::make_shared<sim::ListPortCatalogue>();
    UARTSerial link(seams);
    link.scanPorts({server.name()});
    QVERIFY(link.ConnectedState);
    PowerPrompts prompts;
    windowBL81 dialog(link, prompts);
    QTemporaryDir dir;
    const QByteArray image = pattern(5 * 512);
    const QString path = dir.filePath("fw.hex");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(hexText(image, HexFile::AppWindowStartR3C, infoArea(quint32(image.size()), 10)));
    // The QFile stays in scope for the rest of the test, so it must be closed here; otherwise the
    // reader could find data still in the write buffer missing.
    file.close();
    prompts.queuePath(QueuedPrompts::Kind::OpenFile, path);
    auto *browse = dialog.findChild<QPushButton *>("btnChooseFile");
    auto *update = dialog.findChild<QPushButton *>("btnFirmwareUpdate");
    QTest::mouseClick(browse, Qt::LeftButton);
    // The text changes to "Reading" within the click, so this cannot pass on the "Browse" from
    // before it.
    QTRY_COMPARE_WITH_TIMEOUT(browse->text(), QString("Browse"), 5000);

    prompts.queueOk();
    QTest::mouseClick(update, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(prompts.notices().size(), 1, 20000);
    QVERIFY2(prompts.notices().first().contains("Connect the tool again"),
             qPrintable(prompts.notices().first()));
    QVERIFY(driver);
    QCOMPARE(driver->flashedImage(), image.left(2 * 512));

    line->setFaults(sim::Faults()); // the device server takes connections again
    prompts.queueOk();
    QTest::mouseClick(update, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(prompts.notices().size(), 2, 20000);
    QCOMPARE(prompts.notices().last(), QString("Firmware update successfully."));
    QCOMPARE(driver->flashedImage(), image);
    QVERIFY(prompts.unexpected().isEmpty());
#endif
}

void TestFirmwareDialog::dialogEnterOperations()
{
    DialogRig rig;
    rig.gear->setUpdateMode(false);
    rig.prompts.queueOk();
    // Calls the operation itself, without the question the button asks first, so its return value
    // can be checked as well as its notice.
    QVERIFY(rig.dialog->EnterBLFromApp());
    QVERIFY(rig.gear->updateMode());
    QCOMPARE(rig.prompts.notices(), QStringList{"MCU is in updating mode now."});

    // At power-up with nobody answering: both operator steps, then the failure.
    rig.gear->setFaults(gearfaults::silentTool());
    for (int i = 0; i < 3; ++i)
        rig.prompts.queueOk();
    QVERIFY(!rig.dialog->EnterBLFromPowerOFF());
    // mid(1) skips the notice of the successful entry above. Both power steps appear even though
    // nobody answers, since the silence shows only after them.
    QCOMPARE(rig.prompts.notices().mid(1),
             (QStringList{"Please turn off the AC power.", "Please turn on the AC power.",
                          "Enter bootloader from power off failed."}));
    QVERIFY(rig.prompts.unexpected().isEmpty());
}

namespace {

const QString WaitText =
    QStringLiteral("The firmware update is running. Please wait until it ends.");

// Waits, handling events, until `done` holds or 10 s of wall time have passed.
bool spinUntil(const std::function<bool()> &done)
{
    // Real time, because the rigs run on a virtual clock that may stand still while a worker is
    // held.
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asks once more, so a condition that came true in the last round of events counts even if the
    // time ran out with it.
    return done();
}

} // namespace

void TestFirmwareDialog::dialogCannotBeLeftDuringDownload_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("Escape") << "escape";
    QTest::newRow("dialog's close button") << "close";
    QTest::newRow("closing the main window") << "main";
}

// The operator tries to leave while the worker is held after the first block.
void TestFirmwareDialog::dialogCannotBeLeftDuringDownload()
{
    QFETCH(QString, way);
    auto gate = std::make_shared<GateClock>();
    BootRig rig(gate);
    PowerPrompts prompts;
    QList<int> ends;
    MainWindow81 win(*rig.link, false, 0, prompts);
    // Replaces the real end of the program by a note of its status; otherwise closing the main
    // window would end the test run.
    win.setProcessEnd([&](int status) { ends << status; });
    win.show();
    QTemporaryDir dir;
    const QByteArray image = pattern(3 * 512);
    const QString path = dir.filePath("fw.hex");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(hexText(image, HexFile::AppWindowStartR3C, infoArea(3 * 512, 10)));
    file.close();
    // Evaluated by the clock the download waits on. With one block flashed and two to go, the
    // worker stands at a known point in the middle of the download.
    gate->holdWhen = [gear = rig.gear] { return gear->blocksFlashed() >= 1; };

    const auto leave = [&](QWidget *dialog) {
        if (way == "escape")
            QTest::keyClick(dialog, Qt::Key_Escape);
        else if (way == "close")
            dialog->close();
        else
            win.close();
        // Handles what the attempt may have posted, so a window that closes late is not mistaken
        // for one that stayed open.
        QCoreApplication::processEvents();
    };
    // Runs inside the dialog's modal loop.
    const auto steps = [&](FirmwareUpdateDialog *dialog) {
        // A failed check inside this lambda leaves only the lambda. The clean-up in the timer
        // below therefore still runs, and the modal loop cannot hang.
        QVERIFY(dialog);
        prompts.queuePath(QueuedPrompts::Kind::OpenFile, path);
        QTest::mouseClick(dialog->findChild<QPushButton *>("btnChooseFile"), Qt::LeftButton);
        QVERIFY(spinUntil([&] { return dialog->AppFlashSize == 3 * 512; }));
        QTest::mouseClick(dialog->findChild<QPushButton *>("btnFirmwareUpdate"), Qt::LeftButton);
        // Without this wait the attempt to leave might come before the first block, and the test
        // would prove less than it says.
        QVERIFY(gate->waitHeld());

        prompts.queueOk();
        leave(dialog);
        QCOMPARE(prompts.notices(), QStringList{WaitText});
        QVERIFY(dialog->isVisible());
        QVERIFY(win.isVisible());
        QVERIFY(ends.isEmpty());

        // The download goes on to its end, and the final step sends the
        // firmware information and resets the baud rate.
        prompts.queueOk();
        gate->release();
        QVERIFY(spinUntil([&] { return prompts.notices().size() == 2; }));
        QCOMPARE(prompts.notices().last(), QString("Firmware update successfully."));
        QCOMPARE(rig.gear->flashedImage(), image);
        QCOMPARE(rig.gear->infoItems(),
                 (QMap<int, quint32>{{5, 3 * 512}, {21, 0x01020304}, {37, 3}}));
        QCOMPARE(rig.frames().last(), Bootloader::CMDResetBaudRate());
        QVERIFY(!rig.gear->baudRateSet());

        // Afterwards the same way leaves.
        leave(dialog);
        // The process end is only recorded here, so for the main window the status 0 is the proof;
        // for the other ways it is the hidden dialog.
        if (way == "main")
            QCOMPARE(ends, QList<int>{0});
        else
            QVERIFY(!dialog->isVisible());
        // Still the two notices from before: leaving after the end raises no further one.
        QCOMPARE(prompts.notices().size(), 2);
    };
    bool ran = false;
    // Set up before the click below, because that click opens the dialog modally and returns only
    // when it is closed. The timer fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<FirmwareUpdateDialog *>(win.firmwareWindow());
        steps(dialog);
        ran = true;
        // Whatever failed above, let the download end and the modal loop return.
        gate->release();
        if (dialog) {
            // reject() is refused while an update runs, so the download has to end first;
            // otherwise the click below would not return.
            spinUntil([&] { return !dialog->updateRunning(); });
            dialog->reject();
        }
    });
    QTest::mouseClick(win.findChild<QPushButton *>("btnOption"), Qt::LeftButton);
    // If the timer never fired, none of the checks in it would have run and the test would pass
    // empty.
    QVERIFY(ran);
    QVERIFY(prompts.unexpected().isEmpty());
}

void TestFirmwareDialog::dialogDestroyedMidDownloadStillFinishes()
{
    auto gate = std::make_shared<GateClock>();
    DialogRig rig(true, gate);
    const QByteArray image = pattern(3 * 512);
    QVERIFY(rig.load(hexText(image, HexFile::AppWindowStartR3C, infoArea(3 * 512, 10))));
    gate->holdWhen = [gear = rig.gear] { return gear->blocksFlashed() >= 1; };
    // No answer is queued: the dialog is gone before a result could be shown, so a notice here
    // would be unexpected.
    rig.release("btnFirmwareUpdate");
    QVERIFY(gate->waitHeld());
    // Must come before the dialog is destroyed. Its destructor waits for the worker, and a worker
    // still held at the gate would never end.
    gate->release();
    // The checks follow at once, without handling events: the blocks, the information and the baud
    // rate reset must be done when the destructor returns.
    rig.dialog.reset();
    QCOMPARE(rig.gear->flashedImage(), image);
    QCOMPARE(rig.gear->infoItems(),
             (QMap<int, quint32>{{5, 3 * 512}, {21, 0x01020304}, {37, 3}}));
    QVERIFY(!rig.gear->baudRateSet());
    QVERIFY(rig.prompts.unexpected().isEmpty());
}

void TestFirmwareDialog::dialogReadingHoldsUpdate_data()
{
    QTest::addColumn<bool>("sizeMatches"); // of the image loaded before
    QTest::addColumn<bool>("byButton");    // else through the slot
    QTest::newRow("update pressed") << true << true;
    QTest::newRow("update pressed, size check would fail") << false << true;
    QTest::newRow("update slot called, size check would fail") << false << false;
}

// A second file is being read (its reader's result still on its way) when
// the update is asked for.
void TestFirmwareDialog::dialogReadingHoldsUpdate()
{
    QFETCH(bool, sizeMatches);
    QFETCH(bool, byButton);
    DialogRig rig;
    // 708 against an image of 700 bytes would raise "Hex file content error." if the update looked
    // at the old image while the new file is being read.
    QVERIFY(rig.load(hexText(pattern(700), HexFile::AppWindowStartR3C,
                             infoArea(sizeMatches ? 700 : 708, 10))));
    const QByteArray second = pattern(900);
    rig.prompts.queuePath(QueuedPrompts::Kind::OpenFile,
                          rig.writeFile(hexText(second, HexFile::AppWindowStartR3C,
                                                infoArea(900, 10))));
    rig.release("btnChooseFile");
    if (byButton)
        rig.release("btnFirmwareUpdate");
    else
        rig.dialog->slot_FirmwareUpdate();

    // The file button stays with its reader, and nothing starts.
    QVERIFY(!rig.button("btnChooseFile")->isEnabled());
    QCOMPARE(rig.button("btnChooseFile")->text(), QString("Reading"));
    QVERIFY(rig.gear->frameLog().isEmpty());
    QVERIFY(!rig.button("btnFirmwareUpdate")->isEnabled());
    QVERIFY(rig.prompts.notices().isEmpty());

    // With the result in, both buttons are back and the new image updates.
    QVERIFY(spinUntil([&] { return rig.button("btnChooseFile")->isEnabled(); }));
    QCOMPARE(rig.button("btnChooseFile")->text(), QString("Browse"));
    QVERIFY(rig.button("btnFirmwareUpdate")->isEnabled());
    QCOMPARE(rig.dialog->AppFlash, second);
    rig.prompts.queueOk();
    rig.release("btnFirmwareUpdate");
    QVERIFY(spinUntil([&] { return !rig.prompts.notices().isEmpty(); }));
    QCOMPARE(rig.prompts.notices(), QStringList{"Firmware update successfully."});
    // The 900 bytes of the second file, not the 700 loaded first: the held update left nothing
    // behind that the new one could pick up.
    QCOMPARE(rig.gear->flashedImage(), second);
    QVERIFY(rig.prompts.unexpected().isEmpty());
}

void TestFirmwareDialog::dialogStaleReaderIgnored()
{
    DialogRig rig;
    // This file would raise the notice about the format. No answer is queued for it, so if the
    // stale result were used, the test would notice.
    rig.prompts.queuePath(QueuedPrompts::Kind::OpenFile, rig.writeFile("not a hex file\n"));
    rig.release("btnChooseFile");
    // A second choice before the first result is in (the slot is reachable
    // though the button is not): the first reader's result is stale.
    const QByteArray image = pattern(600);
    rig.prompts.queuePath(QueuedPrompts::Kind::OpenFile,
                          rig.writeFile(hexText(image, HexFile::AppWindowStartR3C,
                                                infoArea(600, 10))));
    // Called directly because the button is disabled while the first reader is at work.
    rig.dialog->slot_ChooseHexFile();
    // The first reader ended before the second began, so its result comes first.
    QVERIFY(spinUntil([&] { return rig.button("btnChooseFile")->isEnabled(); }));
    QCOMPARE(rig.prompts.notices(), QStringList());
    QCOMPARE(rig.dialog->AppFlash, image);
    QCOMPARE(rig.edit("lineEditFileSize")->text(), QString("600bytes"));
    QVERIFY(rig.prompts.unexpected().isEmpty());
}

// This form of the macro creates the QApplication that widgets need. The .moc include after it is
// required because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestFirmwareDialog)
#include "tst_firmwaredialog.moc"
