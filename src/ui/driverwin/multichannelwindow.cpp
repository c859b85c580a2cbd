/*
 * Gives the two- and three-channel windows their channel switching, address mode, output current
 * and profile loading. Channel and address mode operations run directly in their slots, while
 * programming the current runs on a worker thread that reports back to slot_ThreadProgramCurrent.
 * The channel boxes follow a fixed order: they are first set to a known state, then made usable,
 * and only then connected to their handlers, so that showing a state never asks the operator
 * anything. With an initial read, that sequence waits for the read-all's channel mask step,
 * whether it succeeds or fails.
 */
#include "ui/driverwin/multichannelwindow.h"

#include "core/driver/driverthreads.h"
#include "ui/common/prompts.h"
#include "core/link/uartdrv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

namespace {
// An unlisted mask shows every channel on.
constexpr int AllChannelsMask = 7;
} // namespace

// The form does not exist yet, and InitializeUI calls functions that only the derived class
// implements. The derived constructor therefore calls setupUi, bindMultiChannelForm and
// InitializeUI itself, in that order.
MultiChannelWindow::MultiChannelWindow(UARTSerial &serial, bool initFlag, int commWay,
                                       Prompts &prompts, DriverFamily family, QWidget *parent)
    : DriverWindow(serial, initFlag, commWay, prompts, family, parent)
{
}

MultiChannelWindow::~MultiChannelWindow() = default;

void MultiChannelWindow::bindMultiChannelForm()
{
    // Fills w, which the connects below read, so it has to come first.
    bindForm();
    connect(w.btnAddressModeWrite, &QPushButton::released, this,
            &MultiChannelWindow::slot_WriteAddressMode);
    connect(w.btnAddressModeRead, &QPushButton::released, this,
            &MultiChannelWindow::slot_ReadAddressMode);
    connect(w.btnCurrentPrgrammingWrite, &QPushButton::released, this,
            &MultiChannelWindow::slot_ProgramOutputCurrent);
    connect(w.btnCurrentPrgrammingRead, &QPushButton::released, this,
            &MultiChannelWindow::slot_ReadProgramCurrent);
}

void MultiChannelWindow::channelBoxesUsable()
{
    // CH01 is never switched off; its box only shows that it is on.
    w.checkBoxChannelMask1->setChecked(true);
    w.checkBoxChannelMask1->setEnabled(false);
    w.checkBoxChannelMask2->setEnabled(true);
    // The pointer is null when the family's form has no third box.
    if (w.checkBoxChannelMask3)
        w.checkBoxChannelMask3->setEnabled(true);
}

void MultiChannelWindow::InitializeUI()
{
    if (broadcastWay()) {
        showStatus(tr("Configure driver in broadcast way."));
        setReadButtonsEnabled(false);
        // Broadcast way reads no mask, so the boxes start as all on. They are set before the
        // handlers are connected; afterwards each change would ask and write.
        w.checkBoxChannelMask2->setChecked(true);
        if (w.checkBoxChannelMask3)
            w.checkBoxChannelMask3->setChecked(true);
        channelBoxesUsable();
        connectChannelHandlerOnce();
    } else if (!InitFlag) {
        showStatus(tr("Tool connected."));
        // No mask will arrive without the initial read, so the boxes become usable at once, in the
        // state the form gave them.
        channelBoxesUsable();
        connectChannelHandlerOnce();
    } else {
        showStatus(tr("Reading basic information from driver."));
        // The buttons go off for the duration of the read-all. The steps switch their own controls
        // on again, as readAllFamilyStep does for the address mode buttons.
        setOperationsEnabled(false);
        w.lineEditCurrent->setText(QStringLiteral("1250"));
        w.ComBoxNTCType->setEnabled(true);
        // Until the read-all has shown the driver's mask a click would change
        // a box that no handler listens to yet.
        w.checkBoxChannelMask1->setEnabled(false);
        w.checkBoxChannelMask2->setEnabled(false);
        if (w.checkBoxChannelMask3)
            w.checkBoxChannelMask3->setEnabled(false);
    }
}

void MultiChannelWindow::ReInitializeUI()
{
    if (broadcastWay()) {
        showStatus(tr("Configure driver in broadcast way."));
        setReadButtonsEnabled(false);
        // Leaving here keeps the Read buttons off, since the call below would enable the
        // operations again.
        return;
    }
    showStatus(tr("Tool connected.Driver disconnected."));
    setOperationsEnabled(true);
    w.lineEditCurrent->setText(QStringLiteral("1250"));
    w.ComBoxNTCType->setEnabled(true);
}

