/*
 * Supplies BankPage with the form's tab, the status label and three banks: control gear, light
 * source and luminaire, in that order.
 */
#include "ui/addon/diagnosticspage.h"
#include "ui_ExtraFunctions.h"

#include "core/addon/diagnosticsbanks.h"

DiagnosticsPage::DiagnosticsPage(windowaddonfunctions &window, Ui::Form &ui, UARTSerial &link,
                                 Prompts &prompts)
    : BankPage({window, ui.tab_5, ui.LabelStatus, link, prompts},
               {Diagnostics::ControlGearBank, Diagnostics::LightSourceBank,
                Diagnostics::LuminaireBank})
{
}
