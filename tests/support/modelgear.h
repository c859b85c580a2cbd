#pragma once
// A second, deliberately small model of a DALI control gear behind the
// interface tool, written from IEC 62386-102 alone and sharing no code with
// the simulator: memory banks with DTR0 stepping on each access, the lock
// byte at location 2, write access from ENABLE WRITE MEMORY sent twice that
// only DTR loads and memory writes keep, and the tool's reply bytes. A test
// puts it behind a ScriptPeer (answer()) to confirm what the program reads
// and writes with something other than the simulator.

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QVector>

class ModelGear
{
public:
    // Bank 0 with the identity (GTIN and identification number big-endian,
    // firmware version major.minor), bank 2 with the product index, and the
    // driver's settings banks 3, 4, 6, 8 and 201 (64 bytes, locked, every
    // location from 3 on lockable).
    ModelGear(quint64 gtin, quint64 identification, int firmwareMajor, int firmwareMinor,
              int productIndex);

    // The reply to one frame from the host and its delay in ms; empty for
    // none (a bootloader frame: this gear has no bootloader).
    QByteArray answer(const QByteArray &frame, int *delayMs);

    // Writes to (bank, location) are answered as stored but not kept
    // (Lost), or not answered and not kept (Refused).
    enum class WriteFault { Lost, Refused };
    void setWriteFault(int bank, int location, WriteFault fault);

    // -1: not implemented.
    int byte(int bank, int location) const;
    int level() const;
    // Every byte that differs from the gear's first content: (bank, location) -> byte.
    QMap<QPair<int, int>, int> changed() const;

private:
    int command(quint8 opcode, bool twice); // -1: no backward frame
    int readMemory();
    int writeMemory(quint8 data);

    mutable QMutex m_mutex;
    QMap<int, QVector<int>> m_banks, m_first;
    QPair<int, int> m_faulty{-1, -1};
    WriteFault m_fault = WriteFault::Lost;
    int m_dtr0 = 0, m_dtr1 = 0;
    bool m_writeEnabled = false;
    int m_level = 254;
    QByteArray m_held; // a mode-2 frame waiting for its second copy
};
