#include "ui/addon/energypage.h"
#include "ui_ExtraFunctions.h"

#include "ui/addon/addonfunctions.h"
#include "core/addon/bankitemthreads.h"

EnergyPage::EnergyPage(windowaddonfunctions &window, Ui::Form &ui, UARTSerial &link,
                       Prompts &prompts)
    : BankPage({window, ui.tab_4, ui.LabelStatus, link, prompts}, {202, 203})
{
    // The window keeps the latest read of each value, a worker of its own
    // class, in its own member.
    readWith<ThreadReadActiveEnergy>(&window.ThreadActiveEnergy);
    readWith<ThreadReadActivePower>(&window.ThreadActivePower);
    readWith<ThreadReadApparentEnergy>(&window.ThreadApparentEnergy);
    readWith<ThreadReadApparentPower>(&window.ThreadApparentPower);
}
