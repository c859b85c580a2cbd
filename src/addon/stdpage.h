#pragma once
// The add-on window's smart timer dim page: the mode with its midnight shift,
// the five steps and their chart.

#include "addon/threadreadstdparameters.h"
#include "addon/threadwritestddata.h"
#include "common/latestworker.h"

#include <QObject>
#include <QtCharts/QChartGlobal>

#include <functional>

class QSpinBox;
class QTimeEdit;
class UARTSerial;
class windowaddonfunctions;

QT_CHARTS_BEGIN_NAMESPACE
class QLineSeries;
QT_CHARTS_END_NAMESPACE

namespace Ui {
class Form;
}

// Runs the smart timer dim page of the add-on window's form.
class StdPage : public QObject
{
    Q_OBJECT
public:
    using StatusLine = std::function<void(const QString &)>;
    // Workers report to the window's slots, which hand the report back here.
    using Report = void (windowaddonfunctions::*)(int);
    using CodeReport = void (windowaddonfunctions::*)(int, int);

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

    Ui::Form *ui;
    UARTSerial &link;
    windowaddonfunctions *m_window;
    StatusLine showStatus;
    bool m_broadcast;

    LatestWorker<ThreadReadSTDParameters> m_threadReadSTD;
    LatestWorker<ThreadWriteSTDData> m_threadWriteSTD;
    int m_readMode = 0; // the mode whose time base the running read uses
};
