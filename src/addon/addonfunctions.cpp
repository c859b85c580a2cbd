/*
 * Drives a Qt dialog for a lighting driver: a button's release reaches a slot, which makes a
 * blocking exchange over the shared serial link or starts a worker thread. Settings, status flags
 * and direct commands take the blocking way; GTIN, ID and the read of all parameters use workers
 * that report back through queued signals. A report slot handles only the worker the window still
 * holds, so late reports are dropped. During the full read, m_allTabRunning and m_allTabShown
 * decide which buttons are usable again. Workers are stopped before the window closes or its
 * widgets are deleted.
 */
#include "addon/addonfunctions.h"
#include "ui_ExtraFunctions.h"

#include "addon/clobank.h"
#include "addon/daliconfig.h"
#include "addon/threadreadalltabdaliconfig.h"
#include "addon/threadreadgtin.h"
#include "addon/threadreadid.h"
#include "link/uartdrv.h"

using W = windowaddonfunctions;

namespace {

// Tabs that need answers from the driver; broadcast way hides them.
constexpr int LastAnsweringTab = 3;

// In percent. The constructor sets it as the lower bound of the eight CLO percent boxes, and
// QSpinBox raises a smaller value to the bound, so a box holding 30 would change to 50 and report
// that change like an edit.
constexpr int CloPercentMinimum = 50;

} // namespace

