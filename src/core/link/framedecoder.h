#pragma once
// Plain-words meaning of the tool link's frames and replies, for the
// communication log and nelo-cli --verbose.

#include "core/link/linkframe.h"

#include <QString>

namespace FrameDecoder {

// What a frame sent to the tool asks for: a DALI forward frame by its
// IEC 62386-102/207 command name with its addressing, a bootloader frame by
// what it does, "unknown frame" for anything else. `previous`, the frame
// sent before, tells the second copy of a send-twice command.
QString sent(const QByteArray &frame, const QByteArray &previous = QByteArray());

// A reply read for `request`, combined with it: "READ MEMORY LOCATION ->
// 0x41 (65)", "... -> ok", "... -> no backward frame". An empty reply is
// "no answer".
QString reply(const QByteArray &request, const QByteArray &reply);

// The meaning of one log record.
QString meaning(const LinkFrame &frame);

// "A3 04 01"; long byte runs are cut after `maxBytes` with the total count.
QString hex(const QByteArray &bytes, int maxBytes = 24);

// Short direction mark of a record: "TX", "RX", "--" (no reply), "RX late".
QString direction(const LinkFrame &frame);

// One text line: time with milliseconds, direction, bytes, meaning, operation.
QString line(const LinkFrame &frame);

} // namespace FrameDecoder
