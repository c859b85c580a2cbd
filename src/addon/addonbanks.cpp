// The add-on window's memory-bank pages: luminaire information (bank 1),
// energy reporting (banks 202, 203) and diagnostics and maintenance (banks
// 205 to 207). The slots read their widgets, check the entry, run the
// exchange (directly or on a worker) and show what came back.

#include "addon/addonfunctions.h"
#include "ui_ExtraFunctions.h"

#include "addon/diagnosticsbanks.h"
#include "addon/energybank.h"
#include "addon/luminairebank.h"
#include "addon/membankio.h"
#include "addon/numbertext.h"
#include "common/prompts.h"
#include "link/uartdrv.h"

#include "addon/threadcontrolgearoperatingtime.h"
#include "addon/threadcontrolgearstartcounter.h"
#include "addon/threadcontrolgearsupplyvoltage.h"
#include "addon/threadlightsourcestartcounter.h"
#include "addon/threadreadactiveenergy.h"
#include "addon/threadreadactivepower.h"
#include "addon/threadreadapparentenergy.h"
#include "addon/threadreadapparentpower.h"
#include "addon/threadreadcct.h"
#include "addon/threadreadcontentformatid.h"
#include "addon/threadreadlgtin.h"
#include "addon/threadreadlid.h"
#include "addon/threadreadlightsourcecurrent.h"
#include "addon/threadreadlightsourceontime.h"
#include "addon/threadreadlightsourcestartcounter.h"
#include "addon/threadreadlightsourcevoltage.h"
#include "addon/threadreadlightsourcontimeresettable.h"
#include "addon/threadreadlmidstring.h"
#include "addon/threadreadluminairecolor.h"
#include "addon/threadreadmindimpower.h"
#include "addon/threadreadnoimalinputpower.h"
#include "addon/threadreadnominalacmin.h"
#include "addon/threadreadnominallightoutout.h"
#include "addon/threadreadnominalmaxac.h"
#include "addon/threadreadratedusefullsrcstarts.h"
#include "addon/threadwritecct.h"
#include "addon/threadwritecontentformatid.h"
#include "addon/threadwritelgtin.h"
#include "addon/threadwritelid.h"
#include "addon/threadwritelightsourceontimeresettable.h"
#include "addon/threadwritelightsrcstartcounter.h"
#include "addon/threadwriteluminairecolor.h"
#include "addon/threadwriteluminaireidstring.h"
#include "addon/threadwritemindimpower.h"
#include "addon/threadwritenoimalinputpower.h"
#include "addon/threadwritenominalacmin.h"
#include "addon/threadwritenominallightoutput.h"
#include "addon/threadwritenominalmaxac.h"
#include "addon/threadwriteratedusefullsrcstarts.h"

using W = windowaddonfunctions;
using BankAccess::Done;

// One operation's widgets and result texts.
struct windowaddonfunctions::BankRow
{
    // The line edit an entry is read from and a result is put into. It is null in the rows of the
    // two text blocks, whose QTextEdit is used directly, so those rows must go only to methods
    // that leave the field alone: startBankRead, startTextWrite, showTextRead and showWriteResult.
    // The number, energy and byte methods dereference it without a check.
    QLineEdit *field = nullptr;
    // An empty list is allowed: then nothing is disabled, and a repeated press has to be caught by
    // bankBusy or cannot occur because the exchange runs inside the slot.
    QList<QPushButton *> buttons; // disabled while the operation runs
    // startBankRead shows this text without testing for empty, so a row given to it needs one; the
    // other methods skip an empty text.
    QString progress;             // empty: the status keeps its text
    // For worker operations the two result texts stay empty in the row that starts the worker. The
    // result handler builds its own row and fills them there, because the starting row is gone by
    // the time the report comes in.
    QString failure;
    QString success;
};

// A refused entry is told in the status label or, for some items, in a "Tip"
// box; in both cases the status label ends up with the notice, so it never
// claims a write that did not happen.
struct windowaddonfunctions::BankEntry
{
    // Shown when the entry is not a decimal number. An entry that is too large has a fixed text in
    // takeBankNumber, but it follows the same inBox choice.
    QString notDecimal;
    // Left out of an initialiser, this stays false and the notice appears in the status label
    // alone. GTIN, luminaire ID, year and week set it to true.
    bool inBox = false;
};

namespace {

// Single bytes of a luminaire item fit 0 to 255.
constexpr quint64 ByteMax = 255;

// Two families of formatters exist because the callers differ: showNumberRead takes a function of
// quint64 for numbers a worker has assembled, readBankByte takes a function of int for a single
// byte.
QString plain(quint64 number) { return QString::number(number); }
QString byteText(int byte) { return QString::number(byte); }
// Adapts the quint64 formatter to the int signature of readBankByte. The widening cannot change
// the value, since readBankByte filters out ReadFailed before it formats.
QString powerFactorText(int byte) { return NumberText::hundredths(quint64(byte)); }
// The byte is stored with an offset of 60. The write side agrees: its highest accepted temperature
// is 195, and 195 + 60 = 255 is the largest value a byte holds.
QString temperatureText(int byte) { return NumberText::minus60(byte); }

} // namespace

// ---------------------------------------------------------------- helpers

void windowaddonfunctions::setBankButtons(const QList<QPushButton *> &buttons, bool enable)
{
    // Does nothing for an empty list. Whoever disables a row's buttons owes the matching enable on
    // each way out: directly in the early returns and the byte methods, or later in the handler of
    // the worker's report.
    for (QPushButton *b : buttons)
        b->setEnabled(enable);
}

// Tells the user about an entry that was refused. The label is set before the box is raised, so it
// already holds the notice while the box is up; the box repeats the same text.
void windowaddonfunctions::bankNotice(const QString &text, bool inBox)
{
    showStatus(text);
    if (inBox)
        m_prompts.notice(this, Prompts::NoticeKind::Information, tr("Tip"), text);
}

// Turns an entry into a number. On true, *value holds it; on false the user has already been told
// why, so the caller has nothing left to do but restore its buttons and return. The limit here is
// 64 bits, that is 18446744073709551615; narrower limits, such as one byte, are the caller's
// business.
bool windowaddonfunctions::takeBankNumber(const QString &text, const BankEntry &entry,
                                          quint64 *value)
{
    // The three outcomes are kept apart because a malformed entry is worded by the item itself,
    // while a number that is too large gets one common text.
    switch (NumberText::parseDecimal(text, value)) {
    case NumberText::Entry::Ok:
        return true;
    case NumberText::Entry::NotDecimal:
        bankNotice(entry.notDecimal, entry.inBox);
        return false;
    case NumberText::Entry::TooLarge:
        // Wrapping it would write some other number without a word.
        bankNotice(tr("The value does not fit in 64 bits; nothing was written."), entry.inBox);
        return false;
    }
    // A parse result the switch does not name counts as refused. Without this return the function
    // could run off its end without a value.
    return false;
}

// Tells whether this operation still has a worker whose report has not been handled. The measure
// is the report, not the end of run(): between the two the report waits in the event queue, and a
// new worker started then would replace the one the handler is about to ask for its result.
bool windowaddonfunctions::bankBusy(const QPointer<BankThread> &worker, const BankRow &row)
{
    // The pointer is null before the first use and again after stopBankWorkers, because a QPointer
    // clears itself when its object is deleted. A handled worker is still there but idle, and
    // launchBankWorker may replace it.
    if (!worker || worker->handled())
        return false;
    // A read still running answers this press as well.
    if (!row.progress.isEmpty())
        showStatus(row.progress);
    return true;
}

// Puts a new worker in the place of the old one and starts it. The caller must have asked bankBusy
// first: the old worker, if there is one, is waited for and deleted here, which would lose a
// report still on its way. The worker variable only observes the thread; the window owns it as its
// parent.
void windowaddonfunctions::launchBankWorker(QPointer<BankThread> &worker, BankThread *fresh,
                                            void (windowaddonfunctions::*handler)(int))
{
    // A finished worker is kept until the next launch of the same operation, so this branch runs
    // from the second press on, unless stopBankWorkers has removed the worker in between.
    if (worker) {
        // Its report has been handled; let it leave run().
        worker->wait();
        // Destroying a QThread that is still running aborts the program, hence the wait before it.
        // The delete also sets the QPointer to null.
        delete worker;
    }
    // Stored before the thread starts, because takeBankReport compares the sender of a report with
    // this pointer and would drop a report from a thread it does not find there.
    worker = fresh;
    // The signal is emitted on the worker's thread, but the handlers touch widgets. The queued
    // connection moves the call into the window's event loop, after the slot that started the
    // worker has returned.
    connect(fresh, &BankThread::SigReadResultType, this, handler, Qt::QueuedConnection);
    // Started last: a quick exchange could otherwise report before the connection exists, and the
    // row's buttons would stay disabled with no handler to enable them.
    fresh->start();
}

// Claims a worker's report for the handler that is running. Returns the worker when the report is
// its own and has not been handled yet, otherwise null, and the handler must then change nothing.
// It relies on sender(), so it works only inside a slot called through the signal, not when a
// handler is called directly.
BankThread *windowaddonfunctions::takeBankReport(QPointer<BankThread> &worker)
{
    BankThread *thread = worker;
    // Three reasons to ignore a report: the worker has been deleted, for instance by
    // stopBankWorkers, the report comes from a worker that is not the current one, or it has been
    // handled before.
    if (!thread || sender() != thread || thread->handled())
        return nullptr;
    // The report is its last act; after wait() its result is final.
    thread->wait();
    // From here on bankBusy lets a new press through. Setting the mark after the wait means that a
    // worker marked as handled has also left run().
    thread->markHandled();
    // The worker is not deleted here: the caller still reads its result, and it is the sender of
    // the slot now running. The next launch or stopBankWorkers disposes of it.
    return thread;
}

