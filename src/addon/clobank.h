#pragma once
// Where the driver keeps its constant lumen output profile (memory bank 5).

class UARTSerial;

namespace CloBank {

constexpr int Bank = 5;
// 0: constant lumen output disabled; any other value: enabled.
constexpr int EnableLocation = 3;

// The enable byte, or UARTSerial::ReadFailed.
int readEnable(UARTSerial &link);

} // namespace CloBank
