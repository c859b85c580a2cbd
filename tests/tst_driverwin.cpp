// Tests of the driver main windows through their real forms and the
// simulated tool and driver: each operation's frames, status texts and button
// states, the read-all at opening, broadcast way, profiles, and windows closed
// while their threads run.

#include "ui/addon/addonfunctions.h"
#include "core/driver/driverthreads.h"
#include "ui/driverwin/main178DH.h"
#include "ui/driverwin/main81.h"
#include "ui/driverwin/main86.h"
#include "core/driver/profile.h"
#include "core/driver/settingsmap.h"
#include "ui/startup/programentry.h"
#include "sim/simdevice.h"
#include "support/driverwindowrig.h"
#include "support/recordingprompts.h"
#include "ui_mainwindow178DH_ui.h"
#include "ui_mainwindow86_ui.h"
#include "ui_mainwindow_ui.h"

#include <QGroupBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QStyleOptionButton>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

using Writes = QList<QPair<int, int>>;

// A check box takes a click on its indicator.
void clickBox(QCheckBox *box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator =
        box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator.center());
}

void click(QPushButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// Rows open the window in one of three ways.
enum Way { Normal, Broadcast, SilentBroadcast };

sim::Family gearFor(Way way, sim::Family family = sim::Family::ThreeChannel)
{
    return way == SilentBroadcast ? sim::Family::NoGear : family;
}

} // namespace

Q_DECLARE_METATYPE(Writes)

class TestDriverWin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void form81();
    void forms_data();
    void forms();
    void groupsKeepTheirHeight();
    void openingStates_data();
    void openingStates();
    void channelChange_data();
    void channelChange();
    void failedChangeAsksOnceNextTime_data();
    void failedChangeAsksOnceNextTime();
    void addressMode_data();
    void addressMode();
    void busPower_data();
    void busPower();
    void currentWrite_data();
    void currentWrite();
    void currentRead_data();
    void currentRead();
    void currentTextShowsProgrammedValue_data();
    void currentTextShowsProgrammedValue();
    void erasedCurrentIsAValue_data();
    void erasedCurrentIsAValue();
    void otpWrite_data();
    void otpWrite();
    void otpRead_data();
    void otpRead();
    void dimming_data();
    void dimming();
    void addonAndFirmware_data();
    void addonAndFirmware();
    void readAllSuccess();
    void readAllFailure_data();
    void readAllFailure();
    void closedWhileThreadsRun_data();
    void closedWhileThreadsRun();

    void profileKeys_data();
    void profileKeys();
    void profileRoundTrip_data();
    void profileRoundTrip();
    void profileSaveCancelledOrFailed();
    void profileChannelQuestions_data();
    void profileChannelQuestions();
    void profileLoadStates_data();
    void profileLoadStates();
    void readAllFailureLoadsProfile_data();
    void readAllFailureLoadsProfile();

    void twoChannelChannel_data();
    void twoChannelChannel();
    void twoChannelAddressModeNoPause();
    void twoChannelCurrent_data();
    void twoChannelCurrent();
    void twoChannelReadAllMask_data();
    void twoChannelReadAllMask();

    void singleChannelOpening_data();
    void singleChannelOpening();
    void singleChannelCurrentWrite_data();
    void singleChannelCurrentWrite();
    void singleChannelCurrentRead_data();
    void singleChannelCurrentRead();

private:
    std::unique_ptr<RecordingPrompts> m_prompts;
};

void TestDriverWin::initTestCase()
{
    initUiResources();
}

void TestDriverWin::init()
{
    m_prompts = std::make_unique<RecordingPrompts>();
}

void TestDriverWin::cleanup()
{
    QVERIFY2(m_prompts->unexpected().isEmpty(),
             qPrintable(m_prompts->unexpected().join(QLatin1String(" | "))));
    QCOMPARE(m_prompts->unusedAnswers(), 0);
}

void TestDriverWin::groupsKeepTheirHeight()
{
    // The two-channel form is the three-channel one without CH03, 4 pixels
    // lower: the rows are the same, so every group keeps the three-channel
    // group's height and the difference goes elsewhere.
    GearRig rig3(sim::Family::ThreeChannel);
    GearRig rig2(sim::Family::TwoChannel);
    MainWindow81 three(*rig3.link, false, 0, *m_prompts);
    MainWindow178DH two(*rig2.link, false, 0, *m_prompts);
    three.show();
    two.show();
    QVERIFY(QTest::qWaitForWindowExposed(&three));
    QVERIFY(QTest::qWaitForWindowExposed(&two));
    QCOMPARE(three.size(), QSize(532, 522));
    QCOMPARE(two.size(), QSize(532, 518));
    const QList<QGroupBox *> groups = two.findChildren<QGroupBox *>();
    QCOMPARE(groups.size(), 6);
    for (QGroupBox *group : groups) {
        auto *same = three.findChild<QGroupBox *>(group->objectName());
        QVERIFY2(same, qPrintable(group->objectName()));
        QVERIFY2(group->height() == same->height(),
                 qPrintable(QStringLiteral("%1: %2, three-channel %3")
                                .arg(group->objectName())
                                .arg(group->height())
                                .arg(same->height())));
    }
}

void TestDriverWin::form81()
{
    Rig81 rig(sim::Family::ThreeChannel);
    rig.open(*m_prompts, false, 0);
    Ui::MainWindow81Form *ui = rig.win->ui;
    QCOMPARE(rig.win->size(), QSize(532, 522));
    QCOMPARE(rig.win->minimumSize(), rig.win->maximumSize());
    QVERIFY(!rig.win->windowIcon().isNull());

    QStringList groups;
    for (QGroupBox *g : rig.win->findChildren<QGroupBox *>())
        groups.append(g->title());
    QCOMPARE(groups, QStringList({"Activated channels", "Address mode",
                                  "Integrated DALI bus power", "Current programming",
                                  "OTP on LED fixture", "Dimming"}));
    const auto items = [](QComboBox *box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out.append(box->itemText(i));
        return out;
    };
    QCOMPARE(items(ui->ComBoxAddressMode), QStringList({"Single address", "Multiple addresses"}));
    QCOMPARE(items(ui->ComBoxDALIPower), QStringList({"Disable", "Enable"}));
    QCOMPARE(items(ui->ComBoxChannel), QStringList({"All", "CH01", "CH02", "CH03"}));
    QCOMPARE(items(ui->ComBoxNTCType), QStringList({"33K", "10K"}));
    QCOMPARE(ui->lineEditHighOTP->text(), QString("100"));
    QCOMPARE(ui->horizontalSliderLevel->maximum(), 254);
    QCOMPARE(ui->spinDimminglevel->maximum(), 254);
    QCOMPARE(ui->btnExtraFunc->text(), QString("Add-on functions"));
    QCOMPARE(ui->btnOption->text(), QString("Firmware update"));
    QCOMPARE(ui->actionSave->text(), QString("Save"));
    QCOMPARE(ui->actionLoad->text(), QString("Load"));
    QVERIFY(!ui->actionSave->icon().isNull() && !ui->actionLoad->icon().isNull());
    QVERIFY(!ui->labelLogo->pixmap(Qt::ReturnByValue).isNull());
}

void TestDriverWin::openingStates_data()
{
    QTest::addColumn<bool>("initialRead");
    QTest::addColumn<int>("commWay");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("writes");  // every Write button, Dimming, add-on, firmware
    QTest::addColumn<bool>("reads");   // the four Read buttons
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("boxes");   // CH02 and CH03 usable
    QTest::addColumn<int>("questions"); // asked by one click on CH02

    QTest::newRow("initial read, before its first report")
        << true << 0 << "Reading basic information from driver." << false << false << "1250"
        << false << 0;
    QTest::newRow("without initial read") << false << 0 << "Tool connected.Driver disconnected."
                                          << true << true << "1250" << true << 1;
    QTest::newRow("broadcast way") << false << 2 << "Configure driver in broadcast way." << true
                                   << false << "2000" << true << 1;
    QTest::newRow("broadcast way clears the initial read")
        << true << 2 << "Configure driver in broadcast way." << true << false << "2000" << true
        << 1;
}

void TestDriverWin::openingStates()
{
    QFETCH(bool, initialRead);
    QFETCH(int, commWay);
    QFETCH(int, questions);
    Rig81 rig(sim::Family::ThreeChannel);
    if (initialRead && commWay == 0) {
        // Keep the read-all from reporting while the opening state is looked at.
        rig.win = std::make_unique<MainWindow81>(*rig.link, true, 0, *m_prompts);
        rig.win->show();
    } else {
        rig.open(*m_prompts, initialRead, commWay);
    }
    Ui::MainWindow81Form *ui = rig.win->ui;
    QCOMPARE(rig.win->commState(), commWay == 0 ? 0 : 1);
    QCOMPARE(rig.win->initFlag(), initialRead && commWay == 0);
    QTEST(rig.status(), "status");
    for (QPushButton *b : {ui->btnAddressModeWrite, ui->btnDALIPowerWrite,
                           ui->btnCurrentPrgrammingWrite, ui->btnOTPWrite, ui->btnDimming,
                           ui->btnExtraFunc, ui->btnOption})
        QTEST(b->isEnabled(), "writes");
    for (QPushButton *b : {ui->btnAddressModeRead, ui->btnDALIPowerRead,
                           ui->btnCurrentPrgrammingRead, ui->btnOTPRead})
        QTEST(b->isEnabled(), "reads");
    QTEST(ui->lineEditCurrent->text(), "current");
    QVERIFY(ui->checkBoxChannelMask1->isChecked() && !ui->checkBoxChannelMask1->isEnabled());
    QVERIFY(ui->checkBoxChannelMask2->isChecked() && ui->checkBoxChannelMask3->isChecked());
    QTEST(ui->checkBoxChannelMask2->isEnabled(), "boxes");
    QTEST(ui->checkBoxChannelMask3->isEnabled(), "boxes");

    // Each handler is connected once: a click asks one question, or none
    // while the read-all has not yet shown the driver's channels.
    for (int i = 0; i < questions; ++i)
        m_prompts->queueAnswer(false);
    clickBox(ui->checkBoxChannelMask2);
    QTEST(int(m_prompts->questions().size()), "questions");
    QVERIFY(rig.writesTo(3).isEmpty());
}

