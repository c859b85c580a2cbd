/*
 * Runs the settings window of a driver: it looks up the form's widgets by name, moves settings
 * between them and the driver over the serial link, and saves or loads them as an INI profile.
 * bindForm has to run before the handlers, which work through the pointers it stores. The full
 * read runs in a thread and reports step by step to a slot that fills and enables the widgets; a
 * failed step leads to loading a profile instead. The single read and write handlers call the link
 * directly and put the outcome on the status label.
 */
#include "ui/driverwin/driverwindow.h"

#include "ui/addon/addonfunctions.h"
#include "ui/commlog/commlogwindow.h"
#include "ui/firmware/bl81_drv.h"
#include "ui/firmware/bl86_drv.h"
#include "core/common/outputtarget.h"
#include "core/driver/driverthreads.h"
#include "ui/common/prompts.h"
#include "core/link/uartdrv.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QToolBar>

namespace {

// For widgets that are used without a null test. A form that lacks one stops here, in builds with
// assertions, with the widget's name in the message.
template<typename T>
T *need(QObject *root, const char *name)
{
    T *child = root->findChild<T *>(QLatin1String(name));
    Q_ASSERT_X(child, "DriverWindow", name);
    return child;
}

// For widgets a form may lack. The result can be null, so each use has to test it or be sure of
// the form.
template<typename T>
T *optional(QObject *root, const char *name)
{
    return root->findChild<T *>(QLatin1String(name));
}

// Two-item lists: 0 selects the first item, any other value the second.
int twoItemIndex(int value)
{
    return value == 0 ? 0 : 1;
}

} // namespace

// The link and the prompts are held by reference and must outlive the window. No widget is looked
// up yet; that waits for bindForm.
DriverWindow::DriverWindow(UARTSerial &serial, bool initFlag, int commWay, Prompts &prompts,
                           DriverFamily family, QWidget *parent)
    : QMainWindow(parent), CurrentSerial(serial), m_prompts(prompts), m_family(family)
{
    // Any way other than 0 is stored as 1, and initFlag counts only in way 0: commWay 2 with
    // initFlag true gives CommState 1 and InitFlag false.
    CommState = commWay == 0 ? 0 : 1;
    InitFlag = CommState == 0 && initFlag;
}

DriverWindow::~DriverWindow() = default;

// closeEvent calls the function without testing it, so it must not be empty.
void DriverWindow::setProcessEnd(ProcessEnd end)
{
    m_processEnd = std::move(end);
}