// Common first half of the reads that run on a worker; the handler given here is the second half.
// That handler must ask takeBankReport with the same worker variable and name the same buttons in
// its row, or the buttons disabled here are not enabled again. Other items keep their buttons, so
// several workers can exist side by side, which is why each operation has its own pointer.
void windowaddonfunctions::startBankRead(QPointer<BankThread> &worker, const BankRow &row,
                                         const std::function<BankThread *()> &make,
                                         void (windowaddonfunctions::*handler)(int))
{
    // Asked before anything is changed. A press that comes too early leaves the buttons to the
    // running worker, and no thread object is made, since make() is called only at the end.
    if (bankBusy(worker, row))
        return;
    // Replaces the result text of the previous operation, so an old success is not taken for this
    // read's.
    showStatus(row.progress);
    // Disabled before the launch. The handler is queued and cannot run before this slot has
    // returned, so its enable comes after this disable.
    setBankButtons(row.buttons, false);
    launchBankWorker(worker, make(), handler);
}

// Common first half of the number writes: it checks the entry and hands the number to a worker
// made by make. The range of the single item is not checked on this path; the worker receives the
// whole 64-bit number. The reply is shown by showWriteResult, called from the handler.
void windowaddonfunctions::startNumberWrite(QPointer<BankThread> &worker, const BankRow &row,
                                            const BankEntry &entry,
                                            const std::function<BankThread *(quint64)> &make,
                                            void (windowaddonfunctions::*handler)(int))
{
    // Comes before the entry is parsed, so a second press during a write gives no notice about
    // whatever is in the field by then.
    if (bankBusy(worker, row))
        return;
    // Shown before the entry is checked; a refusal then overwrites it with its notice.
    if (!row.progress.isEmpty())
        showStatus(row.progress);
    // Disabled before the entry is looked at, since refusing it may raise a box and the item
    // should not be startable again while that is up.
    setBankButtons(row.buttons, false);
    quint64 value = 0;
    // No worker exists on this path, so no handler will come to enable the buttons; they have to
    // be restored here.
    if (!takeBankNumber(row.field->text(), entry, &value)) {
        setBankButtons(row.buttons, true);
        return;
    }
    // The number is handed over by value. The field can be edited while the worker runs without
    // changing what is written.
    launchBankWorker(worker, make(value), handler);
}

// Second half of a number read: claims the report, then shows either the number or the failure.
// The worker must be a BankNumberReadThread. With another kind the cast gives null after the
// report has already been marked as handled, and the method would leave with the buttons still
// disabled.
void windowaddonfunctions::showNumberRead(QPointer<BankThread> &worker, int result,
                                          const BankRow &row, QString (*format)(quint64))
{
    // The cast passes a null from takeBankReport through, so the one test below covers both a
    // report to ignore and a worker of the wrong kind.
    auto *thread = qobject_cast<BankNumberReadThread *>(takeBankReport(worker));
    if (!thread)
        return;
    // The result code travels in the signal, the number in the thread object. The number is
    // fetched only for Done; after a failure the field keeps what it showed before.
    if (result == Done) {
        row.field->setText(format(thread->readResult()));
        showStatus(row.success);
    } else {
        showStatus(row.failure);
    }
    // Reached after success and failure alike, so a failed read can be tried again at once.
    setBankButtons(row.buttons, true);
}

// Second half of a worker write. The outcome is in the signal's result code, so no cast to a
// special thread type is needed, and the entry stays in its field whether or not it was stored.
void windowaddonfunctions::showWriteResult(QPointer<BankThread> &worker, int result,
                                           const BankRow &row)
{
    // The returned pointer is used only as a yes or no; the call is needed for its effect, which
    // is to mark the worker as handled.
    if (!takeBankReport(worker))
        return;
    // Any code other than Done counts as a failure; the codes are not told apart for the user.
    showStatus(result == Done ? row.success : row.failure);
    setBankButtons(row.buttons, true);
}

// Reads a single byte inside the slot, without a worker. The window does not go on until readByte
// has returned, so no report, handler or bankBusy check is needed. The byte goes through format
// before it is shown.
void windowaddonfunctions::readBankByte(int bank, int location, const BankRow &row,
                                        QString (*format)(int))
{
    if (!row.progress.isEmpty())
        showStatus(row.progress);
    // Disabled and enabled again within this one call, on the single way through it.
    setBankButtons(row.buttons, false);
    // Kept as int and not cut to a byte, because the failure code comes back in the same value as
    // the byte read.
    const int byte = MemBankIO::readByte(link, bank, location);
    // Tested before formatting; otherwise the failure code would appear in the field as if it were
    // a reading.
    if (byte == UARTSerial::ReadFailed) {
        showStatus(row.failure);
    } else {
        row.field->setText(format(byte));
        showStatus(row.success);
    }
    setBankButtons(row.buttons, true);
}

// Writes one byte of bank 1 inside the slot, after two different range checks. Above 255 the entry
// is refused; outside lowest to highest it only draws the advice. For the year, with 0 to 99: 99
// is written without comment, 120 is written after the tip, 300 is refused.
void windowaddonfunctions::writeLuminaireByte(int location, const BankRow &row,
                                              const BankEntry &entry, int lowest, int highest,
                                              const QString &advice)
{
    // A refusal or the result overwrites this text, so it does not outlast the call.
    if (!row.progress.isEmpty())
        showStatus(row.progress);
    setBankButtons(row.buttons, false);
    // Parsed into 64 bits and not directly into a byte, so that an entry such as 300 can be
    // recognised as too large.
    quint64 value = 0;
    // An early return must enable the buttons itself, since no handler follows a write of this
    // kind.
    if (!takeBankNumber(row.field->text(), entry, &value)) {
        setBankButtons(row.buttons, true);
        return;
    }
    // Must stay ahead of the cast to quint8 below: 256 would be cut to 0 and 300 to 44.
    if (value > ByteMax) {
        // The byte would be cut and the driver's answer could never match.
        showStatus(tr("The value should be in range of 0-255; nothing was written."));
        // The advice and the write are both skipped; the entry stays in the field to be corrected.
        setBankButtons(row.buttons, true);
        return;
    }
    // Outside the advised range the value is only advised against, and still written.
    if (!advice.isEmpty() && (value < quint64(lowest) || value > quint64(highest)))
        m_prompts.notice(this, Prompts::NoticeKind::Information, tr("Tip"), advice);
    // The value is at most 255 here, so the cast loses nothing. The call returns when the exchange
    // is over, and its result goes straight into the status.
    const bool ok = MemBankIO::writeByte(link, LuminaireBank::Bank, location, quint8(value));
    showStatus(ok ? row.success : row.failure);
    setBankButtons(row.buttons, true);
}

// Common first half of the two text writes. The text is checked against its block, encoded to
// bytes and given to a worker. Text with characters outside ASCII is refused, while text that is
// too long only draws a message and is still written. The field of the row is not used.
void windowaddonfunctions::startTextWrite(QPointer<BankThread> &worker, const BankRow &row,
                                          const QString &text,
                                          const LuminaireBank::TextBlock &block,
                                          const QString &tooLong, const QString &notAscii,
                                          const std::function<BankThread *(QByteArray)> &make,
                                          void (windowaddonfunctions::*handler)(int))
{
    // Asked before the text is examined, so a press during a running write does not replace the
    // progress with a message about the new text.
    if (bankBusy(worker, row))
        return;
    if (!row.progress.isEmpty())
        showStatus(row.progress);
    setBankButtons(row.buttons, false);
    // The order of outcomes matters to the user: a return means that nothing was sent, a break
    // means that the write goes on.
    switch (LuminaireBank::checkText(text, block)) {
    // No worker is made, so the buttons are restored here and not by a handler.
    case LuminaireBank::TextFit::NotAscii:
        showStatus(notAscii);
        setBankButtons(row.buttons, true);
        return;
    // The message takes the place of the progress text and stays until the worker's report brings
    // the result.
    case LuminaireBank::TextFit::TooLong:
        showStatus(tooLong);
        break;
    case LuminaireBank::TextFit::Fits:
        break;
    }
    // Encoding happens here, on the window's thread, so the worker gets finished bytes and does
    // not touch the text edit.
    launchBankWorker(worker, make(LuminaireBank::encodeText(text, block)), handler);
}

// Second half of a text read. The worker must be a BankBytesReadThread, because the raw bytes are
// needed and are decoded here. The row carries only buttons and texts; the target widget is passed
// separately.
void windowaddonfunctions::showTextRead(QPointer<BankThread> &worker, int result,
                                        const BankRow &row, QTextEdit *edit)
{
    auto *thread = qobject_cast<BankBytesReadThread *>(takeBankReport(worker));
    if (!thread)
        return;
    if (result == Done) {
        // Decoding after takeBankReport matters: it has waited for the thread, so the bytes can no
        // longer change.
        const LuminaireBank::DecodedText decoded = LuminaireBank::decodeText(thread->readResult());
        // Dropped characters do not make the read a failure. The status says so in place of the
        // success text, and the characters that remain are still shown.
        showStatus(decoded.droppedNonAscii ? tr("Some characters are not ascii code.")
                                           : row.success);
        // setPlainText and not setText, which would guess at rich text: characters such as <
        // coming from the device are then shown as they are.
        edit->setPlainText(decoded.text);
    } else {
        showStatus(row.failure);
    }
    // Runs for both outcomes; after a failure the text edit keeps its earlier content.
    setBankButtons(row.buttons, true);
}

