/*
 * Writes DALI settings, sends direct commands and reads the driver's values back into the form.
 * Settings, the status query and direct commands finish within the method that starts them, while
 * GTIN, ID and the read of the whole tab run in workers and come back through showGtin(), showId()
 * and showAllStep(). The whole-tab read disables the settings buttons and gives them back as their
 * values arrive. The GTIN and ID buttons also depend on their own workers, so
 * refreshBank0Buttons() works out their state from both.
 */
#include "ui/addon/daliconfigpage.h"
#include "ui_ExtraFunctions.h"

#include "ui/addon/addonfunctions.h"
#include "core/addon/bankitems.h"
#include "core/addon/daliconfig.h"
#include "ui/addon/stopworkers.h"
#include "core/link/uartdrv.h"

using BankItems::text;

DaliConfigPage::DaliConfigPage(Ui::Form *ui, UARTSerial &link, windowaddonfunctions *window,
                               StatusLine status)
    : AddonPage(ui, link, window, std::move(status))
{
}

DaliConfigPage::~DaliConfigPage() = default;

void DaliConfigPage::stop()
{
    // The workers go first, because refreshBank0Buttons() looks at whether they are still held. A
    // stopped whole-tab read sends no last report to end it, so endAllTab() is called here
    // instead.
    stopWorkersTogether(m_threadGTIN, m_threadID, m_threadQueryDALIConfig);
    // A window opened again starts with its buttons usable.
    if (m_allTabRunning)
        endAllTab(true);
    refreshBank0Buttons();
}

void DaliConfigPage::enableConfigButtons(bool enable)
{
    // The button that starts the whole-tab read is left out; readAll() and endAllTab() switch it
    // themselves. GTIN and ID are in the list, so enabling it while one of them is being read has
    // to be followed by refreshBank0Buttons().
    const QList<QPushButton *> buttons = {
        ui->btnSetPoweronLevel, ui->btnSetSysFailLevel, ui->btnDimCurve,
        ui->btnFadeTime,        ui->btnExFadeTime,      ui->btnSetFadeRate,
        ui->btnReadGTIN,        ui->btnReadID,
    };
    for (QPushButton *b : buttons)
        b->setEnabled(enable);
    for (int bit = 0; bit < 8; ++bit)
        statusButton(bit)->setEnabled(enable);
}

// ---------------------------------------------------------------- settings

void DaliConfigPage::runSetting(DaliConfig::Setting setting, QPushButton *button,
                                const QList<QWidget *> &inputs, int dtr0,
                                const QString &progress, const QString &failure,
                                const QString &success)
{
    // There is no early return from here on, so the widgets disabled now are enabled again whether
    // the setting succeeds or not. The inputs are locked too, so that they keep showing the value
    // being sent.
    button->setEnabled(false);
    for (QWidget *w : inputs)
        w->setEnabled(false);
    startOperation(progress);
    const DaliConfig::SettingResult result = DaliConfig::applySetting(link, setting, dtr0);
    showStatus(result.ok ? success : failure);
    button->setEnabled(true);
    for (QWidget *w : inputs)
        w->setEnabled(true);
}

void DaliConfigPage::setPowerOnLevel()
{
    const int level = ui->spinBoxPoweronLevel->value();
    runSetting(DaliConfig::Setting::PowerOnLevel, ui->btnSetPoweronLevel,
               {ui->spinBoxPoweronLevel}, level,
               text("Set power on level to level %1").arg(level),
               text("Set power on level failed."),
               text("Set power on level to level %1 successfully.").arg(level));
}

void DaliConfigPage::setSystemFailureLevel()
{
    const int level = ui->spinBoxSysFailLevel->value();
    runSetting(DaliConfig::Setting::SystemFailureLevel, ui->btnSetSysFailLevel,
               {ui->spinBoxSysFailLevel}, level, text("Set system failure level."),
               text("Set system failure level failed."),
               text("Set system failure level to level %1 successfully.").arg(level));
}

void DaliConfigPage::setDimCurve()
{
    const int index = ui->comboBoxDimCurve->currentIndex();
    // A box without a selection gives index -1, which must not go out as a value.
    if (index < 0) {
        showStatus(text("Select a dimming curve first."));
        return;
    }
    runSetting(DaliConfig::Setting::DimmingCurve, ui->btnDimCurve, {ui->comboBoxDimCurve},
               index, text("Select dimming curve"), text("Select dim curve failed."),
               index == 0 ? text("Select dim curve to LOG successfully.")
                          : text("Select dim curve to Linear successfully."));
}

