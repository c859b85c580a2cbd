#pragma once
// The detection dialog: shows the port scan's log, detects the driver family
// on the bus, or lets the operator choose the family for broadcast way.

#include "core/common/latestworker.h"
#include "ui/common/processend.h"
#include "core/startup/detectthread.h"

#include <QDialog>

class QPushButton;
class ThreadScalAllDrivers;
class UARTSerial;

namespace Ui {
class DialogScanForDrivers;
}

// The first window of a run; the start-up controller reads its result.
class ScanDriverType : public QDialog
{
    Q_OBJECT
public:
    explicit ScanDriverType(UARTSerial &serial, QWidget *parent = nullptr);
    ~ScanDriverType() override;

    // How closing the dialog ends the process.
    void setProcessEnd(ProcessEnd end);

    void InitializeUI();
    void ScanAllDrivers();

    Ui::DialogScanForDrivers *const ui;
    UARTSerial &CurrentSerial;
    // 0 unrecognised or update mode, 1 three-channel, 2 single-channel,
    // 3 two-channel, 255 no result or broadcast way.
    int DriverType = 255;
    LatestWorker<ThreadScalAllDrivers> ThreadScan; // the latest run

public slots:
    void DisplayMsg(const QString &text);
    void slot_ThreadScan(int state);
    void slot_CheckDriverState();
    void slot_checkboxCommway(int state);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    static void setLamp(QPushButton *lamp, bool on);
    // A final outcome: the family list (at `listIndex` when not negative) and
    // the OK button are handed to the operator.
    void offerChoice(int listIndex);
    void familyDetected(int driverType, int listIndex);

    ProcessEnd m_processEnd = leaveEventLoops();
};
