#include "ui/addon/addonfunctions.h"
#include "ui_ExtraFunctions.h"

#include "core/addon/daliconfig.h"
#include "ui/addon/clopage.h"
#include "ui/addon/daliconfigpage.h"
#include "ui/addon/stdpage.h"
#include "ui/commlog/commlogwindow.h"
#include "core/link/uartdrv.h"

#include <QToolBar>

using W = windowaddonfunctions;

namespace {

// Tabs that need answers from the driver; broadcast way hides them.
constexpr int LastAnsweringTab = 3;

constexpr int CloPercentMinimum = 50;

} // namespace

windowaddonfunctions::windowaddonfunctions(UARTSerial &link, int guiType, int commState,
                                           Prompts &prompts, QWidget *parent)
    : QDialog(parent), ui(new Ui::Form), link(link), m_prompts(prompts)
{
    ui->setupUi(this);
    // Modal to the main window that opened it only (exec keeps this), so the
    // communication log, a window of its own, stays usable beside it.
    setWindowModality(Qt::WindowModal);
    buildToolBar();
    const auto status = [this](const QString &text) { showStatus(text); };
    m_daliConfig = new DaliConfigPage(ui, link, this, status);
    m_cloPage = new CloPage(ui, link, this, prompts, status, guiType, commState != 0);
    m_stdPage = new StdPage(ui, link, this, status, commState != 0);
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
    for (const auto &b : buttons)
        connect(b.first, &QPushButton::released, this, b.second);

    const QList<QSpinBox *> cloBoxes = {
        ui->spinBoxCLOHour1,    ui->spinBoxCLOHour2,    ui->spinBoxCLOHour3,
        ui->spinBoxCLOHour4,    ui->spinBoxCLOHour5,    ui->spinBoxCLOHour6,
        ui->spinBoxCLOHour7,    ui->spinBoxCLOHour8,    ui->spinBoxCLOPercent1,
        ui->spinBoxCLOPercent2, ui->spinBoxCLOPercent3, ui->spinBoxCLOPercent4,
        ui->spinBoxCLOPercent5, ui->spinBoxCLOPercent6, ui->spinBoxCLOPercent7,
        ui->spinBoxCLOPercent8,
    };
    for (QSpinBox *box : cloBoxes)
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this,
                &W::Slot_CLOParameterValueChanged);
    const QList<QTimeEdit *> stdTimes = {ui->timeEditSTDTime1, ui->timeEditSTDTime2,
                                         ui->timeEditSTDTime3, ui->timeEditSTDTime4,
                                         ui->timeEditSTDTime5};
    for (QTimeEdit *edit : stdTimes)
        connect(edit, &QTimeEdit::timeChanged, this, &W::Slot_STDTimeChange);
    const QList<QSpinBox *> stdPercents = {ui->spinBoxSTDPercent1, ui->spinBoxSTDPercent2,
                                           ui->spinBoxSTDPercent3, ui->spinBoxSTDPercent4,
                                           ui->spinBoxSTDPercent5};
    for (QSpinBox *box : stdPercents)
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, &W::Slot_STDTimeChange);
    connect(ui->ComBoxSTDMode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &W::SetSTDCurve);

    showStatus(tr("Extra functions tab"));

    // The CLO chart also fetches the driver's enable state for the page.
    CreatCLOChart();
    CreatSTDChart();

    GUIType = guiType;

    ui->lineEditCLOCurrentTimes1->setReadOnly(false);
    ui->lineEditCLOCurrentTimes2->setReadOnly(false);
    ui->lineEditCLOCurrentTimes3->setReadOnly(false);
    // A profile step below half the light output is not allowed.
    for (int i = 8; i < cloBoxes.size(); ++i)
        cloBoxes[i]->setMinimum(CloPercentMinimum);
    m_cloPage->adaptToFamily();

    CommState = commState == 0 ? 0 : 1;
    buildReportAction();
    if (CommState)
        enterBroadcastWay();
}

windowaddonfunctions::~windowaddonfunctions()
{
    stopWorkers();
    delete ui;
}

void windowaddonfunctions::done(int result)
{
    stopWorkers();
    QDialog::done(result);
}

