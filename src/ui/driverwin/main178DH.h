#pragma once
// The two-channel driver's main window.

#include "ui/driverwin/multichannelwindow.h"

namespace Ui {
class MainWindow178DHForm;
}

// The operator's workplace for the two-channel driver family (NELO-R2C). Its
// CH02 is the driver's output 3.
class MainWindow178DH : public MultiChannelWindow
{
    Q_OBJECT
public:
    // commWay: the Broadcast box's check state; any non-zero value means
    // broadcast way, where the initial read is skipped whatever initFlag says.
    MainWindow178DH(UARTSerial &serial, bool initFlag, int commWay, Prompts &prompts,
                    QWidget *parent = nullptr);
    ~MainWindow178DH() override;

    Ui::MainWindow178DHForm *const ui;

public slots:
    void slot_Channel2StateChange(int state);

protected:
    void showChannelMask(int mask) override;
    void applyChannelState(int state) override;
    void connectChannelHandlerOnce() override;

private:
    bool m_channelHandlerConnected = false;
};
