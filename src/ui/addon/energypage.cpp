#include "ui/addon/energypage.h"
#include "ui_ExtraFunctions.h"

#include "ui/addon/addonfunctions.h"
#include "core/addon/bankitemthreads.h"

using W = windowaddonfunctions;

EnergyPage::EnergyPage(W &window, Ui::Form &ui, UARTSerial &link, Prompts &prompts)
    : BankPage({window, ui.tab_4, ui.LabelStatus, link, prompts})
{
    // The window keeps the latest read of each value in its own member.
    add<ThreadReadActiveEnergy>(202, "activeEnergy", ui.lineEditActiveEnergy,
                                {ui.btnReadActiveEnergy}, &W::slot_ThreadActiveEnergy, nullptr,
                                &window.ThreadActiveEnergy);
    add<ThreadReadActivePower>(202, "activePower", ui.lineEditActivePower,
                               {ui.btnReadActivePower}, &W::slot_ThreadReadActivePower, nullptr,
                               &window.ThreadActivePower);
    add<ThreadReadApparentEnergy>(203, "apparentEnergy", ui.lineEditApparentEnergy,
                                  {ui.btnReadApparentEnergy}, &W::slot_ThreadReadApparentEnergy,
                                  nullptr, &window.ThreadApparentEnergy);
    add<ThreadReadApparentPower>(203, "apparentPower", ui.lineEditApparentPower_2,
                                 {ui.btnReadApparentPower}, &W::slot_ThreadReadApparentPower,
                                 nullptr, &window.ThreadApparentPower);
}
