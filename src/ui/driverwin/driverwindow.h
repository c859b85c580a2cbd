#pragma once
// The part of a main window that every driver family shares.

#include "core/driver/driverops.h"
#include "ui/common/processend.h"
#include "core/driver/profile.h"

#include "core/common/latestworker.h"
#include "core/driver/driverthreads.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;
class QSlider;
class QSpinBox;
class QThread;
class Prompts;
class ThreadReadAllInfo;
class UARTSerial;
class windowaddonfunctions;

// Bus power, OTP and NTC type, the dim level, the read-all at opening,
// profiles, the add-on and firmware windows and closing, over the widgets
// that every family's form names alike. Each family's window adds its form
// and the settings only its family has.
class DriverWindow : public QMainWindow
{
    Q_OBJECT
public:
    ~DriverWindow() override;

    // How closing the window ends the process.
    void setProcessEnd(ProcessEnd end);

    int commState() const { return CommState; }
    bool initFlag() const { return InitFlag; }
    DriverFamily family() const { return m_family; }

    // Starts the read-all thread; a window with a current channel list
    // selects "All" first.
    void ReadAllInfomation();
    // Start-up calls it after showing a window opened without the initial read.
    virtual void ReInitializeUI() = 0;

    // The latest read-all thread, add-on window and firmware dialog.
    ThreadReadAllInfo *readAllThread() const { return ThreadReadInfo.get(); }
    windowaddonfunctions *addonWindow() const { return windowaddon.get(); }
    QDialog *firmwareWindow() const { return windowBL.get(); }

public slots:
    void slot_writeDALIpower();
    void slot_readDALIpower();
    void slot_OTPwrite();
    void slot_OTPRead();
    void Slot_SliderLevelChanged(int level);
    void Slot_SpinLevelChanged(int level);
    void slot_DimDAPC();
    void slot_addonfunctions();
    void slot_bootloaderwin();
    void slot_actionsavedConfig();
    void slot_actionloadconfig();
    void Slot_ReadAllInformation(int step, int value, int result);

protected:
    // The form's widgets this window drives; those a family lacks stay null.
    struct Widgets
    {
        QLabel *labelStatus = nullptr;
        QAction *actionSave = nullptr;
        QAction *actionLoad = nullptr;
        QCheckBox *checkBoxChannelMask1 = nullptr;
        QCheckBox *checkBoxChannelMask2 = nullptr;
        QCheckBox *checkBoxChannelMask3 = nullptr;
        QComboBox *ComBoxAddressMode = nullptr;
        QPushButton *btnAddressModeWrite = nullptr;
        QPushButton *btnAddressModeRead = nullptr;
        QComboBox *ComBoxDALIPower = nullptr;
        QPushButton *btnDALIPowerWrite = nullptr;
        QPushButton *btnDALIPowerRead = nullptr;
        QComboBox *ComBoxChannel = nullptr;
        QLineEdit *lineEditCurrent = nullptr;
        QPushButton *btnCurrentPrgrammingWrite = nullptr;
        QPushButton *btnCurrentPrgrammingRead = nullptr;
        QComboBox *ComBoxNTCType = nullptr;
        QLineEdit *lineEditHighOTP = nullptr;
        QPushButton *btnOTPWrite = nullptr;
        QPushButton *btnOTPRead = nullptr;
        QSlider *horizontalSliderLevel = nullptr;
        QSpinBox *spinDimminglevel = nullptr;
        QPushButton *btnDimming = nullptr;
        QPushButton *btnExtraFunc = nullptr;
        QPushButton *btnOption = nullptr;
    };

    // commWay: the Broadcast box's check state; any non-zero value means
    // broadcast way, where the initial read is skipped whatever initFlag says.
    DriverWindow(UARTSerial &serial, bool initFlag, int commWay, Prompts &prompts,
                 DriverFamily family, QWidget *parent);

    // Finds the widgets in the form that setupUi built and wires the shared ones.
    void bindForm();

    void showStatus(const QString &text);
    // Shows the status line that opens an operation; the communication log
    // names the operation's frames after it.
    void startOperation(const QString &text);
    // Names the frames of an operation that opens with no status line.
    void nameOperation(const QString &name);
    bool broadcastWay() const { return CommState == 1; }
    DriverOps::Verify verify() const;

    // Every Write and Read button, the Dimming, add-on and firmware buttons.
    void setOperationsEnabled(bool on);
    // The Read buttons that broadcast way switches off.
    void setReadButtonsEnabled(bool on);

    // The window values a profile keeps.
    virtual ProfileValues profileValues() const;
    // Bus power, current, OTP, NTC type and level from a loaded profile.
    void applyProfile(const ProfileValues &values);
    // Asks for a profile file; empty when the operator cancelled.
    QString askProfileFile();
    // Reads the profile at `path` (an existing file) into ParaConfig. False,
    // with the reason shown, when it is no regular file: reading a FIFO
    // would wait for a writer for good.
    bool readProfile(const QString &path, ProfileValues *values,
                     QList<Profile::Fallback> *fallbacks);
    // After loading: one box that lists the keys the window did not take
    // from the file, with what the window now shows; none when there are none.
    void showFallbacks(const QString &path, const QList<Profile::Fallback> &fallbacks);
    virtual void LoadConfigFile() = 0;

    // The read-all steps only some families have, and a failed step.
    virtual void readAllFamilyStep(int step, int value);
    virtual void readAllFailed(int step);


    void closeEvent(QCloseEvent *event) override;

    UARTSerial &CurrentSerial;
    Prompts &m_prompts;
    const DriverFamily m_family;
    int CommState = 0; // 0 normal, 1 broadcast way
    bool InitFlag = false;
    Widgets w;
    bool m_readAllFailed = false;

    std::unique_ptr<QSettings> ParaConfig;
    LatestWorker<ThreadReadAllInfo> ThreadReadInfo;
    std::unique_ptr<windowaddonfunctions> windowaddon;
    std::unique_ptr<QDialog> windowBL;

private:
    // What the window shows for a profile key.
    QString shownValue(const QString &key) const;
    void profileNotSaved(const QString &problem);

    ProcessEnd m_processEnd = leaveEventLoops();
};