// Second half of the four energy and power reads. It differs from showNumberRead in that the
// worker delivers bytes, which EnergyBank::valueText turns into text as a whole, so these readings
// do not pass through a quint64 formatter.
void windowaddonfunctions::showEnergyRead(QPointer<BankThread> &worker, int result,
                                          const BankRow &row)
{
    auto *thread = qobject_cast<BankBytesReadThread *>(takeBankReport(worker));
    if (!thread)
        return;
    if (result == Done) {
        showStatus(row.success);
        // Replaced only on success, so after a failed read the field still shows the previous
        // reading.
        row.field->setText(EnergyBank::valueText(thread->readResult()));
    } else {
        showStatus(row.failure);
    }
    setBankButtons(row.buttons, true);
}

// Ends the workers of these pages and waits until they are gone. Their reports will not be handled
// any more, so the job of the handlers, enabling the buttons, is done here for the three pages at
// once. The wait has no time limit: the call blocks until the exchanges in progress have come to
// an end.
void windowaddonfunctions::stopBankWorkers()
{
    // Workers are created with the window as parent, so they are found as its direct children
    // without a list of the pointers. The result is a separate list, which lets the second loop
    // delete children while it goes through it. Finished workers awaiting replacement are in it
    // too; waiting for those returns at once.
    const auto workers = findChildren<BankThread *>(QString(), Qt::FindDirectChildrenOnly);
    for (BankThread *t : workers) {
        // Cut off first, so that a worker ending during the wait does not start another handler
        // call.
        disconnect(t, nullptr, this, nullptr);
        // This only sets a flag that run() has to look at. Asking the whole list before waiting
        // for anyone lets the workers wind down together and not one after another.
        t->requestInterruption();
    }
    for (BankThread *t : workers) {
        // Needed before the delete, as a QThread must not be destroyed while it runs.
        t->wait();
        // Besides freeing the thread, this clears the QPointer that watched it. Without that,
        // bankBusy would go on seeing a worker whose report is not handled, and would refuse each
        // later press of the operation.
        delete t;
    }
    // Nothing of these pages runs any more: every button is usable again.
    for (QWidget *page : {ui->tab, ui->tab_4, ui->tab_5})
        for (QPushButton *b : page->findChildren<QPushButton *>())
            b->setEnabled(true);
}

// ---------------------------------------------------------------- bank 1 rows

W::BankRow windowaddonfunctions::gtinRow() const
{
    // The row names the read and the write button together. The two operations have separate
    // worker pointers, so bankBusy of one does not see the other; disabling both buttons is what
    // keeps a read and a write of the same item from overlapping. The other item rows are built
    // the same way. The three texts are left empty for withTexts to fill.
    return {ui->lineEditLMGTIN, {ui->btnReadLGIN, ui->btnWriteLGTIN}, {}, {}, {}};
}

W::BankRow windowaddonfunctions::idRow() const
{
    return {ui->lineEditLMID, {ui->btnReadLID, ui->btnWriteLID}, {}, {}, {}};
}

W::BankRow windowaddonfunctions::contentIdRow() const
{
    return {ui->lineEditContentFormatID,
            {ui->btnReadContentFormatID, ui->btnWriteContentFormatID}, {}, {}, {}};
}

W::BankRow windowaddonfunctions::inputPowerRow() const
{
    return {ui->lineEditNominalInputPower,
            {ui->btnReadNominalInputPower, ui->btnWriteNominalInputPower}, {}, {}, {}};
}

W::BankRow windowaddonfunctions::minDimPowerRow() const
{
    return {ui->lineEditPowerMinLevel, {ui->btnReadMinPower, ui->btnWriteMinPower}, {}, {}, {}};
}

W::BankRow windowaddonfunctions::acMinRow() const
{
    return {ui->lineEditMinACMains, {ui->btnReadNominalMinAC, ui->btnWriteNominalMinAC}, {}, {},
            {}};
}

W::BankRow windowaddonfunctions::acMaxRow() const
{
    return {ui->lineEditMaxACMains, {ui->btnReadNominalMaxAC, ui->btnWriteNominalMaxAC}, {}, {},
            {}};
}

W::BankRow windowaddonfunctions::lightOutputRow() const
{
    return {ui->lineEditNominalLightOutput,
            {ui->btnReadNominalLightoutput, ui->btnWriteNominalLightOutput}, {}, {}, {}};
}

W::BankRow windowaddonfunctions::cctRow() const
{
    return {ui->lineEditCCT, {ui->btnReadLCCT, ui->btnWriteLCCT}, {}, {}, {}};
}

W::BankRow windowaddonfunctions::colourRow() const
{
    // No line edit: the colour is shown in a QTextEdit, which the slots name themselves. This row
    // must therefore not be given to the number methods.
    return {nullptr, {ui->btnReadLColour, ui->btnWriteLColour}, {}, {}, {}};
}

W::BankRow windowaddonfunctions::idStringRow() const
{
    // Like the colour row, without a line edit, as the ID string lives in a QTextEdit.
    return {nullptr, {ui->btnReadLIDString, ui->btnWriteLIDString}, {}, {}, {}};
}

// Fills in the texts of a row. The row is taken by value, so one row method can serve both halves
// of an operation: the starting slot passes a progress text and leaves the results empty, the
// handler does the reverse.
W::BankRow windowaddonfunctions::withTexts(BankRow row, const QString &progress,
                                          const QString &failure, const QString &success)
{
    row.progress = progress;
    row.failure = failure;
    row.success = success;
    return row;
}

// ---------------------------------------------------------------- GTIN

void windowaddonfunctions::slot_ReadLGTIN()
{
    // The pattern of the worker reads on these pages: this slot names the worker pointer, the
    // thread to make and the handler, and the handler names the same pointer again. The thread
    // gets the window as parent, which stopBankWorkers depends on.
    startBankRead(m_threadReadLGTIN,
                  withTexts(gtinRow(), tr("Read luminaire GTIN..."), {}, {}),
                  [this] { return new ThreadReadLGTIN(link, this); }, &W::slot_ThreadReadLGTIN);
}

void windowaddonfunctions::slot_ThreadReadLGTIN(int result)
{
    // The code is treated as a number, so leading zeros are not shown: 00012345 and 12345 are the
    // same value and both appear as 12345.
    showNumberRead(m_threadReadLGTIN, result,
                   withTexts(gtinRow(), {}, tr("Read luminaire GTIN failed."),
                             tr("Read luminaire GTIN successfully.")),
                   plain);
}

void windowaddonfunctions::slot_WriteLGTIN()
{
    // The row is passed without texts, so the status label keeps its content until the result
    // arrives, and a press during the write gets no message.
    startNumberWrite(m_threadWriteLGTIN, gtinRow(),
                     {tr("The GTIN code should be in format decimal."), true},
                     [this](quint64 v) { return new ThreadWriteLGTIN(link, v, this); },
                     &W::slot_ThreadWriteLGTIN);
}

void windowaddonfunctions::slot_ThreadWriteLGTIN(int result)
{
    showWriteResult(m_threadWriteLGTIN, result,
                    withTexts(gtinRow(), {}, tr("Write luminaire GTIN failed."),
                              tr("Write luminaire GTIN successfully.")));
}

// ---------------------------------------------------------------- identification number

void windowaddonfunctions::slot_ReadLID()
{
    // The ID is handled as one decimal number of up to 64 bits. The text that may go with it is a
    // separate item, the ID string, with its own slots.
    startBankRead(m_threadReadLID, withTexts(idRow(), tr("Reading luminaire ID..."), {}, {}),
                  [this] { return new ThreadReadLID(link, this); }, &W::slot_ThreadReadLID);
}

void windowaddonfunctions::slot_ThreadReadLID(int result)
{
    showNumberRead(m_threadReadLID, result,
                   withTexts(idRow(), {}, tr("Read luminaire ID failed."),
                             tr("Read luminaire ID successfully.")),
                   plain);
}

void windowaddonfunctions::slot_WriteLID()
{
    // The true sends a refused entry to a box as well as to the label, as for the GTIN.
    startNumberWrite(m_threadWriteLID, withTexts(idRow(), tr("Writing luminaire ID..."), {}, {}),
                     {tr("The luminaire ID should be in format decimal."), true},
                     [this](quint64 v) { return new ThreadWriteLID(link, v, this); },
                     &W::slot_ThreadWriteLID);
}

void windowaddonfunctions::slot_ThreadWriteLID(int result)
{
    showWriteResult(m_threadWriteLID, result,
                    withTexts(idRow(), {}, tr("Write luminaire ID failed."),
                              tr("Write luminaire ID successfully.")));
}

// ---------------------------------------------------------------- content format ID

void windowaddonfunctions::slot_ReadContentID()
{
    startBankRead(m_threadReadContentID,
                  withTexts(contentIdRow(), tr("Reading content format ID..."), {}, {}),
                  [this] { return new ThreadReadContentFormatID(link, this); },
                  &W::slot_ThreadReadContentID);
}

void windowaddonfunctions::slot_ThreadReadContentID(int result)
{
    showNumberRead(m_threadReadContentID, result,
                   withTexts(contentIdRow(), {}, tr("Read content format ID failed."),
                             tr("Read content format ID successfully.")),
                   plain);
}

