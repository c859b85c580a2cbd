/*
 * Does a report's whole job in one pass on a worker thread: read the driver, build the report,
 * render it to bytes, write them. Progress and a single final result leave as signals, while the
 * report and the error text stay in members to be fetched after that result.
 */
#include "core/report/threadsavereport.h"

#include "core/report/reportfile.h"
#include "core/report/settingsreport.h"

#include <QDateTime>

ThreadSaveReport::ThreadSaveReport(UARTSerial &link, DriverFamily family, const QString &port,
                                   const QString &path, const ReportFields &fields,
                                   ReportFile::Renderer render, QObject *parent)
    : QThread(parent),
      CurrentSerial(link),
      m_family(family),
      m_port(port),
      m_path(path),
      m_fields(fields),
      m_render(std::move(render))
{
}

void ThreadSaveReport::run()
{
    // The report is dated when its read starts.
    const QDateTime started = QDateTime::currentDateTime();
    SettingsReport::Watch watch;
    watch.stop = [this] { return isInterruptionRequested(); };
    watch.step = [this](int done, int total) { emit SigProgress(done, total); };
    bool allRead = true;
    // Failed values do not end the run: allRead is not consulted here.
    const QJsonObject all = SettingsReport::readAll(CurrentSerial, m_family, m_port, &allRead,
                                                    SettingsReport::BankReads::Fast, watch);
    // A stopped read returns a partial object, so this check has to come before a report is built
    // from it.
    if (isInterruptionRequested()) {
        emit SigReportResult(Cancelled);
        return;
    }
    m_report = SettingsReport::report(all, started, SettingsReport::programVersion(), m_fields);
    const QByteArray bytes = m_render(m_report, ReportFile::formatOf(m_path));
    // No renderer for the format (a PDF without Qt Gui) is no report either.
    if (bytes.isEmpty()) {
        m_error = m_path + tr(": no writer for this type of report");
        emit SigReportResult(WriteFailed);
        return;
    }
    emit SigReportResult(ReportFile::write(m_path, bytes, &m_error) ? Written : WriteFailed);
}
