#include "ui/commlog/commlogwindow.h"
#include "ui_commlogwindow.h"

#include "core/common/outputtarget.h"
#include "ui/common/prompts.h"
#include "core/link/uartdrv.h"
#include "core/report/settingsreport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QSaveFile>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolBar>

namespace {
QPointer<CommLogWindow> s_instance;
}

CommLogWindow::CommLogWindow()
    : QWidget(nullptr, Qt::Window), ui(new Ui::CommLogWindow), m_flushTimer(new QTimer(this))
{
    ui->setupUi(this);
    // An open log window does not keep the program running.
    setAttribute(Qt::WA_QuitOnClose, false);
    ui->plainTextLog->setMaximumBlockCount(MaxLines);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    ui->plainTextLog->setFont(fixed);
    // The column heads line up with the lines below them.
    ui->labelColumns->setFont(fixed);
    const int textLeft = ui->plainTextLog->frameWidth()
                         + int(ui->plainTextLog->document()->documentMargin());
    ui->labelColumns->setContentsMargins(textLeft, 0, 0, 0);
    ui->labelDropped->hide();
    m_flushTimer->setSingleShot(true);
    m_flushTimer->setInterval(FlushIntervalMs);
    connect(m_flushTimer, &QTimer::timeout, this, &CommLogWindow::flush);
    connect(ui->btnPause, &QPushButton::toggled, this, &CommLogWindow::setPaused);
    connect(ui->btnClear, &QPushButton::released, this, &CommLogWindow::clear);
    connect(ui->btnCopy, &QPushButton::released, this, &CommLogWindow::copy);
    connect(ui->btnSave, &QPushButton::released, this, &CommLogWindow::save);
    connect(ui->lineEditFilter, &QLineEdit::textChanged, this, &CommLogWindow::filterFromWidgets);
    for (QCheckBox *box : {ui->checkBoxTx, ui->checkBoxRx, ui->checkBoxNoReply})
        connect(box, &QCheckBox::toggled, this, &CommLogWindow::filterFromWidgets);
}

CommLogWindow::~CommLogWindow()
{
    delete ui;
}

CommLogWindow *CommLogWindow::open(UARTSerial &link, Prompts &prompts, QWidget *from)
{
    if (!s_instance) {
        s_instance = new CommLogWindow;
        if (from)
            s_instance->move(from->window()->geometry().topLeft() + QPoint(40, 40));
    }
    CommLogWindow *log = s_instance;
    log->m_prompts = &prompts;
    log->listenTo(link);
    log->show();
    log->raise();
    log->activateWindow();
    return log;
}

CommLogWindow *CommLogWindow::instance()
{
    return s_instance;
}

void CommLogWindow::destroyInstance()
{
    delete s_instance;
}

