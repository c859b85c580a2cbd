#pragma once
// A driver report saved to a file, as JSON, as an HTML page or as a PDF.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <functional>

namespace ReportFile {

enum class Format { Json, Html, Pdf };

// HTML for a name ending in .html or .htm (any case), PDF for .pdf, JSON
// otherwise.
Format formatOf(const QString &path);
// The file's bytes: indented JSON as `nelo-cli read --all --json` prints it,
// or the page of ReportHtml. The PDF needs Qt Gui and is made by
// ReportPdf::render; here it is empty.
QByteArray render(const QJsonObject &report, Format format);
// How a report becomes the bytes of its file (render, or ReportPdf::render).
using Renderer = std::function<QByteArray(const QJsonObject &report, Format format)>;
// Writes the whole file or nothing: a failed write leaves no cut-off report
// behind (nor changes a file that was there). Refuses a target that is there
// and is no regular file (see OutputTarget). On failure *error, when given,
// names the path and the reason.
bool write(const QString &path, const QByteArray &bytes, QString *error = nullptr);

} // namespace ReportFile