// Call it once, after the form has created its widgets. Before that the lookups find nothing, and
// a second call would connect each handler twice. The current and address mode buttons are looked
// up here but get no handler here.
void DriverWindow::bindForm()
{
    w.labelStatus = need<QLabel>(this, "labelStatus");
    w.actionSave = need<QAction>(this, "actionSave");
    w.actionLoad = need<QAction>(this, "actionLoad");
    w.checkBoxChannelMask1 = optional<QCheckBox>(this, "checkBoxChannelMask1");
    w.checkBoxChannelMask2 = optional<QCheckBox>(this, "checkBoxChannelMask2");
    w.checkBoxChannelMask3 = optional<QCheckBox>(this, "checkBoxChannelMask3");
    w.ComBoxAddressMode = optional<QComboBox>(this, "ComBoxAddressMode");
    w.btnAddressModeWrite = optional<QPushButton>(this, "btnAddressModeWrite");
    w.btnAddressModeRead = optional<QPushButton>(this, "btnAddressModeRead");
    w.ComBoxDALIPower = need<QComboBox>(this, "ComBoxDALIPower");
    w.btnDALIPowerWrite = need<QPushButton>(this, "btnDALIPowerWrite");
    w.btnDALIPowerRead = need<QPushButton>(this, "btnDALIPowerRead");
    w.ComBoxChannel = optional<QComboBox>(this, "ComBoxChannel");
    w.lineEditCurrent = need<QLineEdit>(this, "lineEditCurrent");
    w.btnCurrentPrgrammingWrite = need<QPushButton>(this, "btnCurrentPrgrammingWrite");
    w.btnCurrentPrgrammingRead = need<QPushButton>(this, "btnCurrentPrgrammingRead");
    w.ComBoxNTCType = need<QComboBox>(this, "ComBoxNTCType");
    w.lineEditHighOTP = need<QLineEdit>(this, "lineEditHighOTP");
    w.btnOTPWrite = need<QPushButton>(this, "btnOTPWrite");
    w.btnOTPRead = need<QPushButton>(this, "btnOTPRead");
    w.horizontalSliderLevel = need<QSlider>(this, "horizontalSliderLevel");
    w.spinDimminglevel = need<QSpinBox>(this, "spinDimminglevel");
    w.btnDimming = need<QPushButton>(this, "btnDimming");
    w.btnExtraFunc = need<QPushButton>(this, "btnExtraFunc");
    w.btnOption = need<QPushButton>(this, "btnOption");

    CommLogWindow::addOpener(need<QToolBar>(this, "toolBar"), CurrentSerial, m_prompts);

    connect(w.actionSave, &QAction::triggered, this, &DriverWindow::slot_actionsavedConfig);
    connect(w.actionLoad, &QAction::triggered, this, &DriverWindow::slot_actionloadconfig);
    connect(w.btnDALIPowerWrite, &QPushButton::released, this,
            &DriverWindow::slot_writeDALIpower);
    connect(w.btnDALIPowerRead, &QPushButton::released, this, &DriverWindow::slot_readDALIpower);
    connect(w.btnOTPWrite, &QPushButton::released, this, &DriverWindow::slot_OTPwrite);
    connect(w.btnOTPRead, &QPushButton::released, this, &DriverWindow::slot_OTPRead);
    connect(w.horizontalSliderLevel, &QSlider::valueChanged, this,
            &DriverWindow::Slot_SliderLevelChanged);
    // QSpinBox::valueChanged has a second overload in Qt 5, so the int one is picked by name.
    connect(w.spinDimminglevel, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &DriverWindow::Slot_SpinLevelChanged);
    connect(w.btnDimming, &QPushButton::released, this, &DriverWindow::slot_DimDAPC);
    connect(w.btnExtraFunc, &QPushButton::released, this, &DriverWindow::slot_addonfunctions);
    connect(w.btnOption, &QPushButton::released, this, &DriverWindow::slot_bootloaderwin);
}

void DriverWindow::showStatus(const QString &text)
{
    w.labelStatus->setText(text);
}

// Uses one text for the status label and for the frames that follow, so call it before the
// operation sends anything.
void DriverWindow::startOperation(const QString &text)
{
    showStatus(text);
    nameOperation(text);
}

void DriverWindow::nameOperation(const QString &name)
{
    // Set before the first frame and never from a result line, so a frame
    // never carries the name of the operation before it.
    CurrentSerial.setOperation(name);
}

DriverOps::Verify DriverWindow::verify() const
{
    return broadcastWay() ? DriverOps::Verify::Broadcast : DriverOps::Verify::Judge;
}

void DriverWindow::setOperationsEnabled(bool on)
{
    // The address mode buttons are null on a form without them, hence the test in the loop.
    for (QPushButton *b : {w.btnAddressModeWrite, w.btnAddressModeRead, w.btnDALIPowerWrite,
                           w.btnDALIPowerRead, w.btnCurrentPrgrammingWrite,
                           w.btnCurrentPrgrammingRead, w.btnOTPWrite, w.btnOTPRead,
                           w.btnDimming, w.btnExtraFunc, w.btnOption})
        if (b)
            b->setEnabled(on);
}

void DriverWindow::setReadButtonsEnabled(bool on)
{
    for (QPushButton *b : {w.btnAddressModeRead, w.btnDALIPowerRead, w.btnCurrentPrgrammingRead,
                           w.btnOTPRead})
        if (b)
            b->setEnabled(on);
}

