/*
 * Builds the three-channel update dialog by handing the shared one its start address, poll count
 * and information writer.
 */
#include "firmware/bl81_drv.h"

#include "firmware/blprotocol.h"
#include "firmware/hexfile.h"

windowBL81::windowBL81(UARTSerial &link, Prompts &prompts, QWidget *parent)
    : FirmwareUpdateDialog(link, prompts,
                           {HexFile::AppWindowStartR3C, Bootloader::BaudAckPollsR3C,
                            &Bootloader::writeInfoR3C},
                           parent)
{
}
