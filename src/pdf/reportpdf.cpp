#include "pdf/reportpdf.h"

#include "core/report/reporthtml.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgRenderer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextObjectInterface>
#include <QTextTable>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <memory>

namespace ReportPdf {

namespace {

constexpr int ChartObject = QTextFormat::UserObject + 1;
constexpr int ChartSvgProperty = QTextFormat::UserProperty + 1;
constexpr int ChartWidthProperty = QTextFormat::UserProperty + 2;
constexpr int ChartHeightProperty = QTextFormat::UserProperty + 3;
// The charts' sizes are CSS pixels, 96 to the inch.
constexpr qreal CssDpi = 96;

// Draws a chart's SVG in the text flow, so that lines and labels stay vectors
// in the PDF.
class ChartObjectHandler : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    QSizeF intrinsicSize(QTextDocument *doc, int, const QTextFormat &format) override
    {
        const QPaintDevice *device = doc->documentLayout()->paintDevice();
        const qreal scale = device ? device->logicalDpiX() / CssDpi : 1.0;
        const QSizeF css(format.doubleProperty(ChartWidthProperty),
                         format.doubleProperty(ChartHeightProperty));
        // As wide as the text, the chart's proportions kept.
        const qreal room = doc->textWidth() > 0 ? doc->textWidth() : css.width() * scale;
        return css * (room / css.width());
    }
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int,
                    const QTextFormat &format) override
    {
        const QByteArray chart = format.property(ChartSvgProperty).toByteArray();
        // Qt's SVG renderer draws text as outlines in a PDF: the lines and
        // areas come from it, the labels are drawn here as text, so that the
        // PDF's text holds them.
        static const QRegularExpression textElement(QStringLiteral("<text[^>]*>[^<]*</text>"));
        QSvgRenderer svg(QString::fromUtf8(chart).remove(textElement).toUtf8());
        svg.render(painter, rect);

        const QSizeF box = svg.viewBoxF().size();
        if (box.isEmpty())
            return;
        painter->save();
        painter->translate(rect.topLeft());
        painter->scale(rect.width() / box.width(), rect.height() / box.height());
        QXmlStreamReader xml(chart);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement
                || xml.name() != QLatin1String("text"))
                continue;
            const QXmlStreamAttributes a = xml.attributes();
            const QPointF at(a.value("x").toDouble(), a.value("y").toDouble());
            QFont font(QStringLiteral("Arial"));
            font.setPixelSize(qMax(1, a.value("font-size").toInt()));
            const QString fill = a.value("fill").toString();
            const QString text = xml.readElementText();
            painter->save();
            painter->setFont(font);
            painter->setPen(fill.isEmpty() ? QColor(Qt::black) : QColor(fill));
            // The only transform the charts use: the y title turned by -90 degrees.
            if (a.value("transform").startsWith(QLatin1String("rotate(-90"))) {
                painter->translate(at);
                painter->rotate(-90);
                painter->translate(-at);
            }
            const qreal width = painter->fontMetrics().horizontalAdvance(text);
            qreal x = at.x();
            if (a.value("text-anchor") == QLatin1String("middle"))
                x -= width / 2;
            else if (a.value("text-anchor") == QLatin1String("end"))
                x -= width;
            painter->drawText(QPointF(x, at.y()), text);
            painter->restore();
        }
        painter->restore();
    }
};

// Puts the chart objects where the page has its chart images.
void placeCharts(QTextDocument *doc, const QJsonObject &report)
{
    QList<QPair<int, QTextImageFormat>> found;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextImageFormat image = fragment.charFormat().toImageFormat();
            if (image.isValid() && image.name().startsWith(ReportHtml::ChartScheme))
                found.append({fragment.position(), image});
        }
    }
    // From the end, so that earlier positions stay where they are.
    for (int i = found.size() - 1; i >= 0; --i) {
        const QString id = found.at(i).second.name().mid(ReportHtml::ChartScheme.size());
        const QJsonObject profile = report.value(id).toObject();
        const QString svg = id == QLatin1String("clo") ? ReportHtml::cloChart(profile)
                                                       : ReportHtml::stdChart(profile);
        QTextCharFormat chart;
        chart.setObjectType(ChartObject);
        chart.setProperty(ChartSvgProperty, svg.toUtf8());
        chart.setProperty(ChartWidthProperty, found.at(i).second.width());
        chart.setProperty(ChartHeightProperty, found.at(i).second.height());
        QTextCursor cursor(doc);
        cursor.setPosition(found.at(i).first);
        cursor.setPosition(found.at(i).first + 1, QTextCursor::KeepAnchor);
        cursor.insertText(QString(QChar::ObjectReplacementCharacter), chart);
    }
}

