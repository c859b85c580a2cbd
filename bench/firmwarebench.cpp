// Measures a full firmware download over a real serial path: a 47,104-byte
// image (the whole three-channel application window) sent to the simulated
// bootloader on a pseudo-terminal, whose model paces the bytes at 19200 baud.
// Reports the wall time as a ratio to the floor: the bytes' wire time plus
// the protocol's fixed waits.

#include "core/firmware/blprotocol.h"
#include "sim/simdevice.h"
#include "sim/simtransport.h"
#include "core/link/uartdrv.h"
#include "simptyprocess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int size = argc > 1 ? QString(argv[1]).toInt() : 47104;

    QProcess simulator;
    const QString device = startSimPty(simulator, {"--update-mode"});
    if (device.isEmpty()) {
        out << "cannot start nelo-simpty\n";
        return 1;
    }

    LinkSeams seams = LinkSeams::real();
    UARTSerial link(seams);
    if (!link.Port().open(device, UARTSerial::DefaultReadTimeoutMs)) {
        out << "cannot open " << device << "\n";
        return 1;
    }
    link.ConnectedState = true;

    QByteArray image(size, '\0');
    for (int i = 0; i < size; ++i)
        image[i] = char((i * 31 + 7) & 0xFF);

    QElapsedTimer t;
    t.start();
    int lastProgress = 0;
    const bool ok = Bootloader::download(link, image, [&](int p) { lastProgress = p; });
    const qint64 ms = t.elapsed();

    // Floor: 1 s before the erase, 1 s erase wait, per block two 0.05-s
    // pauses plus the wire time of its announcement (9 bytes) and data, with
    // 10 bits a byte at 19200 baud.
    const QList<int> plan = Bootloader::blockPlan(size);
    double floorMs = 1000 + 1000;
    for (int b : plan)
        floorMs += 2 * Bootloader::BlockPauseMs + (9 + b) * 10 * 1000.0 / 19200;
    out << "download of " << size << " bytes in " << plan.size() << " blocks: "
        << (ok ? "ok" : "FAILED") << ", last progress " << lastProgress << "\n";
    // What the simulated bootloader itself takes: erase time beyond the
    // 1-s wait is hidden in it, but each announcement's answer and each
    // block's programming are not.
    const double deviceMs = plan.size() * double(sim::SimDevice::BootReplyDelayMs
                                                 + sim::SimDevice::BlockProgramMs);
    out << "wall " << ms << " ms, floor " << qRound(floorMs) << " ms, ratio "
        << QString::number(ms / floorMs, 'f', 3) << "\n";
    out << "with the simulated bootloader's own answer and programming times ("
        << qRound(deviceMs) << " ms): ratio "
        << QString::number(ms / (floorMs + deviceMs), 'f', 3) << "\n";

    simulator.terminate();
    simulator.waitForFinished(3000);
    return ok ? 0 : 1;
}
