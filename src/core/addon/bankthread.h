#pragma once
// Common ground of the memory-bank item workers: one exchange, one report.

#include "core/link/bankaccess.h"

#include <QThread>

class UARTSerial;

// A one-shot worker for one memory-bank item; it reports once through SigReadResultType.
class BankThread : public QThread
{
    Q_OBJECT
signals:
    // BankAccess::Done or BankAccess::Failed.
    void SigReadResultType(int result);

protected:
    explicit BankThread(UARTSerial &link, QObject *parent);

    void run() override;
    // The whole exchange; its outcome, as a result code, is the report.
    virtual BankOutcome exchange() = 0;
    // Asks whether the window wants the worker to stop between two accesses.
    BankAccess::StopFn stopFn();

    UARTSerial &CurrentSerial;
};