void windowaddonfunctions::slot_WriteContentID()
{
    // inBox is left out here, so a refused entry is reported in the status label without a box.
    // The numeric items that follow do the same.
    startNumberWrite(m_threadWriteContentID,
                     withTexts(contentIdRow(), tr("Writing content format ID..."), {}, {}),
                     {tr("The value for content format ID should be in format decimal.")},
                     [this](quint64 v) { return new ThreadWriteContentFormatID(link, v, this); },
                     &W::slot_ThreadWriteContentID);
}

void windowaddonfunctions::slot_ThreadWriteContentID(int result)
{
    showWriteResult(m_threadWriteContentID, result,
                    withTexts(contentIdRow(), {}, tr("Write content format ID failed."),
                              tr("Write content format ID successfully.")));
}

// ---------------------------------------------------------------- nominal input power

void windowaddonfunctions::slot_ReadNoimalInputPower()
{
    startBankRead(m_threadReadInputPower,
                  withTexts(inputPowerRow(), tr("Reading nominal input power ..."), {}, {}),
                  [this] { return new ThreadReadNoimalInputPower(link, this); },
                  &W::slot_ThreadReadNoimalInputPower);
}

void windowaddonfunctions::slot_ThreadReadNoimalInputPower(int result)
{
    // plain shows the number exactly as read, without scaling; the number written goes out
    // unscaled in the same way.
    showNumberRead(m_threadReadInputPower, result,
                   withTexts(inputPowerRow(), {}, tr("Read nominal input power failed."),
                             tr("Read nominal input power successfully.")),
                   plain);
}

void windowaddonfunctions::slot_WriteNoimalInputPower()
{
    startNumberWrite(m_threadWriteInputPower,
                     withTexts(inputPowerRow(), tr("Writing nominal input power..."), {}, {}),
                     {tr("The value of nominal input power should be in format decimal.")},
                     [this](quint64 v) { return new ThreadWriteNoimalInputPower(link, v, this); },
                     &W::slot_ThreadWriteNoimalInputPower);
}

void windowaddonfunctions::slot_ThreadWriteNoimalInputPower(int result)
{
    showWriteResult(m_threadWriteInputPower, result,
                    withTexts(inputPowerRow(), {}, tr("Write nominal input power failed."),
                              tr("Write nominal input power successfully.")));
}

// ---------------------------------------------------------------- power at minimum dim level

void windowaddonfunctions::slot_ReadMinDimPower()
{
    // Works like the nominal input power but with its own pointers and buttons, so the two powers
    // can be read at the same time.
    startBankRead(m_threadReadMinDimPower,
                  withTexts(minDimPowerRow(), tr("Reading power at minimum dim level..."), {}, {}),
                  [this] { return new ThreadReadMinDimPower(link, this); },
                  &W::slot_ThreadReadMinDimPower);
}

void windowaddonfunctions::slot_ThreadReadMinDimPower(int result)
{
    showNumberRead(m_threadReadMinDimPower, result,
                   withTexts(minDimPowerRow(), {}, tr("Read power at minimum dim level failed."),
                             tr("Read power at minimum dim level successfully.")),
                   plain);
}

void windowaddonfunctions::slot_WriteMinDimPower()
{
    startNumberWrite(m_threadWriteMinDimPower,
                     withTexts(minDimPowerRow(), tr("Writing power at minimum dim level..."), {},
                               {}),
                     {tr("Write power at minimum dim level failed.")},
                     [this](quint64 v) { return new ThreadWriteMinDimPower(link, v, this); },
                     &W::slot_ThreadWriteMinDimPower);
}

void windowaddonfunctions::slot_ThreadWriteMinDimPower(int result)
{
    showWriteResult(m_threadWriteMinDimPower, result,
                    withTexts(minDimPowerRow(), {}, tr("Write power at minimum dim level failed."),
                              tr("Write power at minimum dim level successfully.")));
}

// ---------------------------------------------------------------- nominal AC mains voltages

void windowaddonfunctions::slot_ReadACMin()
{
    // Minimum and maximum voltage are two independent items. Nothing in these slots compares them,
    // so a minimum above the maximum is passed on as entered.
    startBankRead(m_threadReadACMin,
                  withTexts(acMinRow(), tr("Reading nominal minimum AC mains voltage..."), {}, {}),
                  [this] { return new ThreadReadNominalACMin(link, this); },
                  &W::slot_ThreadReadACMin);
}

void windowaddonfunctions::slot_ThreadReadACMin(int result)
{
    showNumberRead(m_threadReadACMin, result,
                   withTexts(acMinRow(), {}, tr("Read nominal minimum AC mains voltage failed."),
                             tr("Read nominal minimum AC mains voltage successfully.")),
                   plain);
}

void windowaddonfunctions::slot_WriteACMin()
{
    startNumberWrite(
        m_threadWriteACMin,
        withTexts(acMinRow(), tr("Writing nominal minimum AC mains voltage..."), {}, {}),
        {tr("The value of nominal AC mains voltage should be in format decimal.")},
        [this](quint64 v) { return new ThreadWriteNominalACMin(link, v, this); },
        &W::slot_ThreadWriteACMin);
}

void windowaddonfunctions::slot_ThreadWriteACMin(int result)
{
    showWriteResult(m_threadWriteACMin, result,
                    withTexts(acMinRow(), {}, tr("Write nominal minimum AC mains voltage failed."),
                              tr("Write nominal minimum AC mains voltage successfully.")));
}

void windowaddonfunctions::slot_ReadACMax()
{
    // Has its own worker pointer and buttons, so it can be started while the minimum is still
    // being read.
    startBankRead(m_threadReadACMax,
                  withTexts(acMaxRow(), tr("Reading nominal maximum AC mains voltage..."), {}, {}),
                  [this] { return new ThreadReadNominalMaxAC(link, this); },
                  &W::slot_ThreadReadACMax);
}

void windowaddonfunctions::slot_ThreadReadACMax(int result)
{
    showNumberRead(m_threadReadACMax, result,
                   withTexts(acMaxRow(), {}, tr("Read nominal maximum AC mains voltage failed."),
                             tr("Read nominal maximum AC mains voltage successfully.")),
                   plain);
}

void windowaddonfunctions::slot_WriteACMax()
{
    // The notice for a malformed entry is the same as for the minimum; the progress and result
    // texts name the maximum.
    startNumberWrite(
        m_threadWriteACMax,
        withTexts(acMaxRow(), tr("Writing nominal maximum AC mains voltage..."), {}, {}),
        {tr("The value of nominal AC mains voltage should be in format decimal.")},
        [this](quint64 v) { return new ThreadWriteNominalMaxAC(link, v, this); },
        &W::slot_ThreadWriteACMax);
}

void windowaddonfunctions::slot_ThreadWriteACMax(int result)
{
    showWriteResult(m_threadWriteACMax, result,
                    withTexts(acMaxRow(), {}, tr("Write nominal maximum AC mains voltage failed"),
                              tr("Write nominal maximum AC mains voltage successfully.")));
}

// ---------------------------------------------------------------- nominal light output

void windowaddonfunctions::slot_ReadLightOutput()
{
    // The handler named here must be the one that uses m_threadReadLightOutput. With a different
    // one takeBankReport would find another sender and ignore the report.
    startBankRead(m_threadReadLightOutput,
                  withTexts(lightOutputRow(), tr("Reading nominal light output ..."), {}, {}),
                  [this] { return new ThreadReadNominalLightOutout(link, this); },
                  &W::slot_ThreadReadLightOutput);
}

void windowaddonfunctions::slot_ThreadReadLightOutput(int result)
{
    showNumberRead(m_threadReadLightOutput, result,
                   withTexts(lightOutputRow(), {}, tr("Read nominal light output failed."),
                             tr("Read nominal light output successfully.")),
                   plain);
}

void windowaddonfunctions::slot_WriteLightOutput()
{
    startNumberWrite(
        m_threadWriteLightOutput,
        withTexts(lightOutputRow(), tr("Writing nominal light output..."), {}, {}),
        {tr("Write nominal light output failed.")},
        [this](quint64 v) { return new ThreadWriteNominalLightOutput(link, v, this); },
        &W::slot_ThreadWriteLightOutput);
}

void windowaddonfunctions::slot_ThreadWriteLightOutput(int result)
{
    showWriteResult(m_threadWriteLightOutput, result,
                    withTexts(lightOutputRow(), {}, tr("Write nominal light output failed."),
                              tr("Write nominal light output successfully.")));
}

// ---------------------------------------------------------------- CCT

void windowaddonfunctions::slot_ReadCCT()
{
    // The cast in showNumberRead sets the condition for the thread made here: it has to be a
    // BankNumberReadThread.
    startBankRead(m_threadReadCCT, withTexts(cctRow(), tr("Reading CCT..."), {}, {}),
                  [this] { return new ThreadReadCCT(link, this); }, &W::slot_ThreadReadCCT);
}

void windowaddonfunctions::slot_ThreadReadCCT(int result)
{
    showNumberRead(m_threadReadCCT, result,
                   withTexts(cctRow(), {}, tr("Read CCT failed."), tr("Read CCT successfully.")),
                   plain);
}

void windowaddonfunctions::slot_WriteCCT()
{
    // The number is not compared with a plausible range of colour temperatures; the entry only has
    // to be decimal and fit in 64 bits.
    startNumberWrite(m_threadWriteCCT, withTexts(cctRow(), tr("Writing CCT..."), {}, {}),
                     {tr("The value of CCT should be in format decimal.")},
                     [this](quint64 v) { return new ThreadWriteCCT(link, v, this); },
                     &W::slot_ThreadWriteCCT);
}