// The box already shows the new state when this runs, so the earlier state is simply the opposite
// of enable: a box just checked goes back to Unchecked. The caller works out the mask beforehand,
// and it is written only after the operator agrees.
void MultiChannelWindow::changeChannel(QCheckBox *box, const QString &name, bool enable,
                                       int mask)
{
    // Lasts until the function returns, so it covers both places that put the box back.
    const QSignalBlocker quiet(box);
    // Put back with setCheckState: inside a click, setChecked would leave the
    // box's last reported state at the new one, and the next click that
    // really changes it would report nothing.
    const Qt::CheckState before = enable ? Qt::Unchecked : Qt::Checked;
    const QString question = enable ? tr("%1 will be enabled. Please confirm.").arg(name)
                                    : tr("%1 will be disabled. Please confirm.").arg(name);
    if (!m_prompts.question(this, tr("Tip"), question, Prompts::Decline::Cancel, false)) {
        box->setCheckState(before);
        return;
    }
    // Named only after the confirmation, so a declined change adds no operation to the
    // communication log.
    nameOperation(enable ? tr("Enable %1").arg(name) : tr("Disable %1").arg(name));
    if (!DriverOps::writeChannelMask(CurrentSerial, mask, verify())) {
        showStatus(enable ? tr("Enable %1 failed").arg(name) : tr("Disable %1 failed").arg(name));
        box->setCheckState(before);
        return;
    }
    showStatus(enable ? tr("Enable %1 successfully.").arg(name)
                      : tr("Disable %1 successfully.").arg(name));
}

void MultiChannelWindow::slot_WriteAddressMode()
{
    startOperation(tr("Write address mode"));
    // The earlier states are kept because the Read button may be off, as in broadcast way; simply
    // enabling both at the end would switch it on.
    const bool writeWas = w.btnAddressModeWrite->isEnabled();
    const bool readWas = w.btnAddressModeRead->isEnabled();
    w.btnAddressModeWrite->setEnabled(false);
    w.btnAddressModeRead->setEnabled(false);
    const int index = w.ComBoxAddressMode->currentIndex();
    const int pauseMs = familyInfo(m_family).addressModePauseMs;
    const bool ok = DriverOps::writeAddressMode(CurrentSerial, index, pauseMs, verify());
    // Broadcast way comes first, so its message does not depend on the result of the write.
    if (broadcastWay())
        showStatus(tr("Write address mode in broadcast way."));
    else if (ok)
        showStatus(tr("Write address mode successfully."));
    else
        showStatus(tr("Write address mode failed."));
    w.btnAddressModeWrite->setEnabled(writeWas);
    w.btnAddressModeRead->setEnabled(readWas);
}

void MultiChannelWindow::slot_ReadAddressMode()
{
    nameOperation(tr("Read address mode"));
    const int value = DriverOps::readByte(CurrentSerial, SettingsMap::AddressMode);
    if (value == UARTSerial::ReadFailed) {
        showStatus(tr("Read address mode failed."));
        return;
    }
    // The list tells only zero from non-zero: 0 selects the first entry, any other value that was
    // read selects the second.
    w.ComBoxAddressMode->setCurrentIndex(value == 0 ? 0 : 1);
    showStatus(tr("Read address mode successfully."));
}

void MultiChannelWindow::slot_ProgramOutputCurrent()
{
    startOperation(tr("Programming output current..."));
    const bool writeWas = w.btnCurrentPrgrammingWrite->isEnabled();
    const bool readWas = w.btnCurrentPrgrammingRead->isEnabled();
    // Both buttons stay off while the thread runs, and slot_ThreadProgramCurrent switches them on
    // again. The early return below starts no thread, so it has to restore them itself.
    w.btnCurrentPrgrammingWrite->setEnabled(false);
    w.btnCurrentPrgrammingRead->setEnabled(false);

    const QString text = w.lineEditCurrent->text();
    // Text that is not all digits is refused here, whereas the single-channel window programs the
    // maximum for it.
    if (!isDecimalDigits(text)) {
        showStatus(tr("The value of programmed current should in format of decimal."));
        w.btnCurrentPrgrammingWrite->setEnabled(writeWas);
        w.btnCurrentPrgrammingRead->setEnabled(readWas);
        return;
    }
    const int current = clampCurrent(decimalValue(text));
    // The field shows what goes to the driver: "0700" and "02000" become
    // "700" and "2000" like any clamped value.
    if (text != QString::number(current))
        w.lineEditCurrent->setText(QString::number(current));

    // The output and current are worked out here and handed over as plain numbers, so later
    // changes to the list or field do not affect a running write.
    ThreadProgramCurrent.start(new ThreadProgramOutputCurrent(
                                   CurrentSerial,
                                   outputOfListIndex(m_family, w.ComBoxChannel->currentIndex()),
                                   current, CommState),
                               &ThreadProgramOutputCurrent::SigState, this,
                               &MultiChannelWindow::slot_ThreadProgramCurrent);
}

