#pragma once
// The tool link of one nelo-cli run: finds the tool as the program's start-up
// scan does (or tries the named port only) and detects the driver.

#include "core/driver/settingsmap.h"
#include "core/link/uartdrv.h"
#include "core/startup/driverdetect.h"

#include <QString>
#include <memory>

class CliOutput;
struct CliEnvironment;

// Owns the link for the run; stops its port watcher, if any, when destroyed.
class CliLink
{
public:
    // An empty port name scans every port of the environment's catalogue.
    // The link takes its seams from the environment; with `verbose` its log
    // and every frame go to the environment's stderr.
    CliLink(const QString &portName, bool verbose, CliEnvironment &env);
    ~CliLink();

    // Tries the named port; without one, starts the port watcher, waits for
    // its first list and scans it. False when no port answered the tool
    // check. With `releaseHeld`, a port where the tool stays silent (or,
    // named, answers wrongly) is freed from a bootloader whose download was
    // cut off in a block, which takes every byte as part of the block, and
    // tried once more.
    bool findTool(bool releaseHeld = false);
    // One detection run; progress goes to stderr when verbose.
    DetectOutcome detect();

    UARTSerial &link() { return *m_link; }
    // The port the tool answered on.
    QString portName() const;

    // After findTool failed: each port tried, as "PORT: why it was passed
    // over", in the order of the scan.
    QStringList passedOver() const;
    // Why the scan passed over a port, as an operator reads it.
    static QString probeText(const PortProbe &probe);

    // True once the tool's port is gone (unplugged, its device vanished):
    // nothing more can be sent, and no failure after it is the driver's.
    static bool toolLost(UARTSerial &link);
    bool toolLost() { return toolLost(*m_link); }
    // What a command says when its tool was lost.
    QString toolLostText() const;

    // The family of a family outcome; false for the other outcomes.
    static bool outcomeFamily(DetectOutcome outcome, DriverFamily *family);
    // What detection found, as nelo-cli reports it.
    static QString outcomeText(DetectOutcome outcome);
    // The exit status of an outcome that ends a command needing a driver that
    // runs its application (Success for the family outcomes).
    static int outcomeExitCode(DetectOutcome outcome);

private:
    // Frees a held port for the scan, with the operation and the verbose line.
    UARTSerial::HeldPortHandler heldPortHandler(bool wrongReplyToo);

    QString m_namedPort; // empty: scan the system's ports
    std::unique_ptr<UARTSerial> m_link;
    CliOutput &m_output;
    bool m_verbose;
};
