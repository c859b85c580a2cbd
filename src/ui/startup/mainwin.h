#pragma once
// The start-up controller: owns the tool link for the whole run, runs the
// detection phase and opens the main window of the driver family.

#include "ui/common/processend.h"
#include "core/link/uartdrv.h"

#include <QMainWindow>
#include <memory>

class Prompts;
class ScanDriverType;

// Owns the pieces of one run; never shown itself.
class MainWin : public QMainWindow
{
    Q_OBJECT
public:
    // `end` is how a closing window ends the process.
    MainWin(LinkSeams seams, Prompts &prompts, ProcessEnd end = leaveEventLoops(),
            QWidget *parent = nullptr);
    ~MainWin() override;

    // The detection phase; returns once the detection dialog is hidden.
    void ScanDriver();

    UARTSerial *toolSerial() const { return ToolSerial.get(); }
    ScanDriverType *scanWindow() const { return ScanWindow.get(); }
    QMainWindow *mainApp() const { return MainApp.get(); }

    // True once a closing window has ended the run, with the status it gave.
    bool runEnded() const { return m_runEnded; }
    int endStatus() const { return m_endStatus; }

public slots:
    void ShowMain();

private:
    void endRun(int status);

    // Declared in this order so that the windows go before the link they use.
    std::unique_ptr<UARTSerial> ToolSerial;
    std::unique_ptr<ScanDriverType> ScanWindow;
    std::unique_ptr<QMainWindow> MainApp;
    Prompts &m_prompts;
    ProcessEnd m_processEnd;
    bool m_runEnded = false;
    int m_endStatus = 0;
};