void windowaddonfunctions::slot_ThreadWriteCCT(int result)
{
    showWriteResult(m_threadWriteCCT, result,
                    withTexts(cctRow(), {}, tr("Writing CCT failed."),
                              tr("Writing CCT successfully.")));
}

// ---------------------------------------------------------------- year, week, CRI, distribution

void windowaddonfunctions::slot_ReadLYear()
{
    // A single byte, so it is read directly in the slot and not by a worker. The buttons in the
    // row go off and on again within the call.
    readBankByte(LuminaireBank::Bank, LuminaireBank::YearLocation,
                 {ui->lineEditLMYear, {ui->btnReadLYear, ui->btnWriteLYear},
                  tr("Read luminaire year of manufacture."),
                  tr("Read luminaire year of manufacture failed."),
                  tr("Read luminaire year of manufacture successfully.")},
                 byteText);
}

void windowaddonfunctions::slot_WriteLYear()
{
    // The last two numbers are the advised range. An entry from 100 to 255 draws the tip and is
    // still written; from 256 on it is refused.
    writeLuminaireByte(LuminaireBank::YearLocation,
                       {ui->lineEditLMYear, {ui->btnReadLYear, ui->btnWriteLYear},
                        tr("Write luminaire year of manufacture."),
                        tr("Write luminaire year failed."),
                        tr("Write luminaire year succesfully.")},
                       {tr("The data should be in format decimal."), true}, 0, 99,
                       tr("The data is better in range of 0-99."));
}

void windowaddonfunctions::slot_ReadLWeek()
{
    readBankByte(LuminaireBank::Bank, LuminaireBank::WeekLocation,
                 {ui->lineEditLMWeek, {ui->btnReadLWeek, ui->btnWriteLWeek},
                  tr("Read luminaire week of manufacture."),
                  tr("Read luminaire week of manufacture failed."),
                  tr("Read luminaire week of manufacture successfully.")},
                 byteText);
}

void windowaddonfunctions::slot_WriteLWeek()
{
    // Weeks count from 1, so unlike the year this item has a lower bound that matters: 0 and 54
    // both draw the tip, 1 and 53 do not.
    writeLuminaireByte(LuminaireBank::WeekLocation,
                       {ui->lineEditLMWeek, {ui->btnReadLWeek, ui->btnWriteLWeek},
                        tr("Write luminaire week of manufacture."),
                        tr("Write luminaire week failed."),
                        tr("Write luminaire week succesfully.")},
                       {tr("The data should be in format decimal."), true}, 1, 53,
                       tr("The data is better in range of 1-53."));
}

void windowaddonfunctions::slot_ReadCRI()
{
    // The row has no buttons and no progress text, so nothing is disabled and the label keeps its
    // old text until the byte has been read.
    readBankByte(LuminaireBank::Bank, LuminaireBank::CriLocation,
                 {ui->lineEditCRI, {}, {}, tr("Read CRI failed."), tr("Read CRI successfully.")},
                 byteText);
}

void windowaddonfunctions::slot_WriteCRI()
{
    // Empty advice switches the advised range off, and the two zeros are then not looked at. If a
    // text were added without changing them, each value above 0 would draw the tip.
    writeLuminaireByte(LuminaireBank::CriLocation,
                       {ui->lineEditCRI, {}, {}, tr("Write CRI failed."),
                        tr("Write CRI successfully.")},
                       {tr("The value of CRI should be in format decimal.")}, 0, 0, {});
}

void windowaddonfunctions::slot_ReadLDType()
{
    // The type is shown as the bare number from the bank; it is not translated into a name.
    readBankByte(LuminaireBank::Bank, LuminaireBank::DistributionTypeLocation,
                 {ui->lineEditLightDisType, {}, {}, tr("Read light distribution type failed."),
                  tr("Read light distribution type successfully.")},
                 byteText);
}

void windowaddonfunctions::slot_WriteLDType()
{
    // As for the CRI, the zeros are placeholders for a range that is not used; what limits the
    // entry is the size of a byte.
    writeLuminaireByte(LuminaireBank::DistributionTypeLocation,
                       {ui->lineEditLightDisType, {}, {},
                        tr("Write light distribution type failed."),
                        tr("Write light distribution type successfully.")},
                       {tr("The value of light distribution type should be in format decimal.")},
                       0, 0, {});
}

// ---------------------------------------------------------------- text blocks

void windowaddonfunctions::slot_ReadLuminaireColor()
{
    startBankRead(m_threadReadColour,
                  withTexts(colourRow(), tr("Reading luminaire color..."), {}, {}),
                  [this] { return new ThreadReadLuminaireColor(link, this); },
                  &W::slot_ThreadReadLuminaireColor);
}

void windowaddonfunctions::slot_ThreadReadLuminaireColor(int result)
{
    // The target edit is named here, and the write slot reads its text from the same edit, so a
    // read replaces text that was typed but not yet written.
    showTextRead(m_threadReadColour, result,
                 withTexts(colourRow(), {}, tr("Read luminaire color failed."),
                           tr("Read luminaire color successfully.")),
                 ui->textEditLMColor);
}

void windowaddonfunctions::slot_WriteLuminaireColor()
{
    // The row comes without a progress text, so before the result the label changes only if the
    // text is refused or too long. The 24 in the message has to agree with the size held in
    // LuminaireBank::Colour.
    startTextWrite(m_threadWriteColour, colourRow(), ui->textEditLMColor->toPlainText(),
                   LuminaireBank::Colour, tr("The luminaire's maximum length should be 24."),
                   tr("The luminaire color should hold ASCII characters only; nothing was "
                      "written."),
                   [this](const QByteArray &block) {
                       // The window is the parent here as well; a thread without it would be
                       // overlooked by stopBankWorkers.
                       return new ThreadWriteLuminaireColor(link, block, this);
                   },
                   &W::slot_ThreadWriteLuminaireColor);
}

void windowaddonfunctions::slot_ThreadWriteLuminaireColor(int result)
{
    showWriteResult(m_threadWriteColour, result,
                    withTexts(colourRow(), {}, tr("Write luminaire color failed."),
                              tr("Write luminiaire color successfully.")));
}

void windowaddonfunctions::slot_ReadLuminaireIDString()
{
    startBankRead(m_threadReadIdString,
                  withTexts(idStringRow(), tr("Reading luminaire ID string..."), {}, {}),
                  [this] { return new ThreadReadLMIDString(link, this); },
                  &W::slot_ThreadReadLMIDString);
}

void windowaddonfunctions::slot_ThreadReadLMIDString(int result)
{
    // The same path as the colour, so characters that could not be decoded are reported here too,
    // in place of the success text.
    showTextRead(m_threadReadIdString, result,
                 withTexts(idStringRow(), {}, tr("Read luminaire ID string failed."),
                           tr("Read luminaire ID string successfully.")),
                 ui->textEditIDString);
}

void windowaddonfunctions::slot_WriteLMIDString()
{
    // This write does have a progress text. With a text that is too long, the length message
    // replaces it at once, and the write still goes on. The 60 in that message has to agree with
    // LuminaireBank::IdString.
    startTextWrite(m_threadWriteIdString,
                   withTexts(idStringRow(), tr("Writing luminaire ID string..."), {}, {}),
                   ui->textEditIDString->toPlainText(), LuminaireBank::IdString,
                   tr("The luminaire's maximum length should be 60."),
                   tr("The luminaire ID string should hold ASCII characters only; nothing was "
                      "written."),
                   [this](const QByteArray &block) {
                       return new ThreadWriteLuminaireIDString(link, block, this);
                   },
                   &W::slot_ThreadWriteLMIDString);
}

void windowaddonfunctions::slot_ThreadWriteLMIDString(int result)
{
    showWriteResult(m_threadWriteIdString, result,
                    withTexts(idStringRow(), {}, tr("Write luminaire ID string failed."),
                              tr("Write luminiaire ID string successfully.")));
}

// ---------------------------------------------------------------- energy reporting

void windowaddonfunctions::slot_ReadActiveEnergy()
{
    // ThreadActiveEnergy is the pointer that watches the worker, in spite of its name; the thread
    // class is ThreadReadActiveEnergy. The other three energy items are named in the same way.
    startBankRead(ThreadActiveEnergy,
                  {ui->lineEditActiveEnergy, {ui->btnReadActiveEnergy},
                   tr("Reading active energy ..."), {}, {}},
                  [this] { return new ThreadReadActiveEnergy(link, this); },
                  &W::slot_ThreadActiveEnergy);
}

void windowaddonfunctions::slot_ThreadActiveEnergy(int result)
{
    // Must repeat the field and button of the starting slot, since the row is written out in both
    // places and not shared through a row method.
    showEnergyRead(ThreadActiveEnergy, result,
                   {ui->lineEditActiveEnergy, {ui->btnReadActiveEnergy}, {},
                    tr("Read active energy failed."), tr("Read active energy successfully.")});
}

void windowaddonfunctions::slot_ReadActivePower()
{
    // Power is read and shown by the same steps as energy; what differs is the thread class, which
    // decides what is fetched.
    startBankRead(ThreadActivePower,
                  {ui->lineEditActivePower, {ui->btnReadActivePower},
                   tr("Reading active power..."), {}, {}},
                  [this] { return new ThreadReadActivePower(link, this); },
                  &W::slot_ThreadReadActivePower);
}

void windowaddonfunctions::slot_ThreadReadActivePower(int result)
{
    showEnergyRead(ThreadActivePower, result,
                   {ui->lineEditActivePower, {ui->btnReadActivePower}, {},
                    tr("Read active power failed."), tr("Read active power successfully.")});
}

