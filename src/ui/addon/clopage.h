#pragma once
// The add-on window's constant lumen output page: the eight profile steps and
// their chart, the channels' current times and the CLO switch.

#include "ui/addon/addonpage.h"
#include "core/addon/threadreadclocurretntime.h"
#include "core/addon/threadreadcloinfo.h"
#include "core/addon/threadwritecloinfo.h"
#include "core/addon/threadwriteclotime.h"
#include "core/common/latestworker.h"

#include <QtCharts/QChartGlobal>

class QLineEdit;
class QSpinBox;
class Prompts;

QT_CHARTS_BEGIN_NAMESPACE
class QLineSeries;
QT_CHARTS_END_NAMESPACE

// Runs the constant lumen output page of the add-on window's form.
class CloPage : public AddonPage
{
    Q_OBJECT
public:
    using TimeReport = void (windowaddonfunctions::*)(int, quint32);

    CloPage(Ui::Form *ui, UARTSerial &link, windowaddonfunctions *window, Prompts &prompts,
            StatusLine status, int family, bool broadcast);
    ~CloPage() override;

    // Builds the chart from the boxes and reads the CLO enable byte.
    void createChart();
    void drawChart(QT_CHARTS_NAMESPACE::QLineSeries *series) const;
    // Shows the family's channels in the current-time group.
    void adaptToFamily();
    void stepsChanged();

    void readSteps(CodeReport report);
    void showStep(const QObject *worker, int code, int value);
    void writeSteps(Report report);
    void showStepsWritten(const QObject *worker, int result);
    void readCurrentTimes(TimeReport report);
    void showCurrentTime(const QObject *worker, int code, quint32 seconds);
    void clearCurrentTimes(Report report);
    void showTimesCleared(const QObject *worker, int result);
    // Switches the driver's CLO module on or off.
    void switchClo(bool on);

    // Stops the page's workers and leaves its buttons usable.
    void stop();

private:
    void readEnableState();
    void setInfoButtons(bool enable);
    void setTimeButtons(bool enable);
    QList<QSpinBox *> hourBoxes() const;
    QList<QSpinBox *> percentBoxes() const;
    QLineEdit *timeField(int block) const;

    Prompts &m_prompts;
    int m_family;
    bool m_broadcast;

    LatestWorker<ThreadReadCLOInfo> m_threadReadCLO;
    LatestWorker<ThreadWriteCLOInfo> m_threadWriteCLO;
    LatestWorker<ThreadReadCLOCurretnTime> m_threadReadCLOTime;
    LatestWorker<ThreadWriteCLOTime> m_threadWriteCLOTime;
    bool m_editing = false; // a step edit is being applied
};
