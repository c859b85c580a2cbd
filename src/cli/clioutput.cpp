/*
 * Gathers each `<<` expression in a string of its own and hands it over as one piece when the
 * temporary dies. Text for either stream and raw bytes take the same mutex, so a piece from one
 * thread is written whole before the next begins. Text is flushed within the lock, so none of it
 * waits in a stream between calls.
 */
#include "cli/clioutput.h"

#include <QFileDevice>
#include <QMutexLocker>

CliText::CliText(CliOutput &output, Channel channel)
    : m_output(output), m_channel(channel), m_stream(&m_text)
{
}

CliText::~CliText()
{
    m_stream.flush();
    if (m_text.isEmpty())
        return;
    if (m_channel == Channel::Out)
        m_output.writeOut(m_text);
    else
        m_output.writeErr(m_text);
}

CliOutput::CliOutput(QIODevice *out, QIODevice *err, bool outIsTerminal, bool errIsTerminal,
                     std::function<int()> columns)
    : m_out(out), m_err(err), m_outDevice(out), m_outIsTerminal(outIsTerminal),
      m_errIsTerminal(errIsTerminal), m_columns(std::move(columns))
{
}

void CliOutput::write(QTextStream &stream, const QString &text)
{
    QMutexLocker lock(&m_mutex);
    stream << text;
    stream.flush();
}

void CliOutput::writeOut(const QString &text)
{
    write(m_out, text);
}

void CliOutput::writeErr(const QString &text)
{
    write(m_err, text);
}

bool CliOutput::writeOutBytes(const QByteArray &bytes)
{
    QMutexLocker lock(&m_mutex);
    m_out.flush();
    bool written = m_outDevice->write(bytes) == bytes.size();
    // A file device buffers, so a full disk may show only here; standing left of &&, the flush
    // runs even after a short write.
    if (auto *file = qobject_cast<QFileDevice *>(m_outDevice))
        written = file->flush() && written;
    return written;
}

void CliOutput::note(const QString &message, const QString &prefix)
{
    writeErr(prefix + QStringLiteral(": ") + message + QLatin1Char('\n'));
}

int CliOutput::fail(int status, const QString &message, const QString &prefix)
{
    note(message, prefix);
    return status;
}

int CliOutput::columns() const
{
    const int width = m_columns ? m_columns() : 0;
    // A width of 20 or less counts as unknown: 20 gives 80, 21 stays 21.
    return width > 20 ? width : 80;
}
