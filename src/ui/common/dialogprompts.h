/*
 * Declares the on-screen form of the prompt interface, which code holding a Prompts reference uses
 * without knowing the dialogs behind it.
 */
#pragma once
// The operator prompts as the program shows them on screen.

#include "ui/common/prompts.h"

// Prompts shown with QMessageBox and QFileDialog.
class DialogPrompts : public Prompts
{
public:
    void notice(QWidget *parent, NoticeKind kind, const QString &title,
                const QString &text) override;
    bool question(QWidget *parent, const QString &title, const QString &text, Decline decline,
                  bool yesIsDefault) override;
    QString openFile(QWidget *parent, const QString &caption, const QString &dir,
                     const QString &filter) override;
    // Default arguments follow the static type of the call, so this one must stay equal to the one
    // in Prompts.
    QString saveFile(QWidget *parent, const QString &caption, const QString &dir,
                     const QString &filter, QString *selectedFilter = nullptr) override;
    QString existingDirectory(QWidget *parent, const QString &caption,
                              const QString &dir) override;
    bool reportFields(QWidget *parent, ReportFields *fields) override;
};
