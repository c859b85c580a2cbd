#pragma once
// Worker of the add-on window's Save report: reads everything the driver
// holds and writes the report file.

#include "core/common/familytable.h"
#include "core/common/reportfields.h"
#include "core/report/reportfile.h"

#include <QJsonObject>
#include <QThread>

class UARTSerial;

// Reads the whole driver as `nelo-cli read --all` does and saves the report.
class ThreadSaveReport : public QThread
{
    Q_OBJECT
public:
    enum Result { Written, WriteFailed, Cancelled };

    // `render` makes the file's bytes (ReportFile::render, or the PDF's
    // renderer where Qt Gui is linked); `fields` go into the heading.
    ThreadSaveReport(UARTSerial &link, DriverFamily family, const QString &port,
                     const QString &path, const ReportFields &fields,
                     ReportFile::Renderer render, QObject *parent = nullptr);

    // The report as written; complete once SigReportResult has come.
    QJsonObject report() const { return m_report; }
    // Why the file was not written (path and reason); complete with a
    // WriteFailed result.
    QString error() const { return m_error; }

signals:
    // After each part of the read: parts done of total.
    void SigProgress(int done, int total);
    // The last act of the run. An interrupted run writes nothing and ends
    // Cancelled.
    void SigReportResult(int result);

protected:
    void run() override;

private:
    UARTSerial &CurrentSerial;
    const DriverFamily m_family;
    const QString m_port;
    const QString m_path;
    const ReportFields m_fields;
    const ReportFile::Renderer m_render;
    QJsonObject m_report;
    QString m_error;
};
