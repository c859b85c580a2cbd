/*
 * Runs the read and write buttons of a page's memory-bank items from the shared item table. The
 * constructor makes a row for each matching entry and ties its buttons to read() or write(). From
 * there an item is either exchanged as one byte in the window's thread, or handed to a worker
 * whose result returns through workerReported() to report(). That finds the row by the sender,
 * shows the outcome and enables the row's buttons. The awaited flag of each job keeps a second
 * worker from starting until the report arrives or stop() clears it.
 */
#include "ui/addon/bankpage.h"

#include "ui/addon/addonfunctions.h"
#include "core/addon/bankbytesreadthread.h"
#include "core/addon/bankbyteswritethread.h"
#include "core/addon/banknumberreadthread.h"
#include "core/addon/banknumberwritethread.h"
#include "core/addon/diagnosticsbanks.h"
#include "core/addon/energybank.h"
#include "core/addon/luminairebank.h"
#include "core/addon/membankio.h"
#include "core/addon/numbertext.h"
#include "ui/common/prompts.h"
#include "core/link/uartdrv.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include <algorithm>

using BankAccess::Done;

namespace {

// The box title of a refused or advised-against entry, in the window's context.
const char *const TipTitle = QT_TRANSLATE_NOOP("windowaddonfunctions", "Tip");

// The largest value one bank location holds. Entries are compared with it before they are narrowed
// to quint8, where 300 would turn into 44.
constexpr quint64 ByteMax = 255;

// Energy and Text values get their own display in showRead(). They are listed here without a
// default, so that a compiler can warn when a new format is left out.
QString shown(const BankItem &item, quint64 stored)
{
    switch (item.format) {
    case BankFormat::Tenths:
        return NumberText::tenths(stored);
    case BankFormat::Hundredths:
        return NumberText::hundredths(stored);
    case BankFormat::Minus60:
        return NumberText::minus60(int(stored));
    case BankFormat::Plain:
    case BankFormat::Energy:
    case BankFormat::Text:
        break;
    }
    return QString::number(stored);
}

// The byte stored for an entered number under the item's rule; above 255 it
// does not fit and is not sent.
quint64 storedByte(const BankItem &item, quint64 entered)
{
    switch (item.entry) {
    case EntryRule::LowByte:
        return quint64(Diagnostics::usefulLifeByte(entered));
    case EntryRule::OffsetByte:
        return quint64(Diagnostics::referenceTemperatureByte(entered));
    default:
        return entered;
    }
}

QString text(const char *source) { return BankItems::text(source); }

} // namespace

// Entries without a field name get no row. The rows and button handlers keep references into
// BankItems::Table, so its entries must stay in place as long as the page lives.
BankPage::BankPage(const Frame &frame, std::initializer_list<int> banks)
    : QObject(&frame.window), m_frame(frame)
{
    for (const BankItem &item : BankItems::Table) {
        if (item.widgets.field && std::find(banks.begin(), banks.end(), item.bank) != banks.end())
            addRow(item);
    }
}

void BankPage::addRow(const BankItem &item)
{
    const BankWidgets &names = item.widgets;
    // The names in the table have to match the object names in the form; a renamed widget is
    // caught by the assertion only in builds that keep assertions.
    QWidget *field = m_frame.page->findChild<QWidget *>(QLatin1String(names.field));
    Q_ASSERT_X(field, "BankPage::addRow", names.field);
    QList<QPushButton *> buttons;
    using Operation = void (BankPage::*)(const BankItem &);
    const auto bind = [&](const char *name, Operation operation) {
        // An item may lack one of the two buttons, and its name is then null.
        if (!name)
            return;
        auto *button = m_frame.page->findChild<QPushButton *>(QLatin1String(name));
        Q_ASSERT_X(button, "BankPage::addRow", name);
        // Every push button starts its operation on release, once.
        connect(button, &QPushButton::released, this,
                [this, &item, operation] { (this->*operation)(item); });
        // Only rows with holdButtons have their buttons disabled during an operation. For the
        // others the list stays empty, setButtons() does nothing, and busy() alone stops a second
        // worker.
        if (names.holdButtons)
            buttons.append(button);
    };
    bind(names.readButton, &BankPage::read);
    bind(names.writeButton, &BankPage::write);
    m_rows.push_back(std::unique_ptr<Row>(new Row{item, field, buttons, {}, {}, {}}));
}

// Rows are found by the address of the table entry, so a caller must pass the entry itself; an
// equal copy finds nothing.
BankPage::Row *BankPage::row(const BankItem &item)
{
    for (const auto &r : m_rows) {
        if (&r->item == &item)
            return r.get();
    }
    // A row of another page: the window's forward named the wrong page.
    Q_ASSERT_X(false, "BankPage::row", item.key);
    return nullptr;
}

