#include "ui/addon/energypage.h"
#include "ui_ExtraFunctions.h"

#include "ui/addon/addonfunctions.h"

using BankItems::index;

EnergyPage::EnergyPage(windowaddonfunctions &window, Ui::Form &ui, UARTSerial &link,
                       Prompts &prompts)
    : BankPage({window, ui.tab_4, ui.LabelStatus, link, prompts}, {202, 203})
{
    // The window keeps the latest read of each value in its own member.
    keepReaderIn<index(202, "activeEnergy")>(&window.ThreadActiveEnergy);
    keepReaderIn<index(202, "activePower")>(&window.ThreadActivePower);
    keepReaderIn<index(203, "apparentEnergy")>(&window.ThreadApparentEnergy);
    keepReaderIn<index(203, "apparentPower")>(&window.ThreadApparentPower);
}