void DriverWindow::ReadAllInfomation()
{
    if (w.ComBoxChannel)
        w.ComBoxChannel->setCurrentIndex(0);
    // The name is set before the thread starts, so that the thread's first frame already carries
    // it.
    nameOperation(tr("Read all information"));
    ThreadReadInfo.start(new ThreadReadAllInfo(CurrentSerial, m_family),
                         &ThreadReadAllInfo::SigReadState, this,
                         &DriverWindow::Slot_ReadAllInformation);
}

void DriverWindow::Slot_ReadAllInformation(int step, int value, int result)
{
    // A result may still be queued when its thread has been replaced or cut off. sender()
    // identifies the thread, and results of an old one are dropped. It works only while a signal
    // is being delivered, so this slot cannot be called directly.
    if (!ThreadReadInfo.isCurrent(sender()))
        return;
    // The value of a failed step is not shown; widgets filled by earlier steps keep theirs.
    if (result != DriverOps::ReadDone) {
        readAllFailed(step);
        return;
    }
    switch (step) {
    case DriverOps::StepBusPower:
        w.ComBoxDALIPower->setCurrentIndex(twoItemIndex(value));
        w.ComBoxDALIPower->setEnabled(true);
        w.btnDALIPowerWrite->setEnabled(true);
        w.btnDALIPowerRead->setEnabled(true);
        break;
    case DriverOps::StepCurrent:
        w.lineEditCurrent->setText(QString::number(value));
        w.btnCurrentPrgrammingWrite->setEnabled(true);
        w.btnCurrentPrgrammingRead->setEnabled(true);
        break;
    // The type alone enables nothing: the OTP buttons wait for the trigger step.
    case DriverOps::StepNtcType:
        w.ComBoxNTCType->setCurrentIndex(twoItemIndex(value));
        break;
    case DriverOps::StepOtpTrigger:
        w.lineEditHighOTP->setText(QString::number(value));
        w.btnOTPWrite->setEnabled(true);
        w.btnOTPRead->setEnabled(true);
        break;
    // The success text comes with this step, so a step reported after it would arrive when the
    // window already claims to be done.
    case DriverOps::StepLevel:
        w.horizontalSliderLevel->setValue(value);
        w.spinDimminglevel->setValue(value);
        w.btnDimming->setEnabled(true);
        w.btnOption->setEnabled(true);
        w.btnExtraFunc->setEnabled(true);
        showStatus(tr("Read information successfully."));
        break;
    default:
        readAllFamilyStep(step, value);
        break;
    }
}

// Ignores the steps that the common switch has no case for.
void DriverWindow::readAllFamilyStep(int, int)
{
}

// The step makes no difference: whichever read failed, the window turns to a profile. The flag is
// set first, so it already holds while LoadConfigFile runs.
void DriverWindow::readAllFailed(int)
{
    m_readAllFailed = true;
    showStatus(tr("Read failed. Load the configure file."));
    LoadConfigFile();
}

void DriverWindow::slot_writeDALIpower()
{
    startOperation(tr("Write DALI power"));
    w.btnDALIPowerWrite->setText(tr("Writing"));
    w.btnDALIPowerWrite->setEnabled(false);
    const int index = w.ComBoxDALIPower->currentIndex();
    const bool ok = DriverOps::writeBusPower(CurrentSerial, index, verify());
    // In the broadcast way the text is the same whatever ok says, so it claims neither success nor
    // failure.
    if (broadcastWay())
        showStatus(tr("Write DALI power in broadcast way."));
    else if (ok)
        showStatus(tr("Write DALI power successfully."));
    else
        showStatus(tr("Write DALI power failed."));
    w.btnDALIPowerWrite->setText(tr("Write"));
    w.btnDALIPowerWrite->setEnabled(true);
}

void DriverWindow::slot_readDALIpower()
{
    startOperation(tr("Read DALI power state."));
    w.btnDALIPowerRead->setText(tr("Reading"));
    w.btnDALIPowerRead->setEnabled(false);
    const int value = DriverOps::readByte(CurrentSerial, SettingsMap::BusPower);
    // Test for the failure value before twoItemIndex, which would turn it into an ordinary list
    // entry.
    if (value == UARTSerial::ReadFailed) {
        showStatus(tr("Read DALI power state failed."));
    } else {
        w.ComBoxDALIPower->setCurrentIndex(twoItemIndex(value));
        showStatus(tr("Read DALI power state successfully."));
    }
    w.btnDALIPowerRead->setText(tr("Read"));
    w.btnDALIPowerRead->setEnabled(true);
}

