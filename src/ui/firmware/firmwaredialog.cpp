#include "ui/firmware/firmwaredialog.h"

#include "core/firmware/downloadthread.h"
#include "core/firmware/firmwareupdate.h"
#include "core/firmware/hexreaderthread.h"
#include "ui/common/prompts.h"
#include "core/link/uartdrv.h"
#include "ui_dlgfirmwareupdate86.h"

#include <QCloseEvent>

const QByteArray FirmwareUpdateDialog::CMDEnterBL = Bootloader::CMDEnterBL();
const QByteArray FirmwareUpdateDialog::CMDCheckkMCUMode = Bootloader::CMDCheckkMCUMode();

FirmwareUpdateDialog::FirmwareUpdateDialog(UARTSerial &link, Prompts &prompts,
                                           BootloaderKind kind, QWidget *parent)
    : QDialog(parent),
      CurrentSerial(link),
      m_prompts(prompts),
      ui(new Ui::dlgFirmwareupdate),
      m_bootloader(bootloaderInfo(kind))
{
    ui->setupUi(this);
    // Modal to the main window that opened it only (exec keeps this), so the
    // communication log, a window of its own, stays usable during an update.
    setWindowModality(Qt::WindowModal);
    ui->btnExitBootloader->setText(tr("Exit update mode"));
    connect(ui->btnEnterBL, &QPushButton::released, this,
            &FirmwareUpdateDialog::slot_EnterBootloader);
    connect(ui->btnChooseFile, &QPushButton::released, this,
            &FirmwareUpdateDialog::slot_ChooseHexFile);
    connect(ui->btnFirmwareUpdate, &QPushButton::released, this,
            &FirmwareUpdateDialog::slot_FirmwareUpdate);
    connect(ui->btnExitBootloader, &QPushButton::released, this,
            &FirmwareUpdateDialog::slot_ExitFirmwareUpdate);
}

FirmwareUpdateDialog::~FirmwareUpdateDialog()
{
    // The threads report into this dialog; they end before it goes away.
    m_reader.stop();
    if (m_worker) {
        m_worker->disconnect(this);
        m_worker->wait();
        // Once the blocks are sent the driver still needs its firmware
        // information and its baud rate back, whoever closed the dialog.
        if (m_updating)
            finishUpdate(m_worker->downloaded());
    }
}

void FirmwareUpdateDialog::tip(const QString &text)
{
    m_prompts.notice(this, Prompts::NoticeKind::About, tr("Tip"), text);
}

bool FirmwareUpdateDialog::portReady()
{
    // A tool that went away is opened again once it is back, on its serial
    // port or over its network connection.
    if (!CurrentSerial.toolPortLost() || FirmwareUpdate::recoverTool(CurrentSerial))
        return true;
    tip(tr("The DALI interface tool is not connected. Please connect it (or its network "
           "connection) and press the button again."));
    return false;
}

bool FirmwareUpdateDialog::lineReady()
{
    // After a cut download the bootloader may still wait inside a block and
    // swallow every frame: free it before the update starts again.
    if (!m_cutDownload && !CurrentSerial.toolPortLost())
        return true;
    CurrentSerial.setOperation(tr("Recover the tool"));
    if (FirmwareUpdate::recoverTool(CurrentSerial)) {
        m_cutDownload = false;
        return true;
    }
    tip(CurrentSerial.toolPortLost()
            ? tr("The DALI interface tool is not connected. Please connect it (or its network "
                 "connection) and press Firmware update again.")
            : tr("The DALI interface tool does not answer. If it was restarted, press Firmware "
                 "update again; otherwise switch the driver's AC power off and on, then use "
                 "Enter update mode and Firmware update."));
    return false;
}

QString FirmwareUpdateDialog::failureAdvice(FirmwareUpdate::Result result)
{
    switch (result) {
    case FirmwareUpdate::Result::ToolLost:
        return tr("The DALI interface tool was lost; the driver waits in update mode. Connect "
                  "the tool again and press Firmware update to complete the download.");
    case FirmwareUpdate::Result::BootloaderStuck:
        return tr("The tool does not answer after the interrupted download. If the tool was "
                  "restarted, press Firmware update again; otherwise switch the driver's AC "
                  "power off and on, then use Enter update mode and Firmware update.");
    case FirmwareUpdate::Result::DownloadFailed:
    case FirmwareUpdate::Result::InfoFailed:
    case FirmwareUpdate::Result::Done:
        break;
    }
    return tr("The driver waits in update mode. Press Firmware update to download again; the "
              "communication log says where it stopped.");
}

