/*
 * Picks a report's format from its file name, turns the JSON into that format's bytes and saves
 * them in one step, so that a failure leaves the target as it was.
 */
#include "core/report/reportfile.h"

#include "core/common/outputtarget.h"
#include "core/report/reporthtml.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

namespace ReportFile {

Format formatOf(const QString &path)
{
    if (path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return Format::Pdf;
    return path.endsWith(QLatin1String(".html"), Qt::CaseInsensitive)
                   || path.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive)
               ? Format::Html
               : Format::Json;
}

QByteArray render(const QJsonObject &report, Format format)
{
    if (format == Format::Html)
        return ReportHtml::page(report).toUtf8();
    if (format == Format::Pdf)
        return QByteArray();
    return QJsonDocument(report).toJson(QJsonDocument::Indented);
}

bool write(const QString &path, const QByteArray &bytes, QString *error)
{
    QString problem = OutputTarget::refusal(path);
    // The rename would put the report where a FIFO or a device node was.
    if (problem.isEmpty()) {
        QSaveFile file(path);
        // A write of fewer bytes than asked counts as a failure too; only commit() renames the
        // temporary file to path.
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()
            && file.commit())
            return true;
        // The text is taken before cancelWriting(), which sets an error of its own; the commit()
        // after it then only discards the temporary file.
        problem = path + QStringLiteral(": ") + file.errorString();
        file.cancelWriting();
        file.commit();
    }
    if (error)
        *error = problem;
    return false;
}

} // namespace ReportFile