void DaliConfigPage::setFadeTime()
{
    const int index = ui->comboBoxFadeTime->currentIndex();
    runSetting(DaliConfig::Setting::FadeTime, ui->btnFadeTime, {ui->comboBoxFadeTime}, index,
               text("Set fade time."), text("Set fade time failed."),
               text("Set fade time successfully."));
}

void DaliConfigPage::setExtendedFadeTime()
{
    const int base = ui->comboBoxExFadeTimeBase->currentIndex();
    const int multiplier = ui->comboBoxExFadeTimeMultiplier->currentIndex();
    // A multiplier read from the driver that has no item leaves the box empty.
    if (multiplier < 0) {
        showStatus(text("Select an extended fade time multiplier first."));
        return;
    }
    // The two indexes are packed into one value; showAllStep() splits such a value again with the
    // matching index functions.
    runSetting(DaliConfig::Setting::ExtendedFadeTime, ui->btnExFadeTime,
               {ui->comboBoxExFadeTimeBase, ui->comboBoxExFadeTimeMultiplier},
               DaliConfig::extendedFadeTimeValue(base, multiplier),
               text("Set extended fade time."), text("Set extended fade time failed."),
               text("Set extended fade time succesfully."));
}

void DaliConfigPage::setFadeRate()
{
    const int index = ui->comboBoxFadeRateStep->currentIndex();
    // A driver that reported fade rate 0 leaves the box empty.
    if (index < 0) {
        showStatus(text("Select a fade rate first."));
        return;
    }
    // The box has no item for rate 0, so its index is not taken as the rate but goes through
    // fadeRateValue(); fadeRateIndex() is the way back when reading.
    runSetting(DaliConfig::Setting::FadeRate, ui->btnSetFadeRate, {ui->comboBoxFadeRateStep},
               DaliConfig::fadeRateValue(index), text("Set fade rate."),
               text("Set fade rate failed."), text("Set fade rate successfully."));
}

// ---------------------------------------------------------------- status flags

QComboBox *DaliConfigPage::statusCombo(int bit) const
{
    // The position is the bit number in the status byte, and statusButton() uses the same order; a
    // box moved here would show another flag. The bit has to be 0 to 7, as it is not checked.
    QComboBox *const combos[] = {
        ui->comboBoxCtrlGearFailure, ui->comboBoxLampFailure, ui->comboBoxLampOn,
        ui->comboBoxLimitError,      ui->comboBoxFadeRunning, ui->comboBoxResetState,
        ui->comboBoxShortAddr,       ui->comboBoxPowerCycleSeen,
    };
    return combos[bit];
}

QPushButton *DaliConfigPage::statusButton(int bit) const
{
    QPushButton *const buttons[] = {
        ui->btnControgearFailure, ui->btnReadLampFailure, ui->btnReadLampOn,
        ui->btnReadLimitError,    ui->btnReadFadeRunning, ui->btnReadResetState,
        ui->btnReadShortAddr,     ui->btnReadPowerCycleSeen,
    };
    return buttons[bit];
}

void DaliConfigPage::readStatusFlag(int bit)
{
    nameOperation(text("Read status"));
    const int status = DaliConfig::readStatus(link);
    if (status == UARTSerial::ReadFailed) {
        showStatus(text("Read status failed."));
        return;
    }
    showStatus(text("Read status 0x%1 successfully.").arg(status, 0, 16));
    statusCombo(bit)->setCurrentIndex(DaliConfig::statusFlag(status, DaliConfig::StatusBit(bit)));
}

// ---------------------------------------------------------------- direct commands

void DaliConfigPage::sendDirect(const QByteArray &frame, const QString &text,
                                const QString &failure)
{
    // The parameter hides BankItems::text in this method, so callers pass both texts ready to
    // show.
    startOperation(text);
    // Nothing comes back from a direct command; only a tool that is gone or a
    // port that refuses the frame is noticed.
    if (!DaliConfig::sendDirect(link, frame))
        showStatus(failure);
}

void DaliConfigPage::sendDapc()
{
    const int level = ui->spinBoxDAPCLevel->value();
    // The frame takes the level as one byte, so the box has to stay within 0 to 255; 256 would go
    // out as 0.
    sendDirect(DaliConfig::CMDDAPC(quint8(level)), text("DAPC to level %1").arg(level),
               text("DAPC to level %1 failed.").arg(level));
}