// The order of the steps matters: widgets exist only after setupUi(), the charts are built before
// the percent minimum can trigger a change, and the broadcast restrictions come last so that no
// earlier step undoes them.
windowaddonfunctions::windowaddonfunctions(UARTSerial &link, int guiType, int commState,
                                           Prompts &prompts, QWidget *parent)
    : QDialog(parent), ui(new Ui::Form), link(link), m_prompts(prompts)
{
    // Creates the widgets behind the ui pointers. The table and the lists below copy those
    // pointers, so none of them can be filled earlier.
    ui->setupUi(this);
    buildBankPages();

    // Every push button starts its operation on release, once.
    const QVector<QPair<QPushButton *, void (W::*)()>> buttons = {
        {ui->btnSetPoweronLevel, &W::slot_SetPowerOnLevel},
        {ui->btnSetSysFailLevel, &W::slot_SetSysFailLevel},
        {ui->btnDimCurve, &W::slot_SetDimCurve},
        {ui->btnFadeTime, &W::slot_SetFadeTime},
        {ui->btnExFadeTime, &W::slot_SetExFadeTime},
        {ui->btnSetFadeRate, &W::slot_SetFadeRate},
        {ui->btnReadGTIN, &W::slot_ReadGTIN},
        {ui->btnReadID, &W::slot_ReadID},
        {ui->btnControgearFailure, &W::slot_ReadControlGearFailure},
        {ui->btnReadLampFailure, &W::slot_ReadLampFailure},
        {ui->btnReadLampOn, &W::slot_ReadLampOn},
        {ui->btnReadResetState, &W::slot_ReadResetState},
        {ui->btnReadPowerCycleSeen, &W::slot_ReadPowerCycleSeen},
        {ui->btnReadLimitError, &W::slot_LimitError},
        {ui->btnReadShortAddr, &W::slot_ReadMissShortAddr},
        {ui->btnReadFadeRunning, &W::slot_ReadFadeRunning},
        {ui->btnDAPC, &W::slot_DAPC},
        {ui->btnOff, &W::slot_Off},
        {ui->btnRecallMaxLevel, &W::slot_RecallMaxLevel},
        {ui->btnRecallMinLevel, &W::slot_RecallMinLevel},
        {ui->btnDown, &W::slot_Down},
        {ui->btnUP, &W::slot_Up},
        {ui->btnQueryDALIConfig, &W::slot_QueryDALIConfig},
        {ui->btnReadLGIN, &W::slot_ReadLGTIN},
        {ui->btnWriteLGTIN, &W::slot_WriteLGTIN},
        {ui->btnReadLID, &W::slot_ReadLID},
        {ui->btnWriteLID, &W::slot_WriteLID},
        {ui->btnReadLYear, &W::slot_ReadLYear},
        {ui->btnWriteLYear, &W::slot_WriteLYear},
        {ui->btnReadLWeek, &W::slot_ReadLWeek},
        {ui->btnWriteLWeek, &W::slot_WriteLWeek},
        {ui->btnReadLColour, &W::slot_ReadLuminaireColor},
        {ui->btnWriteLColour, &W::slot_WriteLuminaireColor},
        {ui->btnReadLIDString, &W::slot_ReadLuminaireIDString},
        {ui->btnWriteLIDString, &W::slot_WriteLMIDString},
        {ui->btnReadContentFormatID, &W::slot_ReadContentID},
        {ui->btnWriteContentFormatID, &W::slot_WriteContentID},
        {ui->btnReadNominalInputPower, &W::slot_ReadNoimalInputPower},
        {ui->btnWriteNominalInputPower, &W::slot_WriteNoimalInputPower},
        {ui->btnReadNominalMinAC, &W::slot_ReadACMin},
        {ui->btnWriteNominalMinAC, &W::slot_WriteACMin},
        {ui->btnReadNominalMaxAC, &W::slot_ReadACMax},
        {ui->btnWriteNominalMaxAC, &W::slot_WriteACMax},
        {ui->btnReadNominalLightoutput, &W::slot_ReadLightOutput},
        {ui->btnWriteNominalLightOutput, &W::slot_WriteLightOutput},
        {ui->btnReadMinPower, &W::slot_ReadMinDimPower},
        {ui->btnWriteMinPower, &W::slot_WriteMinDimPower},
        {ui->btnReadLDisType, &W::slot_ReadLDType},
        {ui->btnWriteLDisType, &W::slot_WriteLDType},
        {ui->btnReadLCRI, &W::slot_ReadCRI},
        {ui->btnWriteLCRI, &W::slot_WriteCRI},
        {ui->btnReadLCCT, &W::slot_ReadCCT},
        {ui->btnWriteLCCT, &W::slot_WriteCCT},
        {ui->btnReadActiveEnergy, &W::slot_ReadActiveEnergy},
        {ui->btnReadActivePower, &W::slot_ReadActivePower},
        {ui->btnReadApparentEnergy, &W::slot_ReadApparentEnergy},
        {ui->btnReadApparentPower, &W::slot_ReadApparentPower},
        {ui->btnReadACVoltage, &W::slot_ReadACVoltage},
        {ui->btnReadACFre, &W::slot_ReadACFrequency},
        {ui->btnReadPF, &W::slot_ReadPF},
        {ui->btnReadDriverOPTime, &W::slot_ReadControlGearOPTime},
        {ui->btnReadDriverOPTime_2, &W::slot_ReadControlGearStartCounter},
        {ui->btnReadDriverOverallFailureFlag, &W::slot_ReadOverallFailureFlag},
        {ui->btnReadDriverOverallFailureCnt, &W::slot_ReadOverallFailureCnt},
        {ui->btnReadACUVP, &W::slot_ReadACUVPFlag},
        {ui->btnReadACUVPCnt, &W::slot_ReadACUVPCnt},
        {ui->btnReadAVOVP, &W::slot_ReadACOVPFlag},
        {ui->btnReadAVOVP_2, &W::slot_ReadACOVPCnt},
        {ui->btnReadOPP, &W::slot_ReadOPP},
        {ui->btnReadOPPCnt, &W::slot_ReadOPPCnt},
        {ui->btnReadThermalDerating, &W::slot_ReadThremalDerating},
        {ui->btnReadThermalDeratingCnt, &W::slot_ReadThermalDeratingCnt},
        {ui->btnReadThermalShutdown, &W::slot_ReadThermalShutdown},
        {ui->btnReadThermalShutdownCnt, &W::slot_ReadThermalShutdownCnt},
        {ui->btnReadCtrlTemp, &W::slot_ReadDriverTemperature},
        {ui->btnReadCtrlOutputPercent, &W::slot_ReadDriverOutputPercent},
        {ui->btnReadLStartCounterResettable, &W::slot_ReadLStartCounter},
        {ui->btnWriteLStartCounterResettable, &W::slot_WriteLStartCounter},
        {ui->btnReadLOnTimeResettable, &W::slot_ReadLOnTimeResettable},
        {ui->btnWriteLOnTimeResettable, &W::slot_WriteLOnTimeResettable},
        {ui->btnReadLOnTime, &W::slot_ReadLOnTime},
        {ui->btnReadLStartCounter, &W::slot_ReadLStartCounterFixed},
        {ui->btnReadLVoltage, &W::slot_ReadLVoltage},
        {ui->btnReadLCurrent, &W::slot_ReadLCurrent},
        {ui->btnReadLOverrallFailureFlag, &W::slot_ReadLightSourceOverallFailureFlag},
        {ui->btnReadLOverrallFailureFlag_2, &W::slot_ReadLightSourceOverallFailureCnt},
        {ui->btnReadLSCP, &W::slot_ReadLightSourceSCP},
        {ui->btnReadLSCPCnt, &W::slot_ReadLightSourceSCPCnt},
        {ui->btnReadLOVP, &W::slot_ReadLightSourceOVP},
        {ui->btnReadLOVP_2, &W::slot_ReadLightSourceOVPCnt},
        {ui->btnReadLThermalDerating, &W::slot_ReadLightSourceThermalDerating},
        {ui->btnReadLThermalDerating_2, &W::slot_ReadLightSourceThermalDeartingCnt},
        {ui->btnReadLThermalShutdown, &W::slot_ReadLightSourceThermalShutdown},
        {ui->btnReadLThermalShutdownCnt, &W::slot_ReadLightSourceThermalShutdownCnt},
        {ui->btnReadLTemp, &W::slot_ReadLightSourceTemperature},
        {ui->btnReadRatedMedianUsefulLife, &W::slot_ReadUsefullLife},
        {ui->btnWriteRatedMedianUsefulLife, &W::slot_WriteUsefullLife},
        {ui->btnReadInControlGearTemp, &W::slot_ReadInternalCTRLRefTemp},
        {ui->btnWriteInControlGearTemp, &W::slot_WriteInternalCTRLRefTemp},
        {ui->btnReadRatedMedianLStarts, &W::slot_ReadRatedUsefulLSRCStarts},
        {ui->btnWriteRatedMedianLStarts, &W::slot_WriteRatedUsefulLSRCStarts},
        {ui->btnReadCLO, &W::slot_ReadCLO},
        {ui->btnWriteCLO, &W::slot_WriteCLOInfo},
        {ui->btnReadCLOCurrentTime_2, &W::slot_ReadCLOCurrentTime},
        {ui->btnWriteCLOCurrentTime, &W::slot_WriteCLOCurrentTime},
        {ui->btnCLOEnable, &W::slot_EnableCLO},
        {ui->btnCLODisable, &W::slot_DisableCLO},
        {ui->btnReadSTDMode, &W::slot_ReadSTDMode},
        {ui->btnWriteSTDMode, &W::slot_WriteSTDMode},
        {ui->btnReadSTD, &W::slot_ReadSTDData},
        {ui->btnWriteSTD, &W::slot_WriteSTDPara},
    };
    // The table may be local because connect() copies the member pointer and keeps no reference to
    // the entry. A new button needs only one more row here and a slot without parameters.
    for (const auto &b : buttons)
        connect(b.first, &QPushButton::released, this, b.second);

    // The order counts: hours take indexes 0 to 7 and percents 8 to 15. The loop that sets the
    // percent minimum starts at index 8, so a box inserted among the hours would shift that limit
    // onto the wrong boxes.
    const QList<QSpinBox *> cloBoxes = {
        ui->spinBoxCLOHour1,    ui->spinBoxCLOHour2,    ui->spinBoxCLOHour3,
        ui->spinBoxCLOHour4,    ui->spinBoxCLOHour5,    ui->spinBoxCLOHour6,
        ui->spinBoxCLOHour7,    ui->spinBoxCLOHour8,    ui->spinBoxCLOPercent1,
        ui->spinBoxCLOPercent2, ui->spinBoxCLOPercent3, ui->spinBoxCLOPercent4,
        ui->spinBoxCLOPercent5, ui->spinBoxCLOPercent6, ui->spinBoxCLOPercent7,
        ui->spinBoxCLOPercent8,
    };
    // All sixteen boxes share one slot. It takes no argument, so the new value is dropped and the
    // slot cannot tell from the call which box changed. QOverload picks the int form where
    // QSpinBox has more than one valueChanged signal.
    for (QSpinBox *box : cloBoxes)
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this,
                &W::Slot_CLOParameterValueChanged);
    const QList<QTimeEdit *> stdTimes = {ui->timeEditSTDTime1, ui->timeEditSTDTime2,
                                         ui->timeEditSTDTime3, ui->timeEditSTDTime4,
                                         ui->timeEditSTDTime5};
    // Times and percents lead to the same slot, so a change to either half of a step is handled
    // alike.
    for (QTimeEdit *edit : stdTimes)
        connect(edit, &QTimeEdit::timeChanged, this, &W::Slot_STDTimeChange);
    const QList<QSpinBox *> stdPercents = {ui->spinBoxSTDPercent1, ui->spinBoxSTDPercent2,
                                           ui->spinBoxSTDPercent3, ui->spinBoxSTDPercent4,
                                           ui->spinBoxSTDPercent5};
    for (QSpinBox *box : stdPercents)
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, &W::Slot_STDTimeChange);
    // The slot takes no index. It also runs when code changes the selection, because
    // currentIndexChanged does not tell a user's choice from a setCurrentIndex() call.
    connect(ui->ComBoxSTDMode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &W::SetSTDCurve);

    showStatus(tr("Extra functions tab"));

    // The CLO chart also fetches the driver's enable state for the page.
    CreatCLOChart();
    // Built before the window is shown, while the STD signals are already connected, so any change
    // made to those boxes from here on reaches Slot_STDTimeChange.
    CreatSTDChart();

    // Has to be stored before adaptCloInformation() runs below, which picks the visible
    // current-time rows by this value.
    GUIType = guiType;

    ui->lineEditCLOCurrentTimes1->setReadOnly(false);
    ui->lineEditCLOCurrentTimes2->setReadOnly(false);
    ui->lineEditCLOCurrentTimes3->setReadOnly(false);
    // A profile step below half the light output is not allowed.
    for (int i = 8; i < cloBoxes.size(); ++i)
        cloBoxes[i]->setMinimum(CloPercentMinimum);
    adaptCloInformation();

    // Any non-zero state becomes 1: a caller passing 3 gets the broadcast way, and commState()
    // then returns 1.
    CommState = commState == 0 ? 0 : 1;
    if (CommState)
        enterBroadcastWay();
}

