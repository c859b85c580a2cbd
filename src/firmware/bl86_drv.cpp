#include "bl86_drv.h"

#include "blprotocol.h"
#include "hexfile.h"
#include "ui_dlgfirmwareupdate86.h"

windowBL86::windowBL86(UARTSerial &link, Prompts &prompts, QWidget *parent)
    : FirmwareUpdateDialog(link, prompts, parent)
{
}

quint32 windowBL86::appWindowStart() const
{
    return HexFile::AppWindowStartR1C2C;
}

int windowBL86::baudAckPolls() const
{
    return Bootloader::BaudAckPollsR1C2C;
}

bool windowBL86::writeFirmwareInfo()
{
    return Bootloader::writeInfoR1C2C(CurrentSerial, ProgramInfo, [this] {
               ui->progressBar->setValue(100);
           })
           == Bootloader::InfoResult::Written;
}
