#pragma once
// The one reader of nelo-cli's words: the options before the command, the
// options taken from anywhere, and each command's own options. A command
// declares its syntax; the reader applies it and words the refusal.

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

struct CliSyntax
{
    QString command;    // %1 in the refusal texts
    QStringList flags;  // options without a value
    QStringList valued; // options with a value
    QStringList once;   // options that may be given only once (twiceText)

    // What starts an option: "--", or (dashWords) any "-".
    bool dashWords = false;
    // What becomes of a word that is no option of the syntax.
    enum class Others {
        Words,  // kept as the command's words (positionals)
        Refuse, // refused: unknownText for an option, unexpectedText otherwise
        Keep,   // left, in order, for someone else: only the syntax's options are taken
        Stop,   // the first word that is no option ends the options; it and the rest stay
    };
    Others others = Others::Words;
    // --help and -h: anywhere, even as an option's value (Anywhere); where an
    // option may stand, ending the reading there (InPlace); or not at all.
    enum class Help { Anywhere, InPlace, None };
    Help help = Help::Anywhere;
    // An empty value counts as no value.
    bool emptyValueIsMissing = false;
    // Checks a value as it is read: the refusal's text, or an empty string.
    std::function<QString(const QString &option, const QString &value)> check;

    // The refusals: %1 the command, %2 the word.
    QString unknownText = QStringLiteral("%1: unknown option %2");
    QString unexpectedText = QStringLiteral("%1: unexpected %2");
    QString missingValueText = QStringLiteral("%1: %2 needs a value");
    QString twiceText = QStringLiteral("%1: %2 is given twice");
};

// The words as read. Reading adds to what is there, so options taken in two
// readings (before the command and after it) count together.
struct CliArgs
{
    bool help = false;
    QStringList given; // every option, in the order given
    QMap<QString, QStringList> values; // every value of each valued option, in order
    QStringList words; // positionals, or the words left (Keep, Stop)

    bool has(const QString &option) const { return given.contains(option); }
    int count(const QString &option) const { return given.count(option); }
    // The last value given, or an empty string.
    QString value(const QString &option) const
    {
        const QStringList all = values.value(option);
        return all.isEmpty() ? QString() : all.last();
    }

    // False with the refusal's text in *error.
    static bool read(const QStringList &args, const CliSyntax &syntax, CliArgs *parsed,
                     QString *error);
};
