#pragma once
// The exit statuses of nelo-cli: one per kind of failure, so a production
// script can tell a missing tool from a driver that refused a write. Each
// status is declared here once, with the meaning that `nelo-cli --help` and
// the README list.

#include <QString>

namespace ExitCode {
constexpr int Success = 0;
constexpr int Usage = 2;          // unknown command or option, missing argument
constexpr int NoTool = 3;         // no port answered the tool check
constexpr int NoDriver = 4;       // the tool answered, no driver did
constexpr int UnknownFamily = 5;  // the driver's product index is not one of ours
constexpr int FamilyMismatch = 6; // driver family differs from the profile or --family
constexpr int WrongMode = 7;      // application needed but the driver is in its bootloader
constexpr int FileError = 8;      // file unreadable or unwritable, HEX or profile not usable
constexpr int Communication = 9;  // a read failed or a write was not confirmed
constexpr int FlashFailed = 10;   // entering update mode, download or information write failed
constexpr int RecordsWaiting = 11; // records left in the line's journal, not in the database

struct Status
{
    int code;
    const char *meaning;
};

// Every status with its meaning, in the order the help lists them.
inline constexpr Status Table[] = {
    {Success, "success"},
    {Usage, "usage error: unknown command or option, missing argument"},
    {NoTool, "no port answered as the DALI interface tool"},
    {NoDriver, "no driver answers (or its product index cannot be read)"},
    {UnknownFamily, "the product index is not a known family"},
    {FamilyMismatch, "the driver's family differs from the profile's or from --family"},
    {WrongMode, "the driver is in update mode but the command needs its application"},
    {FileError, "file error: unreadable, unwritable, unusable HEX, profile name of no family"},
    {Communication, "a read failed or a write was not confirmed"},
    {FlashFailed, "firmware update failed (entering update mode, download, information)"},
    {RecordsWaiting, "records wait in the line's journal: the database did not take them"},
};

// The help's list: "  0   success", one status a line; a long meaning goes on
// under itself, so that the list fits 80 columns.
inline QString helpList()
{
    constexpr int Width = 79;
    constexpr int Indent = 6;
    QString text;
    for (const Status &s : Table) {
        QString line = QStringLiteral("  ") + QString::number(s.code).leftJustified(Indent - 2);
        for (const QString &word : QString::fromLatin1(s.meaning).split(QLatin1Char(' '))) {
            const int column = line.size() - (line.lastIndexOf(QLatin1Char('\n')) + 1);
            if (column > Indent && column + 1 + word.size() > Width)
                line += QLatin1Char('\n') + QString(Indent, QLatin1Char(' '));
            else if (column > Indent)
                line += QLatin1Char(' ');
            line += word;
        }
        text += line + QLatin1Char('\n');
    }
    return text;
}
} // namespace ExitCode
