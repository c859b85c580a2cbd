#pragma once
// The small dialog that asks for the report's customer, site, technician and
// note before the report is saved.

#include "core/common/reportfields.h"

#include <QDialog>

#include <memory>

namespace Ui {
class ReportFieldsForm;
}

// Shows the given fields for editing; fields() holds what was entered.
class ReportFieldsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ReportFieldsDialog(const ReportFields &fields, QWidget *parent = nullptr);
    ~ReportFieldsDialog() override;

    ReportFields fields() const;

private:
    std::unique_ptr<Ui::ReportFieldsForm> ui;
};
