#pragma once

#include "sim/simpeer.h"

#include <QList>
#include <QMutex>
#include <functional>

// A peer that records every write with its time and answers through a script.
class ScriptPeer : public sim::SimPeer
{
public:
    struct Write { qint64 at; QByteArray bytes; };
    // Returns the reply bytes for one write and their delay; empty for none.
    using Script = std::function<QByteArray(const QByteArray &frame, int *delayMs)>;

    explicit ScriptPeer(Script script);

    void hostWrite(const QByteArray &bytes, qint64 nowMs) override;
    QByteArray takeArrived(qint64 nowMs) override;
    qint64 nextArrival() const override;
    bool portVanished() const override;

    // Push bytes that arrive at a given time, unasked.
    void pushAt(const QByteArray &bytes, qint64 at);
    void vanishAfterWrites(int n);
    QList<Write> writes() const;

    // Answers every frame with the same reply.
    static Script fixed(const QByteArray &reply, int delay = 20);

private:
    mutable QMutex m_mutex;
    Script m_script;
    QList<Write> m_writes;
    sim::ReplyQueue m_queue;
    int m_vanishAfter = -1;
    bool m_vanished = false;
};
