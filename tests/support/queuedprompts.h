#pragma once

#include "ui/common/prompts.h"

#include <QList>
#include <QStringList>

// Operator prompts answered from a queue that the test fills. Every prompt
// takes the next queued answer, which must be of its kind. A prompt that finds
// none is recorded as unexpected and declined (a question answers no, a
// dialog is cancelled), so a test fails in its cleanup instead of hanging on a
// modal box that nobody will close.
class QueuedPrompts : public Prompts
{
public:
    enum class Kind { Notice, Question, OpenFile, SaveFile, Directory, ReportFields };

    struct Shown
    {
        Kind kind;
        QString title;
        QString text; // the message; for file dialogs the filter, else the start directory
    };

    void queueOk();
    void queueAnswer(bool yes);
    // An empty path cancels the dialog.
    void queuePath(Kind kind, const QString &path);
    // The report fields the operator accepts, or a cancelled dialog.
    void queueReportFields(const ReportFields &fields);
    void queueReportFieldsCancel();
    // The fields each report-fields dialog was shown with, in order.
    QList<ReportFields> offeredFields() const { return m_offered; }
    // What each save dialog started with: the suggested name and the selected
    // type (empty when the caller gave none). A queued answer keeps the type.
    struct SaveOffer
    {
        QString dir;
        QString selectedFilter;
    };
    QList<SaveOffer> saveOffers() const { return m_saveOffers; }

    QList<Shown> shown() const { return m_shown; }
    // The texts of the prompts of one kind that were shown, in order.
    QStringList shownTexts(Kind kind) const;
    // Prompts that found no answer of their kind; empty in a passing test.
    QStringList unexpected() const { return m_unexpected; }
    int unusedAnswers() const { return m_answers.size(); }

    void notice(QWidget *, NoticeKind, const QString &title, const QString &text) override;
    bool question(QWidget *, const QString &title, const QString &text, Decline,
                  bool) override;
    QString openFile(QWidget *, const QString &caption, const QString &,
                     const QString &filter) override;
    QString saveFile(QWidget *, const QString &caption, const QString &dir,
                     const QString &filter, QString *selectedFilter = nullptr) override;
    QString existingDirectory(QWidget *, const QString &caption, const QString &dir) override;
    bool reportFields(QWidget *, ReportFields *fields) override;

private:
    struct Answer
    {
        Kind kind;
        bool yes;
        QString path;
        ReportFields fields;
    };

    const Answer *take(Kind kind, const QString &title, const QString &text);
    QString path(Kind kind, const QString &title, const QString &text);

    QList<Answer> m_answers;
    Answer m_last{Kind::Notice, false, {}, {}};
    QList<Shown> m_shown;
    QList<ReportFields> m_offered;
    QList<SaveOffer> m_saveOffers;
    QStringList m_unexpected;
};