// A table that would run over a page's end starts on the next page, with the
// heading before it, unless it is longer than a page anyway.
void keepTablesWhole(QTextDocument *doc)
{
    const qreal pageHeight = doc->pageSize().height();
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    const QList<QTextFrame *> frames = doc->rootFrame()->childFrames();
    for (QTextFrame *frame : frames) {
        auto *table = qobject_cast<QTextTable *>(frame);
        if (!table)
            continue;
        // The heading of the table's section goes with it; a table right
        // after another one goes alone.
        QTextBlock before = doc->findBlock(table->firstPosition()).previous();
        while (before.isValid() && QTextCursor(before).currentTable() == table)
            before = before.previous();
        const bool heading = before.isValid() && !QTextCursor(before).currentTable();
        const QRectF box = layout->frameBoundingRect(table);
        const qreal top = heading ? layout->blockBoundingRect(before).top() : box.top();
        if (box.bottom() - top >= pageHeight
            || int(top / pageHeight) == int((box.bottom() - 1) / pageHeight))
            continue;
        if (!heading)
            before = doc->findBlock(table->firstPosition());
        QTextBlockFormat format = before.blockFormat();
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCursor(before).setBlockFormat(format);
    }
}

} // namespace

QByteArray document(const QJsonObject &report)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("nelo"));
        writer.setTitle(QStringLiteral("Driver report %1").arg(report.value("family").toString()));
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(16, 14, 16, 12), QPageLayout::Millimeter));
        const QRectF paper = writer.pageLayout().paintRectPixels(writer.resolution());
        const QFont footFont(QStringLiteral("Arial"), 8);
        const qreal footHeight = QFontMetricsF(footFont, &writer).height() * 2.5;

        QTextDocument doc;
        // The layout measures in the PDF's own units, and each page keeps
        // the room of its foot line.
        doc.documentLayout()->setPaintDevice(&writer);
        ChartObjectHandler charts;
        doc.documentLayout()->registerHandler(ChartObject, &charts);
        doc.setDocumentMargin(0);
        doc.setHtml(ReportHtml::page(report, ReportHtml::Flavour::Document));
        doc.setPageSize(QSizeF(paper.width(), paper.height() - footHeight));
        placeCharts(&doc, report);
        keepTablesWhole(&doc);

        QPainter painter(&writer);
        const qreal pageHeight = doc.pageSize().height();
        const int pages = doc.pageCount();
        for (int i = 0; i < pages; ++i) {
            if (i > 0)
                writer.newPage();
            painter.save();
            painter.translate(0, -i * pageHeight);
            // One device pixel short of the page, so that a line starting on
            // the next page is not drawn (clipped, but still text) on this one.
            doc.drawContents(&painter, QRectF(0, i * pageHeight, paper.width(), pageHeight - 1));
            painter.restore();
            painter.setFont(footFont);
            painter.setPen(QColor(0x55, 0x55, 0x55));
            const QRectF foot(0, paper.height() - footHeight, paper.width(), footHeight);
            painter.drawText(foot, Qt::AlignLeft | Qt::AlignBottom,
                             QCoreApplication::translate("ReportPdf", "Driver report %1")
                                 .arg(report.value("family").toString()));
            painter.drawText(foot, Qt::AlignRight | Qt::AlignBottom,
                             QCoreApplication::translate("ReportPdf", "Page %1 of %2")
                                 .arg(i + 1)
                                 .arg(pages));
        }
    }
    buffer.close();
    return bytes;
}

QByteArray render(const QJsonObject &report, ReportFile::Format format)
{
    if (format == ReportFile::Format::Pdf)
        return document(report);
    return ReportFile::render(report, format);
}

} // namespace ReportPdf

#include "reportpdf.moc"
