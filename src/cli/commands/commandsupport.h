#pragma once
// What the commands of nelo-cli share: reading a command's words by its
// declaration, its help, finding the tool and the driver, and the refusals
// several commands word alike.

#include "cli/clicommands.h"
#include "core/common/familytable.h"
#include "core/common/programdeclaration.h"
#include "core/firmware/hexfile.h"
#include "core/startup/driverdetect.h"

#include <QString>
#include <QStringList>

class CliLink;
class CliOutput;
struct CliArgs;

namespace CliCommands {

// Reads a command's words by its declared syntax: false (the refusal on
// stderr) for an unknown option or a missing value.
bool parse(CliOutput &io, const QString &command, const QStringList &args, CliArgs *parsed);
// The command's --help on stdout; success.
int printHelp(CliOutput &io, const QString &command);
QString hexErrorText(HexFile::Error e);
// Finds the tool and detects the driver; *code is the failure's exit status.
// With `releaseSilent` a port where the tool stays silent is freed from a
// bootloader cut off in a block there and tried again.
bool findAndDetect(CliOutput &io, CliLink &cli, const Global &global, DetectOutcome *outcome,
                   int *code, bool releaseSilent = false);
// Detection for a command that needs the driver's application running.
bool detectFamily(CliOutput &io, CliLink &cli, const Global &global, DriverFamily *family,
                  int *code);
// A text a person reads, in the commands' translation context.
QString tr(const char *text);
// The ending of every command whose tool went away under it.
int toolLostFail(CliOutput &io, const CliLink &cli);
// A profile or firmware file must be a regular file: success, or the
// file-error status with its message (`missing` when there is nothing).
int refuseUnlessRegularFile(CliOutput &io, const QString &path, const QString &missing);

// One text field of every family, in the table's order (R3C, R2C, R1C).
QStringList familyTexts(const char *FamilyInfo::*field);
// "a, b or c".
QString orList(QStringList items);
// --family r3c|r2c|r1c with its description.
ProgramOption familyOption(const QString &description, bool required = false);

} // namespace CliCommands
