// The programming tool against a simulated DALI interface tool and driver,
// listed as serial ports before the computer's own.

#include "core/link/clock.h"
#include "core/link/portcatalogue.h"
#include "ui/startup/programentry.h"
#include "core/link/routedtransport.h"
#include "sim/simdevice.h"
#include "sim/simpeer.h"
#include "sim/simtransport.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

// Turns the command line into a simulated DALI setup and starts the program on it. main() first
// runs parseOptions(), which either fills a DemoOptions or asks for an early exit. The options are
// then captured by value in a factory that runProgram() receives, and demoSeams() builds the
// clock, transport and port catalogue when that factory is called. Transport and catalogue are
// tied together only by the port names, so each simulated port is entered in both.
QString text(const char *source)
{
    // Works before any QCoreApplication exists, as when parseOptions() calls it: with no
    // translator installed, translate() gives back the source text.
    return QCoreApplication::translate("NeloDemo", source);
}

void print(FILE *stream, const QString &message)
{
    // The temporary byte array lives until the end of this statement, so the pointer stays valid
    // for the whole fputs() call.
    std::fputs(message.toLocal8Bit().constData(), stream);
}

struct DemoOptions
{
    sim::Family family = sim::Family::ThreeChannel;
    bool updateMode = false;
};

// 0: run; 1: help printed; 2: bad arguments (message printed).
int parseOptions(int argc, char **argv, DemoOptions *options)
{
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            print(stdout, text("Usage: nelo-demo [--family r3c|r2c|r1c|unknown|none] "
                               "[--update-mode]\n\n"
                               "Starts the programming tool with a simulated DALI interface "
                               "tool and driver.\n"
                               "The simulated tool is listed after a simulated port that "
                               "never answers.\n\n"
                               "  --family NAME   driver on the simulated bus: r3c "
                               "(three-channel, default),\n"
                               "                  r2c (two-channel), r1c (single-channel), "
                               "unknown (a product\n"
                               "                  index the tool does not know) or none "
                               "(no driver)\n"
                               "  --update-mode   the driver runs its bootloader\n"
                               "  --help          this text\n"));
            // Ends at the first help option: later arguments go unchecked, but a bad one before it
            // has already returned 2.
            return 1;
        }
        if (arg == QLatin1String("--update-mode")) {
            options->updateMode = true;
            continue;
        }
        // Both spellings end up in name: "--family r2c" consumes the next argument, and
        // "--family=r2c" drops its first 9 characters. A final "--family" without a value falls
        // through to the unknown-argument message.
        QString name;
        if (arg == QLatin1String("--family") && i + 1 < argc)
            name = QString::fromLocal8Bit(argv[++i]);
        else if (arg.startsWith(QLatin1String("--family=")))
            name = arg.mid(9);
        else {
            print(stderr, text("nelo-demo: unknown argument %1 (see --help)\n").arg(arg));
            return 2;
        }
        bool ok = false;
        // A repeated --family overwrites the earlier one, so the last valid name counts.
        options->family = sim::SimDevice::familyFromName(name, &ok);
        if (!ok) {
            print(stderr, text("nelo-demo: unknown driver family %1 (see --help)\n").arg(name));
            return 2;
        }
    }
    return 0;
}

LinkSeams demoSeams(const DemoOptions &options)
{
    auto clock = std::make_shared<SystemClock>();
    auto transport =
        std::make_shared<sim::SimTransport>(clock, std::make_shared<RoutedTransport>());
    auto device = std::make_shared<sim::SimDevice>(options.family);
    device->setUpdateMode(options.updateMode);
    const QString silentPort = QStringLiteral("SIM0");
    const QString toolPort = QStringLiteral("SIM1");
    transport->addPort(silentPort, std::make_shared<sim::SilentPeer>());
    transport->addPort(toolPort, device);

    auto catalogue =
        std::make_shared<sim::ListPortCatalogue>(std::make_shared<SystemPortCatalogue>());
    // The silent port is plugged first, which keeps the listing order that the help text promises.
    catalogue->plug({silentPort, text("Simulated serial device (never answers)")});
    catalogue->plug({toolPort, text("Simulated DALI interface tool")});

    LinkSeams seams;
    seams.transport = transport;
    seams.catalogue = catalogue;
    seams.clock = clock;
    seams.watchClock = clock;
    return seams;
}

} // namespace

int main(int argc, char **argv)
{
    DemoOptions options;
    switch (parseOptions(argc, argv, &options)) {
    case 1:
        return 0;
    case 2:
        return 2;
    default:
        break;
    }
    return runProgram(argc, argv, [options] { return demoSeams(options); });
}
