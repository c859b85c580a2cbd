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
// A chart drawn smaller than the text's width, to fit the rest of a page.
constexpr int ChartScaleProperty = QTextFormat::UserProperty + 4;
// How small a chart may be drawn to stay on its page instead of leaving the
// rest of it empty.
constexpr qreal SmallestChartScale = 0.75;
// The rows of a table kept with its header row, and so with its heading: a
// table of two or three rows is not cut.
constexpr int LeadRows = 3;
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
        // As wide as the text unless made smaller, the chart's proportions kept.
        const qreal room = doc->textWidth() > 0 ? doc->textWidth() : css.width() * scale;
        const qreal smaller = format.hasProperty(ChartScaleProperty)
                                  ? format.doubleProperty(ChartScaleProperty)
                                  : 1.0;
        return css * (room * smaller / css.width());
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
        // A chart made smaller to fit a page stays in the middle.
        QTextBlockFormat centred = cursor.blockFormat();
        centred.setAlignment(Qt::AlignHCenter);
        cursor.setBlockFormat(centred);
    }
}

// Qt's rich text leaves an empty paragraph after a table whose last cell has
// text, before the heading that follows; it would add a line and its margins
// above the heading. The heading takes its place.
void dropEmptyBlocksBeforeHeadings(QTextDocument *doc)
{
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QTextBlock next = block.next();
        if (block.length() > 1 || !next.isValid() || next.blockFormat().headingLevel() == 0
            || QTextCursor(block).currentFrame() != doc->rootFrame())
            continue;
        const QTextBlockFormat heading = next.blockFormat();
        QTextCursor cursor(block);
        cursor.deleteChar();
        cursor.setBlockFormat(heading);
        block = cursor.block();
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
    // The chart in a chart's block, else an invalid fragment.
    QTextFragment chart() const
    {
        for (auto it = block.begin(); block.isValid() && !it.atEnd(); ++it) {
            if (it.fragment().charFormat().objectType() == ChartObject)
                return it.fragment();
        }
        return QTextFragment();
    }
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

// The bottom of a table's first rows below its header rows, those that stay
// with the header row on its page (all of a short table), where the layout
// put them.
qreal leadBottom(QTextDocument *doc, QTextTable *table)
{
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    const int row = qMin(table->format().headerRowCount() + LeadRows - 1, table->rows() - 1);
    qreal bottom = 0;
    for (int column = 0; column < table->columns(); ++column) {
        const QTextTableCell cell = table->cellAt(row, column);
        // Block rectangles count from the top of the document.
        bottom = qMax(bottom,
                      layout->blockBoundingRect(cell.lastCursorPosition().block()).bottom());
    }
    return bottom;
}

// A chart that does not fit on the rest of its page is drawn smaller to fit
// there, down to SmallestChartScale of its size; true when it was.
bool fitChart(QTextDocument *doc, const Piece &piece)
{
    const QTextFragment chart = piece.chart();
    if (!chart.isValid() || piece.block.layout()->lineCount() == 0)
        return false;
    QTextCharFormat format = chart.charFormat();
    const qreal scale =
        format.hasProperty(ChartScaleProperty) ? format.doubleProperty(ChartScaleProperty) : 1.0;
    const QSizeF css(format.doubleProperty(ChartWidthProperty),
                     format.doubleProperty(ChartHeightProperty));
    const qreal full = doc->textWidth() * css.height() / css.width();
    // Measured where the chart's line would be without a page's end: Qt
    // moves a line that does not fit to the next page.
    const QTextBlockFormat block = piece.block.blockFormat();
    const qreal lineTop = piece.box.top() + block.topMargin();
    const qreal line = piece.block.layout()->lineAt(0).height();
    const qreal around = line - full * scale + block.bottomMargin() + 2;
    const qreal pageHeight = doc->pageSize().height();
    const qreal pageEnd = (int(piece.box.top() / pageHeight) + 1) * pageHeight;
    if (lineTop + line + around <= pageEnd)
        return false;
    const qreal fitting = (pageEnd - lineTop - around) / full;
    if (fitting < SmallestChartScale || fitting >= scale)
        return false;
    format.setProperty(ChartScaleProperty, fitting);
    QTextCursor cursor(doc);
    cursor.setPosition(chart.position());
    cursor.setPosition(chart.position() + 1, QTextCursor::KeepAnchor);
    cursor.setCharFormat(format);
    return true;
}

// A table whose last row ends a page would carry its bottom margin over to
// the next, where Qt draws its header row again above nothing. The margin
// goes; true when it did.
bool endsOnNextPage(QTextDocument *doc, const Piece &piece)
{
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    QTextTable *table = piece.table;
    qreal rows = 0;
    for (int column = 0; column < table->columns(); ++column) {
        const QTextTableCell cell = table->cellAt(table->rows() - 1, column);
        rows = qMax(rows, layout->blockBoundingRect(cell.lastCursorPosition().block()).bottom());
    }
    const qreal pageHeight = doc->pageSize().height();
    QTextTableFormat format = table->format();
    if (format.bottomMargin() == 0
        || int(rows / pageHeight) == int(piece.box.bottom() / pageHeight))
        return false;
    format.setBottomMargin(0);
    table->setFormat(format);
    return true;
}

void breakBefore(const Piece &piece)
{
    if (piece.table) {
        QTextTableFormat format = piece.table->format();
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        piece.table->setFormat(format);
    } else {
        QTextBlockFormat format = piece.block.blockFormat();
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        // Below a paragraph Qt would keep the margin at the page's top too.
        format.setTopMargin(0);
        QTextCursor(piece.block).setBlockFormat(format);
    }
}

// A table runs on over as many pages as it needs, its header row repeated on
// each (the page's <thead>), so that no page is left half empty for a table
// that would not fit below it. What must not be cut: a heading from its
// table's header row and first rows, and a table's header row from its first
// rows. Where they would be, the heading, or the table, starts the next page.
// A chart that would go to the next page is drawn smaller when that keeps it
// on its own.
void breakPages(QTextDocument *doc)
{
    const qreal pageHeight = doc->pageSize().height();
    // Each break moves what follows it, so the pieces are measured again
    // after each one.
    for (int at = 0;; ++at) {
        const QVector<Piece> all = pieces(doc);
        if (at >= all.size())
            return;
        const Piece &piece = all.at(at);
        if (piece.table && endsOnNextPage(doc, piece))
            continue;
        const Piece *next = at + 1 < all.size() ? &all.at(at + 1) : nullptr;
        // Measured from the end of the piece before: Qt moves a line that
        // would be cut to the next page by itself, but lower down than a
        // page break puts it.
        const qreal top = at > 0 ? all.at(at - 1).box.bottom() : piece.box.top();
        qreal keep = 0;
        if (piece.heading() && next)
            keep = next->table ? leadBottom(doc, next->table) : next->box.bottom();
        else if (piece.table && !(at > 0 && all.at(at - 1).heading()))
            keep = leadBottom(doc, piece.table);
        else if (piece.chart().isValid() && !fitChart(doc, piece))
            keep = piece.box.bottom();
        else
            continue;
        if (keep - top < pageHeight && crossesPage(top, keep, pageHeight))
            breakBefore(piece);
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
        dropEmptyBlocksBeforeHeadings(&doc);
        spaceHeadingsAndTables(&doc, writer.resolution() / 72.0);
        breakPages(&doc);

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
