/*
 * Passes SingleAndTwoChannel down, from which the base takes its HEX window start and baud polls.
 */
#include "ui/firmware/bl86_drv.h"

windowBL86::windowBL86(UARTSerial &link, Prompts &prompts, QWidget *parent)
    : FirmwareUpdateDialog(link, prompts, BootloaderKind::SingleAndTwoChannel, parent)
{
}
