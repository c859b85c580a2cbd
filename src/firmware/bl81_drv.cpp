#include "bl81_drv.h"

#include "blprotocol.h"
#include "hexfile.h"

windowBL81::windowBL81(UARTSerial &link, Prompts &prompts, QWidget *parent)
    : FirmwareUpdateDialog(link, prompts,
                           {HexFile::AppWindowStartR3C, Bootloader::BaudAckPollsR3C,
                            &Bootloader::writeInfoR3C},
                           parent)
{
}
