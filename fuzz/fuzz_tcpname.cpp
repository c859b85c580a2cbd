// libFuzzer harness for the network tool's port names (tcp://HOST:PORT),
// which come from the command line, the environment and saved settings. A
// name that is taken gives a host and a port from 1 to 65535, and the name
// written back from them is taken again as the same tool.

#include "core/link/tcptransport.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString name = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    QString host;
    quint16 port = 0;
    if (!TcpTransport::parseName(name, &host, &port))
        return 0;
    check(TcpTransport::isNetworkName(name.trimmed()));
    check(port != 0 && !host.isEmpty());
    check(!host.contains(QLatin1Char('[')) && !host.contains(QLatin1Char(']')));
    const QString again = host.contains(QLatin1Char(':'))
                              ? QStringLiteral("tcp://[%1]:%2").arg(host).arg(port)
                              : QStringLiteral("tcp://%1:%2").arg(host).arg(port);
    QString host2;
    quint16 port2 = 0;
    check(TcpTransport::parseName(again, &host2, &port2));
    check(host2 == host && port2 == port);
    return 0;
}