void windowaddonfunctions::slot_ReadApparentEnergy()
{
    startBankRead(ThreadApparentEnergy,
                  {ui->lineEditApparentEnergy, {ui->btnReadApparentEnergy},
                   tr("Reading apparent energy..."), {}, {}},
                  [this] { return new ThreadReadApparentEnergy(link, this); },
                  &W::slot_ThreadReadApparentEnergy);
}

void windowaddonfunctions::slot_ThreadReadApparentEnergy(int result)
{
    // A failed read leaves the earlier reading in the field, so the status text is what tells
    // whether the value shown is new.
    showEnergyRead(ThreadApparentEnergy, result,
                   {ui->lineEditApparentEnergy, {ui->btnReadApparentEnergy}, {},
                    tr("Read apparent energy failed."), tr("Read apparent energy successfully.")});
}

void windowaddonfunctions::slot_ReadApparentPower()
{
    // The field carries the suffix _2 while the button does not; the handler has to name the same
    // pair.
    startBankRead(ThreadApparentPower,
                  {ui->lineEditApparentPower_2, {ui->btnReadApparentPower},
                   tr("Reading apparent power..."), {}, {}},
                  [this] { return new ThreadReadApparentPower(link, this); },
                  &W::slot_ThreadReadApparentPower);
}

void windowaddonfunctions::slot_ThreadReadApparentPower(int result)
{
    showEnergyRead(ThreadApparentPower, result,
                   {ui->lineEditApparentPower_2, {ui->btnReadApparentPower}, {},
                    tr("Read apparent power failed."), tr("Read apparent power successfully.")});
}

// ---------------------------------------------------------------- control gear diagnostics

void windowaddonfunctions::readDiagnosticByte(int bank, int location, QLineEdit *field,
                                              const QString &failure, const QString &success,
                                              QString (*format)(int))
{
    // Passes on to readBankByte with no buttons and no progress text. It is shared by the
    // single-byte readings of the control gear, light source and luminaire maintenance banks,
    // hence the bank parameter.
    readBankByte(bank, location, {field, {}, {}, failure, success}, format);
}

void windowaddonfunctions::slot_ReadACVoltage()
{
    // Unlike the single-byte diagnostics around it, this value is fetched by a worker and arrives
    // as an assembled number.
    startBankRead(m_threadSupplyVoltage,
                  {ui->lineEditControlGearAC, {ui->btnReadACVoltage},
                   tr("Reading control gear external supply voltage..."), {}, {}},
                  [this] { return new ThreadControlGearSupplyVoltage(link, this); },
                  &W::slot_ThreadReadACVoltage);
}

void windowaddonfunctions::slot_ThreadReadACVoltage(int result)
{
    // The raw number goes through NumberText::tenths, as the light source voltage does further
    // down; the light source current is shown unscaled.
    showNumberRead(m_threadSupplyVoltage, result,
                   {ui->lineEditControlGearAC, {ui->btnReadACVoltage}, {},
                    tr("Read control gear external supply voltage failed."),
                    tr("Read control gear external supply voltage successfully.")},
                   NumberText::tenths);
}

void windowaddonfunctions::slot_ReadACFrequency()
{
    // Runs inside the slot, and the byte is shown as it is, without a scale.
    readDiagnosticByte(Diagnostics::ControlGearBank, Diagnostics::GearSupplyFrequency,
                       ui->lineEditControlGearACFre,
                       tr("Read control gear external supply voltage frequency failed."),
                       tr("Read control gear external supply voltage frequency successfully."),
                       byteText);
}

void windowaddonfunctions::slot_ReadPF()
{
    // The only reading here that uses powerFactorText, which treats the byte as a count of
    // hundredths.
    readDiagnosticByte(Diagnostics::ControlGearBank, Diagnostics::GearPowerFactor,
                       ui->lineEditControlGearPowerFactor,
                       tr("Read control gear power factor failed."),
                       tr("Read control gear power factor successfully."), powerFactorText);
}

void windowaddonfunctions::slot_ReadControlGearOPTime()
{
    // The number is shown as stored by the handler, with no conversion between units of time.
    startBankRead(m_threadGearOperatingTime,
                  {ui->lineEditControlgearOPTime, {ui->btnReadDriverOPTime},
                   tr("Reading control gear operating time..."), {}, {}},
                  [this] { return new ThreadControlGearOperatingTime(link, this); },
                  &W::slot_ThreadReadDriverOPTime);
}

void windowaddonfunctions::slot_ThreadReadDriverOPTime(int result)
{
    showNumberRead(m_threadGearOperatingTime, result,
                   {ui->lineEditControlgearOPTime, {ui->btnReadDriverOPTime}, {},
                    tr("Read control gear operating time failed."),
                    tr("Read control gear operating time successfully.")},
                   plain);
}

void windowaddonfunctions::slot_ReadControlGearStartCounter()
{
    // The button btnReadDriverOPTime_2 belongs to the start counter, although its name resembles
    // that of the operating time button. Swapping the two would disable the wrong button during a
    // read.
    startBankRead(m_threadGearStartCounter,
                  {ui->lineEditControlGearStartCounter, {ui->btnReadDriverOPTime_2},
                   tr("Reading control gear start counter..."), {}, {}},
                  [this] { return new ThreadControlGearStartCounter(link, this); },
                  &W::slot_ThreadReadDriverStartCounter);
}

void windowaddonfunctions::slot_ThreadReadDriverStartCounter(int result)
{
    showNumberRead(m_threadGearStartCounter, result,
                   {ui->lineEditControlGearStartCounter, {ui->btnReadDriverOPTime_2}, {},
                    tr("Read control gear start counter failed."),
                    tr("Read control gear start counter successfully.")},
                   plain);
}

void windowaddonfunctions::slot_ReadOverallFailureFlag()
{
    // The condition byte is shown as a plain number; it is not turned into a yes or no.
    readDiagnosticByte(Diagnostics::ControlGearBank, Diagnostics::GearOverallFailure,
                       ui->lineEditControlGearOverallFailureFlag,
                       tr("Read control gear overall failure condition failed."),
                       tr("Read control gear overall failure condition successfully."), byteText);
}

void windowaddonfunctions::slot_ReadOverallFailureCnt()
{
    // The counter has a location of its own and is read separately from the condition, so the two
    // fields can stem from different moments.
    readDiagnosticByte(Diagnostics::ControlGearBank, Diagnostics::GearOverallFailureCounter,
                       ui->lineEditControlGearFailureCnt,
                       tr("Read control gear overall failure condition counter failed."),
                       tr("Read control gear overall failure condition counter successfully."),
                       byteText);
}

void windowaddonfunctions::slot_ReadACUVPFlag()
{
    readDiagnosticByte(Diagnostics::ControlGearBank, Diagnostics::GearUnderVoltage,
                       ui->lineEditControlGearACUVPFlag,
                       tr("Read control gear external supply under voltage failed."),
                       tr("Read control gear external supply under voltage successfully."),
                       byteText);
}

void windowaddonfunctions::slot_ReadACUVPCnt()
{
    readDiagnosticByte(
        Diagnostics::ControlGearBank, Diagnostics::GearUnderVoltageCounter,
        ui->lineEditControlGearACUVPCnt,
        tr("Read control gear external supply under voltage counter failed."),
        tr("Read control gear external supply under voltage counter successfully."), byteText);
}

void windowaddonfunctions::slot_ReadACOVPFlag()
{
    readDiagnosticByte(Diagnostics::ControlGearBank, Diagnostics::GearOverVoltage,
                       ui->lineEditControlGearACOVPFlag,
                       tr("Read control gear external supply over voltage failed."),
                       tr("Read control gear external supply over voltage successfully."),
                       byteText);
}

void windowaddonfunctions::slot_ReadACOVPCnt()
{
    readDiagnosticByte(
        Diagnostics::ControlGearBank, Diagnostics::GearOverVoltageCounter,
        ui->lineEditControlGearACOVPCnt,
        tr("Read control gear external supply over voltage counter failed."),
        tr("Read control gear external supply over voltage counter successfully."), byteText);
}

void windowaddonfunctions::slot_ReadOPP()
{
    // Slot names with OPP stand for the output power limitation, as the location and the texts
    // show.
    readDiagnosticByte(Diagnostics::ControlGearBank, Diagnostics::GearPowerLimitation,
                       ui->lineEditControlGearOutLimit,
                       tr("Read control gear output power limitation failed."),
                       tr("Read control gear output power limitation successfully."), byteText);
}

void windowaddonfunctions::slot_ReadOPPCnt()
{
    readDiagnosticByte(Diagnostics::ControlGearBank, Diagnostics::GearPowerLimitationCounter,
                       ui->lineEditControlGearOutLimitCnt,
                       tr("Read control gear output power limitation counter failed."),
                       tr("Read control gear output power limitation counter successfully."),
                       byteText);
}

void windowaddonfunctions::slot_ReadThremalDerating()
{
    readDiagnosticByte(Diagnostics::ControlGearBank, Diagnostics::GearThermalDerating,
                       ui->lineEditControlGearTherDerat,
                       tr("Read control gear thermal derating failed."),
                       tr("Read control gear thermal derating successfully."), byteText);
}

void windowaddonfunctions::slot_ReadThermalDeratingCnt()
{
    readDiagnosticByte(Diagnostics::ControlGearBank, Diagnostics::GearThermalDeratingCounter,
                       ui->lineEditControlGearTherDeratCnt,
                       tr("Read control gear thermal derating counter failed."),
                       tr("Read control gear thermal derating counter successfully."), byteText);
}

