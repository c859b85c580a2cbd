#pragma once
// The part of a main window that the three- and two-channel families share.

#include "ui/driverwin/driverwindow.h"

class ThreadProgramOutputCurrent;

// Adds the channel boxes, address mode and output current programmed on its
// thread to the shared window. The family's window names its channel boxes and
// their masks; the family table says which output each list entry programs.
class MultiChannelWindow : public DriverWindow
{
    Q_OBJECT
public:
    ~MultiChannelWindow() override;

    void ReInitializeUI() override;

    ThreadProgramOutputCurrent *currentThread() const { return ThreadProgramCurrent.get(); }

public slots:
    void slot_WriteAddressMode();
    void slot_ReadAddressMode();
    void slot_ProgramOutputCurrent();
    void slot_ReadProgramCurrent();
    void slot_ThreadProgramCurrent(int result);

protected:
    MultiChannelWindow(UARTSerial &serial, bool initFlag, int commWay, Prompts &prompts,
                       DriverFamily family, QWidget *parent);

    // Wires the shared controls and the multi-channel ones.
    void bindMultiChannelForm();
    void InitializeUI();

    // Shows a channel mask read from the driver (or any unlisted value) in the
    // boxes, without asking anything.
    virtual void showChannelMask(int mask) = 0;
    // Shows a profile's channel state; a box that changes asks like a click.
    virtual void applyChannelState(int state) = 0;
    // Connects each channel box's handler, once in the window's life.
    virtual void connectChannelHandlerOnce() = 0;

    // Asks for the change of `box` that the operator made, writes `mask` and
    // returns the box to its earlier state when declined or failed. While it
    // puts the box back the box reports nothing, so no handler runs again.
    void changeChannel(QCheckBox *box, const QString &name, bool enable, int mask);

    void LoadConfigFile() override;
    void readAllFamilyStep(int step, int value) override;
    void readAllFailed(int step) override;
    void closeEvent(QCloseEvent *event) override;

    LatestWorker<ThreadProgramOutputCurrent> ThreadProgramCurrent;

private:
    // Both channel boxes shown and usable once the handlers are connected.
    void channelBoxesUsable();
};
