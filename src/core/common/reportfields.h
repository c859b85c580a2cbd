#pragma once
// What a technician writes on a driver report besides what the driver holds.

#include <QString>

struct ReportFields
{
    QString customer;
    QString site;
    QString technician;
    QString note;
};
