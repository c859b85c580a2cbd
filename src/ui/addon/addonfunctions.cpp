/*
 * Builds the add-on dialog around its form, connects the widgets and hands the work to page
 * objects. A button release enters a slot of the window, which forwards to the page for that tab;
 * a worker's result returns through another slot, and the page gets it with the sender. The pages
 * share the form, the link and one status callback. They must exist before any slot runs, and
 * their workers must be stopped before the form is deleted. In broadcast way the parts that need
 * answers are hidden or disabled.
 */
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

// In percent and inclusive, so 50 itself can be entered. Setting it lifts a box that holds less: a
// box at 0 goes to 50 and emits valueChanged, which by then is connected to
// Slot_CLOParameterValueChanged.
constexpr int CloPercentMinimum = 50;

} // namespace

// The order in the body matters: the form first, then the tool bar and pages, then the connections
// and charts, and the broadcast restrictions last. Any commState other than 0 means broadcast way.
windowaddonfunctions::windowaddonfunctions(UARTSerial &link, int guiType, int commState,
                                           Prompts &prompts, QWidget *parent)
    : QDialog(parent), ui(new Ui::Form), link(link), m_prompts(prompts)
{
    // Creates the widgets that the ui pointers and layout() refer to, so nothing above it may
    // touch them.
    ui->setupUi(this);
    // Modal to the main window that opened it only (exec keeps this), so the
    // communication log, a window of its own, stays usable beside it.
    setWindowModality(Qt::WindowModal);
    buildToolBar();
    // The pages receive this callback instead of calling the window themselves. It captures this,
    // so it must not be called once the window is gone.
    const auto status = [this](const QString &text) { showStatus(text); };
    m_daliConfig = new DaliConfigPage(ui, link, this, status);
    // The broadcast state is passed as commState != 0 because the CommState member is not set
    // until near the end of the constructor.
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
    // The pages already exist here, so a slot can forward as soon as it is connected.
    for (const auto &b : buttons)
        connect(b.first, &QPushButton::released, this, b.second);

    // The order is relied on below: indexes 0 to 7 are the hours and 8 to 15 the percents, and the
    // loop that sets the percent minimum starts at 8. An hour box placed after the percents would
    // get that minimum too.
    const QList<QSpinBox *> cloBoxes = {
        ui->spinBoxCLOHour1,    ui->spinBoxCLOHour2,    ui->spinBoxCLOHour3,
        ui->spinBoxCLOHour4,    ui->spinBoxCLOHour5,    ui->spinBoxCLOHour6,
        ui->spinBoxCLOHour7,    ui->spinBoxCLOHour8,    ui->spinBoxCLOPercent1,
        ui->spinBoxCLOPercent2, ui->spinBoxCLOPercent3, ui->spinBoxCLOPercent4,
        ui->spinBoxCLOPercent5, ui->spinBoxCLOPercent6, ui->spinBoxCLOPercent7,
        ui->spinBoxCLOPercent8,
    };
    // QOverload picks the int form of valueChanged, since in Qt 5 the signal also has a text form.
    for (QSpinBox *box : cloBoxes)
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this,
                &W::Slot_CLOParameterValueChanged);
    const QList<QTimeEdit *> stdTimes = {ui->timeEditSTDTime1, ui->timeEditSTDTime2,
                                         ui->timeEditSTDTime3, ui->timeEditSTDTime4,
                                         ui->timeEditSTDTime5};
    // The times and the percents share one slot although timeChanged carries a QTime and
    // valueChanged an int. Any argument added to the slot would have to fit both signals.
    for (QTimeEdit *edit : stdTimes)
        connect(edit, &QTimeEdit::timeChanged, this, &W::Slot_STDTimeChange);
    const QList<QSpinBox *> stdPercents = {ui->spinBoxSTDPercent1, ui->spinBoxSTDPercent2,
                                           ui->spinBoxSTDPercent3, ui->spinBoxSTDPercent4,
                                           ui->spinBoxSTDPercent5};
    for (QSpinBox *box : stdPercents)
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, &W::Slot_STDTimeChange);
    // Connected after setupUi, so the mode the form starts with does not come through here; later
    // changes do.
    connect(ui->ComBoxSTDMode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &W::SetSTDCurve);

    showStatus(tr("Extra functions tab"));

    // The CLO chart also fetches the driver's enable state for the page.
    CreatCLOChart();
    CreatSTDChart();

    // CloPage got guiType as an argument above, because this member is set only after the pages
    // and charts are made.
    GUIType = guiType;

    // Done before adaptToFamily, so that call has the last word on the widgets it changes.
    ui->lineEditCLOCurrentTimes1->setReadOnly(false);
    ui->lineEditCLOCurrentTimes2->setReadOnly(false);
    ui->lineEditCLOCurrentTimes3->setReadOnly(false);
    // A profile step below half the light output is not allowed.
    for (int i = 8; i < cloBoxes.size(); ++i)
        cloBoxes[i]->setMinimum(CloPercentMinimum);
    m_cloPage->adaptToFamily();

    // Reduces the state to 0 or 1; a check box state of 2 (Qt::Checked), for example, becomes 1.
    CommState = commState == 0 ? 0 : 1;
    // Has to come before enterBroadcastWay, which disables m_saveReport.
    buildReportAction();
    if (CommState)
        enterBroadcastWay();
}

