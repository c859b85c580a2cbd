#pragma once
// One DALI transaction on the tool link, driven by the command table: the
// DTR loads a command takes, ENABLE DEVICE TYPE for an application extended
// command, the second copy of a command DALI wants twice, the frame pause
// and the answer the row expects.

#include "core/link/dalicommands.h"
#include "core/link/toolframes.h"

#include <QByteArray>
#include <QMutexLocker>

class UARTSerial;

// What a command's operands load and where it goes; a DTR left at -1 is not
// loaded.
struct DaliOperands
{
    int dtr0 = -1;
    int dtr1 = -1;
    int dtr2 = -1;
    quint8 parameter = 0;                 // data byte of a special command
    quint8 address = ToolFrame::Broadcast; // address byte of a gear command
};

class DaliRun
{
public:
    using Operands = DaliOperands;

    // What follows the last frame of a command that nothing answers. Every
    // earlier frame of a run is followed by the frame pause and the check
    // that the tool answered it in time.
    enum class After {
        PauseAndCheck, // a frame in the middle of a run
        Pause,         // the run's last frame: the pause keeps the next run clear of it
        Nothing,       // the caller takes its own pause, or none
    };

    // The result of a command nothing answers, when all its frames went out.
    static constexpr int Sent = 0;

    // Takes the link's lock for the life of the run.
    explicit DaliRun(UARTSerial &link);

    // True when the link has found its tool; otherwise notes the loss (once
    // per operation) and a run should send nothing.
    static bool connected(UARTSerial &link);

    // A late reply still on its way would be taken for an answer of this
    // run: waits until the line is quiet. Before the run's first frame.
    void settle();
    // Starts a new stretch of the run: its frames so far no longer count.
    void restart() { m_inStep = true; }

    // Runs the command of `row`: loads DTR2, DTR1 and DTR0 as given, enables
    // the row's device type, sends the command (twice where the row says so)
    // and, for a command that is answered, waits for its answer. Returns the
    // answer byte, or Sent for a command nothing answers; ReadFailed
    // (UARTSerial) when a frame could not be written, when the answer did not
    // come whole, or when a frame of the run was not answered in time.
    int command(const DaliCommands::Command &row, const Operands &operands = {},
                After after = After::PauseAndCheck);
    // The same by the command's name: command<rowOf("OFF")>().
    template <std::size_t Row>
    int command(const Operands &operands = {}, After after = After::PauseAndCheck)
    {
        return command(DaliCommands::at<Row>(), operands, after);
    }

    // A frame that is not a row of the table (direct arc power) or a copy a
    // worker keeps of one: sent with what follows it. False when it could not
    // be written.
    bool frame(const QByteArray &bytes, After after = After::PauseAndCheck);
    // A query frame with its answer: the backward frame, or ReadFailed.
    int query(const QByteArray &bytes);

    // True while every frame of the run went out and was answered in time.
    bool inStep() const { return m_inStep; }
    // When the run's last frame went out, on the link's clock.
    qint64 lastSentAt() const { return m_lastSentAt; }

    // Reply polls of an answered command: two 0.1-s polls.
    static constexpr int AnswerPolls = 2;

private:
    bool send(const QByteArray &bytes);
    int answer();

    UARTSerial &m_link;
    QMutexLocker m_lock;
    bool m_inStep = true;
    qint64 m_lastSentAt = 0;
};
