/*
 * Each function starts from a default sim::Faults and sets the fields of one misbehaviour;
 * GearRig::failWrite() shows how the result reaches the gear.
 */
#include "support/gearfaults.h"

namespace gearfaults {

sim::Faults wrongWrite(int bank, int location, int answer)
{
    sim::Faults f;
    f.wrongWriteBank = bank;
    f.wrongWriteLocation = location;
    f.wrongWriteAnswer = answer;
    return f;
}

sim::Faults silentRead(int bank, int location)
{
    sim::Faults f;
    f.silentReadBank = bank;
    f.silentReadLocation = location;
    return f;
}

sim::Faults silentTool()
{
    sim::Faults f;
    f.toolSilent = true;
    return f;
}

} // namespace gearfaults
