/*
 * Binds BankPage to the form's tab and status label with LuminaireBank::Bank as its only bank.
 */
#include "ui/addon/luminairepage.h"
#include "ui_ExtraFunctions.h"

#include "core/addon/luminairebank.h"

LuminairePage::LuminairePage(windowaddonfunctions &window, Ui::Form &ui, UARTSerial &link,
                             Prompts &prompts)
    : BankPage({window, ui.tab, ui.LabelStatus, link, prompts}, {LuminaireBank::Bank})
{
}
