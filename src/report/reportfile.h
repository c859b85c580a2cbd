#pragma once
// A driver report saved to a file, as JSON or as an HTML page.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace ReportFile {

enum class Format { Json, Html };

// HTML for a name ending in .html or .htm (any case), JSON otherwise.
Format formatOf(const QString &path);
// The file's bytes: indented JSON as `nelo-cli read --all --json` prints it,
// or the page of ReportHtml.
QByteArray render(const QJsonObject &report, Format format);
// Writes the whole file or nothing: a failed write leaves no cut-off report
// behind (nor changes a file that was there).
bool write(const QString &path, const QByteArray &bytes);
// False when a file cannot be written at `path` (no such folder, no right to
// write there, a folder of that name); leaves everything as it was.
bool canWrite(const QString &path);

} // namespace ReportFile
