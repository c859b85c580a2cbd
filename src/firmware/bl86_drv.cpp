#include "bl86_drv.h"

#include "blprotocol.h"
#include "hexfile.h"

windowBL86::windowBL86(UARTSerial &link, Prompts &prompts, QWidget *parent)
    : FirmwareUpdateDialog(link, prompts,
                           {HexFile::AppWindowStartR1C2C, Bootloader::BaudAckPollsR1C2C,
                            &Bootloader::writeInfoR1C2C},
                           parent)
{
}
