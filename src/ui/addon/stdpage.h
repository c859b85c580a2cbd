#pragma once
// The add-on window's smart timer dim page: the mode with its midnight shift,
// the five steps and their chart.

#include "ui/addon/addonpage.h"
#include "core/addon/threadreadstdparameters.h"
#include "core/addon/threadwritestddata.h"
#include "core/common/latestworker.h"

#include <QtCharts/QChartGlobal>

class QSpinBox;
class QTimeEdit;

QT_CHARTS_BEGIN_NAMESPACE
class QLineSeries;
QT_CHARTS_END_NAMESPACE

// Runs the smart timer dim page of the add-on window's form.
class StdPage : public AddonPage
{
    Q_OBJECT
public:

    StdPage(Ui::Form *ui, UARTSerial &link, windowaddonfunctions *window, StatusLine status,
            bool broadcast);
    ~StdPage() override;

    void createChart();
    void drawChart(QT_CHARTS_NAMESPACE::QLineSeries *series) const;
    // The mode's preset times and its chart day.
    void showModeCurve();

    void readMode();
    void writeMode();
    void readSteps(CodeReport report);
    void showStep(const QObject *worker, int code, int value);
    void writeSteps(Report report);
    void showStepsWritten(const QObject *worker, int result);

    // The fifteen step fields and the two step buttons.
    void setStepState(bool enable);
    // Stops the page's workers and leaves its buttons usable.
    void stop();

private:
    QList<QTimeEdit *> timeEdits() const;
    QList<QSpinBox *> percentBoxes() const;
    QList<QSpinBox *> fadeBoxes() const;

    bool m_broadcast;

    LatestWorker<ThreadReadSTDParameters> m_threadReadSTD;
    LatestWorker<ThreadWriteSTDData> m_threadWriteSTD;
    int m_readMode = 0; // the mode whose time base the running read uses
};
