// nelo-cli ports: the serial ports the system has.

#include "cli/cliargs.h"
#include "cli/clicommand.h"
#include "cli/clienvironment.h"
#include "cli/commands/commandsupport.h"
#include "cli/exitcode.h"
#include "core/link/portcatalogue.h"

namespace CliCommands {

namespace {

// Prints one line for each serial port that the environment's port catalogue reports, after
// refusing stray arguments. portsCommand describes the command and names this function as the one
// to run. No port is opened here, and a system without ports gives empty output and still Success.
int ports(CliEnvironment &env, const Global &, const QStringList &args)
{
    CliOutput &io = env.output;
    CliArgs p;
    if (!parse(io, QStringLiteral("ports"), args, &p))
        return ExitCode::Usage;
    if (p.help)
        return printHelp(io, QStringLiteral("ports"));
    if (!p.words.isEmpty())
        return io.fail(ExitCode::Usage, QStringLiteral("ports: takes no arguments"));
    // A port the system describes with nothing (a built-in UART) is its name.
    for (const PortInfo &port : env.systemPorts->ports()) {
        // Trimming serves the test only: a description of blanks counts as none, while any other
        // is printed with its spaces as they came.
        if (port.description.trimmed().isEmpty())
            io.out() << port.name << '\n';
        else
            io.out() << port.name << " - " << port.description << '\n';
    }
    return ExitCode::Success;
}

} // namespace

CliCommand portsCommand()
{
    CliCommand c;
    c.name = QStringLiteral("ports");
    c.summary = QStringLiteral("list the serial ports with their descriptions");
    c.description = QStringList{QStringLiteral(
        "Lists the system's serial ports, one \"NAME - DESCRIPTION\" a line, or the name "
        "alone for a port the system gives no description.")};
    // Listing has no failure status of its own, so bad usage is the sole error.
    c.exits = {{ExitCode::Success, {}}, {ExitCode::Usage, {}}};
    c.run = ports;
    return c;
}

} // namespace CliCommands
