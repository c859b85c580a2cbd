/*
 * Runs a firmware update from the operator's buttons: enter update mode, load a HEX image, send
 * it, leave update mode. Reading the file and sending the image each run on a thread of their own,
 * and queued signals bring their results back to slots of this dialog. The loaded image lives in
 * the public AppFlash fields and ProgramInfo, where an AppFlashSize of 0 means that nothing is
 * loaded. The serial link is shared with the download thread, so the buttons stay disabled while
 * it runs.
 */
#include "firmwaredialog.h"

#include "blprotocol.h"
#include "downloadthread.h"
#include "hexreaderthread.h"
#include "prompts.h"
#include "uartdrv.h"
#include "ui_dlgfirmwareupdate86.h"

#include <QCloseEvent>

FirmwareUpdateDialog::FirmwareUpdateDialog(UARTSerial &link, Prompts &prompts, QWidget *parent)
    : QDialog(parent), CurrentSerial(link), m_prompts(prompts), ui(new Ui::dlgFirmwareupdate)
{
    // setupUi() creates the widgets, so it must run before the button text and the connections
    // below.
    ui->setupUi(this);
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
    for (QThread *t : {static_cast<QThread *>(m_reader), static_cast<QThread *>(m_worker)}) {
        if (t) {
            // Cutting the signals first keeps a late result from reaching a dialog that is being
            // destroyed. The wait is needed because destroying a running QThread aborts the
            // program.
            t->disconnect(this);
            t->wait();
        }
    }
}

bool FirmwareUpdateDialog::updateRunning() const
{
    // A finished worker object is kept until the next update, so a non-null pointer alone does not
    // mean that a download is running.
    return m_worker && !m_worker->isFinished();
}

void FirmwareUpdateDialog::tip(const QString &text)
{
    m_prompts.notice(this, Prompts::NoticeKind::About, tr("Tip"), text);
}

bool FirmwareUpdateDialog::portReady()
{
    if (CurrentSerial.Port().isOpen())
        return true;
    tip(tr("The tool's serial port is not open. Please connect the tool and start the "
           "program again."));
    return false;
}

