#pragma once
// Memory banks 205 to 207: control gear diagnostics, light source diagnostics
// and luminaire maintenance, with the conversions of their stored bytes.

#include <QtGlobal>

namespace Diagnostics {

// Where each item lives is the item table's (addon/bankitems.h).
constexpr int ControlGearBank = 205;
constexpr int LightSourceBank = 206;
constexpr int LuminaireBank = 207;

// The reference temperature (bank 207) is stored 60 above the entered one.
constexpr int TemperatureOffset = 60;

// The byte stored for an entered rated median useful life: the low 8 bits.
inline int usefulLifeByte(quint64 entered) { return int(entered % 256); }
// The byte stored for an entered reference temperature: the low 8 bits plus
// the offset. Above 255 it does not fit the location and must not be sent.
inline int referenceTemperatureByte(quint64 entered)
{
    return int(entered % 256) + TemperatureOffset;
}

} // namespace Diagnostics
