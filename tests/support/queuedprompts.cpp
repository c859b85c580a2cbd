/*
 * Answers prompts from a first-in, first-out queue instead of opening dialogs. The queue methods
 * append answers, and each overridden prompt goes through take(), which logs the prompt and hands
 * out the front answer if its kind fits. Answers must therefore be queued in the order the prompts
 * will come.
 */
#include "support/queuedprompts.h"

void QueuedPrompts::queueOk()
{
    m_answers.append({Kind::Notice, false, {}, {}});
}

void QueuedPrompts::queueAnswer(bool yes)
{
    m_answers.append({Kind::Question, yes, {}, {}});
}

void QueuedPrompts::queuePath(Kind kind, const QString &path)
{
    m_answers.append({kind, false, path, {}});
}

void QueuedPrompts::queueReportFields(const ReportFields &fields)
{
    m_answers.append({Kind::ReportFields, true, {}, fields});
}

void QueuedPrompts::queueReportFieldsCancel()
{
    m_answers.append({Kind::ReportFields, false, {}, {}});
}

bool QueuedPrompts::reportFields(QWidget *, ReportFields *fields)
{
    // Copied before the answer overwrites *fields, so that the log keeps what the caller offered.
    m_offered.append(*fields);
    const Answer *a = take(Kind::ReportFields, QStringLiteral("Report details"), QString());
    if (!a || !a->yes)
        return false;
    *fields = a->fields;
    return true;
}

QStringList QueuedPrompts::shownTexts(Kind kind) const
{
    QStringList out;
    for (const Shown &s : m_shown)
        if (s.kind == kind)
            out.append(s.text);
    return out;
}

void QueuedPrompts::notice(QWidget *, NoticeKind, const QString &title, const QString &text)
{
    take(Kind::Notice, title, text);
}

bool QueuedPrompts::question(QWidget *, const QString &title, const QString &text, Decline,
                             bool)
{
    const Answer *a = take(Kind::Question, title, text);
    return a && a->yes;
}

QString QueuedPrompts::openFile(QWidget *, const QString &caption, const QString &,
                                const QString &filter)
{
    return path(Kind::OpenFile, caption, filter);
}

QString QueuedPrompts::saveFile(QWidget *, const QString &caption, const QString &dir,
                                const QString &filter, QString *selectedFilter)
{
    // Noted before the answer is looked up, so a cancelled or unexpected dialog counts too.
    m_saveOffers.append({dir, selectedFilter ? *selectedFilter : QString()});
    return path(Kind::SaveFile, caption, filter);
}

QString QueuedPrompts::existingDirectory(QWidget *, const QString &caption, const QString &dir)
{
    return path(Kind::Directory, caption, dir);
}

const QueuedPrompts::Answer *QueuedPrompts::take(Kind kind, const QString &title,
                                                 const QString &text)
{
    m_shown.append({kind, title, text});
    // A mismatch leaves the queue as it is: with a question queued before a notice, a notice shown
    // first is unexpected and the question still waits in front.
    if (m_answers.isEmpty() || m_answers.first().kind != kind) {
        m_unexpected.append(title + QStringLiteral(": ") + text);
        return nullptr;
    }
    // The copy outlives the removal from the list; the next take() overwrites it.
    m_last = m_answers.takeFirst();
    return &m_last;
}

QString QueuedPrompts::path(Kind kind, const QString &title, const QString &text)
{
    const Answer *a = take(kind, title, text);
    return a ? a->path : QString();
}
