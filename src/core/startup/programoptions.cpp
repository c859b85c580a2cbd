/*
 * Builds the description of the program's command line as plain data; no arguments are parsed
 * here. Prose goes through the translation helper, while option names, value placeholders and the
 * settings path stay literal, so they read the same whatever the language.
 */
#include "core/startup/programoptions.h"

#include "core/link/programsettings.h"

#include <QCoreApplication>

namespace {

// Looks the text up under the context "Nelo", which the catalogue entries have to share; with no
// match, translate returns the source text.
QString neloText(const char *source)
{
    return QCoreApplication::translate("Nelo", source);
}

} // namespace

ProgramDeclaration neloProgram()
{
    // Texts are translated during the call, so a translator installed later does not change a
    // declaration already built.
    ProgramDeclaration p;
    p.name = QStringLiteral("nelo");
    p.summary = neloText("programming tool for DALI LED drivers");
    p.description = QStringList{
        neloText("The programming tool for DALI LED drivers. Connect the DALI interface tool "
                 "before you start it: it scans the serial ports at start-up, and again when "
                 "Detect is pressed while no tool was found, and keeps the first port whose "
                 "device answers the tool check. On Linux your user must "
                 "be in the dialout group to open serial ports (sudo usermod -aG dialout $USER, "
                 "then log in again). nelo-cli runs the same exchanges from a terminal.")};
    ProgramOption port{QStringLiteral("--port"), QStringLiteral("NAME"),
                       neloText("try this port first: a serial port (ttyUSB0, COM3, a device "
                                "path or a link such as /dev/serial/by-id/...) or a network "
                                "tool tcp://HOST:PORT behind a serial device server"),
                       ProgramOption::Value::Port};
    port.repeats = true;
    ProgramOption help{QStringLiteral("--help"), QString(), neloText("this text")};
    help.aliases = QStringList{QStringLiteral("-h")};
    // The list takes copies of port and help, so their repeats and aliases have to be set before
    // this line.
    p.options = {port, help,
                 {QStringLiteral("--version"), QString(), neloText("the program's version")}};
    p.files = QStringList{QString::fromLatin1(ProgramSettings::LinuxFile),
               neloText("the program's settings: NetworkTools=tcp://HOST:PORT, ... lists the "
                        "network tools tried after the serial ports; the report's last "
                        "customer fields")};
    p.seeAlso = QStringList{QStringLiteral("nelo-cli(1)")};
    return p;
}