QAction *CommLogWindow::addOpener(QToolBar *toolBar, UARTSerial &link, Prompts &prompts)
{
    QAction *action = toolBar->addAction(tr("Log"));
    action->setObjectName(QStringLiteral("actionLog"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    action->setToolTip(tr("Communication log (Ctrl+L)"));
    UARTSerial *linkPtr = &link;
    Prompts *promptsPtr = &prompts;
    connect(action, &QAction::triggered, toolBar, [toolBar, linkPtr, promptsPtr] {
        open(*linkPtr, *promptsPtr, toolBar->window());
    });
    return action;
}

void CommLogWindow::listenTo(UARTSerial &link)
{
    if (m_link == &link)
        return;
    if (m_link)
        disconnect(m_link, &UARTSerial::SigFrame, this, &CommLogWindow::addFrame);
    m_link = &link;
    // Queued: the link emits in the thread of the exchange, which goes on at once.
    connect(&link, &UARTSerial::SigFrame, this, &CommLogWindow::addFrame, Qt::QueuedConnection);
    // Connected first, then the history taken: a record made in between is
    // in both, and its number tells addFrame to pass it over.
    const FrameHistory::Snapshot kept = link.history();
    m_historyThrough = kept.lastSeq;
    m_dropped += kept.dropped;
    for (const LinkFrame &frame : kept.frames)
        m_pending.append(LogLine::of(frame));
    capPending();
    flush();
}

void CommLogWindow::addFrame(const LinkFrame &frame)
{
    if (frame.seq != 0 && frame.seq <= m_historyThrough)
        return;
    m_pending.append(LogLine::of(frame));
    capPending();
    if (!isPaused() && !m_flushTimer->isActive())
        m_flushTimer->start();
}

void CommLogWindow::capPending()
{
    // While paused the held lines are capped as the shown ones are.
    if (m_pending.size() > MaxLines) {
        const int over = m_pending.size() - MaxLines;
        m_pending.erase(m_pending.begin(), m_pending.begin() + over);
        m_dropped += over;
    }
}

void CommLogWindow::flush()
{
    m_flushTimer->stop();
    if (isPaused() || m_pending.isEmpty())
        return;
    // At most MaxLines are pending (see capPending), so room for them is
    // made among the lines kept.
    const int over = qMax(0, m_kept.size() + m_pending.size() - MaxLines);
    const int overShown = m_filter.count(m_kept, over);
    m_kept.erase(m_kept.begin(), m_kept.begin() + over);
    m_dropped += over;
    const QStringList added = m_filter.select(m_pending);
    m_kept += m_pending;
    m_pending.clear();

    QPlainTextEdit *view = ui->plainTextLog;
    QScrollBar *bar = view->verticalScrollBar();
    const bool atBottom = bar->value() == bar->maximum();
    const int reading = bar->value();
    // Room for the batch is made here rather than by the view's block limit,
    // which loses the scroll position when a batch pushes many lines out.
    if (overShown >= m_shown) {
        view->clear();
    } else if (overShown > 0) {
        QTextCursor cursor(view->document());
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, overShown);
        cursor.removeSelectedText();
    }
    m_shown -= qMin(overShown, m_shown);
    if (!added.isEmpty()) {
        // The lines are wider than the view. Appending moves the text cursor
        // to the end of the last line, and the view would follow it to the
        // right and cut off the time column; the reader's horizontal place
        // is kept.
        QScrollBar *across = view->horizontalScrollBar();
        const int left = across->value();
        view->appendPlainText(added.join(QLatin1Char('\n')));
        QTextCursor cursor = view->textCursor();
        if (atBottom && !cursor.hasSelection()) {
            cursor.movePosition(QTextCursor::End);
            cursor.movePosition(QTextCursor::StartOfBlock);
            view->setTextCursor(cursor);
        }
        across->setValue(left);
        m_shown += added.size();
    }
    if (atBottom) {
        followNewest();
    } else {
        // Someone reading older lines keeps them in view while the top goes.
        bar->setValue(qMax(0, reading - overShown));
    }
    showCounts();
}

void CommLogWindow::followNewest()
{
    QScrollBar *bar = ui->plainTextLog->verticalScrollBar();
    QScrollBar *across = ui->plainTextLog->horizontalScrollBar();
    const int left = across->value();
    bar->setValue(bar->maximum());
    // The view settles its line heights after a batch, which can move the
    // bottom once more.
    QTimer::singleShot(0, bar, [bar, across, left] {
        bar->setValue(bar->maximum());
        across->setValue(left);
    });
}

void CommLogWindow::filterFromWidgets()
{
    FrameFilter::Directions directions;
    directions.setFlag(FrameFilter::Sent, ui->checkBoxTx->isChecked());
    directions.setFlag(FrameFilter::Received, ui->checkBoxRx->isChecked());
    directions.setFlag(FrameFilter::Unanswered, ui->checkBoxNoReply->isChecked());
    setFilter(FrameFilter(ui->lineEditFilter->text(), directions));
}

void CommLogWindow::setFilter(const FrameFilter &filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    const QStringList shown = m_filter.select(m_kept);
    QPlainTextEdit *view = ui->plainTextLog;
    QScrollBar *across = view->horizontalScrollBar();
    const int left = across->value();
    if (shown.isEmpty())
        view->clear();
    else
        view->setPlainText(shown.join(QLatin1Char('\n')));
    m_shown = shown.size();
    // The newest lines that pass are the ones in view, as after a batch.
    QTextCursor cursor = view->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::StartOfBlock);
    view->setTextCursor(cursor);
    across->setValue(left);
    followNewest();
    showCounts();
}

bool CommLogWindow::isPaused() const
{
    return ui->btnPause->isChecked();
}

void CommLogWindow::setPaused(bool paused)
{
    if (ui->btnPause->isChecked() != paused)
        ui->btnPause->setChecked(paused); // comes back here through toggled
    ui->btnPause->setText(paused ? tr("Resume") : tr("Pause"));
    if (!paused)
        flush();
    showCounts();
}

void CommLogWindow::clear()
{
    m_flushTimer->stop();
    m_pending.clear();
    m_kept.clear();
    ui->plainTextLog->clear();
    m_shown = 0;
    m_dropped = 0;
    showCounts();
}

QStringList CommLogWindow::lines() const
{
    if (m_shown == 0)
        return {};
    return ui->plainTextLog->toPlainText().split(QLatin1Char('\n'));
}

QString CommLogWindow::droppedNote() const
{
    return tr("Older lines were dropped (%1); the log keeps the last %2 lines.")
        .arg(m_dropped)
        .arg(MaxLines);
}