void DaliConfigPage::sendOff()
{
    sendDirect(DaliConfig::CMDOff(), text("Turn off the LED"), text("Turn off the LED failed."));
}

void DaliConfigPage::recallMaxLevel()
{
    sendDirect(DaliConfig::CMDRecallMaxLevel(), text("Recall max level"),
               text("Recall max level failed."));
}

void DaliConfigPage::recallMinLevel()
{
    sendDirect(DaliConfig::CMDRecallMinLevel(), text("Recall min level"),
               text("Recall min level failed."));
}

void DaliConfigPage::stepDown()
{
    sendDirect(DaliConfig::CMDDown(), text("Down"), text("Down failed."));
}

void DaliConfigPage::stepUp()
{
    sendDirect(DaliConfig::CMDUp(), text("Up"), text("Up failed."));
}

// ---------------------------------------------------------------- GTIN and ID

void DaliConfigPage::refreshBank0Buttons()
{
    // During a whole-tab read a button waits until the last byte of its own value has come. This
    // relies on the step codes growing in the order of the reports. m_allTabShown starts at -1, so
    // both buttons wait at first.
    const bool gtinShown = !m_allTabRunning || m_allTabShown >= DaliConfig::AllGtinLast;
    const bool idShown = !m_allTabRunning || m_allTabShown >= DaliConfig::AllIdLast;
    ui->btnReadGTIN->setEnabled(!m_threadGTIN && gtinShown);
    ui->btnReadID->setEnabled(!m_threadID && idShown);
}

template<class T>
void DaliConfigPage::readBank0(LatestWorker<T> &worker, QPushButton *button,
                               const QString &progress, Report report)
{
    startOperation(progress);
    // Disabled before the check below, so the button is also off when the press joins a running
    // read; showBank0() brings it back through refreshBank0Buttons().
    button->setEnabled(false);
    // A read still running answers this press as well.
    if (worker)
        return;
    worker.start(new T(link), &T::SigReadResult, m_window, report);
}

template<class T>
void DaliConfigPage::showBank0(LatestWorker<T> &worker, const QObject *sender, int result,
                               QLineEdit *field, const QString &failure,
                               const QString &success)
{
    // A sender that is not the current worker yields no thread, so an outdated report changes
    // neither the field nor the button.
    T *thread = worker.take(sender);
    if (!thread)
        return;
    if (result == UARTSerial::ReadFailed) {
        showStatus(failure);
    } else {
        // The report's int is checked just for failure; the 64-bit value is fetched from the
        // thread, which has to happen before the worker is stopped. The field shows it in decimal
        // and the status in hexadecimal: 255 appears as 255 and as 0xff.
        const quint64 value = thread->result();
        field->setText(QString::number(value));
        showStatus(success.arg(value, 0, 16));
    }
    // The read is over: its worker goes, and the next press starts a new one.
    worker.stop();
    // Comes after the worker is stopped, because a worker still held would keep the button off.
    refreshBank0Buttons();
}

void DaliConfigPage::readGtin(Report report)
{
    readBank0(m_threadGTIN, ui->btnReadGTIN, text("Reading GTIN..."), report);
}

void DaliConfigPage::showGtin(const QObject *worker, int result)
{
    showBank0(m_threadGTIN, worker, result, ui->lineEditGTIN, text("Read GTIN failed."),
              text("Read GTIN 0x%1 successfully."));
}

void DaliConfigPage::readId(Report report)
{
    readBank0(m_threadID, ui->btnReadID, text("Reading ID..."), report);
}

void DaliConfigPage::showId(const QObject *worker, int result)
{
    showBank0(m_threadID, worker, result, ui->lineEditID, text("Read ID failed."),
              text("Read ID 0x%1 successfully."));
}

// ---------------------------------------------------------------- all-tab read

void DaliConfigPage::readAll(CodeReport report)
{
    startOperation(text("Reading all DALI config parameters. Please wait some seconds."));
    enableConfigButtons(false);
    ui->btnQueryDALIConfig->setEnabled(false);
    m_allTabRunning = true;
    // Forgets the step reached by an earlier read, which would otherwise let the GTIN and ID
    // buttons come back too soon.
    m_allTabShown = -1;
    m_threadQueryDALIConfig.start(new ThreadReadAllTabDALIConfig(link),
                                  &ThreadReadAllTabDALIConfig::SigReadResultType, m_window,
                                  report);
}

