// The add-on window's Save report: everything the driver holds, read by a
// worker and saved as JSON, an HTML page or a PDF for a service case, with
// the handover fields the operator gives.

#include "ui/addon/addonfunctions.h"

#include "core/common/familytable.h"
#include "core/common/outputtarget.h"
#include "core/link/programsettings.h"
#include "ui/common/prompts.h"
#include "core/link/uartdrv.h"
#include "core/report/reportfile.h"
#include "pdf/reportpdf.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QToolBar>

using W = windowaddonfunctions;

namespace {

// The last customer, site and technician are kept in the program's own
// settings, so that the next report of the same job starts from them; a note
// belongs to one driver and starts empty.
ReportFields lastReportFields()
{
    ProgramSettings settings;
    return {settings.value(QStringLiteral("report/customer")).toString(),
            settings.value(QStringLiteral("report/site")).toString(),
            settings.value(QStringLiteral("report/technician")).toString(), QString()};
}

void rememberReportFields(const ReportFields &fields)
{
    ProgramSettings settings;
    settings.setValue(QStringLiteral("report/customer"), fields.customer);
    settings.setValue(QStringLiteral("report/site"), fields.site);
    settings.setValue(QStringLiteral("report/technician"), fields.technician);
    // Earlier versions kept the note as well.
    settings.remove(QStringLiteral("report/note"));
}

// The report types of the file dialog, in its order, with their suffixes.
struct ReportType
{
    ReportFile::Format format;
    const char *suffix;
    const char *filter;
};

const ReportType ReportTypes[] = {
    {ReportFile::Format::Json, "json", QT_TRANSLATE_NOOP("windowaddonfunctions",
                                                         "JSON report (*.json)")},
    {ReportFile::Format::Html, "html", QT_TRANSLATE_NOOP("windowaddonfunctions",
                                                         "HTML report (*.html)")},
    {ReportFile::Format::Pdf, "pdf", QT_TRANSLATE_NOOP("windowaddonfunctions",
                                                       "PDF report (*.pdf)")},
};

// The type of the last saved report (JSON before the first).
const ReportType &lastReportType()
{
    ProgramSettings settings;
    const QString suffix = settings.value(QStringLiteral("report/type")).toString();
    for (const ReportType &type : ReportTypes) {
        if (suffix == QLatin1String(type.suffix))
            return type;
    }
    return ReportTypes[0];
}

void rememberReportType(const QString &path)
{
    const ReportFile::Format format = ReportFile::formatOf(path);
    for (const ReportType &type : ReportTypes) {
        if (type.format == format) {
            ProgramSettings settings;
            settings.setValue(QStringLiteral("report/type"), QString::fromLatin1(type.suffix));
        }
    }
}

} // namespace

void windowaddonfunctions::buildReportAction()
{
    m_saveReport = m_toolBar->addAction(tr("Save report"));
    m_saveReport->setObjectName(QStringLiteral("actionSaveReport"));
    m_saveReport->setToolTip(tr("Read everything the driver holds and save it as a report"));
    connect(m_saveReport, &QAction::triggered, this, &W::slot_SaveReport);
    growForToolBar();
}

void windowaddonfunctions::growForToolBar()
{
    // The form's size leaves the tabs no room to spare: the window grows by
    // the bar (once, with its buttons on it), or the tab pages would overlap
    // the status line.
    if (m_toolBarGrown)
        return;
    m_toolBarGrown = true;
    m_toolBar->ensurePolished();
    resize(width(), height() + m_toolBar->sizeHint().height());
}

