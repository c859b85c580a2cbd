#include "core/link/portdiscovery.h"

#include "core/link/toolframes.h"
#include "core/link/uartdrv.h"

#include <QMutexLocker>

QString portProbeText(const PortProbe &probe)
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("CliLink", text); };
    switch (probe.outcome) {
    case PortProbe::NotOpened:
        break;
    case PortProbe::NotWritten:
        return tr("the port opens but takes no bytes");
    case PortProbe::NoReply:
        return tr("the DALI interface tool does not answer");
    case PortProbe::WrongReply:
        return tr("a device answers, but not as the DALI interface tool");
    case PortProbe::Found:
        return tr("the DALI interface tool");
    }
    switch (probe.failure) {
    case Transport::OpenFailure::NoSuchPort:
        return tr("no such port");
    case Transport::OpenFailure::PermissionDenied:
        return tr("permission denied; your user must be in the dialout group "
                  "(sudo usermod -aG dialout $USER, then log in again)");
    case Transport::OpenFailure::InUse:
        return tr("in use by another program");
    case Transport::OpenFailure::NotSerialDevice:
        return tr("not a serial device");
    case Transport::OpenFailure::Other:
        break;
    }
    return probe.failureText.isEmpty() ? tr("cannot be opened")
                                       : tr("cannot be opened (%1)").arg(probe.failureText);
}

PortDiscovery::PortDiscovery(UARTSerial &link, std::shared_ptr<PortCatalogue> catalogue,
                             std::shared_ptr<Clock> watchClock, QStringList named)
    : m_link(link), m_catalogue(std::move(catalogue)), m_watchClock(std::move(watchClock)),
      m_named(std::move(named))
{
}

void PortDiscovery::log(const QString &line)
{
    emit m_link.SigLogMSG(line);
}

void PortDiscovery::startWatcher()
{
    stopWatcher();
    auto *watcher = new ThreadScanPortChange(m_catalogue, m_watchClock);
    QObject::connect(watcher, &ThreadScanPortChange::ChangeState, &m_link,
                     &UARTSerial::CheckPortConnectedState, Qt::QueuedConnection);
    m_watcher = watcher;
    watcher->start();
}

void PortDiscovery::stopWatcher()
{
    if (!m_watcher)
        return;
    ThreadScanPortChange *watcher = m_watcher;
    m_watcher = nullptr;
    watcher->FlagStopThread = false;
    watcher->wait();
    watcher->quit();
    watcher->deleteLater();
}

bool PortDiscovery::watcherRunning() const
{
    return m_watcher && m_watcher->isRunning();
}

QStringList PortDiscovery::watchedPorts() const
{
    return m_watcher ? m_watcher->currentList() : QStringList();
}

bool PortDiscovery::waitForPortList(int maxMs)
{
    constexpr int StepMs = 20;
    for (int waited = 0; waited < maxMs && m_watcher && !m_watcher->hasListed(); waited += StepMs)
        m_watchClock->sleep(StepMs);
    return m_watcher && m_watcher->hasListed();
}

void PortDiscovery::portListChanged()
{
    const QStringList list = watchedPorts();
    const QString name = portName();
    if (!name.isEmpty() && list.contains(name) && m_link.Port().isOpen())
        return;
    // The tool's port left the system's list (a device unplugged before any
    // exchange noticed, or a dropped network tool): the record says so now.
    if (m_link.ConnectedState.exchange(false) && !name.isEmpty())
        m_link.notePortLeft(name);
}

void PortDiscovery::scanWatched(const HeldPortHandler &whenHeld)
{
    if (!watcherRunning()) {
        log(tr("Serial scan thread has been closed."));
        return;
    }
    // A named port the system does not list (a path that does not exist, a
    // device not yet plugged in) is still tried, so the log says what is
    // wrong with it.
    QStringList ports = m_named;
    for (const QString &name : watchedPorts()) {
        if (!ports.contains(name))
            ports.append(name);
    }
    scanPorts(ports, whenHeld);
}

PortProbe::Outcome PortDiscovery::checkOpenPort(const QString &shown)
{
    Transport &port = m_link.Port();
    if (!port.discardInput() || !port.write(ToolFrame::CMDCheckTool()))
        return PortProbe::NotWritten;
    m_link.noteSent(ToolFrame::CMDCheckTool());
    const QByteArray reply = m_link.WaitForAck(5);
    if (reply.isEmpty()) {
        log(tr("Port: ") + shown + tr("response time out."));
        return PortProbe::NoReply;
    }
    if (UARTSerial::isGoodReply(reply)) {
        log(tr("Port: ") + shown + tr("has been detected successfully"));
        return PortProbe::Found;
    }
    log(tr("Port: ") + shown + tr("response error."));
    return PortProbe::WrongReply;
}

void PortDiscovery::scanPorts(const QStringList &ports, const HeldPortHandler &whenHeld)
{
    log(tr("Start scan all connected ports."));
    QMutexLocker lock(&m_link.Lock());
    Transport &port = m_link.Port();
    QList<PortProbe> probes;
    const auto probed = [&](const QString &name, PortProbe::Outcome outcome) {
        PortProbe probe;
        probe.port = name;
        probe.outcome = outcome;
        if (outcome == PortProbe::NotOpened) {
            probe.failure = port.openFailure();
            probe.failureText = port.openFailureText();
        }
        probes.append(probe);
        QMutexLocker scanLock(&m_scanMutex);
        m_lastScan = probes;
    };
    {
        QMutexLocker scanLock(&m_scanMutex);
        m_lastScan.clear();
    }
    for (const QString &name : ports) {
        // The log joins the port to the next word with a blank, as the
        // detection dialog has always shown it ("Port: COM3 response time
        // out."); the line that starts a port ends in that blank.
        const QString shown = name + QLatin1Char(' ');
        log(tr("Start detect port: ") + shown);
        if (!port.open(name, UARTSerial::DefaultReadTimeoutMs)) {
            probed(name, PortProbe::NotOpened);
            port.close();
            // The port the operator named is the one meant: say why it was
            // passed over, as nelo-cli does. Other ports pass silently.
            if (m_named.contains(name))
                log(tr("Port: ") + name + QStringLiteral(": ") + portProbeText(probes.last()));
            continue;
        }
        // A port that opens is a fresh start: its silence is no loss of the
        // tool found before.
        m_link.portOpened();
        PortProbe::Outcome outcome = checkOpenPort(shown);
        // Freed on the port as it is: a device server that serves one
        // connection at a time may not take a new one at once.
        const bool held = outcome == PortProbe::NoReply || outcome == PortProbe::WrongReply;
        if (held && whenHeld && whenHeld(name, outcome) && port.isOpen())
            outcome = checkOpenPort(shown);
        probed(name, outcome);
        if (outcome == PortProbe::Found) {
            {
                QMutexLocker scanLock(&m_scanMutex);
                m_portName = name;
            }
            m_link.ConnectedState = true;
            return;
        }
        port.close();
    }
    log(tr("Can not find the tool."));
    m_link.ConnectedState = false;
}

QList<PortProbe> PortDiscovery::lastScan() const
{
    QMutexLocker lock(&m_scanMutex);
    return m_lastScan;
}

QString PortDiscovery::portName() const
{
    QMutexLocker lock(&m_scanMutex);
    return m_portName;
}
