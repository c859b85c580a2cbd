#include "ui/startup/scandrivers.h"

#include "core/startup/detectthread.h"
#include "core/startup/driverdetect.h"
#include "core/startup/logline.h"
#include "ui_ScanForDrivers.h"
#include "core/link/uartdrv.h"

#include <QCloseEvent>
#include <QKeyEvent>

ScanDriverType::ScanDriverType(UARTSerial &serial, QWidget *parent)
    : QDialog(parent), ui(new Ui::DialogScanForDrivers), CurrentSerial(serial)
{
    ui->setupUi(this);
    InitializeUI();
    connect(ui->ButtonDriverType, &QPushButton::released, this,
            &ScanDriverType::slot_CheckDriverState);
    connect(ui->checkBoxCommWay, &QCheckBox::stateChanged, this,
            &ScanDriverType::slot_checkboxCommway);
}

ScanDriverType::~ScanDriverType()
{
    ThreadScan.stop();
    delete ui;
}

void ScanDriverType::setProcessEnd(ProcessEnd end)
{
    m_processEnd = std::move(end);
}

void ScanDriverType::setLamp(QPushButton *lamp, bool on)
{
    // The style sheet paints an enabled lamp green and a disabled one red.
    lamp->setEnabled(on);
}

void ScanDriverType::InitializeUI()
{
    ui->ComBoxDriverType->setEnabled(false);
    setLamp(ui->btnStateToolConnected, false);
    setLamp(ui->btnStateDriverConnected, false);
    setLamp(ui->btnStateDriverType, false);
    ui->ButtonDriverType->setEnabled(false);
    ui->textBrowserLog->clear();
}

void ScanDriverType::DisplayMsg(const QString &text)
{
    ui->textBrowserLog->append(logLine(QTime::currentTime(), text));
    // The port scan's success line; the detection's own "... has been
    // detected." lines lack "successfully" and leave the tool lamp alone.
    if (text.contains(QLatin1String("has been detected successfully")))
        setLamp(ui->btnStateToolConnected, true);
}

void ScanDriverType::ScanAllDrivers()
{
    // No tool was found at start-up, or it was lost since: it may have been
    // plugged in (or back in) meanwhile, so the ports are scanned again, the
    // named ones first, before detection says the tool is lost.
    if (!CurrentSerial.ConnectedState && CurrentSerial.watcherRunning()) {
        CurrentSerial.setOperation(tr("Find the tool"));
        CurrentSerial.ScanALLPorts();
    }
    // A run still going when Detect is pressed again ends first; its outcomes
    // all reach the log, before those of the new run.
    CurrentSerial.setOperation(tr("Detect driver"));
    ThreadScan.start(new ThreadScalAllDrivers(CurrentSerial), &ThreadScalAllDrivers::SigState,
                     this, &ScanDriverType::slot_ThreadScan);
}

void ScanDriverType::slot_CheckDriverState()
{
    if (ui->ButtonDriverType->text() == tr("Detect"))
        ScanAllDrivers();
}

void ScanDriverType::slot_checkboxCommway(int state)
{
    if (state == Qt::Unchecked) {
        ui->ButtonDriverType->setText(tr("Detect"));
        ui->ComBoxDriverType->setEnabled(false);
        DisplayMsg(tr("Please detect the driver state firstly."));
        return;
    }
    ui->ButtonDriverType->setText(tr("OK"));
    ui->ComBoxDriverType->setEnabled(true);
    DisplayMsg(tr("Configure the GUI into broadcast way."));
    DisplayMsg(tr("Please choose the driver type manually."));
}

void ScanDriverType::offerChoice(int listIndex)
{
    ui->ComBoxDriverType->setEnabled(true);
    if (listIndex >= 0)
        ui->ComBoxDriverType->setCurrentIndex(listIndex);
    ui->ButtonDriverType->setText(tr("OK"));
    ui->ButtonDriverType->setEnabled(true);
}

void ScanDriverType::familyDetected(int driverType, int listIndex)
{
    DriverType = driverType;
    setLamp(ui->btnStateDriverType, true);
    setLamp(ui->btnStateDriverConnected, true);
    offerChoice(listIndex);
}

void ScanDriverType::slot_ThreadScan(int state)
{
    switch (static_cast<DetectOutcome>(state)) {
    case DetectOutcome::ToolLost:
        DisplayMsg(tr("The tool have been lost."));
        break;
    case DetectOutcome::CheckingPresence:
        DisplayMsg(tr("Start check if the driver has been connected."));
        break;
    case DetectOutcome::NoNormalAnswer:
        DisplayMsg(tr("All drivers are not in normal mode."));
        DisplayMsg(tr("Start to check if the driver is in updating mode."));
        break;
    case DetectOutcome::DriverPresent:
        DisplayMsg(tr("Driver has been detected."));
        setLamp(ui->btnStateDriverConnected, true);
        DisplayMsg(tr("Start to check the driver type."));
        break;
    case DetectOutcome::ProductIndexFailed:
        DisplayMsg(tr("Read driver product index failed."));
        DisplayMsg(tr("Please choose the driver manually."));
        offerChoice(-1);
        break;
    case DetectOutcome::ThreeChannelFamily:
    case DetectOutcome::SingleChannelFamily:
    case DetectOutcome::TwoChannelFamily: {
        DriverFamily family = DriverFamily::ThreeChannel;
        DriverDetect::familyOfOutcome(static_cast<DetectOutcome>(state), &family);
        const FamilyInfo &info = familyInfo(family);
        DisplayMsg(tr(info.detectedText));
        familyDetected(info.detectCode, info.listIndex);
        break;
    }
    case DetectOutcome::UnrecognisedFamily:
        DisplayMsg(tr("Could not recognize the driver type."));
        DisplayMsg(tr("Please choose the driver type manually."));
        familyDetected(0, 0);
        break;
    case DetectOutcome::UpdateMode:
        DisplayMsg(tr("The driver is in update mode."));
        DriverType = 0;
        setLamp(ui->btnStateDriverType, false);
        setLamp(ui->btnStateDriverConnected, true);
        offerChoice(-1);
        break;
    case DetectOutcome::NoAnswerAtAll:
        DisplayMsg(tr("Could not check the driver connected state."));
        DisplayMsg(tr("Please choose the driver type manually."));
        setLamp(ui->btnStateDriverType, false);
        setLamp(ui->btnStateDriverConnected, false);
        offerChoice(-1);
        break;
    }
}

void ScanDriverType::closeEvent(QCloseEvent *event)
{
    CurrentSerial.StopScanSerialDetect();
    m_processEnd(0);
    QDialog::closeEvent(event);
}

void ScanDriverType::keyPressEvent(QKeyEvent *event)
{
    // Escape would only reject the dialog and leave the run without any
    // window; it closes the dialog instead, as the close button does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}