void windowaddonfunctions::slot_ReadThermalShutdown()
{
    readDiagnosticByte(Diagnostics::ControlGearBank, Diagnostics::GearThermalShutdown,
                       ui->lineEditControlGearTherShutdown,
                       tr("Read control gear thermal shutdown failed."),
                       tr("Read control gear thermal shutdown successfully."), byteText);
}

void windowaddonfunctions::slot_ReadThermalShutdownCnt()
{
    readDiagnosticByte(Diagnostics::ControlGearBank, Diagnostics::GearThermalShutdownCounter,
                       ui->lineEditControlGearTherShutdownCnt,
                       tr("Read control gear thermal shutdown counter failed."),
                       tr("Read control gear thermal shutdown counter successfully."), byteText);
}

void windowaddonfunctions::slot_ReadDriverTemperature()
{
    // Uses temperatureText, so the offset of 60 is taken off before the value is shown: a stored
    // 85 stands for 25.
    readDiagnosticByte(Diagnostics::ControlGearBank, Diagnostics::GearTemperature,
                       ui->lineEditControlGearSupTemp,
                       tr("Read control gear temperature failed."),
                       tr("Read control gear temperature successfully."), temperatureText);
}

void windowaddonfunctions::slot_ReadDriverOutputPercent()
{
    readDiagnosticByte(Diagnostics::ControlGearBank, Diagnostics::GearOutputPercent,
                       ui->lineEditControlGearOutCurrentPercent,
                       tr("Read control gear output current percent failed."),
                       tr("Read control gear output current percent  successfully."), byteText);
}

// ---------------------------------------------------------------- light source diagnostics

W::BankRow windowaddonfunctions::startCounterResettableRow() const
{
    // The resettable values have a write button as well, unlike the plain start counter and on
    // time below, which can only be read here.
    return {ui->lineEditLightSourceStartCntReset,
            {ui->btnReadLStartCounterResettable, ui->btnWriteLStartCounterResettable}, {}, {}, {}};
}

W::BankRow windowaddonfunctions::onTimeResettableRow() const
{
    return {ui->lineEditLightSourceOnTimeRest,
            {ui->btnReadLOnTimeResettable, ui->btnWriteLOnTimeResettable}, {}, {}, {}};
}

void windowaddonfunctions::slot_ReadLStartCounter()
{
    // Two start counters are easily mixed up: this slot and ThreadLightSourceStartCounter serve
    // the resettable one, while slot_ReadLStartCounterFixed and ThreadReadLightSourceStartCounter
    // serve the other.
    startBankRead(m_threadReadStartCounterResettable,
                  withTexts(startCounterResettableRow(),
                            tr("Reading light source start counter resettable..."), {}, {}),
                  [this] { return new ThreadLightSourceStartCounter(link, this); },
                  &W::slot_ThreadReadLStartCounter);
}

void windowaddonfunctions::slot_ThreadReadLStartCounter(int result)
{
    showNumberRead(m_threadReadStartCounterResettable, result,
                   withTexts(startCounterResettableRow(), {},
                             tr("Read light source start counter resettable failed."),
                             tr("Read light source start counter resettable successfully.")),
                   plain);
}

void windowaddonfunctions::slot_WriteLStartCounter()
{
    // Takes the entered number as the new count; a reset is simply a write of 0, with no command
    // of its own.
    startNumberWrite(
        m_threadWriteStartCounterResettable,
        withTexts(startCounterResettableRow(),
                  tr("Writing light source start counter resettable..."), {}, {}),
        {tr("The value for light source start counter resettable should be in format decimal.")},
        [this](quint64 v) { return new ThreadWriteLightSrcStartCounter(link, v, this); },
        &W::slot_ThreadWriteLStartCounter);
}

void windowaddonfunctions::slot_ThreadWriteLStartCounter(int result)
{
    showWriteResult(m_threadWriteStartCounterResettable, result,
                    withTexts(startCounterResettableRow(), {},
                              tr("Write light source start counter resettable failed."),
                              tr("Write light source start counter resettable successfully.")));
}

void windowaddonfunctions::slot_ReadLOnTimeResettable()
{
    // The resettable on time has its own worker and field, apart from the on time that
    // slot_ReadLOnTime reads.
    startBankRead(m_threadReadOnTimeResettable,
                  withTexts(onTimeResettableRow(),
                            tr("Reading light source on time resettable..."), {}, {}),
                  [this] { return new ThreadReadLightSourcOnTimeResettable(link, this); },
                  &W::slot_ThreadReadLOnTimeResettable);
}

void windowaddonfunctions::slot_ThreadReadLOnTimeResettable(int result)
{
    showNumberRead(m_threadReadOnTimeResettable, result,
                   withTexts(onTimeResettableRow(), {},
                             tr("Read light source on time resettable failed."),
                             tr("Read light source on time resettable successfully.")),
                   plain);
}

void windowaddonfunctions::slot_WriteLOnTimeResettable()
{
    // Sets the on time to the number entered. The value goes out as typed, without conversion from
    // another unit.
    startNumberWrite(
        m_threadWriteOnTimeResettable,
        withTexts(onTimeResettableRow(), tr("Writing light source on time resettable..."), {},
                  {}),
        {tr("The value of light source on time should be in format decimal.")},
        [this](quint64 v) { return new ThreadWriteLightSourceOnTimeResettable(link, v, this); },
        &W::slot_ThreadWriteLOnTimeResettable);
}

void windowaddonfunctions::slot_ThreadWriteLOnTimeResettable(int result)
{
    showWriteResult(m_threadWriteOnTimeResettable, result,
                    withTexts(onTimeResettableRow(), {},
                              tr("Write light source on time resettable failed."),
                              tr("Write light source on time resettable successfully.")));
}

void windowaddonfunctions::slot_ReadLOnTime()
{
    // No write slot exists for this item, so its row holds a single button.
    startBankRead(m_threadReadOnTime,
                  {ui->lineEditLightSourceOnTime, {ui->btnReadLOnTime},
                   tr("Reading light source on time..."), {}, {}},
                  [this] { return new ThreadReadLightSourceOnTime(link, this); },
                  &W::slot_ThreadReadLOnTime);
}

void windowaddonfunctions::slot_ThreadReadLOnTime(int result)
{
    showNumberRead(m_threadReadOnTime, result,
                   {ui->lineEditLightSourceOnTime, {ui->btnReadLOnTime}, {},
                    tr("Read light source on time failed."),
                    tr("Read light source on time successfully.")},
                   plain);
}

void windowaddonfunctions::slot_ReadLStartCounterFixed()
{
    // The counter without a write button; its field, button and worker are separate from those of
    // the resettable one.
    startBankRead(m_threadReadStartCounter,
                  {ui->lineEditLightSourceStartCnt, {ui->btnReadLStartCounter},
                   tr("Reading light source start counter..."), {}, {}},
                  [this] { return new ThreadReadLightSourceStartCounter(link, this); },
                  &W::slot_ThreadReadLStartCounterFixed);
}

void windowaddonfunctions::slot_ThreadReadLStartCounterFixed(int result)
{
    showNumberRead(m_threadReadStartCounter, result,
                   {ui->lineEditLightSourceStartCnt, {ui->btnReadLStartCounter}, {},
                    tr("Read light source start counter failed."),
                    tr("Read light source start counter successfully.")},
                   plain);
}

// The voltage and current buttons stay usable while their read runs; a press
// meanwhile is answered by the read under way (bankBusy).
void windowaddonfunctions::slot_ReadLVoltage()
{
    // With an empty button list the worker pointer is the only guard. A second press shows the
    // progress text again and starts nothing.
    startBankRead(m_threadReadSourceVoltage,
                  {ui->lineEditLightSourceVoltage, {}, tr("Reading light source voltage..."), {},
                   {}},
                  [this] { return new ThreadReadLightSourceVoltage(link, this); },
                  &W::slot_ThreadReadLVoltage);
}

void windowaddonfunctions::slot_ThreadReadLVoltage(int result)
{
    // The button list has to stay empty here too, in step with the starting slot; enabling happens
    // only for what was disabled.
    showNumberRead(m_threadReadSourceVoltage, result,
                   {ui->lineEditLightSourceVoltage, {}, {},
                    tr("Read light source voltage failed."),
                    tr("Read light source voltage successfully.")},
                   NumberText::tenths);
}

void windowaddonfunctions::slot_ReadLCurrent()
{
    startBankRead(m_threadReadSourceCurrent,
                  {ui->lineEditLightSourceCurrent, {}, tr("Reading light source current..."), {},
                   {}},
                  [this] { return new ThreadReadLightSourceCurrent(link, this); },
                  &W::slot_ThreadReadLCurrent);
}

void windowaddonfunctions::slot_ThreadReadLCurrent(int result)
{
    // Shown with plain, so the number appears unscaled, in contrast to the voltage.
    showNumberRead(m_threadReadSourceCurrent, result,
                   {ui->lineEditLightSourceCurrent, {}, {},
                    tr("Read light source current failed."),
                    tr("Read light source current successfully.")},
                   plain);
}

void windowaddonfunctions::slot_ReadLightSourceOverallFailureFlag()
{
    readDiagnosticByte(Diagnostics::LightSourceBank, Diagnostics::SourceOverallFailure,
                       ui->lineEditLightSourceOverallFailureCondition,
                       tr("Read light source overall failure condition failed."),
                       tr("Read light source overall failure condition successfully."), byteText);
}