void W::slot_SaveReport()
{
    const FamilyInfo *family = familyOfGuiType(GUIType);
    // The dialog starts with the type of the last report.
    const ReportType &type = lastReportType();
    const QString suggested =
        QStringLiteral("report_%1_%2.%3")
            .arg(QString::fromLatin1(family ? family->name : "driver"),
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm")),
                 QString::fromLatin1(type.suffix));
    QStringList filters;
    for (const ReportType &t : ReportTypes)
        filters.append(tr(t.filter));
    QString selected = tr(type.filter);
    QString path = m_prompts.saveFile(this, tr("Save report"), suggested,
                                      filters.join(QStringLiteral(";;")), &selected);
    if (path.isEmpty())
        return;
    // A name without an extension is saved as the type left selected in the
    // dialog, not as JSON behind an HTML or PDF filter.
    if (QFileInfo(path).suffix().isEmpty()) {
        for (const ReportType &t : ReportTypes) {
            if (selected == tr(t.filter))
                path += QLatin1Char('.') + QLatin1String(t.suffix);
        }
    }
    // Found out before the minute of reading: the report is written beside
    // the target and renamed over it, which would replace a FIFO or a device.
    if (!OutputTarget::refusal(path).isEmpty()) {
        m_prompts.notice(this, Prompts::NoticeKind::Warning, tr("Save report"),
                         tr("%1 is not a regular file: the report is saved only into a "
                            "regular file.")
                             .arg(QDir::toNativeSeparators(path)));
        showStatus(tr("Save report failed."));
        return;
    }
    // Nor is the driver read for a file that cannot be written: no such
    // folder, no right to write there, a read-only or full disk.
    const QString problem = OutputTarget::writeProblem(path);
    if (!problem.isEmpty()) {
        reportNotSaved(problem);
        return;
    }
    ReportFields fields = lastReportFields();
    if (!m_prompts.reportFields(this, &fields))
        return;
    rememberReportFields(fields);
    rememberReportType(path);
    if (!family) {
        showStatus(tr("Save report failed."));
        return;
    }
    showStatus(tr("Saving report..."));
    link.setOperation(tr("Saving report..."));
    m_saveReport->setEnabled(false);

    // The read takes about 40 seconds; the operator sees it go and may stop it.
    auto *progress = new QProgressDialog(tr("Reading the driver for the report..."),
                                         tr("Cancel"), 0, 0, this);
    progress->setObjectName(QStringLiteral("reportProgress"));
    progress->setWindowTitle(tr("Save report"));
    progress->setWindowModality(Qt::WindowModal);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(0);
    // The Cancel button, Escape and closing the dialog all cancel.
    connect(progress, &QProgressDialog::canceled, this, [this] {
        if (m_threadSaveReport)
            m_threadSaveReport->requestInterruption();
    });
    m_reportProgress = progress;
    progress->setValue(0);

    m_threadSaveReport.start(
        new ThreadSaveReport(link, family->family, link.portName(), path, fields,
                             &ReportPdf::render),
        &ThreadSaveReport::SigProgress, this, &W::slot_ThreadSaveReportProgress,
        &ThreadSaveReport::SigReportResult, &W::slot_ThreadSaveReport);
}

void W::slot_ThreadSaveReportProgress(int done, int total)
{
    if (!m_threadSaveReport.isCurrent(sender()) || !m_reportProgress
        || m_threadSaveReport->isInterruptionRequested())
        return;
    m_reportProgress->setMaximum(total);
    m_reportProgress->setValue(done);
}

void W::slot_ThreadSaveReport(int result)
{
    ThreadSaveReport *worker = m_threadSaveReport.take(sender());
    if (!worker)
        return;
    const QString error = worker->error();
    // A cancelled report has written nothing, which is no saved report either.
    showStatus(result == ThreadSaveReport::Written ? tr("Save report successfully.")
                                                   : tr("Save report failed."));
    stopReportWorker();
    if (result == ThreadSaveReport::WriteFailed)
        reportNotSaved(error);
}

void windowaddonfunctions::reportNotSaved(const QString &problem)
{
    showStatus(tr("Save report failed."));
    m_prompts.notice(this, Prompts::NoticeKind::Warning, tr("Save report"),
                     tr("The report was not saved.\n%1").arg(QDir::toNativeSeparators(problem)));
}

void windowaddonfunctions::stopReportWorker()
{
    m_threadSaveReport.stop();
    if (m_reportProgress) {
        m_reportProgress->hide();
        m_reportProgress->deleteLater();
    }
    m_saveReport->setEnabled(CommState == 0);
}
