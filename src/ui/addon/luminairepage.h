#pragma once
// The luminaire information page: memory bank 1's items.

#include "ui/addon/bankpage.h"

namespace Ui {
class Form;
}

// Its rows over the window's form; the window builds, owns and stops the page.
class LuminairePage : public BankPage
{
    Q_OBJECT
public:
    LuminairePage(windowaddonfunctions &window, Ui::Form &ui, UARTSerial &link,
                  Prompts &prompts);
};
