#pragma once
// The program's own settings, one store per user: on Linux the file
// ~/.config/nelo/nelo.conf (Qt's native format there, INI syntax), on Windows
// the registry key HKEY_CURRENT_USER\Software\nelo\nelo. The windows keep the
// report's last fields in it; the start-up scan reads the network tools from
// it.

#include <QSettings>

class ProgramSettings : public QSettings
{
public:
    ProgramSettings() : QSettings(QStringLiteral("nelo"), QStringLiteral("nelo")) {}

    // The file as a person on Linux finds it, as the manual page names it.
    static constexpr const char *LinuxFile = "~/.config/nelo/nelo.conf";
};