void FirmwareUpdateDialog::closeEvent(QCloseEvent *event)
{
    // Leaving in the middle of a download would leave a half-written
    // application behind with nobody to report the result to.
    if (updateRunning()) {
        tip(tr("The firmware update is running. Please wait until it ends."));
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void FirmwareUpdateDialog::slot_EnterBootloader()
{
    if (!portReady())
        return;
    if (m_prompts.question(this, tr("Tip"), tr("Is driver in app mode?"), Prompts::Decline::No,
                           true)) {
        const bool ok = Bootloader::enterFromApp(CurrentSerial);
        tip(ok ? tr("MCU is in updating mode now.") : tr("Enter bootloader from app failed."));
        return;
    }
    tip(tr("Please turn off the AC power."));
    // The power-up entry is split in two around the operator's actions: the first half runs
    // between the power-off and power-on notices, the second after the power-on notice.
    Bootloader::enterAtPowerUpFirst(CurrentSerial);
    tip(tr("Please turn on the AC power."));
    const bool ok = Bootloader::enterAtPowerUpFinish(CurrentSerial);
    tip(ok ? tr("MCU is in updating mode now.") : tr("Enter bootloader from power off failed."));
}

void FirmwareUpdateDialog::slot_ChooseHexFile()
{
    const QString path =
        m_prompts.openFile(this, tr("Open file"), QString(), tr("Hex files(*.hex)"));
    ui->lineEditFileAddr->setText(path);
    // An empty path ends here, before a reader is started; an image loaded earlier stays in place.
    if (path.isEmpty()) {
        tip(tr("Could not find firmware file. Please correct the file address."));
        return;
    }
    // The button stays off until the result slot enables it again, so a second reader cannot be
    // started from it meanwhile.
    ui->btnChooseFile->setEnabled(false);
    ui->btnChooseFile->setText(tr("Reading"));
    if (m_reader) {
        // The old thread must have ended before its object is deleted.
        m_reader->wait();
        m_reader->deleteLater();
    }
    m_reader = new threadReadHexFile(path, appWindowStart(), this);
    connect(m_reader, &threadReadHexFile::sigReadResult, this,
            &FirmwareUpdateDialog::slot_ChooseHexFileResult, Qt::QueuedConnection);
    m_reader->start();
}

void FirmwareUpdateDialog::dropImage()
{
    // ProgramInfo is left as it is; the zero size is what makes slot_FirmwareUpdate() refuse to
    // start.
    AppFlash.clear();
    AppFlashSize = 0;
    AppFlashChecksum = 0;
    ui->lineEditCheckSum->clear();
    ui->lineEditFileSize->clear();
}

void FirmwareUpdateDialog::slot_ChooseHexFileResult(bool ok)
{
    // The reader has emitted its one result; its fields no longer change.
    if (m_reader)
        m_reader->wait();
    // The null test also protects the branches below, which read the reader's fields.
    if (!ok || !m_reader) {
        tip(tr("Could not load hex file.Pleaes check the format."));
        dropImage();
    } else if (m_reader->FlashAppSize == 0) {
        tip(tr("The file is empty."));
        dropImage();
    } else {
        // The results are copied into the dialog because the reader is deleted when the next file
        // is chosen.
        AppFlash = m_reader->FlashApp;
        AppFlashSize = m_reader->FlashAppSize;
        AppFlashChecksum = m_reader->FlashAppChecksum;
        ProgramInfo = m_reader->FlashData;
        ui->lineEditCheckSum->setText(QStringLiteral("0x") + QString::number(AppFlashChecksum, 16));
        ui->lineEditFileSize->setText(QString::number(AppFlashSize) + tr("bytes"));
    }
    ui->btnChooseFile->setEnabled(true);
    ui->btnChooseFile->setText(tr("Browse"));
}

void FirmwareUpdateDialog::setUpdating(bool running)
{
    // While the download runs it is the link's only user, and the image it
    // sends must not change: the other buttons wait for its end.
    ui->btnFirmwareUpdate->setEnabled(!running);
    ui->btnEnterBL->setEnabled(!running);
    ui->btnExitBootloader->setEnabled(!running);
    ui->btnChooseFile->setEnabled(!running);
    // The label is restored only at the end; at the start the caller sets its own text.
    if (!running)
        ui->btnFirmwareUpdate->setText(tr("Firmware update"));
}

void FirmwareUpdateDialog::slot_FirmwareUpdate()
{
    if (AppFlashSize == 0) {
        tip(tr("Please load hex file first."));
        return;
    }
    if (!portReady())
        return;
    ui->btnFirmwareUpdate->setEnabled(false);
    ui->btnFirmwareUpdate->setText(tr("Setting baudrate"));
    // This uses the link from the dialog's own thread, so it must be finished before the worker
    // starts.
    Bootloader::prepare(CurrentSerial, baudAckPolls());
    ui->btnFirmwareUpdate->setText(tr("Erasing flash"));
    ui->progressBar->setValue(0);
    // The size is compared with the file's own information before a worker exists, so a mismatch
    // only has to give the buttons back.
    if (!Bootloader::sizeMatches(ProgramInfo, AppFlashSize)) {
        tip(tr("Hex file content error."));
        setUpdating(false);
        return;
    }
    ui->btnFirmwareUpdate->setText(tr("Updating"));
    if (m_worker) {
        m_worker->wait();
        m_worker->deleteLater();
    }
    m_worker = new ThreadDownloadAppFLash(CurrentSerial, AppFlash, this);
    // Both signals are connected before start(), so early progress or a quick failure is not
    // missed.
    connect(m_worker, &ThreadDownloadAppFLash::sigUpdateState, this,
            &FirmwareUpdateDialog::FirmwareUpdateResult, Qt::QueuedConnection);
    connect(m_worker, &ThreadDownloadAppFLash::sigUpdateProcess, this,
            &FirmwareUpdateDialog::FirmwareUpdateProcess, Qt::QueuedConnection);
    setUpdating(true);
    ui->btnFirmwareUpdate->setText(tr("Updating"));
    m_worker->start();
}

void FirmwareUpdateDialog::FirmwareUpdateProcess(int percent)
{
    ui->progressBar->setValue(percent);
}

void FirmwareUpdateDialog::FirmwareUpdateResult(bool ok)
{
    // The worker's last act was this report; let it end before the link is
    // used again.
    if (m_worker)
        m_worker->wait();
    // Success is reported only when the download and the information write both succeeded. After a
    // failed download the baud rate is reset and the information is not written.
    if (!ok) {
        Bootloader::resetBaudRate(CurrentSerial);
        tip(tr("Firmware update failed."));
    } else if (!writeFirmwareInfo()) {
        tip(tr("Write firmware information failed."));
    } else {
        tip(tr("Firmware update successfully."));
    }
    // The buttons come back last, because the steps above still use the link.
    setUpdating(false);
}

void FirmwareUpdateDialog::slot_ExitFirmwareUpdate()
{
    if (!portReady())
        return;
    Bootloader::exitUpdate(CurrentSerial);
    tip(tr("Exit updating mode."));
}
