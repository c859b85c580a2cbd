#pragma once
// What the constant lumen output and smart timer dim pages share: their chart
// frame, the level check of their steps and the rule of their read buttons.

#include <QList>
#include <QString>
#include <QtCharts/QChartGlobal>

class QPushButton;
class QSpinBox;

QT_CHARTS_BEGIN_NAMESPACE
class QAbstractAxis;
class QChartView;
class QLineSeries;
QT_CHARTS_END_NAMESPACE

namespace ProfilePages {

// Shows a page's profile: the time axis gets the pages' fonts and its title,
// and the output level axis is marked at levelMarks.
void showProfile(QT_CHARTS_NAMESPACE::QChartView *view,
                 QT_CHARTS_NAMESPACE::QLineSeries *series,
                 QT_CHARTS_NAMESPACE::QAbstractAxis *time, int timeLabelPoints, const QString &timeTitle, const QList<int> &levelMarks);

// The number of the first step whose level lies above 100 %, which no level
// byte holds, or 0 when every step has its byte.
int stepAbove100(const QList<QSpinBox *> &percents);

// Broadcast way gets no answers: its read buttons stay off for good.
void enableReadButton(QPushButton *button, bool enable, bool broadcast);

} // namespace ProfilePages