bool FirmwareUpdateDialog::holdForUpdate()
{
    // Leaving in the middle of a download would leave a half-written
    // application behind, without its firmware information and with the
    // bootloader's baud rate still changed.
    if (!m_updating)
        return false;
    tip(tr("The firmware update is running. Please wait until it ends."));
    return true;
}

void FirmwareUpdateDialog::done(int result)
{
    if (holdForUpdate())
        return;
    QDialog::done(result);
}

void FirmwareUpdateDialog::closeEvent(QCloseEvent *event)
{
    if (holdForUpdate()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void FirmwareUpdateDialog::refreshButtons()
{
    const bool fileFree = !m_reading && !m_updating;
    ui->btnChooseFile->setEnabled(fileFree);
    ui->btnChooseFile->setText(m_reading ? tr("Reading") : tr("Browse"));
    ui->btnFirmwareUpdate->setEnabled(fileFree);
    if (!m_updating)
        ui->btnFirmwareUpdate->setText(tr("Firmware update"));
    ui->btnEnterBL->setEnabled(!m_updating);
    ui->btnExitBootloader->setEnabled(!m_updating);
}

void FirmwareUpdateDialog::slot_EnterBootloader()
{
    if (m_updating || !portReady())
        return;
    // The communication log names the frames after the operation.
    CurrentSerial.setOperation(tr("Enter update mode"));
    if (m_prompts.question(this, tr("Tip"), tr("Is driver in app mode?"), Prompts::Decline::No,
                           true))
        EnterBLFromApp();
    else
        EnterBLFromPowerOFF();
}

bool FirmwareUpdateDialog::EnterBLFromApp()
{
    const bool ok = Bootloader::enterFromApp(CurrentSerial);
    tip(ok ? tr("MCU is in updating mode now.") : tr("Enter bootloader from app failed."));
    return ok;
}

bool FirmwareUpdateDialog::EnterBLFromPowerOFF()
{
    tip(tr("Please turn off the AC power."));
    Bootloader::enterAtPowerUpFirst(CurrentSerial);
    tip(tr("Please turn on the AC power."));
    const bool ok = Bootloader::enterAtPowerUpFinish(CurrentSerial);
    tip(ok ? tr("MCU is in updating mode now.") : tr("Enter bootloader from power off failed."));
    return ok;
}

void FirmwareUpdateDialog::slot_ChooseHexFile()
{
    // The image of a running download must not change.
    if (m_updating)
        return;
    const QString path =
        m_prompts.openFile(this, tr("Open file"), QString(), tr("Hex files(*.hex)"));
    ui->lineEditFileAddr->setText(path);
    if (path.isEmpty()) {
        tip(tr("Could not find firmware file. Please correct the file address."));
        return;
    }
    // The latest choice is the one that counts: a reader still busy with an
    // earlier file ends first, and its result is dropped when it comes.
    m_reading = true;
    refreshButtons();
    m_reader.start(new threadReadHexFile(path, m_bootloader.appWindowStart),
                   &threadReadHexFile::sigReadResult, this,
                   &FirmwareUpdateDialog::slot_ChooseHexFileResult);
}

void FirmwareUpdateDialog::dropImage()
{
    AppFlash.clear();
    AppFlashSize = 0;
    AppFlashChecksum = 0;
    ui->lineEditCheckSum->clear();
    ui->lineEditFileSize->clear();
}

void FirmwareUpdateDialog::slot_ChooseHexFileResult(bool ok)
{
    // Only the reader of the latest choice reports, and only once; it has
    // emitted its one result, so its fields no longer change.
    if (!m_reading || !m_reader.take(sender()))
        return;
    m_reading = false;
    if (!ok) {
        tip(tr("Could not load hex file.Pleaes check the format."));
        dropImage();
    } else if (m_reader->FlashAppSize == 0) {
        tip(tr("The file is empty."));
        dropImage();
    } else {
        AppFlash = m_reader->FlashApp;
        AppFlashSize = m_reader->FlashAppSize;
        AppFlashChecksum = m_reader->FlashAppChecksum;
        ProgramInfo = m_reader->FlashData;
        ui->lineEditCheckSum->setText(QStringLiteral("0x") + QString::number(AppFlashChecksum, 16));
        ui->lineEditFileSize->setText(QString::number(AppFlashSize) + tr("bytes"));
    }
    refreshButtons();
}

void FirmwareUpdateDialog::slot_FirmwareUpdate()
{
    // The update waits for a running read (it would not know which image to
    // send) and for a running update.
    if (m_reading || m_updating)
        return;
    if (AppFlashSize == 0) {
        tip(tr("Please load hex file first."));
        return;
    }
    if (!lineReady())
        return;
    CurrentSerial.setOperation(tr("Firmware update"));
    ui->btnFirmwareUpdate->setEnabled(false);
    ui->btnFirmwareUpdate->setText(tr("Setting baudrate"));
    Bootloader::prepare(CurrentSerial, m_bootloader.baudAckPolls);
    ui->btnFirmwareUpdate->setText(tr("Erasing flash"));
    ui->progressBar->setValue(0);
    if (!Bootloader::sizeMatches(ProgramInfo, AppFlashSize)) {
        tip(tr("Hex file content error."));
        refreshButtons();
        return;
    }
    // While the download runs it is the link's only user, and the image it
    // sends must not change: the other buttons wait for its end.
    m_updating = true;
    refreshButtons();
    ui->btnFirmwareUpdate->setText(tr("Updating"));
    m_worker.start(new ThreadDownloadAppFLash(CurrentSerial, AppFlash),
                   &ThreadDownloadAppFLash::sigUpdateState, this,
                   &FirmwareUpdateDialog::FirmwareUpdateResult,
                   &ThreadDownloadAppFLash::sigUpdateProcess,
                   &FirmwareUpdateDialog::FirmwareUpdateProcess);
}

void FirmwareUpdateDialog::FirmwareUpdateProcess(int percent)
{
    ui->progressBar->setValue(percent);
}

FirmwareUpdateDialog::Outcome FirmwareUpdateDialog::finishUpdate(bool downloaded)
{
    // The worker's last act was its report; let it end before the link is
    // used again.
    if (m_worker)
        m_worker->wait();
    // A failed download has had its baud-rate reset, and the recovery of the
    // line, on the worker's thread.
    m_result = downloaded || !m_worker ? FirmwareUpdate::Result::Done : m_worker->result();
    if (downloaded) {
        const auto written = [this] { ui->progressBar->setValue(100); };
        m_result = FirmwareUpdate::writeInformation(CurrentSerial, m_bootloader.kind, ProgramInfo,
                                                    written);
    } else if (m_result == FirmwareUpdate::Result::Done) {
        m_result = FirmwareUpdate::Result::DownloadFailed;
    }
    m_cutDownload = m_result == FirmwareUpdate::Result::ToolLost
                    || m_result == FirmwareUpdate::Result::BootloaderStuck;
    m_updating = false;
    if (m_result == FirmwareUpdate::Result::Done)
        return Outcome::Updated;
    return downloaded ? Outcome::InfoFailed : Outcome::DownloadFailed;
}

void FirmwareUpdateDialog::FirmwareUpdateResult(bool ok)
{
    // A report from a worker other than the latest one is stale, and one
    // whose final step has already run needs nothing more.
    if (sender() && (!m_worker.isCurrent(sender()) || !m_updating))
        return;
    switch (finishUpdate(ok)) {
    case Outcome::DownloadFailed:
        tip(tr("Firmware update failed.") + QStringLiteral("\n\n") + failureAdvice(m_result));
        break;
    case Outcome::InfoFailed:
        tip(tr("Write firmware information failed."));
        break;
    case Outcome::Updated:
        tip(tr("Firmware update successfully."));
        break;
    }
    refreshButtons();
}

void FirmwareUpdateDialog::slot_ExitFirmwareUpdate()
{
    if (m_updating || !portReady())
        return;
    CurrentSerial.setOperation(tr("Exit update mode"));
    Bootloader::exitUpdate(CurrentSerial);
    tip(tr("Exit updating mode."));
}
