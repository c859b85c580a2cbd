#include "cli/commands/commandsupport.h"

#include "cli/cliargs.h"
#include "cli/clicommand.h"
#include "cli/clienvironment.h"
#include "cli/clilink.h"
#include "cli/exitcode.h"
#include "core/firmware/firmwareupdate.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace CliCommands {

// Reads a command's words by its declared syntax: false (the refusal on
// stderr) for an unknown option or a missing value.
bool parse(CliOutput &io, const QString &command, const QStringList &args, CliArgs *parsed)
{
    QString error;
    if (CliArgs::read(args, CliRegistry::find(command)->syntax(), parsed, &error))
        return true;
    io.fail(ExitCode::Usage, error);
    return false;
}

int printHelp(CliOutput &io, const QString &command)
{
    io.out() << CliRegistry::find(command)->helpText();
    return ExitCode::Success;
}

QString hexErrorText(HexFile::Error e)
{
    return FirmwareUpdate::hexErrorText(e);
}

// Finds the tool and detects the driver; *code is the failure's exit status.
bool findAndDetect(CliOutput &io, CliLink &cli, const Global &global, DetectOutcome *outcome,
                   int *code, bool releaseSilent)
{
    if (!cli.findTool(releaseSilent)) {
        const QStringList passed = cli.passedOver();
        QString message = QStringLiteral("cannot find the DALI interface tool");
        // A named port is the one the operator means: say what is wrong
        // with it. A scan lists its ports with --verbose.
        if (!global.port.isEmpty() && !passed.isEmpty())
            message += QStringLiteral(": ") + passed.join(QStringLiteral("; "));
        else if (!global.verbose && !passed.isEmpty())
            message += QStringLiteral(" (--verbose lists each port tried and why)");
        *code = io.fail(ExitCode::NoTool, message);
        return false;
    }
    *outcome = cli.detect();
    *code = ExitCode::Success;
    return true;
}

// Detection for a command that needs the driver's application running.
bool detectFamily(CliOutput &io, CliLink &cli, const Global &global, DriverFamily *family,
                  int *code)
{
    DetectOutcome outcome;
    if (!findAndDetect(io, cli, global, &outcome, code))
        return false;
    if (CliLink::outcomeFamily(outcome, family))
        return true;
    *code = io.fail(CliLink::outcomeExitCode(outcome), CliLink::outcomeText(outcome));
    return false;
}

QString tr(const char *text)
{
    return QCoreApplication::translate("nelo-cli", text);
}

// The ending of every command whose tool went away under it.
int toolLostFail(CliOutput &io, const CliLink &cli)
{
    return io.fail(ExitCode::NoTool, cli.toolLostText());
}

// A profile or firmware file must be a regular file: opening a FIFO waits for
// a writer for good, and a directory or a device is no file to read. Success,
// or the file-error status with its message (`missing` when there is nothing).
int refuseUnlessRegularFile(CliOutput &io, const QString &path, const QString &missing)
{
    const QFileInfo info(path);
    if (!info.exists())
        return io.fail(ExitCode::FileError, path + ": " + missing);
    if (!info.isFile())
        return io.fail(ExitCode::FileError, path + tr(": not a regular file"));
    return ExitCode::Success;
}

// One text field of every family, in the table's order (R3C, R2C, R1C).
QStringList familyTexts(const char *FamilyInfo::*field)
{
    QStringList texts;
    for (const FamilyInfo &f : allFamilies())
        texts.append(QString::fromLatin1(f.*field));
    return texts;
}

// "a, b or c".
QString orList(QStringList items)
{
    const QString last = items.takeLast();
    return items.isEmpty() ? last : items.join(QStringLiteral(", ")) + " or " + last;
}

ProgramOption familyOption(const QString &description, bool required)
{
    ProgramOption o{QStringLiteral("--family"), familyTexts(&FamilyInfo::shortName).join('|'),
                    description, ProgramOption::Value::Family};
    o.required = required;
    return o;
}

} // namespace CliCommands