void TestDriverWin::channelChange_data()
{
    QTest::addColumn<int>("box");
    QTest::addColumn<bool>("ch2");
    QTest::addColumn<bool>("ch3");
    QTest::addColumn<int>("way");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("fails"); // the driver answers the mask write wrongly
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("mask"); // -1: nothing written
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("checkedAfter");

    const QString d2 = "CH02 will be disabled. Please confirm.";
    const QString e2 = "CH02 will be enabled. Please confirm.";
    const QString d3 = "CH03 will be disabled. Please confirm.";
    const QString e3 = "CH03 will be enabled. Please confirm.";
    const QString keep = "Tool connected.Driver disconnected.";

    QTest::newRow("disable CH02, CH03 off") << 2 << true << false << int(Normal) << true << false
        << d2 << 1 << "Disable CH02 successfully." << false;
    QTest::newRow("disable CH02, CH03 on") << 2 << true << true << int(Normal) << true << false
        << d2 << 5 << "Disable CH02 successfully." << false;
    QTest::newRow("enable CH02, CH03 off") << 2 << false << false << int(Normal) << true << false
        << e2 << 3 << "Enable CH02 successfully." << true;
    QTest::newRow("enable CH02, CH03 on") << 2 << false << true << int(Normal) << true << false
        << e2 << 7 << "Enable CH02 successfully." << true;
    QTest::newRow("disable CH03, CH02 off") << 3 << false << true << int(Normal) << true << false
        << d3 << 1 << "Disable CH03 successfully." << false;
    QTest::newRow("disable CH03, CH02 on") << 3 << true << true << int(Normal) << true << false
        << d3 << 3 << "Disable CH03 successfully." << false;
    QTest::newRow("enable CH03, CH02 off") << 3 << false << false << int(Normal) << true << false
        << e3 << 5 << "Enable CH03 successfully." << true;
    QTest::newRow("enable CH03, CH02 on") << 3 << true << false << int(Normal) << true << false
        << e3 << 7 << "Enable CH03 successfully." << true;
    QTest::newRow("cancel enable") << 3 << true << false << int(Normal) << false << false
        << e3 << -1 << keep << false;
    QTest::newRow("cancel disable") << 2 << true << true << int(Normal) << false << false
        << d2 << -1 << keep << true;
    QTest::newRow("failed disable") << 2 << true << true << int(Normal) << true << true
        << d2 << 5 << "Disable CH02 failed" << true;
    QTest::newRow("failed enable") << 3 << true << false << int(Normal) << true << true
        << e3 << 7 << "Enable CH03 failed" << false;
    QTest::newRow("broadcast way, silent bus") << 2 << true << true << int(SilentBroadcast)
        << true << false << d2 << 5 << "Disable CH02 successfully." << false;
}

void TestDriverWin::channelChange()
{
    QFETCH(int, box);
    QFETCH(bool, ch2);
    QFETCH(bool, ch3);
    QFETCH(int, way);
    QFETCH(bool, yes);
    QFETCH(bool, fails);
    QFETCH(int, mask);

    Rig81 rig(gearFor(Way(way)));
    rig.open(*m_prompts, false, way == Normal ? 0 : 2);
    Ui::MainWindow81Form *ui = rig.win->ui;
    // The boxes start where the row says, without asking.
    {
        const QSignalBlocker b2(ui->checkBoxChannelMask2), b3(ui->checkBoxChannelMask3);
        ui->checkBoxChannelMask2->setChecked(ch2);
        ui->checkBoxChannelMask3->setChecked(ch3);
    }
    if (fails)
        rig.failWrite(3, 3, 0);

    m_prompts->queueAnswer(yes);
    QCheckBox *target = box == 2 ? ui->checkBoxChannelMask2 : ui->checkBoxChannelMask3;
    clickBox(target);

    QFETCH(QString, question);
    QCOMPARE(m_prompts->questions(), QStringList{question});
    QCOMPARE(m_prompts->shown().first().title, QString("Tip"));
    QCOMPARE(m_prompts->asked.first().decline, Prompts::Decline::Cancel);
    QVERIFY(!m_prompts->asked.first().yesIsDefault);
    QCOMPARE(rig.writesTo(3), mask < 0 ? Writes{} : Writes({{2, 85}, {3, mask}}));
    if (way == Normal && mask >= 0) {
        // The unlock's reply poll, then the pause the driver needs.
        QCOMPARE(rig.pauseAfterUnlock(3), 100 + 200);
        if (!fails)
            QCOMPARE(rig.gear->memory(3, 3), mask);
    }
    QTEST(rig.status(), "status");
    QTEST(target->isChecked(), "checkedAfter");
}

void TestDriverWin::failedChangeAsksOnceNextTime_data()
{
    QTest::addColumn<bool>("declined");
    QTest::newRow("write refused") << false;
    QTest::newRow("declined") << true;
}

void TestDriverWin::failedChangeAsksOnceNextTime()
{
    QFETCH(bool, declined);
    Rig81 rig(sim::Family::ThreeChannel);
    rig.open(*m_prompts, false, 0);
    QCheckBox *ch3 = rig.win->ui->checkBoxChannelMask3;

    // The box goes back to checked without a second question.
    rig.failWrite(3, 3, 0);
    m_prompts->queueAnswer(!declined);
    clickBox(ch3);
    QVERIFY(ch3->isChecked());
    QCOMPARE(m_prompts->questions().size(), 1);
    if (!declined)
        QCOMPARE(rig.status(), QString("Disable CH03 failed"));

    // The next click asks once and is carried out.
    rig.gear->setFaults({});
    m_prompts->queueAnswer(true);
    clickBox(ch3);
    QCOMPARE(m_prompts->questions().size(), 2);
    QVERIFY(!ch3->isChecked());
    QCOMPARE(rig.status(), QString("Disable CH03 successfully."));
    QCOMPARE(rig.gear->memory(3, 3), 3);

    // And the one after that, back on.
    m_prompts->queueAnswer(true);
    clickBox(ch3);
    QCOMPARE(m_prompts->questions().size(), 3);
    QVERIFY(ch3->isChecked());
    QCOMPARE(rig.gear->memory(3, 3), 7);
}

void TestDriverWin::addressMode_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("way");
    QTest::addColumn<int>("stored"); // driver's byte before; -1 unreadable
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("index"); // list index after

    QTest::newRow("write multiple") << "write" << int(Normal) << 0 << false
                                    << "Write address mode successfully." << 1;
    QTest::newRow("write refused") << "write" << int(Normal) << 0 << true
                                   << "Write address mode failed." << 1;
    QTest::newRow("write, broadcast way") << "write" << int(SilentBroadcast) << 0 << false
                                          << "Write address mode in broadcast way." << 1;
    QTest::newRow("read 0") << "read" << int(Normal) << 0 << false
                            << "Read address mode successfully." << 0;
    QTest::newRow("read 3") << "read" << int(Normal) << 3 << false
                            << "Read address mode successfully." << 1;
    QTest::newRow("read fails") << "read" << int(Normal) << -1 << false
                                << "Read address mode failed." << 1;
}

void TestDriverWin::addressMode()
{
    QFETCH(QString, op);
    QFETCH(int, way);
    QFETCH(int, stored);
    QFETCH(bool, fails);
    Rig81 rig(gearFor(Way(way)));
    rig.open(*m_prompts, false, way == Normal ? 0 : 1);
    Ui::MainWindow81Form *ui = rig.win->ui;
    if (way == Normal)
        rig.gear->setMemory(8, 4, stored);
    if (fails)
        rig.failWrite(8, 4, 0);
    ui->ComBoxAddressMode->setCurrentIndex(1);

    if (op == "write") {
        click(ui->btnAddressModeWrite);
        QCOMPARE(rig.writesTo(8), Writes({{2, 85}, {4, 1}}));
        if (way == Normal) {
            QCOMPARE(rig.pauseAfterUnlock(8), 100 + 200);
            QCOMPARE(rig.gear->memory(8, 4), fails ? 0 : 1);
        }
    } else {
        click(ui->btnAddressModeRead);
        QVERIFY(rig.writesTo(8).isEmpty());
    }
    QTEST(rig.status(), "status");
    QTEST(ui->ComBoxAddressMode->currentIndex(), "index");
    // The buttons are as they were: the Read button stays off in broadcast way.
    QVERIFY(ui->btnAddressModeWrite->isEnabled());
    QCOMPARE(ui->btnAddressModeRead->isEnabled(), way == Normal);
}

void TestDriverWin::busPower_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("way");
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("index");

    QTest::newRow("write enable") << "write" << int(Normal) << 0 << false
                                  << "Write DALI power successfully." << 1;
    QTest::newRow("write refused") << "write" << int(Normal) << 0 << true
                                   << "Write DALI power failed." << 1;
    QTest::newRow("write, broadcast way") << "write" << int(SilentBroadcast) << 0 << false
                                          << "Write DALI power in broadcast way." << 1;
    QTest::newRow("read 0") << "read" << int(Normal) << 0 << false
                            << "Read DALI power state successfully." << 0;
    QTest::newRow("read 2") << "read" << int(Normal) << 2 << false
                            << "Read DALI power state successfully." << 1;
    QTest::newRow("read fails") << "read" << int(Normal) << -1 << false
                                << "Read DALI power state failed." << 1;
}

