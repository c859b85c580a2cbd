#pragma once
// Where nelo-cli writes: results on stdout, messages on stderr. The program
// gives the process's streams, a test two buffers it reads afterwards.

#include <QIODevice>
#include <QMutex>
#include <QString>
#include <QTextStream>

#include <functional>

class CliOutput;

// Text put together with << and written as one piece when the expression
// ends, so lines of several threads never mix.
class CliText
{
public:
    enum class Channel { Out, Err };
    CliText(CliOutput &output, Channel channel);
    CliText(const CliText &) = delete;
    CliText &operator=(const CliText &) = delete;
    ~CliText();

    template <typename T>
    CliText &operator<<(const T &value)
    {
        m_stream << value;
        return *this;
    }

private:
    CliOutput &m_output;
    const Channel m_channel;
    QString m_text;
    QTextStream m_stream;
};

// The one output channel of a run. Every call is safe from any thread.
class CliOutput
{
public:
    // `out` and `err` stay owned by the caller and open for writing.
    // `columns` gives the width of the terminal on stdout (0: unknown).
    CliOutput(QIODevice *out, QIODevice *err, bool outIsTerminal, bool errIsTerminal,
              std::function<int()> columns = {});

    // `output.out() << "port: " << name << '\n';`
    CliText out() { return CliText(*this, CliText::Channel::Out); }
    CliText err() { return CliText(*this, CliText::Channel::Err); }
    void writeOut(const QString &text);
    void writeErr(const QString &text);
    // Bytes as they are (a CSV export), on stdout. False when they could not
    // all be written (a closed pipe, a full disk).
    bool writeOutBytes(const QByteArray &bytes);

    // "PREFIX: MESSAGE" on stderr.
    void note(const QString &message, const QString &prefix = QStringLiteral("nelo-cli"));
    // The same, for a message that ends the run: returns `status`, its exit
    // status.
    int fail(int status, const QString &message,
             const QString &prefix = QStringLiteral("nelo-cli"));

    // Whether stdout (stderr) is a terminal, or a log or a pipe.
    bool outIsTerminal() const { return m_outIsTerminal; }
    bool errIsTerminal() const { return m_errIsTerminal; }
    // Columns of the terminal on stdout; 80 when it cannot tell.
    int columns() const;

private:
    void write(QTextStream &stream, const QString &text);

    QMutex m_mutex;
    QTextStream m_out;
    QTextStream m_err;
    QIODevice *m_outDevice;
    const bool m_outIsTerminal;
    const bool m_errIsTerminal;
    const std::function<int()> m_columns;
};
