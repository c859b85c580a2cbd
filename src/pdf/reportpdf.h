#pragma once
// A driver report as a PDF on A4 portrait, made with Qt's own PDF writer:
// the page of ReportHtml laid out by Qt's rich text, page numbers at the
// foot, and the two profile charts drawn from their SVG as vector graphics.
// Needs a QGuiApplication (fonts); the offscreen platform will do.

#include "core/report/reportfile.h"

#include <QByteArray>
#include <QJsonObject>

namespace ReportPdf {

// The PDF file's bytes.
QByteArray document(const QJsonObject &report);
// ReportFile::render with the PDF as well: a ReportFile::Renderer.
QByteArray render(const QJsonObject &report, ReportFile::Format format);

} // namespace ReportPdf
