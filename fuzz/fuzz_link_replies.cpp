// libFuzzer harness: whatever bytes a device on the serial port sends back,
// at whatever times, the tool link must neither crash nor hang, and every
// memory-bank operation returns a byte value or the failure sentinel.

#include "core/link/clock.h"
#include "sim/simpeer.h"
#include "sim/simtransport.h"
#include "core/link/uartdrv.h"

#include <QMutex>
#include <cstdint>
#include <cstdlib>

namespace {

// Answers each frame with the next chunk of the fuzz input: a length byte,
// a delay byte (in 5-ms steps), then that many reply bytes.
class FuzzPeer : public sim::SimPeer
{
public:
    FuzzPeer(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    void hostWrite(const QByteArray &, qint64 nowMs) override
    {
        if (m_pos + 2 > m_size)
            return;
        const size_t len = m_data[m_pos] % 12;
        const int delay = m_data[m_pos + 1] * 5;
        m_pos += 2;
        const size_t n = std::min(len, m_size - m_pos);
        m_queue.push(QByteArray(reinterpret_cast<const char *>(m_data + m_pos), int(n)),
                     nowMs + delay);
        m_pos += n;
    }
    QByteArray takeArrived(qint64 nowMs) override { return m_queue.take(nowMs); }
    qint64 nextArrival() const override { return m_queue.next(); }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
    sim::ReplyQueue m_queue;
};

// The longest a memory-bank read may take.
constexpr qint64 ReadBoundMs = UARTSerial::SettleMaxPolls * UARTSerial::PollStepMs
                               + 2 * ToolFrame::FramePauseMs + 2 * UARTSerial::PollStepMs;

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    auto clock = std::make_shared<VirtualClock>();
    auto transport = std::make_shared<sim::SimTransport>(clock);
    transport->addPort("ttyS0", std::make_shared<FuzzPeer>(data, size));
    LinkSeams seams;
    seams.transport = transport;
    seams.catalogue = std::make_shared<sim::ListPortCatalogue>();
    seams.clock = clock;
    seams.watchClock = clock;
    UARTSerial link(seams);
    transport->open("ttyS0", UARTSerial::DefaultReadTimeoutMs);
    link.ConnectedState = true;

    for (int i = 0; i < 4; ++i) {
        const qint64 t0 = clock->now();
        const int r = link.ReadMemBank(2, i);
        check(r == UARTSerial::ReadFailed || (r >= 0 && r <= 255));
        // A line left out of step settles first (at most its polls), then
        // two pauses and at most two polls.
        check(clock->now() - t0 <= ReadBoundMs);
        const int w = link.WriteMemBank(3, i, i * 60);
        check(w == UARTSerial::ReadFailed || (w >= 0 && w <= 255));
    }
    const qint64 t0 = clock->now();
    transport->setReadTimeout(500);
    const QByteArray reply = transport->readReply(5, 10);
    check(reply.size() <= 5);
    check(clock->now() - t0 <= 500 * 6);
    return 0;
}
