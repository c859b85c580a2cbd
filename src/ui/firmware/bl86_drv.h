#pragma once
// Firmware update dialog of the single- and two-channel drivers.

#include "ui/firmware/firmwaredialog.h"

// The single- and two-channel bootloader (its facts are in the family table).
class windowBL86 : public FirmwareUpdateDialog
{
    Q_OBJECT
public:
    windowBL86(UARTSerial &link, Prompts &prompts, QWidget *parent = nullptr);
};
