#pragma once
// A program's options as declared once. The help text, the manual page and
// the shell completion are all written from the declaration, so they cannot
// drift apart from what the program accepts.

#include <QString>
#include <QStringList>
#include <QVector>

struct ProgramOption
{
    // What the option's value is, for the completion and the manual page.
    enum class Value {
        None,   // a flag
        Text,   // free text
        Number, // a number
        File,   // a file name
        Family, // a driver family: r3c, r2c or r1c
        Port,   // a serial device or tcp://HOST:PORT
        Choice, // one of `choices`
    };

    ProgramOption() = default;
    ProgramOption(const QString &optionName, const QString &argumentName,
                  const QString &text, Value kind = Value::None)
        : name(optionName), argument(argumentName), description(text), value(kind)
    {
    }

    QString name;        // "--port"
    QString argument;    // "NAME"; empty for a flag
    QString description; // one paragraph; the help wraps it
    Value value = Value::None;
    bool repeats = false;  // may be given more than once
    bool required = false; // no brackets in the usage line
    bool hidden = false;   // accepted, but neither shown nor completed
    QStringList choices;   // Value::Choice
    QStringList aliases;   // other spellings (-h for --help)

    // "[--port NAME]...", "--profile PROFILE.ini", "[--all]".
    QString usage() const;
};

struct ProgramDeclaration
{
    QString name;                      // "nelo"
    QString summary;                   // the manual page's NAME line, no full stop
    QStringList description;           // paragraphs
    QVector<ProgramOption> options;
    QStringList environment;           // "NAME" then its text, pairs
    QStringList files;                 // "PATH" then its text, pairs
    QStringList examples;              // "command" then its text, pairs
    QStringList seeAlso;               // "nelo-cli(1)"

    // "Usage: nelo [--port NAME]... [--help] [--version]".
    QString usageLine() const;
    // The usage line, the description and the options.
    QString helpText() const;
};

namespace ProgramText {

constexpr int Width = 79;

// `text` wrapped to `width` columns: the first line after `first` (which is
// `indent` columns or more wide), the others indented by `indent` spaces.
QString wrap(const QString &text, int indent, const QString &first = QString(),
             int width = Width);
// The options' list of a help text: each option with its description beside
// it, two columns apart, hidden options left out.
QString optionList(const QVector<ProgramOption> &options);
// The words of a usage line, wrapped under `lead` ("Usage: nelo-cli read").
QString usageLines(const QString &lead, const QStringList &words);

} // namespace ProgramText
