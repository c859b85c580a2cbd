#pragma once
// The exit statuses of nelo-cli: one per kind of failure, so a production
// script can tell a missing tool from a driver that refused a write.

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
} // namespace ExitCode
