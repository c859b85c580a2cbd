/*
 * Fits the three-channel form to the shared multi-channel window. Clicks on the CH02 and CH03
 * boxes are turned into one combined mask for changeChannel, which asks, writes and puts the box
 * back if needed. In the other direction, a driver mask sets both boxes silently, while a
 * profile's state goes through the click handlers.
 */
#include "ui/driverwin/main81.h"

#include "ui_mainwindow_ui.h"

MainWindow81::MainWindow81(UARTSerial &serial, bool initFlag, int commWay, Prompts &prompts,
                           QWidget *parent)
    : MultiChannelWindow(serial, initFlag, commWay, prompts, DriverFamily::ThreeChannel,
                         parent),
      ui(new Ui::MainWindow81Form)
{
    ui->setupUi(this);
    bindMultiChannelForm();
    InitializeUI();
}

MainWindow81::~MainWindow81()
{
    delete ui;
}

void MainWindow81::slot_Channel2StateChange(int state)
{
    const bool enable = state != Qt::Unchecked;
    // One mask carries both channels, so CH03's present state goes in beside CH02's new one.
    changeChannel(ui->checkBoxChannelMask2, QStringLiteral("CH02"), enable,
                  threeChannelMask(2, enable, ui->checkBoxChannelMask3->isChecked()));
}

void MainWindow81::slot_Channel3StateChange(int state)
{
    const bool enable = state != Qt::Unchecked;
    changeChannel(ui->checkBoxChannelMask3, QStringLiteral("CH03"), enable,
                  threeChannelMask(3, enable, ui->checkBoxChannelMask2->isChecked()));
}

void MainWindow81::showChannelMask(int mask)
{
    const QSignalBlocker quiet2(ui->checkBoxChannelMask2);
    const QSignalBlocker quiet3(ui->checkBoxChannelMask3);
    // Mask 3 is binary 011, CH01 and CH02; mask 5 is 101, CH01 and CH03. Value 7 and unlisted ones
    // check both boxes.
    switch (mask) {
    case 1:
        ui->checkBoxChannelMask2->setChecked(false);
        ui->checkBoxChannelMask3->setChecked(false);
        break;
    case 3:
        ui->checkBoxChannelMask2->setChecked(true);
        ui->checkBoxChannelMask3->setChecked(false);
        break;
    case 5:
        ui->checkBoxChannelMask2->setChecked(false);
        ui->checkBoxChannelMask3->setChecked(true);
        break;
    default:
        ui->checkBoxChannelMask2->setChecked(true);
        ui->checkBoxChannelMask3->setChecked(true);
        break;
    }
}

void MainWindow81::applyChannelState(int state)
{
    // Like two clicks: each box that changes asks and writes through its handler.
    ui->checkBoxChannelMask2->setChecked(state & 2);
    // CH02's handler has finished by now, so the mask for CH03 takes in CH02 as it ended up, even
    // if that change was declined.
    ui->checkBoxChannelMask3->setChecked(state & 4);
}

void MainWindow81::connectChannelHandlerOnce()
{
    if (m_channelHandlersConnected)
        return;
    m_channelHandlersConnected = true;
    connect(ui->checkBoxChannelMask2, &QCheckBox::stateChanged, this,
            &MainWindow81::slot_Channel2StateChange);
    connect(ui->checkBoxChannelMask3, &QCheckBox::stateChanged, this,
            &MainWindow81::slot_Channel3StateChange);
}
