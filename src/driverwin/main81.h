#pragma once
// The three-channel driver's main window.

#include "processend.h"

#include <QMainWindow>

class QLabel;
class Prompts;
class UARTSerial;

// The operator's workplace for the three-channel driver family (NELO-R3C).
class MainWindow81 : public QMainWindow
{
    Q_OBJECT
public:
    // commWay: the Broadcast box's check state; any non-zero value means
    // broadcast way, where the initial read is skipped whatever initFlag says.
    MainWindow81(UARTSerial &serial, bool initFlag, int commWay, Prompts &prompts,
          QWidget *parent = nullptr);

    // How closing the window ends the process.
    void setProcessEnd(ProcessEnd end);

    int commState() const { return CommState; }
    bool initFlag() const { return InitFlag; }

    void ReInitializeUI();
    void ReadAllInfomation();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void InitializeUI();
    void showStatus(const QString &text);

    UARTSerial &CurrentSerial;
    Prompts &m_prompts;
    int CommState = 0; // 0 normal, 1 broadcast way
    bool InitFlag = false;
    QLabel *labelStatus = nullptr;
    ProcessEnd m_processEnd = leaveEventLoops();
};
