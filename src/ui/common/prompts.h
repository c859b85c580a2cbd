#pragma once
// The operator prompts: every modal message box, question and file or
// directory dialog of the program goes through this interface, so that tests
// answer them instead of a person.

#include "core/common/reportfields.h"

#include <QString>

class QWidget;

// Asks the operator something and returns the answer once the prompt is closed.
class Prompts
{
public:
    // The look of a notice: the message box of the about, information or
    // warning kind.
    enum class NoticeKind { About, Information, Warning };
    // The button beside Yes that declines a question.
    enum class Decline { No, Cancel };

    virtual ~Prompts();

    // A modal notice with one OK button.
    virtual void notice(QWidget *parent, NoticeKind kind, const QString &title,
                        const QString &text) = 0;
    // A modal question with Yes and the declining button; true only for Yes.
    // Closing the box without a button declines.
    virtual bool question(QWidget *parent, const QString &title, const QString &text,
                          Decline decline, bool yesIsDefault) = 0;
    // File and directory dialogs: the chosen path, empty when cancelled.
    virtual QString openFile(QWidget *parent, const QString &caption, const QString &dir,
                             const QString &filter) = 0;
    // *selectedFilter, when given, is the type the dialog starts with and
    // comes back as the type the operator left selected.
    virtual QString saveFile(QWidget *parent, const QString &caption, const QString &dir,
                             const QString &filter, QString *selectedFilter = nullptr) = 0;
    virtual QString existingDirectory(QWidget *parent, const QString &caption,
                                      const QString &dir) = 0;
    // The report's customer, site, technician and note, shown with *fields
    // and written back into it when the operator accepts; false when cancelled.
    virtual bool reportFields(QWidget *parent, ReportFields *fields) = 0;
};