QString CommLogWindow::text(bool selectionOnly) const
{
    const QTextCursor cursor = ui->plainTextLog->textCursor();
    if (selectionOnly && cursor.hasSelection())
        return cursor.selection().toPlainText();
    QStringList parts;
    if (m_dropped > 0)
        parts.append(droppedNote());
    if (!m_filter.passesAll())
        parts.append(filterNote());
    if (m_shown > 0)
        parts.append(ui->plainTextLog->toPlainText());
    return parts.join(QLatin1Char('\n'));
}

void CommLogWindow::copy()
{
    flush();
    QApplication::clipboard()->setText(text(true));
}

QString CommLogWindow::fileHeader(const QDateTime &savedAt) const
{
    const QString port = m_link ? m_link->portName() : QString();
    // The lines carry the time of day only; the header gives the day, with
    // the offset from UTC.
    const QString saved =
        savedAt.toOffsetFromUtc(savedAt.offsetFromUtc()).toString(Qt::ISODate);
    return tr("nelo %1 communication log, port %2, saved %3")
        .arg(SettingsReport::programVersion(), port.isEmpty() ? tr("none") : port, saved);
}

void CommLogWindow::save()
{
    flush();
    if (!m_prompts)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    const QString offered =
        QDir::current().filePath(now.toString(QStringLiteral("'nelo-log-'yyyyMMdd-HHmmss'.txt'")));
    QString path = m_prompts->saveFile(this, tr("Save communication log"), offered,
                                       tr("Text files (*.txt)"));
    if (path.isEmpty())
        return;
    // A name typed without an extension is a text file's name.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".txt");
        // The dialog asked about the name as typed, not this one.
        if (QFileInfo::exists(path)
            && !m_prompts->question(this, tr("Save communication log"),
                                    tr("%1 already exists.\nDo you want to replace it?")
                                        .arg(QFileInfo(path).fileName()),
                                    Prompts::Decline::No, false))
            return;
    }
    // The file is written beside the target and renamed over it: a FIFO or a
    // device of that name would be replaced by a plain file.
    if (!OutputTarget::refusal(path).isEmpty()) {
        m_prompts->notice(this, Prompts::NoticeKind::Warning, tr("Save communication log"),
                          tr("%1 is not a regular file: the log is saved only into a "
                             "regular file.")
                              .arg(QDir::toNativeSeparators(path)));
        return;
    }
    // No such folder, no right to write there, a read-only or full disk: the
    // same check and reason as every other file the program saves.
    QString reason = OutputTarget::writeProblem(path);
    if (reason.isEmpty()) {
        QSaveFile file(path);
        const QString lines = text();
        QByteArray bytes = (fileHeader(now) + QLatin1Char('\n')).toUtf8();
        if (!lines.isEmpty())
            bytes += lines.toUtf8() + '\n';
        if (file.open(QIODevice::WriteOnly | QIODevice::Text)
            && file.write(bytes) == bytes.size() && file.commit())
            return;
        reason = QDir::toNativeSeparators(path) + QStringLiteral(": ") + file.errorString();
    }
    m_prompts->notice(this, Prompts::NoticeKind::Warning, tr("Save communication log"),
                      tr("The log could not be written to %1.")
                              .arg(QDir::toNativeSeparators(path))
                          + QLatin1Char('\n') + reason);
}

QString CommLogWindow::filterNote() const
{
    QStringList directions;
    if (m_filter.directions().testFlag(FrameFilter::Sent))
        directions.append(tr("TX"));
    if (m_filter.directions().testFlag(FrameFilter::Received))
        directions.append(tr("RX"));
    if (m_filter.directions().testFlag(FrameFilter::Unanswered))
        directions.append(tr("no reply"));
    QString what =
        directions.isEmpty() ? tr("no direction") : directions.join(QStringLiteral(", "));
    if (!m_filter.pattern().isEmpty())
        what = tr("\"%1\" in %2").arg(m_filter.pattern(), what);
    return tr("Filtered: %1 of %2 lines shown, %3.").arg(m_shown).arg(m_kept.size()).arg(what);
}

void CommLogWindow::showCounts()
{
    QString count;
    if (!m_filter.passesAll())
        count = tr("%1 of %2 lines").arg(m_shown).arg(m_kept.size());
    else
        count = m_shown == 1 ? tr("1 line") : tr("%1 lines").arg(m_shown);
    if (!m_pending.isEmpty() && isPaused())
        count += tr(", %1 held back while paused").arg(m_pending.size());
    ui->labelLines->setText(count);
    ui->labelDropped->setVisible(m_dropped > 0);
    if (m_dropped > 0)
        ui->labelDropped->setText(droppedNote());
}