// Workers go first, while the widgets still exist: stopWorkers() itself sets button states through
// ui, so deleting ui before it would leave those calls with a dead pointer.
windowaddonfunctions::~windowaddonfunctions()
{
    stopWorkers();
    delete ui;
}

// QDialog sends accept(), reject() and a close of the visible window through this virtual method,
// so each of those ways out stops the workers before the dialog is hidden. The object may live on
// and be shown again, which is why stopWorkers() also restores the buttons.
void windowaddonfunctions::done(int result)
{
    stopWorkers();
    QDialog::done(result);
}

void windowaddonfunctions::stopWorkers()
{
    // The profile and bank pages keep workers of their own. They are ended first, and the three
    // workers held by the settings pages follow below.
    stopProfileWorkers();
    stopBankWorkers();
    const QList<QThread *> workers = {m_threadGTIN, m_threadID, m_threadQueryDALIConfig};
    for (QThread *t : workers) {
        if (!t)
            continue;
        // Stops further reports, but does not withdraw one that is already waiting in the event
        // queue. The report slots therefore still compare sender() with the worker they hold.
        disconnect(t, nullptr, this, nullptr);
        // This only sets a flag that the worker has to look at, so it does not end the thread by
        // itself. Asking all workers before waiting for the first lets them wind down side by
        // side, and the waits do not add up.
        t->requestInterruption();
    }
    for (QThread *t : workers) {
        if (!t)
            continue;
        // There is no time limit, so the GUI thread stands still until the worker leaves run().
        // The wait cannot be dropped: destroying a QThread that is still running aborts the
        // program.
        t->wait();
        delete t;
    }
    // A window opened again starts with its buttons usable.
    if (m_allTabRunning) {
        // A full read that was cut short sends no final report, so the work of that report is done
        // here: the flag is cleared, and the setting, status and query buttons are enabled.
        m_allTabRunning = false;
        QuerConfigInfoInit(true);
        ui->btnQueryDALIConfig->setEnabled(true);
    }
    // Comes after the flag is cleared, so that progress of the abandoned full read no longer holds
    // back the GTIN and ID buttons.
    refreshBank0Buttons();
}

