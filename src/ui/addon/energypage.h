#pragma once
// The energy reporting page: memory banks 202 and 203.

#include "ui/addon/bankpage.h"

namespace Ui {
class Form;
}

// Its rows over the window's form; the window builds, owns and stops the page.
class EnergyPage : public BankPage
{
    Q_OBJECT
public:
    EnergyPage(windowaddonfunctions &window, Ui::Form &ui, UARTSerial &link,
               Prompts &prompts);
};
