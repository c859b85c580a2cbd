#pragma once
// The single-channel driver's main window.

#include "ui/driverwin/driverwindow.h"

namespace Ui {
class MainWindow86Form;
}

// The operator's workplace for the single-channel driver family (NELO-R1C):
// no channel boxes and no address mode, and its one current is programmed
// directly.
class MainWindow86 : public DriverWindow
{
    Q_OBJECT
public:
    // commWay: the Broadcast box's check state; any non-zero value means
    // broadcast way, where the initial read is skipped whatever initFlag says.
    // With the initial read the window starts the read-all itself.
    MainWindow86(UARTSerial &serial, bool initFlag, int commWay, Prompts &prompts,
                 QWidget *parent = nullptr);
    ~MainWindow86() override;

    void ReInitializeUI() override;

    Ui::MainWindow86Form *const ui;

public slots:
    void slot_currentprogram();
    void slot_currentprogramread();

protected:
    void LoadConfigFile() override;

private:
    void InitializeUI();
};