void TestDriverWin::busPower()
{
    QFETCH(QString, op);
    QFETCH(int, way);
    QFETCH(int, stored);
    QFETCH(bool, fails);
    Rig81 rig(gearFor(Way(way)));
    rig.open(*m_prompts, false, way == Normal ? 0 : 1);
    Ui::MainWindow81Form *ui = rig.win->ui;
    if (way == Normal)
        rig.gear->setMemory(201, 6, stored);
    if (fails)
        rig.failWrite(201, 6, 0);
    ui->ComBoxDALIPower->setCurrentIndex(1);

    QPushButton *b = op == "write" ? ui->btnDALIPowerWrite : ui->btnDALIPowerRead;
    click(b);
    if (op == "write") {
        QCOMPARE(rig.writesTo(201), Writes({{2, 85}, {6, 1}}));
        // No pause after this unlock: only the unlock's reply poll.
        if (way == Normal)
            QCOMPARE(rig.pauseAfterUnlock(201), 100);
    }
    QTEST(rig.status(), "status");
    QTEST(ui->ComBoxDALIPower->currentIndex(), "index");
    QCOMPARE(b->text(), op == "write" ? QString("Write") : QString("Read"));
    QVERIFY(b->isEnabled());
}

void TestDriverWin::currentWrite_data()
{
    QTest::addColumn<int>("way");
    QTest::addColumn<int>("channel"); // list index
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refuseUnlock");
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<Writes>("writes"); // to bank 3
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("readAfter");

    const QString ok = "Program output current successfully.";
    const QString format = "The value of programmed current should in format of decimal.";
    QTest::newRow("1250 on CH02") << int(Normal) << 2 << "1250" << false << "1250"
        << Writes{{2, 85}, {7, 4}, {8, 226}} << ok << true;
    QTest::newRow("650 becomes 700") << int(Normal) << 1 << "650" << false << "700"
        << Writes{{2, 85}, {4, 2}, {5, 188}} << ok << true;
    QTest::newRow("2500 becomes 2000") << int(Normal) << 3 << "2500" << false << "2000"
        << Writes{{2, 85}, {10, 7}, {11, 208}} << ok << true;
    QTest::newRow("700 on all") << int(Normal) << 0 << "700" << false << "700"
        << Writes{{2, 85}, {4, 2}, {5, 188}, {7, 2}, {8, 188}, {10, 2}, {11, 188}} << ok
        << true;
    QTest::newRow("a letter") << int(Normal) << 1 << "12a0" << false << "12a0" << Writes{}
                              << format << true;
    QTest::newRow("empty") << int(Normal) << 1 << "" << false << "" << Writes{} << format
                           << true;
    QTest::newRow("unlock refused") << int(Normal) << 1 << "1000" << true << "1000"
        << Writes{{2, 85}} << "Program output current failed." << true;
    QTest::newRow("broadcast way, silent bus") << int(SilentBroadcast) << 1 << "1000" << false
        << "1000" << Writes{{2, 85}, {4, 3}, {5, 232}}
        << "Program output current in broadcast way." << false;
}

void TestDriverWin::currentWrite()
{
    QFETCH(int, way);
    QFETCH(int, channel);
    QFETCH(QString, typed);
    QFETCH(bool, refuseUnlock);
    QFETCH(Writes, writes);
    QFETCH(QString, status);
    Rig81 rig(gearFor(Way(way)));
    rig.open(*m_prompts, false, way == Normal ? 0 : 1);
    Ui::MainWindow81Form *ui = rig.win->ui;
    if (refuseUnlock)
        rig.failWrite(3, 2, 84);
    ui->ComBoxChannel->setCurrentIndex(channel);
    ui->lineEditCurrent->setText(typed);

    click(ui->btnCurrentPrgrammingWrite);
    if (!writes.isEmpty()) {
        // Both buttons stay off until the thread reports.
        QCOMPARE(rig.status(), QString("Programming output current..."));
        QVERIFY(!ui->btnCurrentPrgrammingWrite->isEnabled());
        QVERIFY(!ui->btnCurrentPrgrammingRead->isEnabled());
        QTRY_COMPARE(rig.status(), status);
        // RECALL MAX LEVEL goes first.
        QCOMPARE(rig.gear->frameLog().first().bytes, QByteArray("\xFF\x05\x01", 3));
    }
    QCOMPARE(rig.status(), status);
    QCOMPARE(rig.writesTo(3), writes);
    QTEST(ui->lineEditCurrent->text(), "textAfter");
    QVERIFY(ui->btnCurrentPrgrammingWrite->isEnabled());
    QTEST(ui->btnCurrentPrgrammingRead->isEnabled(), "readAfter");
}

void TestDriverWin::currentRead_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("unreadable"); // location without an answer, or -1
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("status");

    const QString ok = "Read programmed current successfully.";
    QTest::newRow("All reads output 1") << 0 << -1 << "1250" << ok;
    QTest::newRow("CH01") << 1 << -1 << "1250" << ok;
    QTest::newRow("CH02") << 2 << -1 << "1000" << ok;
    QTest::newRow("CH03") << 3 << -1 << "2000" << ok;
    QTest::newRow("low byte fails") << 3 << 11 << "777" << "Read programmed current failed.";
    QTest::newRow("high byte fails") << 1 << 4 << "777" << "Read programmed current failed.";
}

void TestDriverWin::currentRead()
{
    QFETCH(int, channel);
    QFETCH(int, unreadable);
    Rig81 rig(sim::Family::ThreeChannel);
    rig.open(*m_prompts, false, 0);
    rig.gear->setMemory(3, 4, 4);
    rig.gear->setMemory(3, 5, 226);
    rig.gear->setMemory(3, 7, 3);
    rig.gear->setMemory(3, 8, 232);
    rig.gear->setMemory(3, 10, 7);
    rig.gear->setMemory(3, 11, 208);
    if (unreadable >= 0)
        rig.gear->setMemory(3, unreadable, -1);
    rig.win->ui->ComBoxChannel->setCurrentIndex(channel);
    rig.win->ui->lineEditCurrent->setText("777");
    click(rig.win->ui->btnCurrentPrgrammingRead);
    QTEST(rig.win->ui->lineEditCurrent->text(), "text");
    QTEST(rig.status(), "status");
    QVERIFY(rig.win->ui->btnCurrentPrgrammingRead->isEnabled());
}

namespace {

// Programs output 1 with `typed` in the current field.
template<typename Window>
void programTyped(RecordingPrompts &prompts, sim::Family family, const QString &typed,
                  const QString &shown, const Writes &writes)
{
    WindowRig<Window> rig(family);
    rig.open(prompts, false, 0);
    if (auto *list = rig.template child<QComboBox>("ComBoxChannel"))
        list->setCurrentIndex(1); // CH01
    auto *edit = rig.template child<QLineEdit>("lineEditCurrent");
    edit->setText(typed);
    click(rig.button("btnCurrentPrgrammingWrite"));
    QTRY_COMPARE(rig.status(), QString("Program output current successfully."));
    QCOMPARE(edit->text(), shown);
    QCOMPARE(rig.writesTo(3), writes);
}

// A driver whose current bytes are all 255, as in an erased bank.
template<typename Window>
void readErasedCurrent(RecordingPrompts &prompts, sim::Family family, const QString &readText)
{
    WindowRig<Window> rig(family);
    for (int location : {4, 5, 7, 8, 10, 11})
        rig.gear->setMemory(3, location, 255);
    rig.open(prompts, true, 0);
    // The read-all shows the value and goes on to its end: no profile is offered.
    QTRY_COMPARE(rig.status(), QString("Read information successfully."));
    auto *edit = rig.template child<QLineEdit>("lineEditCurrent");
    QCOMPARE(edit->text(), QString("65535"));

    edit->setText("777");
    if (auto *list = rig.template child<QComboBox>("ComBoxChannel"))
        list->setCurrentIndex(list->count() - 1);
    click(rig.button("btnCurrentPrgrammingRead"));
    QCOMPARE(rig.status(), readText);
    QCOMPARE(edit->text(), QString("65535"));
}

} // namespace

void TestDriverWin::currentTextShowsProgrammedValue_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<Writes>("writes"); // to bank 3

    const Writes min{{2, 85}, {4, 2}, {5, 188}};
    const Writes max{{2, 85}, {4, 7}, {5, 208}};
    QTest::newRow("three-channel 0700") << "r3c" << "0700" << "700" << min;
    QTest::newRow("three-channel 02000") << "r3c" << "02000" << "2000" << max;
    QTest::newRow("three-channel 01250 loses its zero")
        << "r3c" << "01250" << "1250" << Writes{{2, 85}, {4, 4}, {5, 226}};
    QTest::newRow("two-channel 0700") << "r2c" << "0700" << "700" << min;
    QTest::newRow("single-channel 02000") << "r1c" << "02000" << "2000" << max;
    QTest::newRow("single-channel 00700") << "r1c" << "00700" << "700" << min;
}

void TestDriverWin::currentTextShowsProgrammedValue()
{
    QFETCH(QString, family);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(Writes, writes);
    if (family == "r3c")
        programTyped<MainWindow81>(*m_prompts, sim::Family::ThreeChannel, typed, shown, writes);
    else if (family == "r2c")
        programTyped<MainWindow178DH>(*m_prompts, sim::Family::TwoChannel, typed, shown,
                                      writes);
    else
        programTyped<MainWindow86>(*m_prompts, sim::Family::SingleChannel, typed, shown,
                                   writes);
}

void TestDriverWin::erasedCurrentIsAValue_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("readText");
    QTest::newRow("three-channel, CH03") << "r3c" << "Read programmed current successfully.";
    QTest::newRow("two-channel, CH02") << "r2c" << "Read programmed current successfully.";
    QTest::newRow("single-channel") << "r1c" << "Read programmed output current successfully.";
}

void TestDriverWin::erasedCurrentIsAValue()
{
    QFETCH(QString, family);
    QFETCH(QString, readText);
    if (family == "r3c")
        readErasedCurrent<MainWindow81>(*m_prompts, sim::Family::ThreeChannel, readText);
    else if (family == "r2c")
        readErasedCurrent<MainWindow178DH>(*m_prompts, sim::Family::TwoChannel, readText);
    else
        readErasedCurrent<MainWindow86>(*m_prompts, sim::Family::SingleChannel, readText);
}

