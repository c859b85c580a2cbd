#pragma once
// Firmware update dialog of the three-channel driver.

#include "ui/firmware/firmwaredialog.h"

// The three-channel bootloader (its facts are in the family table).
class windowBL81 : public FirmwareUpdateDialog
{
    Q_OBJECT
public:
    windowBL81(UARTSerial &link, Prompts &prompts, QWidget *parent = nullptr);
};