// Gives a row a holder kept outside it and its own way to make the reader. What makeReader returns
// must be a BankNumberReadThread or a BankBytesReadThread, because showRead() casts to one of the
// two.
void BankPage::readWith(const BankItem &item, LatestWorker<BankThread> *holder,
                        std::function<BankThread *()> makeReader)
{
    if (Row *r = row(item)) {
        r->read.held = holder;
        r->makeReader = std::move(makeReader);
    }
}

void BankPage::workerReported(int result) { report(sender(), result); }

void BankPage::showStatus(const QString &status)
{
    m_frame.status->setText(status);
    // A read in the window's thread blocks it; paint the progress text first.
    m_frame.status->repaint();
}

// A refused entry always ends up in the status label, so it never claims a
// write that did not happen; some items tell it in a box as well.
void BankPage::notice(const QString &message, bool inBox)
{
    showStatus(message);
    if (inBox)
        m_frame.prompts.notice(&m_frame.window, Prompts::NoticeKind::Information, text(TipTitle),
                               message);
}

void BankPage::setButtons(const Row &row, bool enable)
{
    for (QPushButton *b : row.buttons)
        b->setEnabled(enable);
}

// A repeated press while the report is still due shows the progress text again and starts nothing.
// The read and the write of a row are checked separately, so one does not hold back the other.
bool BankPage::busy(const Job &job, const char *progress)
{
    if (!job.awaited)
        return false;
    if (progress)
        showStatus(text(progress));
    return true;
}

void BankPage::begin(const Row &row, const BankTexts &texts)
{
    // The communication log names the frames after the progress text, or,
    // for an item that shows none, after its failure text ("Read CRI
    // failed." names "Read CRI").
    QString name;
    if (texts.progress) {
        name = text(texts.progress);
        showStatus(name);
    } else if (texts.failure) {
        name = text(texts.failure);
        const QString failed = text("failed.");
        // Both texts are translated, so the ending is cut only where the translated failure text
        // really ends with the translated word; otherwise the whole text becomes the name.
        if (name.endsWith(failed))
            name.chop(failed.size());
        name = name.trimmed();
    }
    // An item with neither text sets an empty name, which keeps its frames from carrying the name
    // of the operation before.
    m_frame.link.setOperation(name);
    // From here each way out must enable the buttons again, either directly or through the report
    // of a launched worker.
    setButtons(row, false);
}

void BankPage::launch(Job &job, BankThread *fresh)
{
    // report() passes over jobs that are not awaited, so without this flag the result would be
    // dropped and the buttons would stay disabled.
    job.awaited = true;
    job.worker().start(fresh, &BankThread::SigReadResultType, this, &BankPage::workerReported);
}

// Fills value for the caller only when it returns true. After a refusal the message is already
// shown, but enabling the buttons is left to the caller.
bool BankPage::takeNumber(const Row &row, quint64 *value)
{
    switch (NumberText::parseDecimal(static_cast<QLineEdit *>(row.field)->text(), value)) {
    case NumberText::Entry::Ok:
        return true;
    case NumberText::Entry::NotDecimal:
        notice(text(row.item.refusal), row.item.refusalInBox);
        return false;
    case NumberText::Entry::TooLarge:
        // Wrapping it would write some other number without a word.
        notice(text(BankItems::TooLarge), row.item.refusalInBox);
        return false;
    }
    return false;
}

// ---------------------------------------------------------------- reads

void BankPage::read(const BankItem &item)
{
    Row *r = row(item);
    if (!r)
        return;
    if (item.byWorker())
        readByWorker(*r);
    else
        readByte(*r);
}

void BankPage::readByWorker(Row &row)
{
    if (busy(row.read, row.item.read.progress))
        return;
    begin(row, row.item.read);
    BankThread *reader = nullptr;
    // A reader set by readWith() goes before the two general ones.
    if (row.makeReader)
        reader = row.makeReader();
    else if (row.item.asBytes())
        reader = new BankBytesReadThread(m_frame.link, row.item, this);
    else
        reader = new BankNumberReadThread(m_frame.link, row.item, this);
    launch(row.read, reader);
}

void BankPage::readByte(Row &row)
{
    const BankTexts &texts = row.item.read;
    begin(row, texts);
    const int byte = MemBankIO::readByte(m_frame.link, row.item.bank, row.item.location);
    // The failure code has to be ruled out before the cast to quint64, or it would be shown as a
    // reading. The field keeps its former content on failure.
    if (byte == UARTSerial::ReadFailed) {
        showStatus(text(texts.failure));
    } else {
        static_cast<QLineEdit *>(row.field)->setText(shown(row.item, quint64(byte)));
        showStatus(text(texts.success));
    }
    setButtons(row, true);
}

