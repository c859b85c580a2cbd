/*
 * Lists the bank location of every smart timer parameter in code order, then reads them over the
 * serial link on this thread, sending each code and its value out as a signal.
 */
#include "core/addon/threadreadstdparameters.h"

#include "core/addon/stdbank.h"
#include "core/link/uartdrv.h"

ThreadReadSTDParameters::ThreadReadSTDParameters(UARTSerial &link, QObject *parent)
    : QThread(parent), CurrentSerial(link)
{
}

void ThreadReadSTDParameters::run()
{
    QVector<int> locations;
    for (int code = 0; code < StdBank::ParameterCodes; ++code)
        locations.append(StdBank::parameterLocation(code));
    // The window closed: stop between two exchanges, report nothing.
    BankAccess::readReporting(
        CurrentSerial, StdBank::Bank, locations, [this] { return isInterruptionRequested(); },
        [this](int code, int value) { emit SigReadResultType(code, value); });
}
