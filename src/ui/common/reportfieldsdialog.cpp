/*
 * Fills the report form from the given fields and hands back what was entered, without blanks at
 * either end.
 */
#include "ui/common/reportfieldsdialog.h"

#include "ui_reportfieldsdialog.h"

ReportFieldsDialog::ReportFieldsDialog(const ReportFields &fields, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::ReportFieldsForm>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("reportFieldsDialog"));
    ui->lineEditCustomer->setText(fields.customer);
    ui->lineEditSite->setText(fields.site);
    ui->lineEditTechnician->setText(fields.technician);
    ui->plainTextEditNote->setPlainText(fields.note);
}

// Defined here because unique_ptr needs the complete form type to delete it.
ReportFieldsDialog::~ReportFieldsDialog() = default;

ReportFields ReportFieldsDialog::fields() const
{
    // The values go in by position: customer, site, technician, note.
    return {ui->lineEditCustomer->text().trimmed(), ui->lineEditSite->text().trimmed(),
            ui->lineEditTechnician->text().trimmed(),
            ui->plainTextEditNote->toPlainText().trimmed()};
}