void BankPage::showRead(Row &row, BankThread *worker, int result)
{
    const BankTexts &texts = row.item.read;
    if (result != Done) {
        showStatus(text(texts.failure));
        return;
    }
    // The cast gives null for a reader of another type, which is then taken as a byte reader
    // below.
    if (auto *number = qobject_cast<BankNumberReadThread *>(worker)) {
        static_cast<QLineEdit *>(row.field)->setText(shown(row.item, number->readResult()));
        showStatus(text(texts.success));
        return;
    }
    const QVector<int> bytes = static_cast<BankBytesReadThread *>(worker)->readResult();
    if (row.item.format == BankFormat::Energy) {
        showStatus(text(texts.success));
        static_cast<QLineEdit *>(row.field)->setText(EnergyBank::valueText(bytes));
        return;
    }
    const LuminaireBank::DecodedText decoded = LuminaireBank::decodeText(bytes);
    // The notice about dropped characters takes the place of the success text, while the remaining
    // text is still shown.
    showStatus(decoded.droppedNonAscii ? text(BankItems::DroppedNonAscii) : text(texts.success));
    static_cast<QTextEdit *>(row.field)->setPlainText(decoded.text);
}

void BankPage::report(const QObject *sender, int result)
{
    for (const auto &r : m_rows) {
        for (Job *job : {&r->read, &r->write}) {
            // A worker that was replaced or stopped is no longer current in any job, so its late
            // report falls through the loops and changes neither text nor buttons.
            if (!job->awaited || !job->worker().isCurrent(sender))
                continue;
            BankThread *worker = job->worker().take(sender);
            // Cleared together with taking the worker, so the next press of the button can start a
            // new one.
            job->awaited = false;
            if (job == &r->read) {
                showRead(*r, worker, result);
            } else {
                const BankTexts &texts = r->item.write;
                showStatus(text(result == Done ? texts.success : texts.failure));
            }
            setButtons(*r, true);
            return;
        }
    }
}

// ---------------------------------------------------------------- writes

void BankPage::write(const BankItem &item)
{
    Row *r = row(item);
    if (!r || !item.writable())
        return;
    if (!item.byWorker())
        writeByte(*r);
    else if (item.format == BankFormat::Text)
        writeText(*r);
    else
        writeNumber(*r);
}

void BankPage::writeNumber(Row &row)
{
    if (busy(row.write, row.item.write.progress))
        return;
    // The progress text comes before the entry is checked, so that a refusal replaces it in the
    // status label and is what the operator is left with.
    begin(row, row.item.write);
    quint64 value = 0;
    if (!takeNumber(row, &value)) {
        setButtons(row, true);
        return;
    }
    launch(row.write, new BankNumberWriteThread(m_frame.link, row.item, value, this));
}

void BankPage::writeText(Row &row)
{
    if (busy(row.write, row.item.write.progress))
        return;
    begin(row, row.item.write);
    const QString entered = static_cast<QTextEdit *>(row.field)->toPlainText();
    // The same block serves the check and the encoding, so both go by the same limits.
    const MemBankIO::TextBlock block = BankItems::textBlock(row.item);
    switch (LuminaireBank::checkText(entered, block)) {
    case LuminaireBank::TextFit::NotAscii:
        showStatus(text(row.item.refusal));
        setButtons(row, true);
        return;
    case LuminaireBank::TextFit::TooLong:
        // The text is cut to its block, and written.
        showStatus(text(row.item.advice));
        break;
    case LuminaireBank::TextFit::Fits:
        break;
    }
    launch(row.write, new BankBytesWriteThread(m_frame.link, row.item,
                                               LuminaireBank::encodeText(entered, block), this));
}

// A single byte, written in the window's thread.
void BankPage::writeByte(Row &row)
{
    const BankItem &item = row.item;
    begin(row, item.write);
    quint64 value = 0;
    if (!takeNumber(row, &value)) {
        setButtons(row, true);
        return;
    }
    // The limit applies to the converted byte, while the advised range further down is compared
    // with the number as entered.
    const quint64 stored = storedByte(item, value);
    if (stored > ByteMax) {
        // A cut byte would store some other value, and the answer could never match.
        showStatus(text(item.outOfRange));
        setButtons(row, true);
        return;
    }
    // Outside the advised range the value is only advised against, and still written.
    if (item.advice && (value < quint64(item.adviseLow) || value > quint64(item.adviseHigh)))
        m_frame.prompts.notice(&m_frame.window, Prompts::NoticeKind::Information,
                               text(TipTitle), text(item.advice));
    // The value is at most 255 by now, so the cast loses nothing. The call blocks the window until
    // the exchange is over.
    const bool ok = MemBankIO::writeByte(m_frame.link, item.bank, item.location, quint8(stored));
    showStatus(text(ok ? item.write.success : item.write.failure));
    setButtons(row, true);
}

// ---------------------------------------------------------------- stop

void BankPage::stop()
{
    for (const auto &r : m_rows) {
        for (Job *job : {&r->read, &r->write}) {
            // The awaited flag is cleared along with the stop, since no report will come to do it
            // and busy() would otherwise refuse each later press.
            job->worker().stop();
            job->awaited = false;
        }
    }
    // Nothing of the page runs any more: every button is usable again.
    for (QPushButton *b : m_frame.page->findChildren<QPushButton *>())
        b->setEnabled(true);
}
