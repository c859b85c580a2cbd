// The add-on window's Save report: everything the driver
// holds, read by a worker and saved as JSON or as an HTML page for a service case.

#include "addon/addonfunctions.h"

#include "common/familytable.h"
#include "common/prompts.h"
#include "link/uartdrv.h"

#include <QAction>
#include <QDateTime>
#include <QProgressDialog>
#include <QToolBar>

using W = windowaddonfunctions;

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
    const QString suggested =
        QStringLiteral("report_%1_%2.json")
            .arg(QString::fromLatin1(family ? family->name : "driver"),
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm")));
    const QString path = m_prompts.saveFile(this, tr("Save report"), suggested,
                                            tr("JSON report (*.json);;HTML report (*.html)"));
    if (path.isEmpty())
        return;
    if (!family) {
        showStatus(tr("Save report failed."));
        return;
    }
    showStatus(tr("Saving report..."));
    link.setOperation(tr("Saving report..."));
    m_saveReport->setEnabled(false);

    // The read takes about a minute; the operator sees it go and may stop it.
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
        new ThreadSaveReport(link, family->family, link.portEntry().trimmed(), path),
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
    if (!m_threadSaveReport.take(sender()))
        return;
    // A cancelled report has written nothing, which is no saved report either.
    showStatus(result == ThreadSaveReport::Written ? tr("Save report successfully.")
                                                   : tr("Save report failed."));
    stopReportWorker();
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
