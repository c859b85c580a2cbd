#include "ui/addon/profilepages.h"

#include "core/addon/bankitems.h"
#include "core/addon/levelbyte.h"

#include <QGraphicsLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>

QT_CHARTS_USE_NAMESPACE

namespace ProfilePages {

namespace {

const QColor SeriesColour(71, 163, 255);

QFont chartFont(int points)
{
    return QFont(QStringLiteral("Arial"), points);
}

// Gives an axis the pages' label and title fonts and its title.
void styleAxis(QAbstractAxis *axis, int labelPoints, const QString &title)
{
    axis->setLabelsFont(chartFont(labelPoints));
    axis->setTitleText(title);
    axis->setTitleFont(chartFont(10));
}

// A level axis whose labels sit on their own values.
QCategoryAxis *levelAxis(const QList<int> &marks, const QString &title)
{
    auto *axis = new QCategoryAxis;
    for (int mark : marks)
        axis->append(QString::number(mark), mark);
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setRange(marks.first(), marks.last());
    styleAxis(axis, 9, title);
    return axis;
}

// Builds the view's chart from the drawn series, the time axis below and the
// level axis on the left; the view's previous chart goes.
void showChart(QChartView *view, QLineSeries *series, QAbstractAxis *time,
               QCategoryAxis *level)
{
    auto *chart = new QChart;
    chart->legend()->hide();
    chart->addSeries(series);
    series->setColor(SeriesColour);
    chart->addAxis(time, Qt::AlignBottom);
    series->attachAxis(time);
    chart->addAxis(level, Qt::AlignLeft);
    series->attachAxis(level);

    // The group boxes are small: give the plot and its axis labels all the
    // room there is, or Qt Charts elides the labels.
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setMargins(QMargins(4, 8, 8, 4));
    chart->setBackgroundRoundness(0);
    // Nothing of the previous chart is reused.
    QChart *previous = view->chart();
    view->setChart(chart);
    view->setRenderHint(QPainter::Antialiasing);
    delete previous;
}

} // namespace

void showProfile(QChartView *view, QLineSeries *series, QAbstractAxis *time,
                 int timeLabelPoints, const QString &timeTitle, const QList<int> &levelMarks)
{
    styleAxis(time, timeLabelPoints, timeTitle);
    showChart(view, series, time, levelAxis(levelMarks, BankItems::text("Output Level (%)")));
}

int stepAbove100(const QList<QSpinBox *> &percents)
{
    for (int k = 0; k < percents.size(); ++k) {
        if (LevelByte::fromPercent(percents[k]->value()) < 0)
            return k + 1;
    }
    return 0;
}

void enableReadButton(QPushButton *button, bool enable, bool broadcast)
{
    button->setEnabled(enable && !broadcast);
}

} // namespace ProfilePages