windowaddonfunctions::~windowaddonfunctions()
{
    // The workers report to pages that use the form's widgets, so they are stopped before ui is
    // deleted.
    stopWorkers();
    delete ui;
}

// QDialog's accept() and reject() both end here, as does closing the window, so the workers are
// stopped however the dialog is closed. They stop before the base call, which hides the dialog and
// lets exec() return to the opener.
void windowaddonfunctions::done(int result)
{
    stopWorkers();
    QDialog::done(result);
}

// Runs on closing and again on destruction, so each stop must accept being repeated.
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
    // A tool bar outside a QMainWindow has no other area to dock in, so it is fixed in place.
    m_toolBar->setMovable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Needs the layout made by setupUi. A layout's menu bar sits above its contents without taking
    // a cell, so the form's own arrangement stays as it is.
    layout()->setMenuBar(m_toolBar);
    CommLogWindow::addOpener(m_toolBar, link, m_prompts);
    // The window grows by the bar once Save report is on it too
    // (growForToolBar), so the tabs keep the room the form gives them.
}

// Sets and paints a widget, so it may be called on the GUI thread only.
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
    // Tabs 0 to 3 are hidden by now; hiding keeps the indexes of the others, which removing would
    // shift. On the tabs that remain, the reads are disabled and the writes stay usable.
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
    // The eight status slots share one page method, and the constant passed selects the flag. A
    // new flag needs a slot and a button entry in the constructor's list.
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

// The page is given the slot that is to receive the result, so the start of the read and its
// report stay paired: slot_ThreadGTIN then passes the result to showGtin.
void W::slot_ReadGTIN() { m_daliConfig->readGtin(&W::slot_ThreadGTIN); }
void W::slot_ThreadGTIN(int result) { m_daliConfig->showGtin(sender(), result); }
void W::slot_ReadID() { m_daliConfig->readId(&W::slot_ThreadID); }
void W::slot_ThreadID(int result) { m_daliConfig->showId(sender(), result); }
void W::slot_QueryDALIConfig() { m_daliConfig->readAll(&W::slot_ThreadQueryDALIConfig); }

// Unlike the GTIN and ID reports this one carries two numbers, a code and a value, and both go to
// the page unchanged. It uses sender(), so it must be run by a signal and not called directly.
void W::slot_ThreadQueryDALIConfig(int code, int value)
{
    m_daliConfig->showAllStep(sender(), code, value);
}
