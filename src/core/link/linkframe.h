#pragma once
// One record of the tool link's traffic: a frame that went out, the reply that
// came back, or the absence of one; and the tool found gone.

#include <QByteArray>
#include <QMetaType>
#include <QString>

struct LinkFrame
{
    enum Kind : quint8 {
        Sent,    // bytes written to the tool
        Reply,   // the bytes read back for the last frame sent
        NoReply, // the reply window ended without a byte
        Late,    // bytes that came after their window and were thrown away
        Lost,    // the link found its tool gone (unplugged, connection dropped)
        NotSent, // an operation after the loss: nothing went out for it
        Note,    // the program's own words on the traffic (in `note`)
    };

    qint64 wallMs = 0;  // wall-clock time, ms since the epoch
    Kind kind = Sent;
    QByteArray bytes;   // what went out or came back (empty for NoReply)
    // For a reply or its absence: the frame it answers. For a frame sent:
    // the frame sent before it.
    QByteArray request;
    QString operation;  // the link's operation label at that moment
    QString port;       // Lost, NotSent: the tool's port, if known
    QString note;       // Note: what the program says
    // The link numbers its records from 1 in the order it makes them; 0 for
    // a record that no link made.
    qint64 seq = 0;
};

Q_DECLARE_METATYPE(LinkFrame)
