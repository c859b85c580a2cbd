#include "cli/clilink.h"

#include "cli/clienvironment.h"
#include "cli/exitcode.h"

#include "core/firmware/firmwareupdate.h"
#include "core/link/framedecoder.h"
#include "production/stationtool.h"

#include <QCoreApplication>

namespace {

// The watcher polls every 0.2 s; its first list comes after one interval.
constexpr int FirstListWaitMs = 1000;

} // namespace

CliLink::CliLink(const QString &portName, bool verbose, CliEnvironment &env)
    : m_namedPort(portName), m_output(env.output), m_verbose(verbose)
{
    m_link = std::make_unique<UARTSerial>(env.linkSeams());
    if (m_verbose) {
        CliOutput *output = &m_output;
        QObject::connect(m_link.get(), &UARTSerial::SigLogMSG, [output](const QString &line) {
            output->err() << line << '\n';
        });
        // Every frame and reply, decoded, printed in the thread of the exchange.
        QObject::connect(
            m_link.get(), &UARTSerial::SigFrame, m_link.get(),
            [output](const LinkFrame &frame) {
                output->err() << FrameDecoder::line(frame) << '\n';
            },
            Qt::DirectConnection);
    }
}

CliLink::~CliLink()
{
    m_link->StopScanSerialDetect();
}

bool CliLink::findTool()
{
    m_link->setOperation(QStringLiteral("find the tool"));
    if (!m_namedPort.isEmpty()) {
        // The port the operator named is tried at once, present in the
        // system's list or not (a pseudo-terminal never is).
        m_link->scanPorts({m_namedPort});
    } else {
        // The ports of the system, as the watcher lists them first. A
        // system without any serial port lists none; the scan then finds
        // nothing, as it should.
        m_link->StartScanSerialDetect();
        m_link->waitForPortList(FirstListWaitMs);
        m_link->ScanALLPorts();
    }
    if (m_verbose) {
        for (const QString &line : passedOver())
            m_output.err() << "passed over " << line << '\n';
    }
    return m_link->ConnectedState;
}

bool CliLink::releaseSilentPorts()
{
    bool any = false;
    for (const PortProbe &probe : m_link->lastScan()) {
        // A port that stays silent may be held by a bootloader waiting inside
        // a block. On the port the operator named, a wrong answer may be the
        // bootloader's refusal of a block that the check itself completed.
        const bool held = probe.outcome == PortProbe::NoReply
                          || (probe.outcome == PortProbe::WrongReply && probe.port == m_namedPort);
        if (!held)
            continue;
        m_link->setOperation(QStringLiteral("release a waiting bootloader"));
        if (m_verbose)
            m_output.err() << "releasing a bootloader that may wait on " << probe.port << '\n';
        any = FirmwareUpdate::releasePort(*m_link, probe.port) || any;
    }
    return any;
}

QStringList CliLink::passedOver() const
{
    QStringList lines;
    for (const PortProbe &probe : m_link->lastScan()) {
        if (probe.outcome != PortProbe::Found)
            lines.append(probe.port + QStringLiteral(": ") + probeText(probe));
    }
    return lines;
}

QString CliLink::probeText(const PortProbe &probe)
{
    return portProbeText(probe);
}

bool CliLink::toolLost(UARTSerial &link)
{
    return StationTool::lost(link);
}

QString CliLink::toolLostText() const
{
    return QCoreApplication::translate("CliLink",
                                       "the DALI interface tool on %1 was lost (unplugged?)")
        .arg(portName());
}

DetectOutcome CliLink::detect()
{
    m_link->setOperation(QStringLiteral("detect the driver"));
    return DriverDetect::detect(*m_link, [this](DetectOutcome outcome) {
        if (m_verbose)
            m_output.err() << outcomeText(outcome) << '\n';
    });
}

QString CliLink::portName() const
{
    return m_link->portName();
}

bool CliLink::outcomeFamily(DetectOutcome outcome, DriverFamily *family)
{
    return DriverDetect::familyOfOutcome(outcome, family);
}

QString CliLink::outcomeText(DetectOutcome outcome)
{
    return detectOutcomeText(outcome);
}

int CliLink::outcomeExitCode(DetectOutcome outcome)
{
    switch (outcome) {
    case DetectOutcome::ThreeChannelFamily:
    case DetectOutcome::TwoChannelFamily:
    case DetectOutcome::SingleChannelFamily:
        return ExitCode::Success;
    case DetectOutcome::ToolLost:
        return ExitCode::NoTool;
    case DetectOutcome::UpdateMode:
        return ExitCode::WrongMode;
    case DetectOutcome::UnrecognisedFamily:
        return ExitCode::UnknownFamily;
    default:
        return ExitCode::NoDriver;
    }
}
