/*
 * Runs the single-channel window: its opening state, its one output current and loading a profile.
 * The constructor builds the form, has the base class bind the shared widgets, and then either
 * starts the read-all or leaves the window idle. Current is written and read directly in the
 * button handlers, with no worker thread, so each handler has its result before it returns.
 * Broadcast way is tested first wherever the opening state is set, because nothing is read back
 * there.
 */
#include "ui/driverwin/main86.h"

#include "ui_mainwindow86_ui.h"
#include "core/link/uartdrv.h"

#include <QFileInfo>
#include <QSettings>

MainWindow86::MainWindow86(UARTSerial &serial, bool initFlag, int commWay, Prompts &prompts,
                           QWidget *parent)
    : DriverWindow(serial, initFlag, commWay, prompts, DriverFamily::SingleChannel, parent),
      ui(new Ui::MainWindow86Form)
{
    ui->setupUi(this);
    // Needs the widgets that setupUi has just created, and InitializeUI below needs the bound
    // ones.
    bindForm();
    connect(ui->btnCurrentPrgrammingWrite, &QPushButton::released, this,
            &MainWindow86::slot_currentprogram);
    connect(ui->btnCurrentPrgrammingRead, &QPushButton::released, this,
            &MainWindow86::slot_currentprogramread);
    InitializeUI();
}

MainWindow86::~MainWindow86()
{
    delete ui;
}

void MainWindow86::InitializeUI()
{
    if (broadcastWay()) {
        showStatus(tr("Configure driver in broadcast way."));
        setReadButtonsEnabled(false);
    } else if (!InitFlag) {
        showStatus(tr("Tool connected."));
    } else {
        showStatus(tr("Reading basic information from driver."));
        // Stays off until the values are known; LoadConfigFile and ReInitializeUI are two places
        // that switch it on again.
        ui->ComBoxDALIPower->setEnabled(false);
        setOperationsEnabled(false);
        ui->lineEditCurrent->setText(QStringLiteral("1250"));
        // Started last, when the buttons are already off and the field has its starting value.
        ReadAllInfomation();
    }
}

void MainWindow86::ReInitializeUI()
{
    showStatus(tr("Tool connected.Driver disconnected."));
    if (broadcastWay()) {
        showStatus(tr("Configure driver in broadcast way."));
        setReadButtonsEnabled(false);
        // Leaving here keeps the Read buttons off; the calls below would enable the operations
        // again.
        return;
    }
    ui->ComBoxDALIPower->setEnabled(true);
    setOperationsEnabled(true);
    ui->lineEditCurrent->setText(QStringLiteral("1250"));
    ui->ComBoxNTCType->setEnabled(true);
}

void MainWindow86::slot_currentprogram()
{
    startOperation(tr("Programming output current."));
    ui->btnCurrentPrgrammingWrite->setText(tr("Writing"));
    ui->btnCurrentPrgrammingWrite->setEnabled(false);

    // This window programs whatever is typed: no digits means the maximum.
    const QString text = ui->lineEditCurrent->text();
    const qint64 typed = isDecimalDigits(text) ? decimalValue(text) : SettingsMap::CurrentMax;
    // The typed number stays in 64 bits until it has been limited, so only a value in range is
    // narrowed to int.
    const int current = clampCurrent(typed);
    // The field shows what goes to the driver, leading zeros dropped too.
    if (text != QString::number(current))
        ui->lineEditCurrent->setText(QString::number(current));

    // Failure is tested before broadcast way, so a failed broadcast write is also shown as failed.
    if (!DriverOps::programSingleCurrent(CurrentSerial, current, verify()))
        showStatus(tr("Program output current failed."));
    else if (broadcastWay())
        showStatus(tr("Program output current in broadcast."));
    else
        showStatus(tr("Program output current successfully."));
    ui->btnCurrentPrgrammingWrite->setText(tr("Write"));
    ui->btnCurrentPrgrammingWrite->setEnabled(true);
}

void MainWindow86::slot_currentprogramread()
{
    startOperation(tr("Read programmed output current."));
    ui->btnCurrentPrgrammingRead->setText(tr("Reading"));
    ui->btnCurrentPrgrammingRead->setEnabled(false);
    // With a single output, its current is at the first entry of the location table. A failed read
    // leaves the field as it was.
    const DriverOps::Reading current = DriverOps::readWord(
        CurrentSerial, SettingsMap::CurrentBank, SettingsMap::CurrentLocation[0]);
    if (!current.ok()) {
        showStatus(tr("Read programmed output current failed."));
    } else {
        ui->lineEditCurrent->setText(QString::number(current.value));
        showStatus(tr("Read programmed output current successfully."));
    }
    ui->btnCurrentPrgrammingRead->setText(tr("Read"));
    ui->btnCurrentPrgrammingRead->setEnabled(true);
}

void MainWindow86::LoadConfigFile()
{
    const QString path = askProfileFile();
    if (path.isEmpty()) {
        showStatus(tr("Could not find profile."));
        return;
    }
    // A path that does not exist ends the load here with the window's values unchanged; the
    // multi-channel window resets to defaults instead.
    if (!QFileInfo::exists(path))
        return;
    ProfileValues values;
    QList<Profile::Fallback> fallbacks;
    if (!readProfile(path, &values, &fallbacks))
        return;
    showStatus(tr("Read saved config data."));
    applyProfile(values);
    ui->ComBoxDALIPower->setEnabled(true);
    // After a failed read-all the profile stands in for the driver's values,
    // so the controls the read had not reached become usable.
    if (m_readAllFailed)
        setOperationsEnabled(true);
    // Comes after applyProfile, because the box tells what the window shows now.
    showFallbacks(path, fallbacks);
}