void TestDriverWin::otpWrite_data()
{
    QTest::addColumn<int>("way");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("ntc");
    QTest::addColumn<int>("failAt"); // bank 4 location answered wrongly, or -1
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<Writes>("bank4");
    QTest::addColumn<Writes>("bank6");
    QTest::addColumn<QString>("status");

    const QString ok = "Write OTP successfully.";
    QTest::newRow("95, 10K") << int(Normal) << "95" << 1 << -1 << "95"
        << Writes{{2, 85}, {11, 95}, {13, 105}} << Writes{{2, 85}, {63, 1}} << ok;
    QTest::newRow("150 becomes 130") << int(Normal) << "150" << 0 << -1 << "130"
        << Writes{{2, 85}, {11, 130}, {13, 140}} << Writes{{2, 85}, {63, 0}} << ok;
    QTest::newRow("50 becomes 70") << int(Normal) << "50" << 0 << -1 << "70"
        << Writes{{2, 85}, {11, 70}, {13, 80}} << Writes{{2, 85}, {63, 0}} << ok;
    QTest::newRow("letters become 100") << int(Normal) << "hot" << 0 << -1 << "100"
        << Writes{{2, 85}, {11, 100}, {13, 110}} << Writes{{2, 85}, {63, 0}} << ok;
    QTest::newRow("end point refused") << int(Normal) << "95" << 0 << 13 << "95"
        << Writes{{2, 85}, {11, 95}, {13, 105}} << Writes{} << "Write OTP failed";
    QTest::newRow("broadcast way, silent bus") << int(SilentBroadcast) << "95" << 1 << -1 << "95"
        << Writes{{2, 85}, {11, 95}, {13, 105}} << Writes{{2, 85}, {63, 1}}
        << "Write OTP in broadcast way.";
}

void TestDriverWin::otpWrite()
{
    QFETCH(int, way);
    QFETCH(QString, typed);
    QFETCH(int, ntc);
    QFETCH(int, failAt);
    Rig81 rig(gearFor(Way(way)));
    rig.open(*m_prompts, false, way == Normal ? 0 : 1);
    Ui::MainWindow81Form *ui = rig.win->ui;
    if (failAt >= 0)
        rig.failWrite(4, failAt, 0);
    ui->lineEditHighOTP->setText(typed);
    ui->ComBoxNTCType->setCurrentIndex(ntc);
    click(ui->btnOTPWrite);
    QTEST(ui->lineEditHighOTP->text(), "textAfter");
    QTEST(rig.writesTo(4), "bank4");
    QTEST(rig.writesTo(6), "bank6");
    QTEST(rig.status(), "status");
    QCOMPARE(ui->btnOTPWrite->text(), QString("Write"));
    QVERIFY(ui->btnOTPWrite->isEnabled());
}

void TestDriverWin::otpRead_data()
{
    QTest::addColumn<int>("trigger"); // -1: unreadable
    QTest::addColumn<int>("ntc");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("ntcIndex");
    QTest::addColumn<QString>("status");

    QTest::newRow("95, NTC 2") << 95 << 2 << "95" << 1 << "Read OTP successfully.";
    QTest::newRow("120, NTC 0") << 120 << 0 << "120" << 0 << "Read OTP successfully.";
    QTest::newRow("trigger fails") << -1 << 1 << "100" << 0 << "Read OTP failed.";
    // The trigger point is shown before the NTC type is read.
    QTest::newRow("NTC fails") << 88 << -1 << "88" << 0 << "Read OTP failed.";
}

void TestDriverWin::otpRead()
{
    QFETCH(int, trigger);
    QFETCH(int, ntc);
    Rig81 rig(sim::Family::ThreeChannel);
    rig.open(*m_prompts, false, 0);
    rig.gear->setMemory(4, 11, trigger);
    rig.gear->setMemory(6, 63, ntc);
    click(rig.win->ui->btnOTPRead);
    QTEST(rig.win->ui->lineEditHighOTP->text(), "text");
    QTEST(rig.win->ui->ComBoxNTCType->currentIndex(), "ntcIndex");
    QTEST(rig.status(), "status");
    QCOMPARE(rig.win->ui->btnOTPRead->text(), QString("Read"));
    QVERIFY(rig.win->ui->btnOTPRead->isEnabled());
}

void TestDriverWin::dimming_data()
{
    QTest::addColumn<int>("way");
    QTest::newRow("normal") << int(Normal);
    QTest::newRow("broadcast way") << int(Broadcast);
}

void TestDriverWin::dimming()
{
    QFETCH(int, way);
    Rig81 rig(sim::Family::ThreeChannel);
    rig.open(*m_prompts, false, way == Normal ? 0 : 1);
    Ui::MainWindow81Form *ui = rig.win->ui;
    ui->horizontalSliderLevel->setValue(120);
    QCOMPARE(ui->spinDimminglevel->value(), 120);
    ui->spinDimminglevel->setValue(200);
    QCOMPARE(ui->horizontalSliderLevel->value(), 200);

    click(ui->btnDimming);
    const auto log = rig.gear->frameLog();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.first().bytes, QByteArray("\xFE\xC8\x01", 3));
    QCOMPARE(rig.gear->actualLevel(), 200);
    QCOMPARE(rig.status(), QString("DAPC to level 200"));
}

namespace {

// Presses `button` twice; each press opens its dialog modally, which is
// closed again at once. Returns the class names of what opened.
template<typename Window>
QStringList pressOpeners(WindowRig<Window> &rig, const char *button)
{
    QStringList opened;
    for (int round = 0; round < 2; ++round) {
        QTimer::singleShot(0, [&] {
            QWidget *dialog = QApplication::activeModalWidget();
            if (!dialog)
                return;
            opened.append(dialog->isModal() ? dialog->metaObject()->className() : "modeless");
            dialog->close();
        });
        click(rig.button(button));
    }
    return opened;
}

template<typename Window>
void checkOpeners(Prompts &prompts, sim::Family family, int way, int guiType,
                  const QString &firmwareClass)
{
    WindowRig<Window> rig(family);
    rig.open(prompts, false, way == Normal ? 0 : 1);
    QCOMPARE(pressOpeners(rig, "btnExtraFunc"),
             QStringList({"windowaddonfunctions", "windowaddonfunctions"}));
    QCOMPARE(rig.win->addonWindow()->guiType(), guiType);
    QCOMPARE(rig.win->addonWindow()->commState(), way == Normal ? 0 : 1);
    QCOMPARE(pressOpeners(rig, "btnOption"), QStringList({firmwareClass, firmwareClass}));
    QCOMPARE(QString(rig.win->firmwareWindow()->metaObject()->className()), firmwareClass);
}

} // namespace

void TestDriverWin::addonAndFirmware_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("way");
    QTest::addColumn<int>("guiType");
    QTest::addColumn<QString>("firmware");
    QTest::newRow("three-channel") << "r3c" << int(Normal) << 81 << "windowBL81";
    QTest::newRow("three-channel, broadcast way") << "r3c" << int(Broadcast) << 81
                                                  << "windowBL81";
    QTest::newRow("two-channel") << "r2c" << int(Normal) << 6029 << "windowBL86";
    QTest::newRow("single-channel, broadcast way") << "r1c" << int(Broadcast) << 86
                                                   << "windowBL86";
}

void TestDriverWin::addonAndFirmware()
{
    QFETCH(QString, family);
    QFETCH(int, way);
    QFETCH(int, guiType);
    QFETCH(QString, firmware);
    if (family == "r3c")
        checkOpeners<MainWindow81>(*m_prompts, sim::Family::ThreeChannel, way, guiType, firmware);
    else if (family == "r2c")
        checkOpeners<MainWindow178DH>(*m_prompts, sim::Family::TwoChannel, way, guiType,
                                      firmware);
    else
        checkOpeners<MainWindow86>(*m_prompts, sim::Family::SingleChannel, way, guiType,
                                   firmware);
}

void TestDriverWin::readAllSuccess()
{
    Rig81 rig(sim::Family::ThreeChannel);
    rig.gear->setMemory(3, 3, 3);
    rig.gear->setMemory(8, 4, 3);
    rig.gear->setMemory(201, 6, 1);
    rig.gear->setMemory(3, 4, 4);
    rig.gear->setMemory(3, 5, 226);
    rig.gear->setMemory(6, 63, 2);
    rig.gear->setMemory(4, 11, 95);
    rig.gear->setActualLevel(200);
    rig.win = std::make_unique<MainWindow81>(*rig.link, true, 0, *m_prompts);
    Ui::MainWindow81Form *ui = rig.win->ui;
    ui->ComBoxChannel->setCurrentIndex(2);
    rig.win->show();
    rig.win->ReadAllInfomation();
    QCOMPARE(ui->ComBoxChannel->currentIndex(), 0);

    QTRY_COMPARE(rig.status(), QString("Read information successfully."));
    QVERIFY(ui->checkBoxChannelMask2->isChecked());
    QVERIFY(!ui->checkBoxChannelMask3->isChecked());
    QVERIFY(ui->checkBoxChannelMask2->isEnabled() && ui->checkBoxChannelMask3->isEnabled());
    QCOMPARE(ui->ComBoxAddressMode->currentIndex(), 1);
    QCOMPARE(ui->ComBoxDALIPower->currentIndex(), 1);
    QCOMPARE(ui->lineEditCurrent->text(), QString("1250"));
    QCOMPARE(ui->ComBoxNTCType->currentIndex(), 1);
    QCOMPARE(ui->lineEditHighOTP->text(), QString("95"));
    QCOMPARE(ui->spinDimminglevel->value(), 200);
    QCOMPARE(ui->horizontalSliderLevel->value(), 200);
    for (QPushButton *b : rig.win->findChildren<QPushButton *>())
        QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
    // Filling the boxes asked nothing and wrote nothing.
    QVERIFY(m_prompts->shown().isEmpty());
    QVERIFY(rig.writesTo(3).isEmpty());

    // The handlers are connected now, once each.
    m_prompts->queueAnswer(true);
    clickBox(ui->checkBoxChannelMask3);
    QCOMPARE(m_prompts->questions(), QStringList{"CH03 will be enabled. Please confirm."});
    QCOMPARE(rig.gear->memory(3, 3), 7);
}