void windowaddonfunctions::showStatus(const QString &text)
{
    ui->LabelStatus->setText(text);
    // The settings block the GUI thread for up to a second; paint the
    // progress text before they start.
    ui->LabelStatus->repaint();
}

// Turns the driver's enable value into two opposite buttons: 0 leaves only Enable usable, any
// other value only Disable. When the read fails, both keep their former state and only the status
// text changes.
void windowaddonfunctions::readCloEnableState()
{
    const int enable = CloBank::readEnable(link);
    if (enable == UARTSerial::ReadFailed) {
        showStatus(tr("Initialize CLO module failed."));
        return;
    }
    ui->btnCLOEnable->setEnabled(enable == 0);
    ui->btnCLODisable->setEnabled(enable != 0);
}

// Maps channels to rows through the list of blocks. Rows count from 0 and blocks from 1: with
// blocks 1 and 3, row 0 finds block 1 at position 0 and is named CH1, row 1 finds no block 2 and
// is hidden, and row 2 finds block 3 at position 1 and is named CH2. The method only hides, so a
// second call with another type would not bring a row back.
void windowaddonfunctions::adaptCloInformation()
{
    const QString names[] = {tr("CH1 start time"), tr("CH2 start time"), tr("CH3 start time")};
    // One row per current-time block: its name, its field and its "hours".
    struct Row
    {
        QLabel *name;
        QWidget *field;
        QLabel *unit;
    };
    // The loop runs up to CloBank::Blocks and indexes both this array and names, so the two must
    // have at least that many entries.
    const Row rows[] = {
        {ui->label_69, ui->lineEditCLOCurrentTimes1, ui->label_51},
        {ui->label_71, ui->lineEditCLOCurrentTimes2, ui->label_75},
        {ui->label_73, ui->lineEditCLOCurrentTimes3, ui->label_78},
    };
    // The family's blocks are its channels in order; a block it does not keep
    // is hidden. The two-channel driver keeps its CH2 in the third row.
    const QList<int> blocks = CloBank::currentTimeBlocks(GUIType);
    for (int row = 0; row < CloBank::Blocks; ++row) {
        const Row &r = rows[row];
        r.name->setText(names[row]);
        // The position in the list, not the block number, is the channel. A result of -1 means the
        // driver type has no such block.
        const int channel = blocks.indexOf(row + 1);
        if (channel < 0) {
            r.name->hide();
            r.field->hide();
            r.unit->hide();
        } else {
            r.name->setText(names[channel]);
        }
    }
}

// The tab numbers follow the tab order of the form, and the loop includes the last one, so tabs 0
// to 3 are hidden. Moving a tab in the form changes what disappears here. Hiding keeps the indexes
// of the other tabs, which removing them would not.
void windowaddonfunctions::enterBroadcastWay()
{
    // Without answers from the driver only the profile writes make sense.
    for (int i = 0; i <= LastAnsweringTab; ++i)
        ui->tabWidget->setTabVisible(i, false);
    ui->btnReadCLO->setEnabled(false);
    ui->btnReadCLOCurrentTime_2->setEnabled(false);
    ui->btnReadSTDMode->setEnabled(false);
    ui->btnReadSTD->setEnabled(false);
}

