#pragma once
// The firmware update dialog shared by the two driver bootloaders.

#include "core/common/latestworker.h"
#include "core/firmware/blprotocol.h"
#include "core/firmware/downloadthread.h"
#include "core/firmware/firmwareupdate.h"
#include "core/firmware/hexreaderthread.h"

#include <QDialog>

#include <memory>

class Prompts;
class UARTSerial;
class threadReadHexFile;
class ThreadDownloadAppFLash;
namespace Ui {
class dlgFirmwareupdate;
}

// Puts the driver into update mode, reads a HEX file, runs the update with
// progress and takes the driver out of update mode again. The subclasses
// name their bootloader; its application window, baud-rate reply polls and
// firmware-information layout come from the family table.
class FirmwareUpdateDialog : public QDialog
{
    Q_OBJECT
public:
    ~FirmwareUpdateDialog() override;

    // The bootloader frames the dialog starts its operations with.
    static const QByteArray CMDEnterBL;
    static const QByteArray CMDCheckkMCUMode;

    // Results of the last good file.
    QByteArray AppFlash;
    quint32 AppFlashSize = 0;
    quint32 AppFlashChecksum = 0;
    QByteArray ProgramInfo;

    // From the start of a download until its final step (firmware
    // information, baud-rate reset) has run.
    bool updateRunning() const { return m_updating; }
    // From a file choice until its reader's result has been taken.
    bool readingFile() const { return m_reading; }

    // While an update runs: tells the operator to wait and returns true, so
    // that neither this dialog nor the window behind it goes away.
    bool holdForUpdate();

    // Enter update mode from the running application, or at power-up with
    // the operator switching the AC power; each shows its result. True when
    // the bootloader answers.
    bool EnterBLFromApp();
    bool EnterBLFromPowerOFF();

public slots:
    void slot_EnterBootloader();
    void slot_ChooseHexFile();
    void slot_ChooseHexFileResult(bool ok);
    void slot_FirmwareUpdate();
    void slot_ExitFirmwareUpdate();
    void FirmwareUpdateProcess(int percent);
    void FirmwareUpdateResult(bool ok);
    // Escape, accept and reject all end here; refused while an update runs.
    void done(int result) override;

protected:
    FirmwareUpdateDialog(UARTSerial &link, Prompts &prompts, BootloaderKind kind,
                         QWidget *parent);

    void closeEvent(QCloseEvent *event) override;

    UARTSerial &CurrentSerial;
    Prompts &m_prompts;
    std::unique_ptr<Ui::dlgFirmwareupdate> ui;

private:
    enum class Outcome { Updated, DownloadFailed, InfoFailed };

    void tip(const QString &text);
    // False, after telling the operator, when the tool's port is gone and
    // cannot be opened again.
    bool portReady();
    // Before an update: after a cut download, or with the tool gone, the
    // tool is opened again and a bootloader waiting inside a block freed.
    // False, after telling the operator what to do, when that fails.
    bool lineReady();
    // What the operator can do after a failed download.
    QString failureAdvice(FirmwareUpdate::Result result);
    void dropImage();
    // Enables the buttons for the current state: the file and update buttons
    // wait for a running read, every button waits for a running update.
    void refreshButtons();
    // Step D3 once the worker has ended: the firmware information after a
    // good download (which ends with the baud-rate reset); a failed one was
    // reset and recovered by the worker.
    Outcome finishUpdate(bool downloaded);

    const BootloaderInfo &m_bootloader;
    LatestWorker<threadReadHexFile> m_reader;
    LatestWorker<ThreadDownloadAppFLash> m_worker;
    bool m_reading = false;
    bool m_updating = false;
    // The last update's result, and whether it left the line to recover.
    FirmwareUpdate::Result m_result = FirmwareUpdate::Result::Done;
    bool m_cutDownload = false;
};
