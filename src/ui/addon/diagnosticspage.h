#pragma once
// The diagnostics and maintenance page: memory banks 205 to 207.

#include "ui/addon/bankpage.h"

namespace Ui {
class Form;
}

// Its rows over the window's form; the window builds, owns and stops the page.
class DiagnosticsPage : public BankPage
{
    Q_OBJECT
public:
    DiagnosticsPage(windowaddonfunctions &window, Ui::Form &ui, UARTSerial &link,
                    Prompts &prompts);
};
