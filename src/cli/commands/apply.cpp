// nelo-cli apply: a saved profile written to the driver and read back.

#include "cli/cliargs.h"
#include "cli/clicommand.h"
#include "cli/clienvironment.h"
#include "cli/clilink.h"
#include "cli/commands/commandsupport.h"
#include "cli/exitcode.h"
#include "production/profileapply.h"

#include <QFileInfo>

namespace CliCommands {

namespace {

// Works in two halves. The words and the profile are judged first, without a link; then the driver
// is detected, compared with the profile, written and read back. The tool is checked for loss
// after the writing and again after the reading, before either result is judged, so a pulled tool
// ends as NoTool and not as a driver that refused or lost a value.
int apply(CliEnvironment &env, const Global &global, const QStringList &args)
{
    CliOutput &io = env.output;
    CliArgs p;
    if (!parse(io, QStringLiteral("apply"), args, &p))
        return ExitCode::Usage;
    if (p.help)
        return printHelp(io, QStringLiteral("apply"));
    if (p.words.size() != 1)
        return io.fail(ExitCode::Usage, QStringLiteral("apply: give one profile file"));
    const QString path = p.words.first();
    DriverFamily given;
    // `given` is set only when --family is there and names a family. Without the option it stays
    // unset, which is why the call below passes a null pointer and not its address.
    if (p.has("--family") && !familyFromShortName(p.value("--family"), &given))
        return io.fail(ExitCode::Usage, QStringLiteral("apply: --family is r3c, r2c or r1c"));
    DriverFamily fileFamily;
    ProfileValues values;
    // An empty list means the profile was accepted; only then are `fileFamily` and `values` used.
    const QStringList refusal = ProfileApply::loadStrict(
        path, &fileFamily, &values, p.has("--family") ? &given : nullptr);
    if (!refusal.isEmpty()) {
        // The last line is left for fail(), which writes it with the same prefix and gives the
        // exit status. With three lines, i = 0 and 1 are written here and the third below; with a
        // single line the loop does not run.
        for (int i = 0; i + 1 < refusal.size(); ++i)
            io.err() << "nelo-cli: " << refusal.at(i) << '\n';
        return io.fail(ExitCode::FileError, refusal.last());
    }

    // Made only after the profile has passed, so a refused file ends the run with no link set up.
    CliLink cli(global.port, global.verbose, env);
    DriverFamily family;
    int code = ExitCode::Success;
    // The message is already on stderr and `code` already holds the status, so nothing more is
    // written here.
    if (!detectFamily(io, cli, global, &family, &code))
        return code;
    // Must stay ahead of the writing: the values were loaded for the profile's family and would
    // otherwise go to a driver of another one.
    if (family != fileFamily)
        return io.fail(ExitCode::FamilyMismatch,
                       QStringLiteral("the driver is %1 but the profile is for %2")
                           .arg(familyInfo(family).name, familyInfo(fileFamily).name));
    cli.link().setOperation(QStringLiteral("apply ") + QFileInfo(path).fileName());
    // The callback prints a line for each name as its result comes in; `ok` sums up the whole pass
    // and is looked at only after the check for a lost tool.
    const bool ok = ProfileApply::apply(cli.link(), family, values,
                                        [&io](const QString &name, bool written) {
                                            io.out() << name << ": "
                                                     << (written ? "written" : "FAILED") << '\n';
                                        });
    if (cli.toolLost())
        return toolLostFail(io, cli);
    // Says "sent" and not "written", since the dim level is not among the values the driver
    // confirms.
    io.out() << "dimLevel: sent " << values.dimLevel << '\n';
    if (!ok)
        return io.fail(ExitCode::Communication,
                       QStringLiteral("the driver did not confirm every write"));
    // A driver can echo a write's byte and still not keep it: what counts is
    // what it holds afterwards.
    QStringList differing;
    // Compares what the driver holds with the same `values` that were written. An empty difference
    // means the location matches; otherwise its text goes in brackets after the name, and the name
    // is kept for the closing message.
    ProfileApply::readBack(cli.link(), family, values,
                           [&differing, &io](const QString &name, const QString &difference) {
                               if (difference.isEmpty()) {
                                   io.out() << name << ": " << tr("verified") << '\n';
                               } else {
                                   io.out() << name << ": " << tr("DIFFERS") << " ("
                                            << difference << ")\n";
                                   differing.append(name);
                               }
                           });
    if (cli.toolLost())
        return toolLostFail(io, cli);
    // One differing location is enough to fail the run, even though every write was confirmed. The
    // names are joined in the order they were reported: A and B end the message as "A, B".
    if (!differing.isEmpty())
        return io.fail(ExitCode::Communication,
                       tr("the driver does not hold what was written: %1")
                           .arg(differing.join(QStringLiteral(", "))));
    return ExitCode::Success;
}

} // namespace

// The name given here must stay the one apply() passes to parse() and printHelp(): both look the
// declaration up by it and use what they find without a null check.
CliCommand applyCommand()
{
    CliCommand c;
    c.name = QStringLiteral("apply");
    c.summary = QStringLiteral("write a saved profile's settings, verified");
    // The file names come from the family table, so the help follows the table: three entries a, b
    // and c read "a, b or c".
    c.arguments = {{QStringLiteral("PROFILE.ini"),
                    QStringLiteral("a profile saved by the program; its file name names the "
                                   "family (%1), or --family does")
                        .arg(orList(familyTexts(&FamilyInfo::profileFile)))}};
    // Left optional, as the file's own name can tell the family.
    c.options = {familyOption(QStringLiteral(
        "the profile's family, for a profile file of any name (a file named for another "
        "family is refused)"))};
    c.description = QStringList{QStringLiteral(
        "Writes a profile saved by the program. The driver is detected first and must be of the "
        "profile's family: the one its file name names, or the one --family gives (then the "
        "file may have any name). Channels, address mode, bus power, output current and OTP "
        "with NTC type are written and confirmed by the driver; the dim level is sent last. "
        "Then each location written is read back. A profile with a missing, ill-formed or "
        "out-of-range value is refused before anything is sent, every bad key listed with its "
        "line.")};
    c.exits = {{ExitCode::Success, {}},
               {ExitCode::Usage, {}},
               {ExitCode::NoTool, {}},
               {ExitCode::NoDriver, {}},
               {ExitCode::UnknownFamily, {}},
               {ExitCode::FamilyMismatch, QStringLiteral("the driver is of another family than "
                                                         "the profile")},
               {ExitCode::WrongMode, {}},
               {ExitCode::FileError, QStringLiteral("the profile is unreadable, names no family "
                                                    "(without --family) or has a bad value")},
               {ExitCode::Communication, QStringLiteral("a write was not confirmed, or the "
                                                        "driver does not hold what was written")}};
    // The strings go in pairs: a command line, then what it does.
    c.examples = QStringList{QStringLiteral("nelo-cli apply configNELO_R3C.ini"),
                  QStringLiteral("write a saved profile to the driver and read it back"),
                  QStringLiteral("nelo-cli apply customerX.ini --family r1c"),
                  QStringLiteral("a profile of any file name, for single-channel drivers")};
    c.usesTool = true;
    c.run = apply;
    return c;
}

} // namespace CliCommands
