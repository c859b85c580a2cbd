// nelo-cli detect: the tool's port and the driver's family or update mode.

#include "cli/cliargs.h"
#include "cli/clicommand.h"
#include "cli/clienvironment.h"
#include "cli/clilink.h"
#include "cli/commands/commandsupport.h"
#include "cli/exitcode.h"

namespace CliCommands {

namespace {

// Takes the outcome from findAndDetect() itself and not through detectFamily(), because a driver
// in update mode is a good answer here, while detectFamily() would turn it into a failure.
int detect(CliEnvironment &env, const Global &global, const QStringList &args)
{
    CliOutput &io = env.output;
    CliArgs p;
    if (!parse(io, QStringLiteral("detect"), args, &p))
        return ExitCode::Usage;
    if (p.help)
        return printHelp(io, QStringLiteral("detect"));
    if (!p.words.isEmpty())
        return io.fail(ExitCode::Usage, QStringLiteral("detect: takes no arguments"));
    CliLink cli(global.port, global.verbose, env);
    DetectOutcome outcome;
    int code = ExitCode::Success;
    // False means that the tool was not found, already reported. A missing or unknown driver still
    // returns true and is sorted out by the outcome below.
    if (!findAndDetect(io, cli, global, &outcome, &code))
        return code;
    DriverFamily family;
    if (outcome == DetectOutcome::UpdateMode) {
        io.out() << "port: " << cli.portName() << "\ndriver: update mode\n";
    } else if (CliLink::outcomeFamily(outcome, &family)) {
        io.out() << "port: " << cli.portName() << "\ndriver: " << familyInfo(family).name << '\n';
    } else {
        // Every other outcome writes nothing on stdout, not even the port, so a script reads
        // either both lines or none.
        return io.fail(CliLink::outcomeExitCode(outcome), CliLink::outcomeText(outcome));
    }
    return ExitCode::Success;
}

} // namespace

// detect() looks this declaration up by its name for its syntax and help, so the two strings must
// change together.
CliCommand detectCommand()
{
    CliCommand c;
    c.name = QStringLiteral("detect");
    c.summary = QStringLiteral("find the tool, report the driver family or update mode");
    // Lists the families' display names from the table, where --family would take the short ones.
    c.description = QStringList{
        QStringLiteral("Finds the tool and reports the port and the driver: its family (%1) or "
                       "\"update mode\".")
            .arg(orList(familyTexts(&FamilyInfo::name)))};
    c.exits = {{ExitCode::Success, QStringLiteral("a driver of a known family or in update mode")},
               {ExitCode::Usage, {}},
               {ExitCode::NoTool, {}},
               {ExitCode::NoDriver, {}},
               {ExitCode::UnknownFamily, {}}};
    c.usesTool = true;
    c.run = detect;
    return c;
}

} // namespace CliCommands
