#pragma once
// The add-on window's DALI configuration page: settings, status flags, direct
// commands, the GTIN and ID reads and the all-tab read.

#include "ui/addon/addonpage.h"
#include "core/addon/threadreadalltabdaliconfig.h"
#include "core/addon/threadreadgtin.h"
#include "core/addon/threadreadid.h"
#include "core/common/latestworker.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace DaliConfig {
enum class Setting;
}

// Runs the DALI configuration page of the add-on window's form.
class DaliConfigPage : public AddonPage
{
    Q_OBJECT
public:

    DaliConfigPage(Ui::Form *ui, UARTSerial &link, windowaddonfunctions *window,
                   StatusLine status);
    ~DaliConfigPage() override;

    void setPowerOnLevel();
    void setSystemFailureLevel();
    void setDimCurve();
    void setFadeTime();
    void setExtendedFadeTime();
    void setFadeRate();

    // One status flag (a DaliConfig::StatusBit), read in the GUI thread.
    void readStatusFlag(int bit);

    void sendDapc();
    void sendOff();
    void recallMaxLevel();
    void recallMinLevel();
    void stepDown();
    void stepUp();

    void readGtin(Report report);
    void showGtin(const QObject *worker, int result);
    void readId(Report report);
    void showId(const QObject *worker, int result);
    void readAll(CodeReport report);
    void showAllStep(const QObject *worker, int code, int value);

    // Enables or disables together the six setting buttons, the GTIN and ID
    // buttons and the eight status buttons.
    void enableConfigButtons(bool enable);
    // Stops the page's workers and leaves its buttons usable.
    void stop();

private:
    void runSetting(DaliConfig::Setting setting, QPushButton *button,
                    const QList<QWidget *> &inputs, int dtr0, const QString &progress,
                    const QString &failure, const QString &success);
    QComboBox *statusCombo(int bit) const;
    QPushButton *statusButton(int bit) const;
    void sendDirect(const QByteArray &frame, const QString &text, const QString &failure);
    // The GTIN and ID buttons follow both their own worker and the all-tab
    // read, which enables them only once it has shown their step.
    void refreshBank0Buttons();
    // The GTIN and ID reads differ only in their worker, widgets and texts.
    template<class T>
    void readBank0(LatestWorker<T> &worker, QPushButton *button, const QString &progress,
                   Report report);
    template<class T>
    void showBank0(LatestWorker<T> &worker, const QObject *sender, int result,
                   QLineEdit *field, const QString &failure, const QString &success);
    void endAllTab(bool enableConfig);

    LatestWorker<ThreadReadGTIN> m_threadGTIN;
    LatestWorker<ThreadReadID> m_threadID;
    LatestWorker<ThreadReadAllTabDALIConfig> m_threadQueryDALIConfig;
    // The all-tab read and the last step it has shown.
    bool m_allTabRunning = false;
    int m_allTabShown = -1;
    // Scratch numbers of the all-tab read.
    quint64 m_allTabGtin = 0;
    quint64 m_allTabId = 0;
};
