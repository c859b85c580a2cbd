#pragma once
// The firmware update dialog shared by the two driver bootloaders.

#include <QDialog>
#include <QPointer>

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
// give the bootloader's application window, baud-rate reply polls and
// firmware-information layout.
class FirmwareUpdateDialog : public QDialog
{
    Q_OBJECT
public:
    ~FirmwareUpdateDialog() override;

    // Results of the last good file.
    QByteArray AppFlash;
    quint32 AppFlashSize = 0;
    quint32 AppFlashChecksum = 0;
    QByteArray ProgramInfo;

    bool updateRunning() const;

public slots:
    void slot_EnterBootloader();
    void slot_ChooseHexFile();
    void slot_ChooseHexFileResult(bool ok);
    void slot_FirmwareUpdate();
    void slot_ExitFirmwareUpdate();
    void FirmwareUpdateProcess(int percent);
    void FirmwareUpdateResult(bool ok);

protected:
    FirmwareUpdateDialog(UARTSerial &link, Prompts &prompts, QWidget *parent);

    virtual quint32 appWindowStart() const = 0;
    virtual int baudAckPolls() const = 0;
    // Writes the firmware information after a good download; true when written.
    virtual bool writeFirmwareInfo() = 0;

    void closeEvent(QCloseEvent *event) override;

    UARTSerial &CurrentSerial;
    Prompts &m_prompts;
    std::unique_ptr<Ui::dlgFirmwareupdate> ui;

private:
    void tip(const QString &text);
    // False, after telling the operator, when the tool's port is not open.
    bool portReady();
    void dropImage();
    void setUpdating(bool running);

    threadReadHexFile *m_reader = nullptr;
    ThreadDownloadAppFLash *m_worker = nullptr;
};