void windowaddonfunctions::slot_ReadLightSourceOverallFailureCnt()
{
    readDiagnosticByte(Diagnostics::LightSourceBank, Diagnostics::SourceOverallFailureCounter,
                       ui->lineEditLightSourceOverallFailureConditionCnt,
                       tr("Read light source overall failure condition counter failed."),
                       tr("Read light source overall failure condition counter successfully."),
                       byteText);
}

void windowaddonfunctions::slot_ReadLightSourceSCP()
{
    // SCP in the slot names stands for the short circuit reading, as the location and texts show.
    readDiagnosticByte(Diagnostics::LightSourceBank, Diagnostics::SourceShortCircuit,
                       ui->lineEditLightSourceShortCircuit,
                       tr("Read light source short circuit failed."),
                       tr("Read light source short circuit successfully."), byteText);
}

void windowaddonfunctions::slot_ReadLightSourceSCPCnt()
{
    readDiagnosticByte(Diagnostics::LightSourceBank, Diagnostics::SourceShortCircuitCounter,
                       ui->lineEditLightSourceShortCircuitCnt,
                       tr("Read light source short circuit counter failed."),
                       tr("Read light source short circuit counter successfully."), byteText);
}

void windowaddonfunctions::slot_ReadLightSourceOVP()
{
    // Despite the OVP in its name, this slot reads the open circuit condition of the light source.
    // The supply over voltage of the control gear is a different item in a different bank.
    readDiagnosticByte(Diagnostics::LightSourceBank, Diagnostics::SourceOpenCircuit,
                       ui->lineEditLightSourceOpenCircuit,
                       tr("Read light source open circuit failed."),
                       tr("Read light source open circuit successfully."), byteText);
}

void windowaddonfunctions::slot_ReadLightSourceOVPCnt()
{
    readDiagnosticByte(Diagnostics::LightSourceBank, Diagnostics::SourceOpenCircuitCounter,
                       ui->lineEditLightSourceOpenCircuitCnt,
                       tr("Read light source open circuit counter failed."),
                       tr("Read light source open circuit counter successfully."), byteText);
}

void windowaddonfunctions::slot_ReadLightSourceThermalDerating()
{
    readDiagnosticByte(Diagnostics::LightSourceBank, Diagnostics::SourceThermalDerating,
                       ui->lineEditLightSourceThermalDerat,
                       tr("Read light source thermal derating failed."),
                       tr("Read light source thermal derating successfully."), byteText);
}

void windowaddonfunctions::slot_ReadLightSourceThermalDeartingCnt()
{
    readDiagnosticByte(Diagnostics::LightSourceBank, Diagnostics::SourceThermalDeratingCounter,
                       ui->lineEditLightSourceThermalDeratCnt,
                       tr("Read light source thermal derating counter failed."),
                       tr("Read light source thermal derating counter successfully."), byteText);
}

void windowaddonfunctions::slot_ReadLightSourceThermalShutdown()
{
    // Condition and counter of the light source's shutdown are apart from those of the control
    // gear, which have the same kind of names but another bank and other fields.
    readDiagnosticByte(Diagnostics::LightSourceBank, Diagnostics::SourceThermalShutdown,
                       ui->lineEditLightSourceThermalShutdown,
                       tr("Read light source thermal shutdown failed."),
                       tr("Read light source thermal shutdown successfully."), byteText);
}

void windowaddonfunctions::slot_ReadLightSourceThermalShutdownCnt()
{
    readDiagnosticByte(Diagnostics::LightSourceBank, Diagnostics::SourceThermalShutdownCounter,
                       ui->lineEditLightSourceThermalShutdownCnt,
                       tr("Read light source thermal shutdown counter failed."),
                       tr("Read light source thermal shutdown counter successfully."), byteText);
}

void windowaddonfunctions::slot_ReadLightSourceTemperature()
{
    readDiagnosticByte(Diagnostics::LightSourceBank, Diagnostics::SourceTemperature,
                       ui->lineEditLightSourceTemp, tr("Read light source temperature failed."),
                       tr("Read light source temperature successfully."), byteText);
}

// ---------------------------------------------------------------- luminaire maintenance

void windowaddonfunctions::slot_ReadUsefullLife()
{
    // Diagnostics::LuminaireBank is a bank number of the diagnostics group and is not to be
    // confused with the LuminaireBank namespace, whose Bank is the luminaire information bank.
    readDiagnosticByte(Diagnostics::LuminaireBank, Diagnostics::UsefulLife,
                       ui->lineEditLumiFeatureUsefulLife,
                       tr("Read rated median userful of luminaire failed."),
                       tr("Read rated median useful of luminaire successfully."), byteText);
}

void windowaddonfunctions::slot_WriteUsefullLife()
{
    // Written out here and not through writeLuminaireByte, because that method is tied to bank 1
    // and writes the entry as it is, while this one has to be converted first. No buttons are
    // disabled, so a refused entry needs no clean-up.
    quint64 value = 0;
    if (!takeBankNumber(ui->lineEditLumiFeatureUsefulLife->text(),
                        {tr("The value of rated median useful of luminaire should be in format "
                            "decima.")},
                        &value))
        return;
    // The entry is not stored as typed: usefulLifeByte works out the byte that stands for it. The
    // write runs inside the slot and its result is shown directly.
    const bool ok = MemBankIO::writeByte(link, Diagnostics::LuminaireBank, Diagnostics::UsefulLife,
                                         quint8(Diagnostics::usefulLifeByte(value)));
    showStatus(ok ? tr("Write rated median useful of luminaire successfully.")
                  : tr("Write rated median useful of luminaire failed."));
}

void windowaddonfunctions::slot_ReadInternalCTRLRefTemp()
{
    // temperatureText removes the offset that the write slot below adds through
    // referenceTemperatureByte, so a value written and read back appears as it was entered.
    readDiagnosticByte(Diagnostics::LuminaireBank, Diagnostics::ReferenceTemperature,
                       ui->lineEditLumiFeatureReferenceTemp,
                       tr("Read internal control gear reference temperature failed."),
                       tr("Read internal control gear reference temperature successfully."),
                       temperatureText);
}

void windowaddonfunctions::slot_WriteInternalCTRLRefTemp()
{
    // Follows the same steps as the useful life, with one more check, since the converted value
    // may be larger than a byte.
    quint64 value = 0;
    if (!takeBankNumber(ui->lineEditLumiFeatureReferenceTemp->text(),
                        {tr("The value of internal control gear reference temperature should be "
                            "in format decimaL.")},
                        &value))
        return;
    // Held in an int so that a result above 255 is still visible to the check. With the offset of
    // 60, an entry of 195 gives 255 and passes, while 196 gives 256 and is refused.
    const int stored = Diagnostics::referenceTemperatureByte(value);
    if (stored > int(ByteMax)) {
        // A cut byte would store a temperature far from the one entered.
        showStatus(tr("The internal control gear reference temperature does not fit its byte "
                      "(at most 195); nothing was written."));
        // No button was disabled and nothing was sent, so leaving here needs no further step.
        return;
    }
    const bool ok = MemBankIO::writeByte(link, Diagnostics::LuminaireBank,
                                         Diagnostics::ReferenceTemperature, quint8(stored));
    showStatus(ok ? tr("Write internal control gear reference temperature successfully.")
                  : tr("Write internal control gear reference temperature failed."));
}

W::BankRow windowaddonfunctions::ratedStartsRow() const
{
    // Used by both halves of the read and of the write, so the four slots below cannot disagree
    // about the field or the buttons.
    return {ui->lineEditLumiFeatureUsefulLightStart,
            {ui->btnReadRatedMedianLStarts, ui->btnWriteRatedMedianLStarts}, {}, {}, {}};
}

void windowaddonfunctions::slot_ReadRatedUsefulLSRCStarts()
{
    // The one maintenance item read by a worker; the other two are single bytes read within their
    // slots.
    startBankRead(m_threadReadRatedStarts,
                  withTexts(ratedStartsRow(),
                            tr("Reading rated median useful light source starts..."), {}, {}),
                  [this] { return new ThreadReadRatedUsefulLSrcStarts(link, this); },
                  &W::slot_ThreadReadRatedUsefulLSRCStarts);
}

void windowaddonfunctions::slot_ThreadReadRatedUsefulLSRCStarts(int result)
{
    showNumberRead(m_threadReadRatedStarts, result,
                   withTexts(ratedStartsRow(), {},
                             tr("Read rated median useful light source starts failed."),
                             tr("Read rated median useful light source starts successfully.")),
                   plain);
}

void windowaddonfunctions::slot_WriteRatedUsefulLSRCStarts()
{
    // The number goes to the worker unconverted, unlike the other two maintenance items, whose
    // entries are turned into a byte first.
    startNumberWrite(
        m_threadWriteRatedStarts,
        withTexts(ratedStartsRow(), tr("Writing rated median useful light source starts..."), {},
                  {}),
        {tr("The value of rated median useful light source should be in format decimal.")},
        [this](quint64 v) { return new ThreadWriteRatedUsefulLSrcStarts(link, v, this); },
        &W::slot_ThreadWriteRatedUsefulLSRCStarts);
}

void windowaddonfunctions::slot_ThreadWriteRatedUsefulLSRCStarts(int result)
{
    // Ends the write for this item: the report is claimed, the result shown and both buttons
    // enabled, while the field keeps the entry.
    showWriteResult(m_threadWriteRatedStarts, result,
                    withTexts(ratedStartsRow(), {},
                              tr("Write rated median useful light source failed."),
                              tr("Write rated median useful light source successfully.")));
}