void MultiChannelWindow::slot_ThreadProgramCurrent(int result)
{
    // A late result from an earlier thread is dropped; it would otherwise show a wrong status and
    // enable the buttons while the newer thread is still writing.
    if (!ThreadProgramCurrent.isCurrent(sender()))
        return;
    if (broadcastWay()) {
        showStatus(tr("Program output current in broadcast way."));
        // Only Write comes back, because Read stays off in broadcast way.
        w.btnCurrentPrgrammingWrite->setEnabled(true);
        return;
    }
    // The thread reports failure as 255; any other result counts as success.
    showStatus(result == 255 ? tr("Program output current failed.")
                             : tr("Program output current successfully."));
    w.btnCurrentPrgrammingWrite->setEnabled(true);
    w.btnCurrentPrgrammingRead->setEnabled(true);
}

void MultiChannelWindow::slot_ReadProgramCurrent()
{
    nameOperation(tr("Read programmed current"));
    // The list's entries past "All" name the outputs in order; "All" reads output 1.
    const int channel = outputOfListIndex(m_family, w.ComBoxChannel->currentIndex());
    // Outputs count from 1 and the table from 0, with 0 standing for "All": outputs 0 and 1 both
    // use entry 0, output 3 uses entry 2.
    const int location = SettingsMap::CurrentLocation[channel == 0 ? 0 : channel - 1];
    const DriverOps::Reading current =
        DriverOps::readWord(CurrentSerial, SettingsMap::CurrentBank, location);
    if (!current.ok()) {
        showStatus(tr("Read programmed current failed."));
        return;
    }
    w.lineEditCurrent->setText(QString::number(current.value));
    showStatus(tr("Read programmed current successfully."));
}

void MultiChannelWindow::readAllFamilyStep(int step, int value)
{
    switch (step) {
    case DriverOps::StepChannelMask:
        // Shown before the handlers are connected, so the driver's own mask does not come back as
        // a change to confirm.
        showChannelMask(value);
        channelBoxesUsable();
        connectChannelHandlerOnce();
        break;
    case DriverOps::StepAddressMode:
        w.ComBoxAddressMode->setCurrentIndex(value == 0 ? 0 : 1);
        w.btnAddressModeWrite->setEnabled(true);
        w.btnAddressModeRead->setEnabled(true);
        break;
    default:
        break;
    }
}

void MultiChannelWindow::readAllFailed(int step)
{
    if (step == DriverOps::StepChannelMask) {
        // The driver's mask is unknown, so the boxes show all channels on and become usable,
        // leaving the operator able to switch channels after the failure.
        showChannelMask(AllChannelsMask);
        channelBoxesUsable();
        connectChannelHandlerOnce();
    }
    DriverWindow::readAllFailed(step);
}

void MultiChannelWindow::LoadConfigFile()
{
    const QString path = askProfileFile();
    if (path.isEmpty()) {
        showStatus(tr("Could not find profile."));
        return;
    }
    ProfileValues values;
    QList<Profile::Fallback> fallbacks;
    if (QFileInfo::exists(path)) {
        if (!readProfile(path, &values, &fallbacks))
            return;
        showStatus(tr("Read saved config data."));
        // May ask and write to the driver once for each box that differs from the profile, whereas
        // the address mode and channel lines below only change the lists.
        applyChannelState(values.channelState);
        w.ComBoxAddressMode->setCurrentIndex(values.addressMode);
        w.ComBoxChannel->setCurrentIndex(values.currentChannel);
        applyProfile(values);
    } else {
        // A path with no file behind it resets the address mode and the shared values. The channel
        // boxes and the channel list keep their state, and fallbacks stays empty, so no box
        // appears at the end.
        showStatus(tr("Reset all data to default."));
        const ProfileValues defaults;
        w.ComBoxAddressMode->setCurrentIndex(defaults.addressMode);
        applyProfile(defaults);
    }
    w.ComBoxDALIPower->setEnabled(true);
    w.ComBoxNTCType->setEnabled(true);
    setOperationsEnabled(true);
    showFallbacks(path, fallbacks);
}

void MultiChannelWindow::closeEvent(QCloseEvent *event)
{
    // The base class does not know this thread, so it is cut off here before the shared closing
    // runs.
    ThreadProgramCurrent.cutOff();
    DriverWindow::closeEvent(event);
}
