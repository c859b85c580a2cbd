#include "core/link/dalirun.h"

#include "core/link/uartdrv.h"

DaliRun::DaliRun(UARTSerial &link) : m_link(link), m_lock(&link.Lock()) {}

bool DaliRun::connected(UARTSerial &link)
{
    if (link.ConnectedState)
        return true;
    link.noteToolGone();
    return false;
}

void DaliRun::settle()
{
    m_link.SettleLine();
}

bool DaliRun::send(const QByteArray &bytes)
{
    if (!m_link.SendFrame(bytes)) {
        m_inStep = false;
        return false;
    }
    m_lastSentAt = m_link.clock().now();
    return true;
}

bool DaliRun::frame(const QByteArray &bytes, After after)
{
    if (!send(bytes))
        return false;
    if (after == After::Nothing)
        return true;
    m_link.clock().sleep(ToolFrame::FramePauseMs);
    // An answer that has not come by now comes late, into the window of a
    // later frame, and the run cannot be trusted.
    if (after == After::PauseAndCheck)
        m_inStep = m_link.AckArrived() && m_inStep;
    return true;
}

int DaliRun::answer()
{
    const QByteArray reply = m_link.WaitForReply(AnswerPolls, m_inStep);
    if (!m_inStep || !UARTSerial::isValueReply(reply))
        return UARTSerial::ReadFailed;
    return quint8(reply.at(1));
}

int DaliRun::query(const QByteArray &bytes)
{
    return send(bytes) ? answer() : UARTSerial::ReadFailed;
}

int DaliRun::command(const DaliCommands::Command &row, const Operands &operands, After after)
{
    using DaliCommands::at;
    using DaliCommands::rowOf;
    // The data transfer registers first, the device type right before the
    // command: an application extended command reaches only gear of the
    // device type enabled by the frame before it.
    const struct
    {
        const DaliCommands::Command &row;
        int value;
    } loads[] = {{at<rowOf("DTR2")>(), operands.dtr2},
                 {at<rowOf("DTR1")>(), operands.dtr1},
                 {at<rowOf("DTR0")>(), operands.dtr0}};
    for (const auto &load : loads) {
        if (load.value >= 0
            && !frame(ToolFrame::command(load.row, ToolFrame::SendOnce, ToolFrame::Broadcast,
                                         quint8(load.value))))
            return UARTSerial::ReadFailed;
    }
    if (row.deviceType != 0
        && !frame(ToolFrame::command<rowOf("ENABLE DEVICE TYPE")>(row.deviceType)))
        return UARTSerial::ReadFailed;
    const QByteArray first =
        ToolFrame::command(row, ToolFrame::firstMode(row), operands.address, operands.parameter);
    if (row.answer)
        return query(first);
    if (row.sendTwice) {
        if (!frame(first))
            return UARTSerial::ReadFailed;
        return frame(ToolFrame::command(row, ToolFrame::SendOnce, operands.address,
                                        operands.parameter),
                     after)
                   ? Sent
                   : UARTSerial::ReadFailed;
    }
    return frame(first, after) ? Sent : UARTSerial::ReadFailed;
}