void DriverWindow::slot_OTPwrite()
{
    startOperation(tr("Write OTP"));
    w.btnOTPWrite->setText(tr("Writing"));
    w.btnOTPWrite->setEnabled(false);

    const QString text = w.lineEditHighOTP->text();
    // Text that is not all decimal digits counts as 100, which then passes through the clamp like
    // a typed number.
    qint64 typed = 100;
    if (isDecimalDigits(text))
        typed = decimalValue(text);
    const int trigger = clampOtpTrigger(typed);
    // The field is rewritten to show what is really sent. Both tests are needed: "abc" becomes
    // 100, and if the clamp leaves 100 alone, trigger equals typed and only the digit test
    // replaces the text.
    if (!isDecimalDigits(text) || trigger != typed)
        w.lineEditHighOTP->setText(QString::number(trigger));

    const bool ok = DriverOps::writeOtp(CurrentSerial, trigger, w.ComBoxNTCType->currentIndex(),
                                        verify());
    // Failure is tested first here, so unlike the bus power write it is also reported in the
    // broadcast way.
    if (!ok)
        showStatus(tr("Write OTP failed"));
    else if (broadcastWay())
        showStatus(tr("Write OTP in broadcast way."));
    else
        showStatus(tr("Write OTP successfully."));
    w.btnOTPWrite->setText(tr("Write"));
    w.btnOTPWrite->setEnabled(true);
}

void DriverWindow::slot_OTPRead()
{
    startOperation(tr("Read OTP"));
    w.btnOTPRead->setText(tr("Reading"));
    w.btnOTPRead->setEnabled(false);
    // The end point is always trigger + 10 and is not read back.
    const int trigger = DriverOps::readByte(CurrentSerial, SettingsMap::OtpTrigger);
    // Starting as failed lets a failed trigger read skip the second read and end in the same
    // failure branch. If only the type read fails, the field already shows the new trigger while
    // the status reports failure.
    int ntc = UARTSerial::ReadFailed;
    if (trigger != UARTSerial::ReadFailed) {
        w.lineEditHighOTP->setText(QString::number(trigger));
        ntc = DriverOps::readByte(CurrentSerial, SettingsMap::NtcType);
    }
    if (ntc == UARTSerial::ReadFailed) {
        showStatus(tr("Read OTP failed."));
    } else {
        w.ComBoxNTCType->setCurrentIndex(twoItemIndex(ntc));
        showStatus(tr("Read OTP successfully."));
    }
    w.btnOTPRead->setText(tr("Read"));
    w.btnOTPRead->setEnabled(true);
}

// The slider and the spin box mirror each other, and the comparison ends the exchange. Moving the
// slider from 100 to 120 sets the spin box to 120; its signal calls Slot_SpinLevelChanged, which
// finds the slider at 120 and stops.
void DriverWindow::Slot_SliderLevelChanged(int level)
{
    if (w.spinDimminglevel->value() != level)
        w.spinDimminglevel->setValue(level);
}

void DriverWindow::Slot_SpinLevelChanged(int level)
{
    if (w.horizontalSliderLevel->value() != level)
        w.horizontalSliderLevel->setValue(level);
}

void DriverWindow::slot_DimDAPC()
{
    const int level = w.spinDimminglevel->value();
    // Named before sending, while the status text waits until the command has gone out;
    // startOperation would show it too early.
    nameOperation(tr("DAPC to level %1").arg(level));
    DriverOps::directArcPower(CurrentSerial, level);
    showStatus(tr("DAPC to level %1").arg(level));
}

