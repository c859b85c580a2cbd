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

bool CliLink::findTool(bool releaseHeld)
{
    m_link->setOperation(QStringLiteral("find the tool"));
    if (!m_namedPort.isEmpty()) {
        // The port the operator named is tried at once, present in the
        // system's list or not (a pseudo-terminal never is). On it a wrong
        // answer may be the bootloader's refusal of a block that the check
        // itself completed.
        m_link->scanPorts({m_namedPort}, releaseHeld ? heldPortHandler(true)
                                                     : UARTSerial::HeldPortHandler());
    } else {
        // The ports of the system, as the watcher lists them first. A
        // system without any serial port lists none; the scan then finds
        // nothing, as it should.
        m_link->StartScanSerialDetect();
        m_link->waitForPortList(FirstListWaitMs);
        m_link->ScanALLPorts(releaseHeld ? heldPortHandler(false)
                                         : UARTSerial::HeldPortHandler());
    }
    if (m_verbose) {
        for (const QString &line : passedOver())
            m_output.err() << "passed over " << line << '\n';
    }
    return m_link->ConnectedState;
}

UARTSerial::HeldPortHandler CliLink::heldPortHandler(bool wrongReplyToo)
{
    const UARTSerial::HeldPortHandler release =
        FirmwareUpdate::releaseHeldPort(*m_link, wrongReplyToo);
    return [this, release](const QString &port, PortProbe::Outcome outcome) {
        const QString operation = m_link->operation();
        m_link->setOperation(QStringLiteral("release a waiting bootloader"));
        if (m_verbose)
            m_output.err() << "releasing a bootloader that may wait on " << port << '\n';
        const bool released = release(port, outcome);
        m_link->setOperation(operation);
        return released;
    };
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
