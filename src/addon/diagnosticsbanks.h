#pragma once
// Memory banks 205 to 207: control gear diagnostics, light source diagnostics
// and luminaire maintenance, with the conversions of their stored bytes.

#include "addon/membankio.h"

namespace Diagnostics {

using MemBankIO::BankNumber;

constexpr int ControlGearBank = 205;
constexpr int LightSourceBank = 206;
constexpr int LuminaireBank = 207;

// Control gear (bank 205).
constexpr BankNumber GearOperatingTime{ControlGearBank, 4, 4};
constexpr BankNumber GearStartCounter{ControlGearBank, 8, 3};
constexpr BankNumber GearSupplyVoltage{ControlGearBank, 11, 2}; // tenths of a volt
constexpr int GearSupplyFrequency = 13;
constexpr int GearPowerFactor = 14; // hundredths
constexpr int GearOverallFailure = 15;
constexpr int GearOverallFailureCounter = 16;
constexpr int GearUnderVoltage = 17;
constexpr int GearUnderVoltageCounter = 18;
constexpr int GearOverVoltage = 19;
constexpr int GearOverVoltageCounter = 20;
constexpr int GearPowerLimitation = 21;
constexpr int GearPowerLimitationCounter = 22;
constexpr int GearThermalDerating = 23;
constexpr int GearThermalDeratingCounter = 24;
constexpr int GearThermalShutdown = 25;
constexpr int GearThermalShutdownCounter = 26;
constexpr int GearTemperature = 27; // offset 60
constexpr int GearOutputPercent = 28;

// Light source (bank 206); the two resettable counters are writable.
constexpr BankNumber SourceStartCounterResettable{LightSourceBank, 4, 3};
constexpr BankNumber SourceStartCounter{LightSourceBank, 7, 3};
constexpr BankNumber SourceOnTimeResettable{LightSourceBank, 10, 4};
constexpr BankNumber SourceOnTime{LightSourceBank, 14, 4};
constexpr BankNumber SourceVoltage{LightSourceBank, 18, 2}; // tenths of a volt
constexpr BankNumber SourceCurrent{LightSourceBank, 20, 2}; // mA
constexpr int SourceOverallFailure = 22;
constexpr int SourceOverallFailureCounter = 23;
constexpr int SourceShortCircuit = 24;
constexpr int SourceShortCircuitCounter = 25;
constexpr int SourceOpenCircuit = 26;
constexpr int SourceOpenCircuitCounter = 27;
constexpr int SourceThermalDerating = 28;
constexpr int SourceThermalDeratingCounter = 29;
constexpr int SourceThermalShutdown = 30;
constexpr int SourceThermalShutdownCounter = 31;
constexpr int SourceTemperature = 32; // no offset

// Luminaire maintenance (bank 207), all writable.
constexpr int UsefulLife = 4;
constexpr int ReferenceTemperature = 5; // offset 60
constexpr BankNumber RatedStarts{LuminaireBank, 6, 2};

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