void windowaddonfunctions::stopWorkers()
{
    stopReportWorker();
    stopProfileWorkers();
    stopBankWorkers();
    m_daliConfig->stop();
}

void windowaddonfunctions::buildToolBar()
{
    // The form has no tool bar; this one sits above the tabs, at the top of
    // the dialog's layout. The window's actions go here.
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout()->setMenuBar(m_toolBar);
    CommLogWindow::addOpener(m_toolBar, link, m_prompts);
    // The window grows by the bar once Save report is on it too
    // (growForToolBar), so the tabs keep the room the form gives them.
}

void windowaddonfunctions::showStatus(const QString &text)
{
    ui->LabelStatus->setText(text);
    // The settings block the GUI thread for up to a second; paint the
    // progress text before they start.
    ui->LabelStatus->repaint();
}

void windowaddonfunctions::enterBroadcastWay()
{
    // Without answers from the driver only the profile writes make sense.
    for (int i = 0; i <= LastAnsweringTab; ++i)
        ui->tabWidget->setTabVisible(i, false);
    ui->btnReadCLO->setEnabled(false);
    ui->btnReadCLOCurrentTime_2->setEnabled(false);
    ui->btnReadSTDMode->setEnabled(false);
    ui->btnReadSTD->setEnabled(false);
    m_saveReport->setEnabled(false);
}

void windowaddonfunctions::QuerConfigInfoInit(bool enable)
{
    m_daliConfig->enableConfigButtons(enable);
}

// The DALI configuration page runs in DaliConfigPage; its buttons and
// workers come through these slots.

void W::slot_SetPowerOnLevel() { m_daliConfig->setPowerOnLevel(); }
void W::slot_SetSysFailLevel() { m_daliConfig->setSystemFailureLevel(); }
void W::slot_SetDimCurve() { m_daliConfig->setDimCurve(); }
void W::slot_SetFadeTime() { m_daliConfig->setFadeTime(); }
void W::slot_SetExFadeTime() { m_daliConfig->setExtendedFadeTime(); }
void W::slot_SetFadeRate() { m_daliConfig->setFadeRate(); }

void W::slot_ReadControlGearFailure()
{
    m_daliConfig->readStatusFlag(DaliConfig::ControlGearFailure);
}

void W::slot_ReadLampFailure() { m_daliConfig->readStatusFlag(DaliConfig::LampFailure); }
void W::slot_ReadLampOn() { m_daliConfig->readStatusFlag(DaliConfig::LampOn); }
void W::slot_LimitError() { m_daliConfig->readStatusFlag(DaliConfig::LimitError); }
void W::slot_ReadFadeRunning() { m_daliConfig->readStatusFlag(DaliConfig::FadeRunning); }
void W::slot_ReadResetState() { m_daliConfig->readStatusFlag(DaliConfig::ResetState); }
void W::slot_ReadMissShortAddr() { m_daliConfig->readStatusFlag(DaliConfig::ShortAddressMissing); }
void W::slot_ReadPowerCycleSeen() { m_daliConfig->readStatusFlag(DaliConfig::PowerCycleSeen); }

void W::slot_DAPC() { m_daliConfig->sendDapc(); }
void W::slot_Off() { m_daliConfig->sendOff(); }
void W::slot_RecallMaxLevel() { m_daliConfig->recallMaxLevel(); }
void W::slot_RecallMinLevel() { m_daliConfig->recallMinLevel(); }
void W::slot_Down() { m_daliConfig->stepDown(); }
void W::slot_Up() { m_daliConfig->stepUp(); }

void W::slot_ReadGTIN() { m_daliConfig->readGtin(&W::slot_ThreadGTIN); }
void W::slot_ThreadGTIN(int result) { m_daliConfig->showGtin(sender(), result); }
void W::slot_ReadID() { m_daliConfig->readId(&W::slot_ThreadID); }
void W::slot_ThreadID(int result) { m_daliConfig->showId(sender(), result); }
void W::slot_QueryDALIConfig() { m_daliConfig->readAll(&W::slot_ThreadQueryDALIConfig); }

void W::slot_ThreadQueryDALIConfig(int code, int value)
{
    m_daliConfig->showAllStep(sender(), code, value);
}
