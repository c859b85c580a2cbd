/*
 * Shows the operator prompts as Qt dialogs, mostly through the static functions of QMessageBox and
 * QFileDialog. The report's fields need a form of their own, so a ReportFieldsDialog is built for
 * the one call. Nothing is kept between calls: what the operator chose goes back as the return
 * value or through the caller's pointer.
 */
#include "ui/common/dialogprompts.h"

#include "ui/common/reportfieldsdialog.h"

#include <QFileDialog>
#include <QMessageBox>

void DialogPrompts::notice(QWidget *parent, NoticeKind kind, const QString &title,
                           const QString &text)
{
    // There is no default label, so a kind added to NoticeKind shows nothing until it gets its own
    // case here.
    switch (kind) {
    case NoticeKind::About:
        QMessageBox::about(parent, title, text);
        break;
    case NoticeKind::Information:
        QMessageBox::information(parent, title, text);
        break;
    case NoticeKind::Warning:
        QMessageBox::warning(parent, title, text);
        break;
    }
}

bool DialogPrompts::question(QWidget *parent, const QString &title, const QString &text,
                             Decline decline, bool yesIsDefault)
{
    // With a single declining button QMessageBox makes it the escape button,
    // so closing the box counts as declining.
    const QMessageBox::StandardButton no =
        decline == Decline::No ? QMessageBox::No : QMessageBox::Cancel;
    // The default button is the one Enter presses. With Decline::Cancel and yesIsDefault false,
    // Enter cancels and the result is false.
    const QMessageBox::StandardButton answer =
        QMessageBox::question(parent, title, text, QMessageBox::Yes | no,
                              yesIsDefault ? QMessageBox::Yes : no);
    return answer == QMessageBox::Yes;
}

QString DialogPrompts::openFile(QWidget *parent, const QString &caption, const QString &dir,
                                const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString DialogPrompts::saveFile(QWidget *parent, const QString &caption, const QString &dir,
                                const QString &filter, QString *selectedFilter)
{
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, selectedFilter);
}

QString DialogPrompts::existingDirectory(QWidget *parent, const QString &caption,
                                         const QString &dir)
{
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

bool DialogPrompts::reportFields(QWidget *parent, ReportFields *fields)
{
    ReportFieldsDialog dialog(*fields, parent);
    // On cancel *fields keeps what the caller put in.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *fields = dialog.fields();
    return true;
}
