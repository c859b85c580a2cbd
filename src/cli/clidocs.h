#pragma once
// The documents written from the declarations of nelo-cli's commands and of
// the programs' options: the manual pages (man(7) macros), the bash
// completion of nelo-cli, its command reference in Markdown and the README's
// table of commands. The build writes them with nelo-docgen; tests keep the
// committed ones equal to them.

#include "core/common/programdeclaration.h"

#include <QString>

namespace CliDocs {

// The manual page of a program that has options but no commands.
QString manPage(const ProgramDeclaration &program, const QString &version);
// nelo-cli(1): every command with its options and exit statuses.
QString cliManPage(const QString &version);
// The bash completion of nelo-cli: the commands, each command's options,
// the families after --family, files for file options and arguments, device
// paths and tcp:// for --port.
QString bashCompletion();
// docs/cli.md: the command reference.
QString markdownReference();
// The README's table of commands: "| `read` | summary | 0, 2, ... |" rows.
QString readmeCommandTable();

} // namespace CliDocs
