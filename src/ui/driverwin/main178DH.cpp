/*
 * Fits the two-channel form to the shared multi-channel window: a click on the CH02 box becomes a
 * mask for changeChannel, and a driver mask or a profile's state becomes the box's check.
 */
#include "ui/driverwin/main178DH.h"

#include "ui_mainwindow178DH_ui.h"

MainWindow178DH::MainWindow178DH(UARTSerial &serial, bool initFlag, int commWay,
                                 Prompts &prompts, QWidget *parent)
    : MultiChannelWindow(serial, initFlag, commWay, prompts, DriverFamily::TwoChannel, parent),
      ui(new Ui::MainWindow178DHForm)
{
    ui->setupUi(this);
    bindMultiChannelForm();
    InitializeUI();
}

MainWindow178DH::~MainWindow178DH()
{
    delete ui;
}

void MainWindow178DH::slot_Channel2StateChange(int state)
{
    const bool enable = state != Qt::Unchecked;
    changeChannel(ui->checkBoxChannelMask2, QStringLiteral("CH02"), enable,
                  twoChannelMask(enable));
}

void MainWindow178DH::showChannelMask(int mask)
{
    // Unblocked, showing the driver's mask would run the click handler, which asks and writes.
    // Mask 1 clears the box; any other, such as 5, checks it.
    const QSignalBlocker quiet(ui->checkBoxChannelMask2);
    ui->checkBoxChannelMask2->setChecked(mask != 1);
}

void MainWindow178DH::applyChannelState(int state)
{
    // Like a click: a box that changes asks and writes through its handler.
    ui->checkBoxChannelMask2->setChecked(state & 2);
}

void MainWindow178DH::connectChannelHandlerOnce()
{
    // A second connection would ask twice for one click.
    if (m_channelHandlerConnected)
        return;
    m_channelHandlerConnected = true;
    connect(ui->checkBoxChannelMask2, &QCheckBox::stateChanged, this,
            &MainWindow178DH::slot_Channel2StateChange);
}
