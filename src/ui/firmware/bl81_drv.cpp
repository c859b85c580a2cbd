/*
 * Fixes the bootloader kind to ThreeChannel; the base dialog runs the whole update.
 */
#include "ui/firmware/bl81_drv.h"

windowBL81::windowBL81(UARTSerial &link, Prompts &prompts, QWidget *parent)
    : FirmwareUpdateDialog(link, prompts, BootloaderKind::ThreeChannel, parent)
{
}