void DriverWindow::slot_addonfunctions()
{
    // The window is owned twice, by the unique_ptr and by its Qt parent. That works because
    // members are destroyed before the QObject base deletes its remaining children, and a deleted
    // child leaves its parent's list. It stays in memory after exec returns, until the next
    // opening replaces it.
    windowaddon = std::make_unique<windowaddonfunctions>(
        CurrentSerial, familyInfo(m_family).guiType, CommState, m_prompts, this);
    windowaddon->exec();
}

void DriverWindow::slot_bootloaderwin()
{
    // Every bootloader kind other than ThreeChannel gets windowBL86, so a new kind needs its own
    // branch. The pointer is kept after exec because closeEvent asks the window about a running
    // update.
    if (familyInfo(m_family).bootloader == BootloaderKind::ThreeChannel)
        windowBL = std::make_unique<windowBL81>(CurrentSerial, m_prompts, this);
    else
        windowBL = std::make_unique<windowBL86>(CurrentSerial, m_prompts, this);
    windowBL->exec();
}

ProfileValues DriverWindow::profileValues() const
{
    ProfileValues v;
    v.busPower = w.ComBoxDALIPower->currentIndex();
    v.current = w.lineEditCurrent->text();
    v.otpTrigger = w.lineEditHighOTP->text();
    v.dimLevel = w.spinDimminglevel->value();
    v.ntcType = w.ComBoxNTCType->currentIndex();
    // On a form without these boxes the fields keep the values ProfileValues starts with.
    if (w.ComBoxAddressMode)
        v.addressMode = w.ComBoxAddressMode->currentIndex();
    if (w.ComBoxChannel)
        v.currentChannel = w.ComBoxChannel->currentIndex();
    // A bit per channel: 1, 2 and 4. The first is set whatever its box shows, so with only the
    // third box checked the state is 1 + 4 = 5, and a form without boxes gives 1.
    v.channelState = 1;
    if (w.checkBoxChannelMask2 && w.checkBoxChannelMask2->isChecked())
        v.channelState += 2;
    if (w.checkBoxChannelMask3 && w.checkBoxChannelMask3->isChecked())
        v.channelState += 4;
    return v;
}

void DriverWindow::slot_actionsavedConfig()
{
    showStatus(tr("Save config file."));
    const QString dir =
        m_prompts.existingDirectory(this, tr("Choose profile directory"), QDir::currentPath());
    if (dir.isEmpty())
        return;
    // The name comes from the family, not the operator, so a second save to the same folder goes
    // to the same file.
    const QString path = Profile::filePath(dir, m_family);
    // The settings file would be read first (a FIFO waits for a writer) and
    // then renamed over its target; a folder that takes no file says nothing.
    const QString problem = OutputTarget::writeProblem(path);
    if (!problem.isEmpty()) {
        profileNotSaved(problem);
        return;
    }
    ParaConfig = std::make_unique<QSettings>(path, QSettings::IniFormat);
    if (!Profile::save(*ParaConfig, m_family, profileValues()))
        profileNotSaved(path + tr(": the file could not be written"));
}

// The separators are converted in the whole text, so on Windows a slash in the wording changes
// too, not only those in the path.
void DriverWindow::profileNotSaved(const QString &problem)
{
    showStatus(tr("Save config file failed."));
    m_prompts.notice(this, Prompts::NoticeKind::Warning, tr("Tip"),
                     tr("The profile was not saved.\n%1").arg(QDir::toNativeSeparators(problem)));
}

void DriverWindow::slot_actionloadconfig()
{
    LoadConfigFile();
}

QString DriverWindow::askProfileFile()
{
    return m_prompts.openFile(this, tr("Choose profile"), QDir::currentPath(),
                              tr("Setting files(*.ini)"));
}

// False means the file was refused, the operator has been told and *values is unchanged. True does
// not mean that every value was readable: those that were not are listed in *fallbacks, for
// showFallbacks to report.
bool DriverWindow::readProfile(const QString &path, ProfileValues *values,
                               QList<Profile::Fallback> *fallbacks)
{
    const QString refused = OutputTarget::refusal(path);
    if (!refused.isEmpty()) {
        m_prompts.notice(this, Prompts::NoticeKind::Warning, tr("Tip"),
                         tr("The profile was not read.\n%1")
                             .arg(QDir::toNativeSeparators(refused)));
        return false;
    }
    ParaConfig = std::make_unique<QSettings>(path, QSettings::IniFormat);
    *values = Profile::load(*ParaConfig, m_family, fallbacks);
    return true;
}

