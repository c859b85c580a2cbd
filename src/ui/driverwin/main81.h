#pragma once
// The three-channel driver's main window.

#include "ui/driverwin/multichannelwindow.h"

namespace Ui {
class MainWindow81Form;
}

// The operator's workplace for the three-channel driver family (NELO-R3C).
class MainWindow81 : public MultiChannelWindow
{
    Q_OBJECT
public:
    // commWay: the Broadcast box's check state; any non-zero value means
    // broadcast way, where the initial read is skipped whatever initFlag says.
    MainWindow81(UARTSerial &serial, bool initFlag, int commWay, Prompts &prompts,
                 QWidget *parent = nullptr);
    ~MainWindow81() override;

    Ui::MainWindow81Form *const ui;

public slots:
    void slot_Channel2StateChange(int state);
    void slot_Channel3StateChange(int state);

protected:
    void showChannelMask(int mask) override;
    void applyChannelState(int state) override;
    void connectChannelHandlerOnce() override;

private:
    bool m_channelHandlersConnected = false;
};