void TestDriverWin::readAllFailure_data()
{
    QTest::addColumn<int>("bank");
    QTest::addColumn<int>("location");
    QTest::addColumn<int>("value"); // -1: unreadable
    // Groups filled before the failure, by a button of each.
    QTest::addColumn<QStringList>("usable");
    QTest::addColumn<QStringList>("unusable");

    QTest::newRow("channel mask unreadable") << 3 << 3 << -1 << QStringList{}
        << QStringList{"btnAddressModeWrite", "btnDALIPowerWrite", "btnCurrentPrgrammingWrite",
                       "btnOTPWrite", "btnDimming", "btnExtraFunc", "btnOption"};
    QTest::newRow("bus power 2") << 201 << 6 << 2 << QStringList{"btnAddressModeRead"}
        << QStringList{"btnDALIPowerWrite", "btnCurrentPrgrammingRead", "btnOTPRead",
                       "btnDimming", "btnExtraFunc", "btnOption"};
    QTest::newRow("current low byte unreadable") << 3 << 5 << -1
        << QStringList{"btnAddressModeRead", "btnDALIPowerRead"}
        << QStringList{"btnCurrentPrgrammingWrite", "btnOTPWrite", "btnDimming", "btnOption"};
}

void TestDriverWin::readAllFailure()
{
    QFETCH(int, bank);
    QFETCH(int, location);
    QFETCH(int, value);
    QFETCH(QStringList, usable);
    QFETCH(QStringList, unusable);
    Rig81 rig(sim::Family::ThreeChannel);
    rig.gear->setMemory(3, 3, 1);
    rig.gear->setMemory(bank, location, value);
    // The failure offers a profile; the operator cancels.
    m_prompts->queuePath(QueuedPrompts::Kind::OpenFile, QString());
    rig.open(*m_prompts, true, 0);

    QTRY_COMPARE(rig.status(), QString("Could not find profile."));
    QVERIFY(rig.win->readAllThread()->wait(1000));
    QCoreApplication::processEvents();
    const auto shown = m_prompts->shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().title, QString("Choose profile"));
    QCOMPARE(shown.first().text, QString("Setting files(*.ini)"));
    for (const QString &name : usable)
        QVERIFY2(rig.button(name.toLatin1().constData())->isEnabled(), qPrintable(name));
    for (const QString &name : unusable)
        QVERIFY2(!rig.button(name.toLatin1().constData())->isEnabled(), qPrintable(name));

    // The boxes show the read mask, or all on when it could not be read, and
    // their handlers listen either way.
    Ui::MainWindow81Form *ui = rig.win->ui;
    const bool allOn = bank == 3 && location == 3;
    QCOMPARE(ui->checkBoxChannelMask2->isChecked(), allOn);
    QCOMPARE(ui->checkBoxChannelMask3->isChecked(), allOn);
    QVERIFY(ui->checkBoxChannelMask2->isEnabled());
    m_prompts->queueAnswer(false);
    clickBox(ui->checkBoxChannelMask2);
    QCOMPARE(m_prompts->questions().size(), 1);
}

void TestDriverWin::closedWhileThreadsRun_data()
{
    QTest::addColumn<QString>("thread");
    QTest::newRow("read-all") << "read-all";
    QTest::newRow("output current") << "current";
}

void TestDriverWin::closedWhileThreadsRun()
{
    QFETCH(QString, thread);
    // No driver: the read-all fails and would offer a profile, the current
    // thread would report a failure; neither may reach a closed window.
    auto rig = std::make_unique<Rig81>(sim::Family::NoGear);
    rig->open(*m_prompts, false, 0);

    // Another user of the link holds it, so the worker is still running when
    // the window closes.
    std::atomic<bool> held{false}, release{false};
    std::thread other([&] {
        QMutexLocker lock(&rig->link->Lock());
        held = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!held)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    QThread *worker = nullptr;
    if (thread == "read-all") {
        rig->win->ReadAllInfomation();
        worker = rig->win->readAllThread();
    } else {
        click(rig->win->ui->btnCurrentPrgrammingWrite);
        worker = rig->win->currentThread();
    }
    QVERIFY(worker && worker->isRunning());
    const QString statusAtClose = rig->status();
    rig->win->close();
    QCOMPARE(rig->ends, QList<int>{0});

    release = true;
    other.join();
    QVERIFY(worker->wait(5000));
    QCoreApplication::processEvents();
    // Nothing reached the closed window.
    QVERIFY(m_prompts->shown().isEmpty());
    QCOMPARE(rig->status(), statusAtClose);

    // Destroying a window whose worker still runs waits for it.
    rig->win = std::make_unique<MainWindow81>(*rig->link, true, 0, *m_prompts);
    rig->link->Lock().lock();
    rig->win->ReadAllInfomation();
    QVERIFY(rig->win->readAllThread()->isRunning());
    rig->link->Lock().unlock();
    rig->win.reset();
    QCoreApplication::processEvents();
    QVERIFY(m_prompts->shown().isEmpty());
}

namespace {

DriverFamily driverFamily(const QString &name)
{
    return name == "r3c" ? DriverFamily::ThreeChannel
           : name == "r2c" ? DriverFamily::TwoChannel
                           : DriverFamily::SingleChannel;
}

// A profile file with the given lines, as an operator's editor might leave it.
QString writeProfile(const QTemporaryDir &dir, const QString &name, const QStringList &lines)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    f.write(("[General]\n" + lines.join('\n') + '\n').toUtf8());
    return path;
}

// The window values a profile keeps, as the window shows them.
template<typename Window>
QStringList shownValues(const WindowRig<Window> &rig)
{
    QStringList out;
    for (const char *name : {"ComBoxAddressMode", "ComBoxDALIPower", "ComBoxChannel",
                             "ComBoxNTCType"})
        if (auto *box = rig.template child<QComboBox>(name))
            out.append(box->currentText());
    out.append(rig.template child<QLineEdit>("lineEditCurrent")->text());
    out.append(rig.template child<QLineEdit>("lineEditHighOTP")->text());
    out.append(QString::number(rig.template child<QSpinBox>("spinDimminglevel")->value()));
    out.append(QString::number(rig.template child<QSlider>("horizontalSliderLevel")->value()));
    for (const char *name : {"checkBoxChannelMask2", "checkBoxChannelMask3"})
        if (auto *box = rig.template child<QCheckBox>(name))
            out.append(box->isChecked() ? "on" : "off");
    return out;
}

template<typename Window>
void setValues(WindowRig<Window> &rig, int index, const QString &current, const QString &otp,
               int level)
{
    for (const char *name : {"ComBoxAddressMode", "ComBoxDALIPower", "ComBoxNTCType"})
        if (auto *box = rig.template child<QComboBox>(name))
            box->setCurrentIndex(index);
    if (auto *box = rig.template child<QComboBox>("ComBoxChannel"))
        box->setCurrentIndex(index ? box->count() - 1 : 0);
    rig.template child<QLineEdit>("lineEditCurrent")->setText(current);
    rig.template child<QLineEdit>("lineEditHighOTP")->setText(otp);
    rig.template child<QSpinBox>("spinDimminglevel")->setValue(level);
}

template<typename Window>
void roundTrip(RecordingPrompts &prompts, sim::Family family, const QStringList &keys,
               const QString &channelState, const QStringList &oldFile)
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WindowRig<Window> rig(family);
    rig.open(prompts, false, 0);
    const QString fileName = familyInfo(rig.win->family()).profileFile;
    // Nothing of an older file survives the save, not even when the old file
    // could not be read as a whole.
    writeProfile(dir, fileName, oldFile);

    setValues(rig, 1, "1750", "95", 123);
    if (auto *ch2 = rig.template child<QCheckBox>("checkBoxChannelMask2")) {
        const QSignalBlocker quiet(ch2);
        ch2->setChecked(false);
    }
    const QStringList saved = shownValues(rig);

    prompts.queuePath(QueuedPrompts::Kind::Directory, dir.path());
    rig.template child<QAction>("actionSave")->trigger();
    QCOMPARE(rig.status(), QString("Save config file."));
    QCOMPARE(prompts.shown().last().title, QString("Choose profile directory"));
    QSettings file(dir.filePath(fileName), QSettings::IniFormat);
    QStringList written = file.childKeys();
    written.sort();
    QCOMPARE(written, keys);
    QCOMPARE(file.value("ChannelState").toString(), channelState);
    QCOMPARE(file.value("CurrentProgrammingValue").toString(), QString("1750"));

    setValues(rig, 0, "800", "120", 10);
    QVERIFY(shownValues(rig) != saved);
    prompts.queuePath(QueuedPrompts::Kind::OpenFile, dir.filePath(fileName));
    rig.template child<QAction>("actionLoad")->trigger();
    QCOMPARE(prompts.shown().last().title, QString("Choose profile"));
    QCOMPARE(rig.status(), QString("Read saved config data."));
    QCOMPARE(shownValues(rig), saved);
    // The boxes did not change, so nothing was asked or written.
    QVERIFY(prompts.questions().isEmpty());
    QVERIFY(rig.writesTo(3).isEmpty());
}

} // namespace