// Reads the widgets, not the profile, so the loaded values must be applied first. The address mode
// and channel boxes are used untested; their keys may only come up with a form that has them.
QString DriverWindow::shownValue(const QString &key) const
{
    const auto is = [&key](const char *name) { return key == QLatin1String(name); };
    if (is(ProfileKey::AddressMode))
        return w.ComBoxAddressMode->currentText();
    if (is(ProfileKey::BusPower))
        return w.ComBoxDALIPower->currentText();
    if (is(ProfileKey::CurrentChannel))
        return w.ComBoxChannel->currentText();
    if (is(ProfileKey::CurrentValue))
        return tr("%1 mA").arg(w.lineEditCurrent->text());
    if (is(ProfileKey::OtpTrigger))
        return tr("%1 °C").arg(w.lineEditHighOTP->text());
    if (is(ProfileKey::DimLevel))
        return QString::number(w.spinDimminglevel->value());
    if (is(ProfileKey::NtcType))
        return w.ComBoxNTCType->currentText();
    // Any key not matched above is taken as the channel state. With the first and third boxes
    // checked and labelled A and C, the text is "A, C activated".
    QStringList active;
    for (QCheckBox *box : {w.checkBoxChannelMask1, w.checkBoxChannelMask2,
                           w.checkBoxChannelMask3})
        if (box && box->isChecked())
            active.append(box->text());
    return tr("%1 activated").arg(active.join(QStringLiteral(", ")));
}

void DriverWindow::showFallbacks(const QString &path, const QList<Profile::Fallback> &fallbacks)
{
    if (fallbacks.isEmpty())
        return;
    QStringList lines;
    for (const Profile::Fallback &f : fallbacks) {
        // One arg call with several strings replaces all places in a single pass. Chained calls
        // would also replace a "%3" that happens to stand in the value held by the file.
        lines.append(f.missing ? tr("%1: missing; the window shows %2.")
                                     .arg(f.key, shownValue(f.key))
                               : tr("%1: the file holds \"%2\"; the window shows %3.")
                                     .arg(f.key, f.held, shownValue(f.key)));
    }
    m_prompts.notice(this, Prompts::NoticeKind::Warning, tr("Tip"),
                     tr("Some values of the profile %1 could not be read:\n\n%2\n\n"
                        "Check them before writing to the driver.")
                         .arg(QDir::toNativeSeparators(path), lines.join(QLatin1Char('\n'))));
}

// Changes the window only and sends nothing to the driver. Address mode, channel and channel state
// are not applied here, as their widgets may be absent.
void DriverWindow::applyProfile(const ProfileValues &values)
{
    w.ComBoxDALIPower->setCurrentIndex(values.busPower);
    w.lineEditCurrent->setText(values.current);
    w.lineEditHighOTP->setText(values.otpTrigger);
    w.ComBoxNTCType->setCurrentIndex(values.ntcType);
    w.horizontalSliderLevel->setValue(values.dimLevel);
    w.spinDimminglevel->setValue(values.dimLevel);
}

void DriverWindow::closeEvent(QCloseEvent *event)
{
    // A running firmware download keeps the program open until its end.
    auto *firmware = qobject_cast<FirmwareUpdateDialog *>(windowBL.get());
    // The cast gives null when no firmware window was opened, and closing goes on. The question
    // comes before any shutdown step, so a refused close leaves the reading thread and the link as
    // they were.
    if (firmware && firmware->holdForUpdate()) {
        event->ignore();
        return;
    }
    // Whatever the read-all still reports has no window left to fill.
    ThreadReadInfo.cutOff();
    CurrentSerial.StopScanSerialDetect();
    // With leaveEventLoops this returns at once: QCoreApplication::exit only tells the loops to
    // end, so the event is still accepted below.
    m_processEnd(0);
    event->accept();
}
