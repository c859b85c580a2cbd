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
class QCategoryAxis;
class QChartView;
class QLineSeries;
QT_CHARTS_END_NAMESPACE

namespace ProfilePages {

// Gives an axis the pages' label and title fonts and its title.
void styleAxis(QT_CHARTS_NAMESPACE::QAbstractAxis *axis, int labelPoints, const QString &title);

// A level axis whose labels sit on their own values.
QT_CHARTS_NAMESPACE::QCategoryAxis *levelAxis(const QList<int> &marks, const QString &title);

// Builds the view's chart from the drawn series, the time axis below and the
// level axis on the left; the view's previous chart goes.
void showChart(QT_CHARTS_NAMESPACE::QChartView *view, QT_CHARTS_NAMESPACE::QLineSeries *series,
               QT_CHARTS_NAMESPACE::QAbstractAxis *time,
               QT_CHARTS_NAMESPACE::QCategoryAxis *level);

// The number of the first step whose level lies above 100 %, which no level
// byte holds, or 0 when every step has its byte.
int stepAbove100(const QList<QSpinBox *> &percents);

// Broadcast way gets no answers: its read buttons stay off for good.
void enableReadButton(QPushButton *button, bool enable, bool broadcast);

} // namespace ProfilePages