void TestDriverWin::profileKeys_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("line"); // empty: the key is missing
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("loaded");

    QTest::newRow("current 1500") << "r3c" << "CurrentProgrammingValue=1500" << "current"
                                  << "1500";
    QTest::newRow("current 12a") << "r3c" << "CurrentProgrammingValue=12a" << "current"
                                 << "2000";
    QTest::newRow("current negative") << "r3c" << "CurrentProgrammingValue=-800" << "current"
                                      << "2000";
    QTest::newRow("current empty") << "r3c" << "CurrentProgrammingValue=" << "current" << "2000";
    QTest::newRow("current missing") << "r1c" << "" << "current" << "2000";
    QTest::newRow("trigger letters") << "r2c" << "OTPTriggerPoint=hot" << "otp" << "100";
    QTest::newRow("trigger 95") << "r1c" << "OTPTriggerPoint=95" << "otp" << "95";
    QTest::newRow("level 300") << "r3c" << "CurrentDimLevel=300" << "level" << "254";
    QTest::newRow("level letters") << "r3c" << "CurrentDimLevel=dim" << "level" << "254";
    QTest::newRow("level missing") << "r1c" << "" << "level" << "254";
    QTest::newRow("level 77") << "r2c" << "CurrentDimLevel=77" << "level" << "77";
    QTest::newRow("address mode 3") << "r3c" << "AddressMode=3" << "address" << "1";
    QTest::newRow("address mode letters") << "r3c" << "AddressMode=x" << "address" << "0";
    QTest::newRow("address mode missing") << "r2c" << "" << "address" << "0";
    QTest::newRow("bus power 1") << "r1c" << "DALIBusPower=1" << "power" << "1";
    QTest::newRow("bus power letters") << "r3c" << "DALIBusPower=on" << "power" << "0";
    QTest::newRow("channel list 3") << "r3c" << "CurrentProgrammingChannel=3" << "channel" << "3";
    QTest::newRow("channel list 4") << "r3c" << "CurrentProgrammingChannel=4" << "channel" << "1";
    QTest::newRow("channel list -1") << "r3c" << "CurrentProgrammingChannel=-1" << "channel"
                                     << "1";
    QTest::newRow("channel list letters") << "r3c" << "CurrentProgrammingChannel=x" << "channel"
                                          << "0";
    QTest::newRow("two-channel list 3") << "r2c" << "CurrentProgrammingChannel=3" << "channel"
                                        << "1";
    QTest::newRow("two-channel list 2") << "r2c" << "CurrentProgrammingChannel=2" << "channel"
                                        << "2";
    QTest::newRow("NTC 7") << "r3c" << "NTCType=7" << "ntc" << "1";
    QTest::newRow("NTC letters") << "r1c" << "NTCType=10K" << "ntc" << "0";
    QTest::newRow("channels 5") << "r3c" << "ChannelState=5" << "channels" << "5";
    QTest::newRow("channels 1") << "r3c" << "ChannelState=1" << "channels" << "1";
    QTest::newRow("channels 6") << "r3c" << "ChannelState=6" << "channels" << "7";
    QTest::newRow("channels missing") << "r3c" << "" << "channels" << "7";
    QTest::newRow("two-channel 1") << "r2c" << "ChannelState=1" << "channels" << "1";
    QTest::newRow("two-channel 5") << "r2c" << "ChannelState=5" << "channels" << "3";
    QTest::newRow("two-channel missing") << "r2c" << "" << "channels" << "3";
}

void TestDriverWin::profileKeys()
{
    QFETCH(QString, family);
    QFETCH(QString, line);
    QFETCH(QString, field);
    QTemporaryDir dir;
    const QString path = writeProfile(dir, "p.ini", line.isEmpty() ? QStringList{}
                                                                   : QStringList{line});
    QSettings file(path, QSettings::IniFormat);
    const ProfileValues v = Profile::load(file, driverFamily(family));
    const QMap<QString, QString> fields{
        {"current", v.current},
        {"otp", v.otpTrigger},
        {"level", QString::number(v.dimLevel)},
        {"address", QString::number(v.addressMode)},
        {"power", QString::number(v.busPower)},
        {"channel", QString::number(v.currentChannel)},
        {"ntc", QString::number(v.ntcType)},
        {"channels", QString::number(v.channelState)},
    };
    QTEST(fields.value(field), "loaded");
}

void TestDriverWin::profileRoundTrip_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("channelState");
    QTest::addColumn<QStringList>("oldFile"); // lines after [General]
    const QStringList all{"AddressMode",        "ChannelState", "CurrentDimLevel",
                          "CurrentProgrammingChannel", "CurrentProgrammingValue",
                          "DALIBusPower",       "NTCType",      "OTPTriggerPoint"};
    const QStringList single{"CurrentDimLevel", "CurrentProgrammingValue", "DALIBusPower",
                             "NTCType", "OTPTriggerPoint"};
    const QStringList stale{"Stale=1"};
    QTest::newRow("three-channel, CH03 in the list") << "r3c" << all << "5" << stale;
    QTest::newRow("two-channel, CH02 in the list") << "r2c" << all << "1" << stale;
    QTest::newRow("single-channel") << "r1c" << single << QString() << stale;
    // Qt reads these with a format error; the save still replaces them whole.
    QTest::newRow("three-channel over a line without '='")
        << "r3c" << all << "5" << QStringList{"Stale=1", "no equals sign on this line"};
    QTest::newRow("single-channel over an unclosed section header")
        << "r1c" << single << QString() << QStringList{"Stale=1", "[Old", "AddressMode=1"};
}

void TestDriverWin::profileRoundTrip()
{
    QFETCH(QString, family);
    QFETCH(QStringList, keys);
    QFETCH(QString, channelState);
    QFETCH(QStringList, oldFile);
    if (family == "r3c")
        roundTrip<MainWindow81>(*m_prompts, sim::Family::ThreeChannel, keys, channelState,
                                oldFile);
    else if (family == "r2c")
        roundTrip<MainWindow178DH>(*m_prompts, sim::Family::TwoChannel, keys, channelState,
                                   oldFile);
    else
        roundTrip<MainWindow86>(*m_prompts, sim::Family::SingleChannel, keys, channelState,
                                oldFile);
}

void TestDriverWin::profileSaveCancelledOrFailed()
{
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    Rig81 rig(sim::Family::ThreeChannel);
    rig.open(*m_prompts, false, 0);

    // Cancelled: nothing is written, not even in the working directory.
    m_prompts->queuePath(QueuedPrompts::Kind::Directory, QString());
    rig.win->ui->actionSave->trigger();
    QCOMPARE(rig.status(), QString("Save config file."));
    QCOMPARE(m_prompts->shown().last().text, dir.path()); // starts in the working directory
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    // A directory that cannot hold the file: the operator is told.
    writeProfile(dir, "plainfile", {});
    m_prompts->queuePath(QueuedPrompts::Kind::Directory, dir.filePath("plainfile/profiles"));
    m_prompts->queueOk();
    rig.win->ui->actionSave->trigger();
    QCOMPARE(rig.status(), QString("Save config file failed."));
    QCOMPARE(m_prompts->shownTexts(QueuedPrompts::Kind::Notice),
             QStringList{"The profile was not saved.\n"
                         + dir.filePath("plainfile/profiles/configNELO_R3C.ini")
                         + ": no such folder"});
    QVERIFY(QDir::setCurrent(before));
}

void TestDriverWin::profileChannelQuestions_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<Writes>("masks"); // bank 3 location 3, in order

    const QString d2 = "CH02 will be disabled. Please confirm.";
    const QString d3 = "CH03 will be disabled. Please confirm.";
    QTest::newRow("three-channel 5") << "r3c" << "5" << QStringList{d2} << Writes{{3, 5}};
    QTest::newRow("three-channel 3") << "r3c" << "3" << QStringList{d3} << Writes{{3, 3}};
    QTest::newRow("three-channel 1") << "r3c" << "1" << QStringList{d2, d3}
                                     << Writes{{3, 5}, {3, 1}};
    QTest::newRow("three-channel 7") << "r3c" << "7" << QStringList{} << Writes{};
    QTest::newRow("two-channel 1") << "r2c" << "1" << QStringList{d2} << Writes{{3, 1}};
    QTest::newRow("two-channel 3") << "r2c" << "3" << QStringList{} << Writes{};
}

void TestDriverWin::profileChannelQuestions()
{
    QFETCH(QString, family);
    QFETCH(QString, state);
    QFETCH(QStringList, questions);
    QFETCH(Writes, masks);
    QTemporaryDir dir;
    const QString path = writeProfile(dir, "p.ini", {"ChannelState=" + state});
    m_prompts->queuePath(QueuedPrompts::Kind::OpenFile, path);
    for (int i = 0; i < questions.size(); ++i)
        m_prompts->queueAnswer(true);
    m_prompts->queueOk(); // the other keys are missing

    const auto load = [&](auto &rig) {
        rig.open(*m_prompts, false, 0);
        rig.template child<QAction>("actionLoad")->trigger();
        Writes got;
        for (const auto &w : rig.writesTo(3))
            if (w.first == 3)
                got.append(w);
        QCOMPARE(got, masks);
        QCOMPARE(rig.template child<QCheckBox>("checkBoxChannelMask2")->isChecked(),
                 bool(state.toInt() & 2));
    };
    if (family == "r3c") {
        Rig81 rig(sim::Family::ThreeChannel);
        load(rig);
    } else {
        WindowRig<MainWindow178DH> rig(sim::Family::TwoChannel);
        load(rig);
    }
    QCOMPARE(m_prompts->questions(), questions);
}

void TestDriverWin::profileLoadStates_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("way");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("readsAfter");
    QTest::addColumn<QString>("current"); // after loading

    QTest::newRow("three-channel, broadcast way") << "r3c" << int(Broadcast) << true
        << "Read saved config data." << true << "1600";
    QTest::newRow("three-channel, new file name") << "r3c" << int(Normal) << false
        << "Reset all data to default." << true << "2000";
    QTest::newRow("two-channel, new file name") << "r2c" << int(Normal) << false
        << "Reset all data to default." << true << "2000";
    QTest::newRow("single-channel, broadcast way") << "r1c" << int(Broadcast) << true
        << "Read saved config data." << false << "1600";
    QTest::newRow("single-channel, new file name") << "r1c" << int(Normal) << false
        << "Tool connected.Driver disconnected." << true << "1250";
}

