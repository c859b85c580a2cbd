#pragma once
// Firmware update dialog of the single- and two-channel drivers.

#include "firmware/firmwaredialog.h"

// The single- and two-channel bootloader: application from 0x08002800, one
// poll for the baud-rate replies, boot flag and firmware information by the
// layout marker of the file's information area.
class windowBL86 : public FirmwareUpdateDialog
{
    Q_OBJECT
public:
    windowBL86(UARTSerial &link, Prompts &prompts, QWidget *parent = nullptr);
};
