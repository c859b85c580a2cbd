#pragma once
// Test fixture: operator prompts answered from a queue that the test fills.

#include "common/prompts.h"

#include <QList>
#include <QStringList>

// Every prompt takes the next queued answer, which must be of its kind. A
// prompt that finds none is recorded as unexpected and declined (a question
// answers no, a dialog is cancelled), so a test fails in its cleanup instead
// of hanging on a modal box that nobody will close.
class QueuedPrompts : public Prompts
{
public:
    enum class Kind { Notice, Question, OpenFile, SaveFile, Directory };

    struct Shown
    {
        Kind kind;
        QString title;
        QString text; // the message; for file dialogs the filter, else the start directory
    };

    void queueOk() { m_answers.append({Kind::Notice, false, {}}); }
    void queueAnswer(bool yes) { m_answers.append({Kind::Question, yes, {}}); }
    // An empty path cancels the dialog.
    void queuePath(Kind kind, const QString &path) { m_answers.append({kind, false, path}); }

    QList<Shown> shown() const { return m_shown; }
    // Prompts that found no answer of their kind; empty in a passing test.
    QStringList unexpected() const { return m_unexpected; }
    int unusedAnswers() const { return m_answers.size(); }

    void notice(QWidget *, NoticeKind, const QString &title, const QString &text) override
    {
        take(Kind::Notice, title, text);
    }
    bool question(QWidget *, const QString &title, const QString &text, Decline,
                  bool) override
    {
        const Answer *a = take(Kind::Question, title, text);
        return a && a->yes;
    }
    QString openFile(QWidget *, const QString &caption, const QString &,
                     const QString &filter) override
    {
        return path(Kind::OpenFile, caption, filter);
    }
    QString saveFile(QWidget *, const QString &caption, const QString &,
                     const QString &filter) override
    {
        return path(Kind::SaveFile, caption, filter);
    }
    QString existingDirectory(QWidget *, const QString &caption, const QString &dir) override
    {
        return path(Kind::Directory, caption, dir);
    }

private:
    struct Answer
    {
        Kind kind;
        bool yes;
        QString path;
    };

    const Answer *take(Kind kind, const QString &title, const QString &text)
    {
        m_shown.append({kind, title, text});
        if (m_answers.isEmpty() || m_answers.first().kind != kind) {
            m_unexpected.append(title + QStringLiteral(": ") + text);
            return nullptr;
        }
        m_last = m_answers.takeFirst();
        return &m_last;
    }
    QString path(Kind kind, const QString &title, const QString &text)
    {
        const Answer *a = take(kind, title, text);
        return a ? a->path : QString();
    }

    QList<Answer> m_answers;
    Answer m_last{Kind::Notice, false, {}};
    QList<Shown> m_shown;
    QStringList m_unexpected;
};