void TestDriverWin::profileLoadStates()
{
    QFETCH(QString, family);
    QFETCH(int, way);
    QFETCH(bool, exists);
    QFETCH(QString, status);
    QFETCH(bool, readsAfter);
    QFETCH(QString, current);
    QTemporaryDir dir;
    const QString path = exists ? writeProfile(dir, "p.ini", {"CurrentProgrammingValue=1600",
                                                              "ChannelState=7"})
                                : dir.filePath("new.ini");
    m_prompts->queuePath(QueuedPrompts::Kind::OpenFile, path);
    if (exists)
        m_prompts->queueOk(); // the other keys are missing

    const auto load = [&](auto &rig) {
        rig.open(*m_prompts, false, way == Normal ? 0 : 1);
        rig.template child<QLineEdit>("lineEditHighOTP")->setText("77");
        rig.template child<QAction>("actionLoad")->trigger();
        QCOMPARE(rig.status(), status);
        QCOMPARE(rig.template child<QLineEdit>("lineEditCurrent")->text(), current);
        if (!exists && family != "r1c") {
            QCOMPARE(rig.template child<QLineEdit>("lineEditHighOTP")->text(), QString("100"));
            QCOMPARE(rig.template child<QSpinBox>("spinDimminglevel")->value(), 254);
            QCOMPARE(rig.template child<QComboBox>("ComBoxAddressMode")->currentIndex(), 0);
        }
        for (const char *name : {"btnDALIPowerRead", "btnCurrentPrgrammingRead", "btnOTPRead"})
            QCOMPARE(rig.button(name)->isEnabled(), readsAfter);
    };
    if (family == "r3c") {
        Rig81 rig(sim::Family::ThreeChannel);
        load(rig);
    } else if (family == "r2c") {
        WindowRig<MainWindow178DH> rig(sim::Family::TwoChannel);
        load(rig);
    } else {
        WindowRig<MainWindow86> rig(sim::Family::SingleChannel);
        load(rig);
    }
}

void TestDriverWin::readAllFailureLoadsProfile_data()
{
    QTest::addColumn<QString>("family");
    QTest::newRow("three-channel") << "r3c";
    QTest::newRow("single-channel") << "r1c";
}

void TestDriverWin::readAllFailureLoadsProfile()
{
    QFETCH(QString, family);
    QTemporaryDir dir;
    const QString path = writeProfile(dir, "p.ini", {"CurrentProgrammingValue=1600",
                                                     "OTPTriggerPoint=90", "ChannelState=7"});
    m_prompts->queuePath(QueuedPrompts::Kind::OpenFile, path);
    m_prompts->queueOk(); // the other keys are missing

    // Bus power 2 fails the read at a middle step; the profile fills the rest.
    const auto run = [&](auto &rig) {
        rig.gear->setMemory(3, 3, 7);
        rig.gear->setMemory(201, 6, 2);
        rig.open(*m_prompts, true, 0);
        QTRY_COMPARE(rig.status(), QString("Read saved config data."));
        QCOMPARE(rig.template child<QLineEdit>("lineEditCurrent")->text(), QString("1600"));
        QCOMPARE(rig.template child<QLineEdit>("lineEditHighOTP")->text(), QString("90"));
        QVERIFY(rig.template child<QComboBox>("ComBoxDALIPower")->isEnabled());
        for (QPushButton *b : rig.win->template findChildren<QPushButton *>())
            QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
    };
    if (family == "r3c") {
        Rig81 rig(sim::Family::ThreeChannel);
        run(rig);
    } else {
        WindowRig<MainWindow86> rig(sim::Family::SingleChannel);
        run(rig);
    }
}

void TestDriverWin::twoChannelChannel_data()
{
    QTest::addColumn<bool>("enable");
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("mask");
    QTest::addColumn<QString>("status");
    QTest::newRow("disable") << false << "CH02 will be disabled. Please confirm." << 1
                             << "Disable CH02 successfully.";
    QTest::newRow("enable") << true << "CH02 will be enabled. Please confirm." << 5
                            << "Enable CH02 successfully.";
}

void TestDriverWin::twoChannelChannel()
{
    QFETCH(bool, enable);
    QFETCH(QString, question);
    QFETCH(int, mask);
    WindowRig<MainWindow178DH> rig(sim::Family::TwoChannel);
    rig.open(*m_prompts, false, 0);
    QCOMPARE(rig.win->size(), QSize(532, 518));
    QCheckBox *ch2 = rig.win->ui->checkBoxChannelMask2;
    QVERIFY(!rig.child<QCheckBox>("checkBoxChannelMask3"));
    {
        const QSignalBlocker quiet(ch2);
        ch2->setChecked(!enable);
    }
    m_prompts->queueAnswer(true);
    clickBox(ch2);
    QCOMPARE(m_prompts->questions(), QStringList{question});
    QCOMPARE(rig.writesTo(3), Writes({{2, 85}, {3, mask}}));
    QCOMPARE(rig.pauseAfterUnlock(3), 100 + 200);
    QCOMPARE(rig.gear->memory(3, 3), mask);
    QTEST(rig.status(), "status");
    QCOMPARE(ch2->isChecked(), enable);
}

void TestDriverWin::twoChannelAddressModeNoPause()
{
    WindowRig<MainWindow178DH> rig(sim::Family::TwoChannel);
    rig.open(*m_prompts, false, 0);
    rig.win->ui->ComBoxAddressMode->setCurrentIndex(1);
    click(rig.win->ui->btnAddressModeWrite);
    QCOMPARE(rig.writesTo(8), Writes({{2, 85}, {4, 1}}));
    // Only the unlock's reply poll lies between the two writes.
    QCOMPARE(rig.pauseAfterUnlock(8), 100);
    QCOMPARE(rig.status(), QString("Write address mode successfully."));
}

void TestDriverWin::twoChannelCurrent_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<Writes>("writes");
    QTest::addColumn<QString>("readBack");
    QTest::newRow("CH02 is output 3") << 2 << Writes{{2, 85}, {10, 3}, {11, 232}} << "1000";
    QTest::newRow("CH01") << 1 << Writes{{2, 85}, {4, 3}, {5, 232}} << "1000";
    QTest::newRow("All writes output 2 too")
        << 0 << Writes{{2, 85}, {4, 3}, {5, 232}, {7, 3}, {8, 232}, {10, 3}, {11, 232}}
        << "1000";
}

void TestDriverWin::twoChannelCurrent()
{
    QFETCH(int, channel);
    QFETCH(Writes, writes);
    WindowRig<MainWindow178DH> rig(sim::Family::TwoChannel);
    rig.open(*m_prompts, false, 0);
    Ui::MainWindow178DHForm *ui = rig.win->ui;
    QCOMPARE(ui->ComBoxChannel->count(), 3);
    ui->ComBoxChannel->setCurrentIndex(channel);
    ui->lineEditCurrent->setText("1000");
    click(ui->btnCurrentPrgrammingWrite);
    QTRY_COMPARE(rig.status(), QString("Program output current successfully."));
    QCOMPARE(rig.writesTo(3), writes);

    // Reading the same entry reads the output it was written to.
    ui->lineEditCurrent->clear();
    click(ui->btnCurrentPrgrammingRead);
    QTEST(ui->lineEditCurrent->text(), "readBack");
    QCOMPARE(rig.status(), QString("Read programmed current successfully."));
}

void TestDriverWin::twoChannelReadAllMask_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<bool>("ch2");
    QTest::newRow("1") << 1 << false;
    QTest::newRow("5") << 5 << true;
    QTest::newRow("3") << 3 << true;
}

void TestDriverWin::twoChannelReadAllMask()
{
    QFETCH(int, mask);
    WindowRig<MainWindow178DH> rig(sim::Family::TwoChannel);
    rig.gear->setMemory(3, 3, mask);
    rig.open(*m_prompts, true, 0);
    QTRY_COMPARE(rig.status(), QString("Read information successfully."));
    QTEST(rig.win->ui->checkBoxChannelMask2->isChecked(), "ch2");
    QVERIFY(rig.win->ui->checkBoxChannelMask2->isEnabled());
    QVERIFY(m_prompts->shown().isEmpty());
}

void TestDriverWin::singleChannelOpening_data()
{
    QTest::addColumn<bool>("initialRead");
    QTest::addColumn<int>("way");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("reads");
    QTest::newRow("initial read") << true << int(Normal) << "Read information successfully."
                                  << true;
    QTest::newRow("without initial read") << false << int(Normal)
                                          << "Tool connected.Driver disconnected." << true;
    QTest::newRow("broadcast way") << true << int(Broadcast)
                                   << "Configure driver in broadcast way." << false;
}

