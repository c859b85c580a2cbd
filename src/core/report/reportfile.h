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
// and is no regular file (see OutputTarget).
bool write(const QString &path, const QByteArray &bytes);
// False when a file cannot be written at `path` (no such folder, no right to
// write there, a folder, FIFO or device of that name); leaves everything as
// it was.
bool canWrite(const QString &path);

} // namespace ReportFile
