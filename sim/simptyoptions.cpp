/*
 * Builds the command-line declaration of the simulator program as one value: name, summary,
 * description, options, examples and related pages. The options are filled in as a list first, and
 * two of them then get extra data by their position in it, so the order of the list matters.
 * Defaults and ties between options, such as --plug-ms with --unplug-ms, stand here in the help
 * texts alone and not as data.
 */
#include "sim/simptyoptions.h"

ProgramDeclaration simptyProgram()
{
    using V = ProgramOption::Value;
    ProgramDeclaration p;
    p.name = QStringLiteral("nelo-simpty");
    p.summary = QStringLiteral("simulated DALI interface tool and LED driver on a "
                               "pseudo-terminal");
    // A single list entry: the adjacent literals join into one string, so each piece has to bring
    // the space that separates it from the next.
    p.description = QStringList{QStringLiteral(
        "Serves a simulated DALI interface tool with one LED driver behind it on a "
        "pseudo-terminal. The first line on stdout is the terminal's device path; open it at "
        "19200 baud, 8N1. Runs until SIGTERM or SIGINT. SIGUSR1 takes every port's driver off, "
        "or plugs the next in.")};
    // Makes an option from plain literals, which are read as Latin-1, so the texts must stay
    // within that character set. An empty argument name goes with V::None, an option that takes no
    // value. Choices and aliases have no parameter here and are set after the list is complete.
    const auto option = [](const char *name, const char *argument, const char *description,
                           V value) {
        return ProgramOption{QString::fromLatin1(name), QString::fromLatin1(argument),
                             QString::fromLatin1(description), value};
    };
    // Keep --family first and --help second to last, since the statements after the list find them
    // by position; new options go in between. --families and --fault-lost-write are V::Text
    // because their values are a list and a pair, not one name or number.
    p.options = {
        option("--family", "NAME",
               "driver on the bus: r3c, r2c, r1c, unknown or none (default r3c)", V::Choice),
        option("--update-mode", "", "the driver starts in its bootloader", V::None),
        option("--fault-silent", "", "the tool answers nothing at all", V::None),
        option("--fault-status", "N", "every reply carries status byte N instead of 1",
               V::Number),
        option("--fault-delay", "MS", "every reply comes MS milliseconds later than usual",
               V::Number),
        option("--reply-at-once", "", "every reply is ready as soon as its frame is in",
               V::None),
        option("--fault-refuse-block", "K", "the bootloader refuses block K of a download",
               V::Number),
        option("--fault-lose-announce-reply", "K",
               "the bootloader takes block K's announcement, but its answer is lost", V::Number),
        option("--fault-garble-announce-reply", "K",
               "the bootloader takes block K's announcement, but its answer arrives as a "
               "refusal, once",
               V::Number),
        option("--fault-hang-at-announce", "K",
               "the bootloader hangs at block K's announcement until the driver's power is "
               "cycled",
               V::Number),
        option("--fault-lost-write", "BANK:LOC",
               "a write there is answered with its byte but not stored", V::Text),
        option("--ports", "N",
               "serve N pseudo-terminals, each its own tool and driver; their paths come one a "
               "line (default 1)",
               V::Number),
        option("--families", "LIST",
               "the families plugged in one after the other, comma-separated (for example "
               "r3c,r1c); the list starts again at its end. Every driver plugged has its own "
               "identification number",
               V::Text),
        option("--plug-ms", "MS",
               "with --unplug-ms: the driver stays on the bus MS milliseconds, then is taken "
               "off",
               V::Number),
        option("--unplug-ms", "MS",
               "with --plug-ms: the driver is taken off for MS milliseconds, and the next is "
               "plugged in (a new driver, fresh from the factory); each port's cycle starts, "
               "with its first driver on, when its first bytes come",
               V::Number),
        option("--tcp", "PORT",
               "serve on TCP port PORT of 127.0.0.1 (loopback only) instead, as a serial "
               "device server in raw mode does; with --ports N the ports PORT to PORT+N-1; 0 "
               "picks free ports. The lines on stdout are then tcp://127.0.0.1:PORT names. One "
               "client at a time; the tool keeps its state between connections",
               V::Number),
        option("--log", "", "print each frame received, with its time in ms, on stderr",
               V::None),
        option("--changes-out", "FILE",
               "when a driver is taken off, append a line to FILE: the port's number, "
               "level=ACTUAL-LEVEL, changed=BANK:LOCATION=VALUE,... for every memory byte that "
               "differs from a new driver's, and banks=BANK:HEX;... with every bank's bytes (-- "
               "where a location is not implemented); decimal numbers",
               V::File),
        option("--help", "", "show this text", V::None),
        option("--version", "", "the program's version", V::None),
    };
    // The same names stand in the option's description, so change both together. --families gets
    // no choices: its value is a whole list such as r3c,r1c, which would match no single name.
    p.options.first().choices = QStringList{"r3c", "r2c", "r1c", "unknown", "none"};
    // With the 20 options above, size() - 2 is 18, the index of --help, and --version has 19. An
    // option appended after --version would move -h to --version.
    p.options[p.options.size() - 2].aliases = QStringList{QStringLiteral("-h")};
    // Entries come in pairs, a command line and then its explanation, so add or remove two strings
    // at a time. Going by the option texts, the second example gives each port a cycle of 4000 ms:
    // 3000 with a driver on, 1000 without.
    p.examples = QStringList{QStringLiteral("nelo-simpty --family r1c --update-mode"),
                  QStringLiteral("a single-channel driver waiting in its bootloader"),
                  QStringLiteral("nelo-simpty --ports 2 --families r3c,r2c --plug-ms 3000 "
                                 "--unplug-ms 1000"),
                  QStringLiteral("two stations of a production line, drivers plugged in and "
                                 "taken off")};
    p.seeAlso = QStringList{QStringLiteral("nelo-cli(1)"), QStringLiteral("nelo(1)")};
    return p;
}
