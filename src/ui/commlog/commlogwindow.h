#pragma once
// The communication log window: what went over the bus, live, for service
// staff who diagnose a driver in the field.

#include "core/link/framefilter.h"
#include "core/link/framehistory.h"
#include "core/link/linkframe.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QAction;
class QDateTime;
class QTimer;
class QToolBar;
class Prompts;
class UARTSerial;

namespace Ui {
class CommLogWindow;
}

// The program's one log window: a line per frame sent to the tool, per reply
// and per reply that did not come, with the time in milliseconds, the
// direction, the bytes in hex, their meaning and the operation that caused
// them. It keeps the last MaxLines lines, and opens with those the link has
// recorded since the program started. A filter line and the direction boxes
// narrow what is shown as one types; the lines kept stay the same. A
// non-modal top-level window of its own: the program's modal windows block
// only the window they were opened from, so the log stays usable beside them.
class CommLogWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int MaxLines = FrameHistory::MaxLines;
    // Frames are shown in batches, at most this often.
    static constexpr int FlushIntervalMs = 100;

    // Shows the log window, created at its first use, listening to `link`,
    // in front of `from`'s window. Listening to a link starts with the
    // records the link has kept.
    static CommLogWindow *open(UARTSerial &link, Prompts &prompts, QWidget *from);
    // The log window, or null before its first use.
    static CommLogWindow *instance();
    // Deletes the log window (at the program's end, and between tests).
    static void destroyInstance();
    // Adds the "Log" action (Ctrl+L) that opens the log window to a window's
    // tool bar.
    static QAction *addOpener(QToolBar *toolBar, UARTSerial &link, Prompts &prompts);

    ~CommLogWindow() override;

    // The lines shown, oldest first (not those held back by Pause, nor
    // those the filter hides).
    QStringList lines() const;
    // The lines kept, shown or hidden by the filter (not those held back).
    int keptLines() const { return m_kept.size(); }
    // Lines dropped from the top to keep the last MaxLines.
    qint64 droppedLines() const { return m_dropped; }
    bool isPaused() const;
    const FrameFilter &filter() const { return m_filter; }
    // The text Copy puts on the clipboard and Save writes: the note on
    // dropped lines, if any, the filter, if one hides lines, and the lines
    // shown.
    QString text(bool selectionOnly = false) const;
    // The first line of a saved log: the program's version, the tool's port
    // and the time of saving.
    QString fileHeader(const QDateTime &savedAt) const;

public slots:
    void addFrame(const LinkFrame &frame);
    // Shows every line received so far (the batch timer calls it).
    void flush();
    void setPaused(bool paused);
    void clear();
    void copy();
    void save();
    // Shows the lines that pass `filter` (the filter line and the direction
    // boxes call it).
    void setFilter(const FrameFilter &filter);

private:
    CommLogWindow();
    void listenTo(UARTSerial &link);
    void capPending();
    QString droppedNote() const;
    QString filterNote() const;
    void showCounts();
    void filterFromWidgets();
    // Keeps the newest line in view.
    void followNewest();

    Ui::CommLogWindow *ui;
    Prompts *m_prompts = nullptr;
    QPointer<UARTSerial> m_link;
    QTimer *m_flushTimer;
    QVector<LogLine> m_pending; // received, not shown yet
    QVector<LogLine> m_kept;    // shown, or hidden by the filter
    FrameFilter m_filter;
    int m_shown = 0;
    qint64 m_dropped = 0;
    // Records of the link up to this number came with its history.
    qint64 m_historyThrough = 0;
};
