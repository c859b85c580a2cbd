#include "clobank.h"

#include "uartdrv.h"

namespace CloBank {

int readEnable(UARTSerial &link)
{
    return link.ReadMemBank(Bank, EnableLocation);
}

} // namespace CloBank