void TestDriverWin::singleChannelOpening()
{
    QFETCH(bool, initialRead);
    QFETCH(int, way);
    QFETCH(QString, status);
    WindowRig<MainWindow86> rig(sim::Family::SingleChannel);
    rig.gear->setMemory(3, 4, 5);
    rig.gear->setMemory(3, 5, 220);
    rig.win = std::make_unique<MainWindow86>(*rig.link, initialRead, way == Normal ? 0 : 1,
                                             *m_prompts);
    Ui::MainWindow86Form *ui = rig.win->ui;
    QCOMPARE(rig.win->size(), QSize(511, 469));
    QVERIFY(!rig.child<QWidget>("groupBoxChannels") && !rig.child<QWidget>("ComBoxChannel"));
    QVERIFY(!rig.child<QWidget>("ComBoxAddressMode"));
    if (rig.win->initFlag()) {
        // The window has started its own read while it was built.
        QCOMPARE(rig.status(), QString("Reading basic information from driver."));
        QVERIFY(!ui->ComBoxDALIPower->isEnabled() && !ui->btnDimming->isEnabled());
        QVERIFY(rig.win->readAllThread());
        QTRY_COMPARE(rig.status(), status);
        QCOMPARE(ui->lineEditCurrent->text(), QString("1500"));
        // It began with the bus power and never read the channel mask or bank 8.
        const auto log = rig.gear->frameLog();
        QCOMPARE(log.first().bytes, QByteArray("\xC3\xC9\x01", 3));
        for (const auto &f : log) {
            QVERIFY(!(quint8(f.bytes.at(0)) == 195 && quint8(f.bytes.at(1)) == 8));
            QVERIFY(!(quint8(f.bytes.at(0)) == 163 && quint8(f.bytes.at(1)) == 3));
        }
    } else {
        rig.win->show();
        rig.win->ReInitializeUI();
        QTEST(rig.status(), "status");
    }
    QVERIFY(ui->btnCurrentPrgrammingWrite->isEnabled() && ui->btnOption->isEnabled());
    for (QPushButton *b : {ui->btnDALIPowerRead, ui->btnCurrentPrgrammingRead, ui->btnOTPRead})
        QTEST(b->isEnabled(), "reads");
}

void TestDriverWin::singleChannelCurrentWrite_data()
{
    QTest::addColumn<int>("way");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("failAt"); // bank 3 location answered wrongly, or -1
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<Writes>("writes");
    QTest::addColumn<QString>("status");

    const QString ok = "Program output current successfully.";
    QTest::newRow("letters become 2000") << int(Normal) << "max" << -1 << "2000"
        << Writes{{2, 85}, {4, 7}, {5, 208}} << ok;
    QTest::newRow("empty becomes 2000") << int(Normal) << "" << -1 << "2000"
        << Writes{{2, 85}, {4, 7}, {5, 208}} << ok;
    QTest::newRow("650 becomes 700") << int(Normal) << "650" << -1 << "700"
        << Writes{{2, 85}, {4, 2}, {5, 188}} << ok;
    QTest::newRow("2500 becomes 2000") << int(Normal) << "2500" << -1 << "2000"
        << Writes{{2, 85}, {4, 7}, {5, 208}} << ok;
    QTest::newRow("high byte refused") << int(Normal) << "1250" << 4 << "1250"
        << Writes{{2, 85}, {4, 4}} << "Program output current failed.";
    QTest::newRow("broadcast way, silent bus") << int(SilentBroadcast) << "1250" << -1 << "1250"
        << Writes{{2, 85}, {4, 4}, {5, 226}} << "Program output current in broadcast.";
}

void TestDriverWin::singleChannelCurrentWrite()
{
    QFETCH(int, way);
    QFETCH(QString, typed);
    QFETCH(int, failAt);
    WindowRig<MainWindow86> rig(gearFor(Way(way), sim::Family::SingleChannel));
    rig.open(*m_prompts, false, way == Normal ? 0 : 1);
    if (failAt >= 0)
        rig.failWrite(3, failAt, 0);
    Ui::MainWindow86Form *ui = rig.win->ui;
    ui->lineEditCurrent->setText(typed);
    click(ui->btnCurrentPrgrammingWrite);
    QTEST(ui->lineEditCurrent->text(), "textAfter");
    QTEST(rig.writesTo(3), "writes");
    QTEST(rig.status(), "status");
    // No RECALL MAX LEVEL on this driver.
    for (const auto &f : rig.gear->frameLog())
        QVERIFY(f.bytes != QByteArray("\xFF\x05\x01", 3));
    QCOMPARE(ui->btnCurrentPrgrammingWrite->text(), QString("Write"));
    QVERIFY(ui->btnCurrentPrgrammingWrite->isEnabled());
}

void TestDriverWin::singleChannelCurrentRead_data()
{
    QTest::addColumn<int>("unreadable");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("status");
    QTest::newRow("both bytes") << -1 << "1250" << "Read programmed output current successfully.";
    QTest::newRow("location 5 fails") << 5 << "777" << "Read programmed output current failed.";
    QTest::newRow("location 4 fails") << 4 << "777" << "Read programmed output current failed.";
}

void TestDriverWin::singleChannelCurrentRead()
{
    QFETCH(int, unreadable);
    WindowRig<MainWindow86> rig(sim::Family::SingleChannel);
    rig.open(*m_prompts, false, 0);
    rig.gear->setMemory(3, 4, 4);
    rig.gear->setMemory(3, 5, 226);
    if (unreadable >= 0)
        rig.gear->setMemory(3, unreadable, -1);
    rig.win->ui->lineEditCurrent->setText("777");
    click(rig.win->ui->btnCurrentPrgrammingRead);
    QTEST(rig.win->ui->lineEditCurrent->text(), "text");
    QTEST(rig.status(), "status");
    QCOMPARE(rig.win->ui->btnCurrentPrgrammingRead->text(), QString("Read"));
    QVERIFY(rig.win->ui->btnCurrentPrgrammingRead->isEnabled());
}

namespace {

// The operator's controls every main-window form is built from, with their
// kinds; a family's form leaves out only the controls its driver lacks.
const QList<QPair<QString, const char *>> everyControl = {
    {"actionSave", "QAction"},
    {"actionLoad", "QAction"},
    {"checkBoxChannelMask1", "QCheckBox"},
    {"checkBoxChannelMask2", "QCheckBox"},
    {"checkBoxChannelMask3", "QCheckBox"},
    {"ComBoxAddressMode", "QComboBox"},
    {"btnAddressModeWrite", "QPushButton"},
    {"btnAddressModeRead", "QPushButton"},
    {"ComBoxDALIPower", "QComboBox"},
    {"btnDALIPowerWrite", "QPushButton"},
    {"btnDALIPowerRead", "QPushButton"},
    {"ComBoxChannel", "QComboBox"},
    {"lineEditCurrent", "QLineEdit"},
    {"btnCurrentPrgrammingWrite", "QPushButton"},
    {"btnCurrentPrgrammingRead", "QPushButton"},
    {"ComBoxNTCType", "QComboBox"},
    {"lineEditHighOTP", "QLineEdit"},
    {"btnOTPWrite", "QPushButton"},
    {"btnOTPRead", "QPushButton"},
    {"horizontalSliderLevel", "QSlider"},
    {"spinDimminglevel", "QSpinBox"},
    {"btnDimming", "QPushButton"},
    {"btnState", "QPushButton"},
    {"labelStatus", "QLabel"},
    {"btnExtraFunc", "QPushButton"},
    {"btnOption", "QPushButton"},
};

// A bare main window built from one family's form, as its window class builds it.
std::unique_ptr<QMainWindow> formOf(DriverFamily family)
{
    auto host = std::make_unique<QMainWindow>();
    switch (family) {
    case DriverFamily::ThreeChannel:
        Ui::MainWindow81Form().setupUi(host.get());
        break;
    case DriverFamily::TwoChannel:
        Ui::MainWindow178DHForm().setupUi(host.get());
        break;
    case DriverFamily::SingleChannel:
        Ui::MainWindow86Form().setupUi(host.get());
        break;
    }
    return host;
}

} // namespace

void TestDriverWin::forms_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("absent");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QStringList>("channels"); // the current's channel list
    QTest::addColumn<QStringList>("boxes");    // the activated-channel boxes

    const QStringList allGroups = {"Activated channels", "Address mode",
                                   "Integrated DALI bus power", "Current programming",
                                   "OTP on LED fixture", "Dimming"};
    QTest::newRow("three-channel") << "r3c" << QSize(532, 522)
        << "NELO-R3C Programmming Tool V0.4" << QStringList() << allGroups
        << QStringList({"All", "CH01", "CH02", "CH03"}) << QStringList({"CH01", "CH02", "CH03"});
    QTest::newRow("two-channel") << "r2c" << QSize(532, 518)
        << "NELO-R2C Programmming Tool V0.4" << QStringList({"checkBoxChannelMask3"})
        << allGroups << QStringList({"All", "CH01", "CH02"}) << QStringList({"CH01", "CH02"});
    QTest::newRow("single-channel") << "r1c" << QSize(511, 469)
        << "NELO-R1C Programmming Tool V0.4"
        << QStringList({"checkBoxChannelMask1", "checkBoxChannelMask2", "checkBoxChannelMask3",
                        "ComBoxAddressMode", "btnAddressModeWrite", "btnAddressModeRead",
                        "ComBoxChannel"})
        << QStringList(allGroups.mid(2)) << QStringList() << QStringList();
}

void TestDriverWin::forms()
{
    QFETCH(QString, family);
    QFETCH(QSize, size);
    QFETCH(QStringList, absent);
    const std::unique_ptr<QMainWindow> form = formOf(driverFamily(family));

    QCOMPARE(form->size(), size);
    QCOMPARE(form->minimumSize(), size);
    QCOMPARE(form->maximumSize(), size);
    QTEST(windowTitleOf(driverFamily(family)), "title");

    for (const auto &control : everyControl) {
        QObject *found = form->findChild<QObject *>(control.first);
        if (absent.contains(control.first)) {
            QVERIFY2(!found, qPrintable(control.first));
        } else {
            QVERIFY2(found, qPrintable(control.first));
            QVERIFY2(found->inherits(control.second), qPrintable(control.first));
        }
    }

    QStringList groups;
    for (QGroupBox *g : form->findChildren<QGroupBox *>())
        groups.append(g->title());
    QTEST(groups, "groups");
    QStringList channels;
    if (auto *list = form->findChild<QComboBox *>("ComBoxChannel"))
        for (int i = 0; i < list->count(); ++i)
            channels.append(list->itemText(i));
    QTEST(channels, "channels");
    QStringList boxes;
    for (int k = 1; k <= 3; ++k)
        if (auto *box = form->findChild<QCheckBox *>(QString("checkBoxChannelMask%1").arg(k)))
            boxes.append(box->text());
    QTEST(boxes, "boxes");
}

QTEST_MAIN(TestDriverWin)
#include "tst_driverwin.moc"
