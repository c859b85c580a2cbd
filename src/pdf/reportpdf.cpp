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
#include <QVector>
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

// The parts of the page's top frame in order: each block (a heading, a
// paragraph, a chart) and each table, with where the layout put it.
struct Piece
{
    QTextBlock block; // a block of the top frame, else invalid
    QTextTable *table = nullptr;
    QRectF box;
    bool heading() const { return block.isValid() && block.blockFormat().headingLevel() == 2; }
};

QVector<Piece> pieces(QTextDocument *doc)
{
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    QVector<Piece> out;
    for (auto it = doc->rootFrame()->begin(); !it.atEnd(); ++it) {
        Piece piece;
        if (QTextFrame *frame = it.currentFrame()) {
            piece.table = qobject_cast<QTextTable *>(frame);
            if (!piece.table)
                continue;
            piece.box = layout->frameBoundingRect(frame);
        } else {
            piece.block = it.currentBlock();
            // The empty blocks Qt keeps between tables take no room.
            if (piece.block.length() <= 1 && !piece.heading())
                continue;
            piece.box = layout->blockBoundingRect(piece.block);
        }
        out.append(piece);
    }
    return out;
}

// Spacing in points as the page's style sheet gives it for a browser: Qt's
// rich text reads the style's lengths as device pixels, which on a 300 dpi
// PDF would leave a heading touching the table above it.
void spaceHeadingsAndTables(QTextDocument *doc, qreal dotsPerPoint)
{
    for (auto it = doc->rootFrame()->begin(); !it.atEnd(); ++it) {
        if (auto *table = qobject_cast<QTextTable *>(it.currentFrame())) {
            QTextTableFormat format = table->format();
            format.setBottomMargin(6 * dotsPerPoint);
            table->setFormat(format);
        } else if (!it.currentFrame() && it.currentBlock().blockFormat().headingLevel() == 2) {
            QTextBlockFormat format = it.currentBlock().blockFormat();
            format.setTopMargin(14 * dotsPerPoint);
            format.setBottomMargin(4 * dotsPerPoint);
            QTextCursor(it.currentBlock()).setBlockFormat(format);
        }
    }
}

bool crossesPage(qreal top, qreal bottom, qreal pageHeight)
{
    return int(top / pageHeight) != int((bottom - 1) / pageHeight);
}

// A section starts on a new page when it would run over a page's end and
// fits on one: its heading, its tables and its chart together. A section
// longer than a page keeps its heading with its first table, or, when that
// table is longer than a page too, with the table's first row. A table later
// in a section that would be cut goes to the next page by itself.
void keepSectionsTogether(QTextDocument *doc)
{
    const qreal pageHeight = doc->pageSize().height();
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    // Each break moves what follows it, so the pieces are measured again
    // after each one.
    for (int at = 0;; ++at) {
        const QVector<Piece> all = pieces(doc);
        if (at >= all.size())
            return;
        const Piece &piece = all.at(at);
        if (piece.heading()) {
            int end = at + 1;
            while (end < all.size() && !all.at(end).heading())
                ++end;
            const qreal top = piece.box.top();
            const qreal whole = all.at(end - 1).box.bottom();
            int first = at + 1;
            while (first < end && !all.at(first).table)
                ++first;
            qreal keep = whole;
            if (whole - top >= pageHeight) {
                keep = first < end ? all.at(first).box.bottom() : piece.box.bottom();
                if (keep - top >= pageHeight && first < end) {
                    const QTextTableCell cell = all.at(first).table->cellAt(0, 0);
                    // Block rectangles count from the top of the document.
                    keep = layout->blockBoundingRect(cell.firstCursorPosition().block()).bottom();
                }
            }
            if (keep - top < pageHeight && crossesPage(top, keep, pageHeight)) {
                QTextBlockFormat format = piece.block.blockFormat();
                format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                QTextCursor(piece.block).setBlockFormat(format);
            }
        } else if (piece.table && at > 0 && !all.at(at - 1).heading()) {
            if (piece.box.height() < pageHeight
                && crossesPage(piece.box.top(), piece.box.bottom(), pageHeight)) {
                QTextTableFormat format = piece.table->format();
                format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                piece.table->setFormat(format);
            }
        }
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
        spaceHeadingsAndTables(&doc, writer.resolution() / 72.0);
        keepSectionsTogether(&doc);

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
