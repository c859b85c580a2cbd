#pragma once
// Firmware update dialog of the three-channel driver.

#include "firmware/firmwaredialog.h"

// The three-channel bootloader: application from 0x08004000, three polls for
// the baud-rate replies, firmware information by layout 10 without boot flag.
class windowBL81 : public FirmwareUpdateDialog
{
    Q_OBJECT
public:
    windowBL81(UARTSerial &link, Prompts &prompts, QWidget *parent = nullptr);
};