void DaliConfigPage::endAllTab(bool enableConfig)
{
    // Cleared before the refresh, which would otherwise still hold the GTIN and ID buttons back by
    // the step reached.
    m_allTabRunning = false;
    if (enableConfig)
        enableConfigButtons(true);
    // Has to follow enableConfigButtons(), which also enables GTIN and ID; this turns off again
    // the one whose own read is still running.
    refreshBank0Buttons();
    ui->btnQueryDALIConfig->setEnabled(true);
}

void DaliConfigPage::showAllStep(const QObject *worker, int code, int value)
{
    using namespace DaliConfig;
    if (!m_threadQueryDALIConfig.isCurrent(worker))
        return;
    // Stored before the branches below, since refreshBank0Buttons() compares it with the last GTIN
    // and ID codes.
    m_allTabShown = code;
    switch (code) {
    case AllFailed:
        showStatus(text("Read parameters failed."));
        // A failure can come before all values have arrived, so the settings buttons still waiting
        // for theirs have to be enabled here.
        endAllTab(true);
        return;
    case AllPowerOnLevel:
        // Each setting gets its button back with its own value, so it can be used while later
        // steps are still being read.
        ui->btnSetPoweronLevel->setEnabled(true);
        ui->spinBoxPoweronLevel->setValue(value);
        showStatus(text("Read power on level successfully."));
        return;
    case AllSystemFailureLevel:
        ui->btnSetSysFailLevel->setEnabled(true);
        ui->spinBoxSysFailLevel->setValue(value);
        showStatus(text("Read system failure level successfully."));
        return;
    case AllDimmingCurve:
        ui->btnDimCurve->setEnabled(true);
        ui->comboBoxDimCurve->setCurrentIndex(dimCurveIndex(value));
        showStatus(text("Read dim curve successfully."));
        return;
    case AllFadeTimeFadeRate:
        // One value carries both settings, so this single step fills two boxes and frees two
        // buttons.
        ui->comboBoxFadeTime->setCurrentIndex(fadeTimeIndex(value));
        ui->comboBoxFadeRateStep->setCurrentIndex(fadeRateIndex(value));
        ui->btnFadeTime->setEnabled(true);
        ui->btnSetFadeRate->setEnabled(true);
        showStatus(text("Read fade time/fade rate successfully."));
        return;
    case AllExtendedFadeTime:
        ui->comboBoxExFadeTimeBase->setCurrentIndex(extendedFadeBaseIndex(value));
        ui->comboBoxExFadeTimeMultiplier->setCurrentIndex(extendedFadeMultiplierIndex(value));
        ui->btnExFadeTime->setEnabled(true);
        showStatus(text("Read extended fade time successfully."));
        return;
    case AllStatus:
        showStatus(text("Read status successfully."));
        for (int bit = 0; bit < 8; ++bit) {
            statusCombo(bit)->setCurrentIndex(statusFlag(value, StatusBit(bit)));
            statusButton(bit)->setEnabled(true);
        }
        // This step ends the read. The settings buttons came back one by one with their values, so
        // false skips enabling them again.
        endAllTab(false);
        return;
    default:
        break;
    }
    // The GTIN comes as one byte per code. The first byte overwrites m_allTabGtin, so nothing of
    // an earlier read is left; later ones are appended in the order of arrival, and the field is
    // filled after the last.
    if (code == AllGtinFirst) {
        showStatus(text("Reading GTIN..."));
        m_allTabGtin = quint64(value);
    } else if (code > AllGtinFirst && code <= AllGtinLast) {
        m_allTabGtin = appendByte(m_allTabGtin, value);
        if (code == AllGtinLast) {
            ui->lineEditGTIN->setText(QString::number(m_allTabGtin));
            refreshBank0Buttons();
        }
    } else if (code == AllIdFirst) {
        // The ID is collected in the same way in a 64-bit member of its own, because each report
        // brings just one byte of it.
        m_allTabId = quint64(value);
        showStatus(text("Reading ID..."));
    } else if (code > AllIdFirst && code <= AllIdLast) {
        m_allTabId = appendByte(m_allTabId, value);
        if (code == AllIdLast) {
            ui->lineEditID->setText(QString::number(m_allTabId));
            showStatus(text("Reading ID successfully."));
            refreshBank0Buttons();
        }
    }
}
