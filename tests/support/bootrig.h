#pragma once
// What the firmware suites share: HEX text made record by record, test
// images and information areas, a link to a simulated driver in update mode,
// and a clock that can hold the download worker half-way.

#include "core/firmware/hexfile.h"
#include "support/gearrig.h"
#include "support/hextext.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <functional>

namespace BootTest {

// One record line with a correct checksum, ended as the suites' files are.
inline QByteArray record(int type, quint16 address, const QByteArray &data, bool lower = false)
{
    return HexText::record(type, address, data, lower, "\r\n");
}

inline QByteArray linear(quint16 upper)
{
    return record(4, 0, QByteArray::fromHex(QByteArray::number(upper, 16).rightJustified(4, '0')));
}

inline QByteArray bytesOf(int n, int first)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b.append(char(first + i));
    return b;
}

inline const QByteArray End = ":00000001FF\r\n";

inline quint32 sum(const QByteArray &b)
{
    quint32 s = 0;
    for (char c : b)
        s += quint8(c);
    return s;
}

inline QByteArray pattern(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char((i * 7 + i / 256) & 0xFF);
    return b;
}

// An information area for a given image size in layout 10 or 11.
inline QByteArray infoArea(quint32 size, int layout, quint8 version = 3, quint32 word = 0x01020304)
{
    QByteArray info(HexFile::InfoAreaSize, '\xFF');
    const int sizeAt = layout == 10 ? 72 : 56;
    const int wordAt = layout == 10 ? 40 : 8;
    for (int i = 0; i < 4; ++i) {
        info[sizeAt + i] = char((size >> (8 * i)) & 0xFF);
        info[wordAt + i] = char((word >> (8 * i)) & 0xFF);
    }
    info[layout == 10 ? 32 : 0] = char(version);
    info[layout == 10 ? 128 : 136] = char(layout);
    return info;
}

// A whole HEX file for an image at `windowStart` and an information area.
inline QByteArray hexText(const QByteArray &image, quint32 windowStart, const QByteArray &info)
{
    QByteArray out;
    auto emitData = [&out](quint32 address, const QByteArray &data) {
        quint16 upper = 0xFFFF;
        for (int i = 0; i < data.size(); i += 16) {
            const quint32 a = address + quint32(i);
            if ((a >> 16) != upper) {
                upper = quint16(a >> 16);
                out += linear(upper);
            }
            out += record(0, quint16(a & 0xFFFF), data.mid(i, 16));
        }
    };
    emitData(windowStart, image);
    emitData(HexFile::InfoAreaStart, info);
    return out + End;
}

// Virtual time that can hold the download worker half-way: once `holdWhen`
// is true, a pause taken on any thread but the GUI thread waits for release().
class GateClock : public VirtualClock
{
public:
    std::function<bool()> holdWhen;

    void sleep(int ms) override
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            QMutexLocker lock(&m_mutex);
            while (!m_released && holdWhen && holdWhen()) {
                m_held = true;
                m_changed.wakeAll();
                m_changed.wait(&m_mutex);
            }
        }
        VirtualClock::sleep(ms);
    }
    // False when no worker came to the gate within 5 s.
    bool waitHeld()
    {
        QMutexLocker lock(&m_mutex);
        QDeadlineTimer deadline(5000);
        while (!m_held)
            if (!m_changed.wait(&m_mutex, deadline))
                return false;
        return true;
    }
    void release()
    {
        QMutexLocker lock(&m_mutex);
        m_released = true;
        m_changed.wakeAll();
    }

private:
    QMutex m_mutex;
    QWaitCondition m_changed;
    bool m_held = false;
    bool m_released = false;
};

// A link on virtual time to a simulated driver already in update mode.
struct BootRig : GearRig
{
    explicit BootRig(std::shared_ptr<VirtualClock> onClock = nullptr)
        : GearRig(sim::Family::ThreeChannel, std::move(onClock))
    {
        gear->setUpdateMode(true);
    }
};

} // namespace BootTest
