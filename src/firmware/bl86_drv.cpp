/*
 * Builds the single- and two-channel update dialog from the shared one, with this bootloader's
 * address, polls and writer.
 */
#include "firmware/bl86_drv.h"

#include "firmware/blprotocol.h"
#include "firmware/hexfile.h"

windowBL86::windowBL86(UARTSerial &link, Prompts &prompts, QWidget *parent)
    : FirmwareUpdateDialog(link, prompts,
                           {HexFile::AppWindowStartR1C2C, Bootloader::BaudAckPollsR1C2C,
                            &Bootloader::writeInfoR1C2C},
                           parent)
{
}