// Leaves the query button out, so callers switch that one themselves. With true it also enables
// the GTIN and ID buttons without asking whether their workers are running; callers follow it with
// refreshBank0Buttons() to correct that.
void windowaddonfunctions::QuerConfigInfoInit(bool enable)
{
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

void windowaddonfunctions::runSetting(DaliConfig::Setting setting, QPushButton *button,
                                      const QList<QWidget *> &inputs, int dtr0,
                                      const QString &progress, const QString &failure,
                                      const QString &success)
{
    // The button and its inputs stay locked until the result is known and are released on success
    // and failure alike. The caller has already turned the inputs into dtr0, so nothing is read
    // from them here.
    button->setEnabled(false);
    for (QWidget *w : inputs)
        w->setEnabled(false);
    showStatus(progress);
    // Runs in the GUI thread and returns only when the exchange is over. The window handles no
    // other events meanwhile.
    const DaliConfig::SettingResult result = DaliConfig::applySetting(link, setting, dtr0);
    showStatus(result.ok ? success : failure);
    button->setEnabled(true);
    for (QWidget *w : inputs)
        w->setEnabled(true);
}

void windowaddonfunctions::slot_SetPowerOnLevel()
{
    // Read once, so that the level sent and the level named in the messages are the same.
    const int level = ui->spinBoxPoweronLevel->value();
    runSetting(DaliConfig::Setting::PowerOnLevel, ui->btnSetPoweronLevel,
               {ui->spinBoxPoweronLevel}, level, tr("Set power on level to level %1").arg(level),
               tr("Set power on level failed."),
               tr("Set power on level to level %1 successfully.").arg(level));
}

void windowaddonfunctions::slot_SetSysFailLevel()
{
    const int level = ui->spinBoxSysFailLevel->value();
    runSetting(DaliConfig::Setting::SystemFailureLevel, ui->btnSetSysFailLevel,
               {ui->spinBoxSysFailLevel}, level, tr("Set system failure level."),
               tr("Set system failure level failed."),
               tr("Set system failure level to level %1 successfully.").arg(level));
}

void windowaddonfunctions::slot_SetDimCurve()
{
    // The item index itself is the value sent, so the item order in the form must match the
    // driver's numbering: 0 is reported as LOG and any other index as Linear. An empty box gives
    // -1, which is refused because it is no curve.
    const int index = ui->comboBoxDimCurve->currentIndex();
    if (index < 0) {
        showStatus(tr("Select a dimming curve first."));
        return;
    }
    runSetting(DaliConfig::Setting::DimmingCurve, ui->btnDimCurve, {ui->comboBoxDimCurve}, index,
               tr("Select dimming curve"), tr("Select dim curve failed."),
               index == 0 ? tr("Select dim curve to LOG successfully.")
                          : tr("Select dim curve to Linear successfully."));
}

void windowaddonfunctions::slot_SetFadeTime()
{
    // As with the dimming curve, the index goes out unchanged, so the order of the items is part
    // of the protocol.
    const int index = ui->comboBoxFadeTime->currentIndex();
    runSetting(DaliConfig::Setting::FadeTime, ui->btnFadeTime, {ui->comboBoxFadeTime}, index,
               tr("Set fade time."), tr("Set fade time failed."),
               tr("Set fade time successfully."));
}

void windowaddonfunctions::slot_SetExFadeTime()
{
    // Two boxes form one setting: extendedFadeTimeValue() joins both indexes into the single value
    // that is sent, and both boxes are locked while it goes out.
    const int base = ui->comboBoxExFadeTimeBase->currentIndex();
    const int multiplier = ui->comboBoxExFadeTimeMultiplier->currentIndex();
    // A multiplier read from the driver that has no item leaves the box empty.
    if (multiplier < 0) {
        showStatus(tr("Select an extended fade time multiplier first."));
        return;
    }
    runSetting(DaliConfig::Setting::ExtendedFadeTime, ui->btnExFadeTime,
               {ui->comboBoxExFadeTimeBase, ui->comboBoxExFadeTimeMultiplier},
               DaliConfig::extendedFadeTimeValue(base, multiplier),
               tr("Set extended fade time."), tr("Set extended fade time failed."),
               tr("Set extended fade time succesfully."));
}

// Unlike the fade time, the index is not the value: rate 0 has no item, so fadeRateValue()
// converts the position in the box to the rate.
void windowaddonfunctions::slot_SetFadeRate()
{
    const int index = ui->comboBoxFadeRateStep->currentIndex();
    // A driver that reported fade rate 0 leaves the box empty.
    if (index < 0) {
        showStatus(tr("Select a fade rate first."));
        return;
    }
    runSetting(DaliConfig::Setting::FadeRate, ui->btnSetFadeRate, {ui->comboBoxFadeRateStep},
               DaliConfig::fadeRateValue(index), tr("Set fade rate."),
               tr("Set fade rate failed."), tr("Set fade rate successfully."));
}

// ---------------------------------------------------------------- status flags

QComboBox *windowaddonfunctions::statusCombo(int bit) const
{
    // Ordered by bit number in the status byte, and the bit is used as the index without a check,
    // so callers must stay within 0 to 7. statusButton() has to keep the same order: bit 3 gives
    // the limit error box here and the limit error button there.
    QComboBox *const combos[] = {
        ui->comboBoxCtrlGearFailure, ui->comboBoxLampFailure, ui->comboBoxLampOn,
        ui->comboBoxLimitError,      ui->comboBoxFadeRunning, ui->comboBoxResetState,
        ui->comboBoxShortAddr,       ui->comboBoxPowerCycleSeen,
    };
    return combos[bit];
}

QPushButton *windowaddonfunctions::statusButton(int bit) const
{
    // Entries match statusCombo() one for one. A swap in only one of the two arrays would enable
    // one flag's button while filling another flag's box.
    QPushButton *const buttons[] = {
        ui->btnControgearFailure, ui->btnReadLampFailure, ui->btnReadLampOn,
        ui->btnReadLimitError,    ui->btnReadFadeRunning, ui->btnReadResetState,
        ui->btnReadShortAddr,     ui->btnReadPowerCycleSeen,
    };
    return buttons[bit];
}

void windowaddonfunctions::readStatusFlag(int bit)
{
    // The driver answers with the whole status byte even when one flag is wanted. Only the box of
    // the requested bit is updated; the other seven keep what an earlier read showed.
    const int status = DaliConfig::readStatus(link);
    if (status == UARTSerial::ReadFailed) {
        showStatus(tr("Read status failed."));
        return;
    }
    // The byte is shown in hex without padding, so a status of 4 appears as 0x4.
    showStatus(tr("Read status 0x%1 successfully.").arg(status, 0, 16));
    statusCombo(bit)->setCurrentIndex(DaliConfig::statusFlag(status, DaliConfig::StatusBit(bit)));
}

// This and the seven slots after it differ only in the bit they pass. The enum value serves both
// as the bit to test and as the position in the array of boxes.
void windowaddonfunctions::slot_ReadControlGearFailure()
{
    readStatusFlag(DaliConfig::ControlGearFailure);
}

void windowaddonfunctions::slot_ReadLampFailure()
{
    readStatusFlag(DaliConfig::LampFailure);
}

void windowaddonfunctions::slot_ReadLampOn()
{
    readStatusFlag(DaliConfig::LampOn);
}

void windowaddonfunctions::slot_LimitError()
{
    readStatusFlag(DaliConfig::LimitError);
}

void windowaddonfunctions::slot_ReadFadeRunning()
{
    readStatusFlag(DaliConfig::FadeRunning);
}

void windowaddonfunctions::slot_ReadResetState()
{
    readStatusFlag(DaliConfig::ResetState);
}

void windowaddonfunctions::slot_ReadMissShortAddr()
{
    readStatusFlag(DaliConfig::ShortAddressMissing);
}

void windowaddonfunctions::slot_ReadPowerCycleSeen()
{
    readStatusFlag(DaliConfig::PowerCycleSeen);
}

// ---------------------------------------------------------------- direct commands

void windowaddonfunctions::sendDirect(const QByteArray &frame, const QString &text,
                                      const QString &failure)
{
    // On success this text stays on the label, so it names the command and does not claim that the
    // driver carried it out.
    showStatus(text);
    // Nothing comes back from a direct command; only a tool that is gone or a
    // port that refuses the frame is noticed.
    if (!DaliConfig::sendDirect(link, frame))
        showStatus(failure);
}

void windowaddonfunctions::slot_DAPC()
{
    const int level = ui->spinBoxDAPCLevel->value();
    // The cast keeps the low eight bits, so the range of the box has to stay within 0 to 255: a
    // level of 256 would be sent as 0 while the text still said 256.
    sendDirect(DaliConfig::CMDDAPC(quint8(level)), tr("DAPC to level %1").arg(level),
               tr("DAPC to level %1 failed.").arg(level));
}

void windowaddonfunctions::slot_Off()
{
    sendDirect(DaliConfig::CMDOff(), tr("Turn off the LED"), tr("Turn off the LED failed."));
}

void windowaddonfunctions::slot_RecallMaxLevel()
{
    sendDirect(DaliConfig::CMDRecallMaxLevel(), tr("Recall max level"),
               tr("Recall max level failed."));
}

void windowaddonfunctions::slot_RecallMinLevel()
{
    sendDirect(DaliConfig::CMDRecallMinLevel(), tr("Recall min level"),
               tr("Recall min level failed."));
}

void windowaddonfunctions::slot_Down()
{
    sendDirect(DaliConfig::CMDDown(), tr("Down"), tr("Down failed."));
}

void windowaddonfunctions::slot_Up()
{
    sendDirect(DaliConfig::CMDUp(), tr("Up"), tr("Up failed."));
}

// ---------------------------------------------------------------- GTIN and ID

void windowaddonfunctions::refreshBank0Buttons()
{
    // A button is usable when its own worker is gone and a running full read has already shown its
    // number. m_allTabShown is the last code received, so the comparison relies on codes arriving
    // in rising order. At the start it is -1 and both buttons stay off; once AllGtinLast arrives,
    // the GTIN button no longer waits for the run.
    const bool gtinShown = !m_allTabRunning || m_allTabShown >= DaliConfig::AllGtinLast;
    const bool idShown = !m_allTabRunning || m_allTabShown >= DaliConfig::AllIdLast;
    ui->btnReadGTIN->setEnabled(!m_threadGTIN && gtinShown);
    ui->btnReadID->setEnabled(!m_threadID && idShown);
}

void windowaddonfunctions::slot_ReadGTIN()
{
    showStatus(tr("Reading GTIN..."));
    ui->btnReadGTIN->setEnabled(false);
    // A read still running answers this press as well.
    if (m_threadGTIN)
        return;
    // A non-null pointer marks the read as running until slot_ThreadGTIN() clears it. The window
    // is also the parent of the worker.
    m_threadGTIN = new ThreadReadGTIN(link, this);
    // Connected before start(), so that a quick result is not lost. The queued connection moves
    // the report to the GUI thread, the only one allowed to touch widgets.
    connect(m_threadGTIN, &ThreadReadGTIN::SigReadResult, this, &W::slot_ThreadGTIN,
            Qt::QueuedConnection);
    m_threadGTIN->start();
}

void windowaddonfunctions::slot_ThreadGTIN(int result)
{
    // Nothing is held after the window has stopped its workers, and a newer worker may be held by
    // the time an old report is delivered. In both cases the report is ignored.
    ThreadReadGTIN *thread = m_threadGTIN;
    if (!thread || sender() != thread)
        return;
    // The report can arrive while run() is still finishing. Waiting makes sure that the thread has
    // ended before its result is read and the object is given up.
    thread->wait();
    if (result == UARTSerial::ReadFailed) {
        showStatus(tr("Read GTIN failed."));
    } else {
        // The field shows the number in decimal and the status line in hex: 255 appears as 255 and
        // as 0xff.
        const quint64 gtin = thread->result();
        ui->lineEditGTIN->setText(QString::number(gtin));
        showStatus(tr("Read GTIN 0x%1 successfully.").arg(gtin, 0, 16));
    }
    // Cleared before refreshBank0Buttons(), which takes a non-null pointer as a read in progress.
    // This happens after a failure too, so the read can be tried again.
    m_threadGTIN = nullptr;
    // Puts the deletion off until control is back in the event loop, since this slot is still
    // handling a signal from that very object.
    thread->deleteLater();
    refreshBank0Buttons();
}

void windowaddonfunctions::slot_ReadID()
{
    showStatus(tr("Reading ID..."));
    ui->btnReadID->setEnabled(false);
    // The ID read follows the same course as the GTIN read but has its own worker, so the two can
    // be under way together. A second press starts nothing; the report of the running worker frees
    // the button.
    if (m_threadID)
        return;
    m_threadID = new ThreadReadID(link, this);
    connect(m_threadID, &ThreadReadID::SigReadResult, this, &W::slot_ThreadID,
            Qt::QueuedConnection);
    m_threadID->start();
}

void windowaddonfunctions::slot_ThreadID(int result)
{
    ThreadReadID *thread = m_threadID;
    if (!thread || sender() != thread)
        return;
    thread->wait();
    if (result == UARTSerial::ReadFailed) {
        showStatus(tr("Read ID failed."));
    } else {
        const quint64 id = thread->result();
        ui->lineEditID->setText(QString::number(id));
        showStatus(tr("Read ID 0x%1 successfully.").arg(id, 0, 16));
    }
    // As for the GTIN, the pointer has to be empty before the buttons are refreshed, or the ID
    // button would stay disabled.
    m_threadID = nullptr;
    thread->deleteLater();
    refreshBank0Buttons();
}

// ---------------------------------------------------------------- all-tab read

void windowaddonfunctions::slot_QueryDALIConfig()
{
    showStatus(tr("Reading all DALI config parameters. Please wait some seconds."));
    // Disables the setting, GTIN, ID and status buttons at once. The reports free them step by
    // step, each when its value is on the page, so an old value cannot be sent before the fresh
    // one is shown.
    QuerConfigInfoInit(false);
    ui->btnQueryDALIConfig->setEnabled(false);
    // A finished run keeps its worker until the next run or until the window stops its workers, so
    // an old one may still be held here.
    if (m_threadQueryDALIConfig) {
        // The previous run has reported its last code; let it leave run().
        m_threadQueryDALIConfig->wait();
        delete m_threadQueryDALIConfig;
    }
    // Both are set before the worker starts. A separate GTIN or ID read that ends meanwhile calls
    // refreshBank0Buttons(), which then sees the run and keeps the button off until the run has
    // shown that number.
    m_allTabRunning = true;
    m_allTabShown = -1;
    m_threadQueryDALIConfig = new ThreadReadAllTabDALIConfig(link, this);
    connect(m_threadQueryDALIConfig, &ThreadReadAllTabDALIConfig::SigReadResultType, this,
            &W::slot_ThreadQueryDALIConfig, Qt::QueuedConnection);
    m_threadQueryDALIConfig->start();
}

void windowaddonfunctions::slot_ThreadQueryDALIConfig(int code, int value)
{
    using namespace DaliConfig;
    // Guards against a report from an earlier worker, whose codes would move m_allTabShown and mix
    // old bytes into the numbers collected below.
    if (!m_threadQueryDALIConfig || sender() != m_threadQueryDALIConfig)
        return;
    // Recorded before anything else, because refreshBank0Buttons() further down compares it with
    // the last GTIN and ID codes.
    m_allTabShown = code;
    switch (code) {
    case AllFailed:
        showStatus(tr("Read parameters failed."));
        // A failure ends the run. Fields already filled keep their new values, the rest keep their
        // old ones, and all buttons come back. The refresh follows QuerConfigInfoInit(true), which
        // would otherwise leave a button enabled while its own worker runs.
        m_allTabRunning = false;
        QuerConfigInfoInit(true);
        refreshBank0Buttons();
        ui->btnQueryDALIConfig->setEnabled(true);
        return;
    case AllPowerOnLevel:
        ui->btnSetPoweronLevel->setEnabled(true);
        ui->spinBoxPoweronLevel->setValue(value);
        showStatus(tr("Read power on level successfully."));
        return;
    case AllSystemFailureLevel:
        ui->btnSetSysFailLevel->setEnabled(true);
        ui->spinBoxSysFailLevel->setValue(value);
        showStatus(tr("Read system failure level successfully."));
        return;
    case AllDimmingCurve:
        ui->btnDimCurve->setEnabled(true);
        ui->comboBoxDimCurve->setCurrentIndex(dimCurveIndex(value));
        showStatus(tr("Read dim curve successfully."));
        return;
    case AllFadeTimeFadeRate:
        // One value carries fade time and fade rate together, so a single report fills two boxes
        // and frees two buttons. A rate of 0 has no item and leaves its box empty.
        ui->comboBoxFadeTime->setCurrentIndex(fadeTimeIndex(value));
        ui->comboBoxFadeRateStep->setCurrentIndex(fadeRateIndex(value));
        ui->btnFadeTime->setEnabled(true);
        ui->btnSetFadeRate->setEnabled(true);
        showStatus(tr("Read fade time/fade rate successfully."));
        return;
    case AllExtendedFadeTime:
        // Here too one value is split over two boxes. A multiplier without an item empties the
        // second box, and slot_SetExFadeTime() refuses to send until one is chosen.
        ui->comboBoxExFadeTimeBase->setCurrentIndex(extendedFadeBaseIndex(value));
        ui->comboBoxExFadeTimeMultiplier->setCurrentIndex(extendedFadeMultiplierIndex(value));
        ui->btnExFadeTime->setEnabled(true);
        showStatus(tr("Read extended fade time successfully."));
        return;
    case AllStatus:
        showStatus(tr("Read status successfully."));
        // One status byte fills all eight boxes, where readStatusFlag() reads the byte again for
        // each button pressed.
        for (int bit = 0; bit < 8; ++bit) {
            statusCombo(bit)->setCurrentIndex(statusFlag(value, StatusBit(bit)));
            statusButton(bit)->setEnabled(true);
        }
        // The status is the last report of a complete run, so the run ends here. With the flag
        // cleared, only their own workers can still hold the GTIN and ID buttons.
        m_allTabRunning = false;
        refreshBank0Buttons();
        ui->btnQueryDALIConfig->setEnabled(true);
        return;
    default:
        // Not an error: GTIN and ID bytes use ranges of codes, which the comparisons below sort
        // out. A code outside those ranges changes nothing but m_allTabShown.
        break;
    }
    if (code == AllGtinFirst) {
        showStatus(tr("Reading GTIN..."));
        // The first byte replaces the whole number, so nothing from an earlier run remains in it.
        m_allTabGtin = quint64(value);
    } else if (code > AllGtinFirst && code <= AllGtinLast) {
        // One byte comes with each report, and reports from one worker are delivered in the order
        // they were sent, which this sum depends on. The field is written only at the last code,
        // so a half-read number does not appear.
        m_allTabGtin = appendByte(m_allTabGtin, value);
        if (code == AllGtinLast) {
            ui->lineEditGTIN->setText(QString::number(m_allTabGtin));
            refreshBank0Buttons();
        }
    } else if (code == AllIdFirst) {
        m_allTabId = quint64(value);
        showStatus(tr("Reading ID..."));
    } else if (code > AllIdFirst && code <= AllIdLast) {
        // Collected in the same way as the GTIN but in a variable of its own; the ID button waits
        // for the last of these bytes.
        m_allTabId = appendByte(m_allTabId, value);
        if (code == AllIdLast) {
            ui->lineEditID->setText(QString::number(m_allTabId));
            showStatus(tr("Reading ID successfully."));
            refreshBank0Buttons();
        }
    }
}
