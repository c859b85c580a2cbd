#include "bl81_drv.h"

#include "blprotocol.h"
#include "hexfile.h"
#include "ui_dlgfirmwareupdate86.h"

windowBL81::windowBL81(UARTSerial &link, Prompts &prompts, QWidget *parent)
    : FirmwareUpdateDialog(link, prompts, parent)
{
}

quint32 windowBL81::appWindowStart() const
{
    return HexFile::AppWindowStartR3C;
}

int windowBL81::baudAckPolls() const
{
    return Bootloader::BaudAckPollsR3C;
}

bool windowBL81::writeFirmwareInfo()
{
    return Bootloader::writeInfoR3C(CurrentSerial, ProgramInfo, [this] {
               ui->progressBar->setValue(100);
           })
           == Bootloader::InfoResult::Written;
}
