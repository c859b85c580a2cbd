/*
 * Walks a list of words once, left to right, and sorts each into flags, options with values or
 * leftover words as the syntax declares. The first refusal, or help in place, ends the walk and
 * leaves what was read so far in the result. Nothing is cleared at the start, which is what lets
 * two readings add up.
 */
#include "cli/cliargs.h"

namespace {

bool isHelp(const QString &word)
{
    return word == QLatin1String("--help") || word == QLatin1String("-h");
}

} // namespace

bool CliArgs::read(const QStringList &args, const CliSyntax &syntax, CliArgs *parsed,
                   QString *error)
{
    using Others = CliSyntax::Others;
    // This pass runs before any other check, so help wins over errors elsewhere in the line: with
    // "--bogus --help" only help is set and nothing is refused.
    if (syntax.help == CliSyntax::Help::Anywhere) {
        for (const QString &word : args) {
            if (isHelp(word)) {
                parsed->help = true;
                return true;
            }
        }
    }
    const auto refuse = [&](const QString &text, const QString &word) {
        *error = QString(text).replace(QLatin1String("%1"), syntax.command)
                     .replace(QLatin1String("%2"), word);
        return false;
    };
    for (int i = 0; i < args.size(); ++i) {
        const QString &word = args.at(i);
        if (syntax.help == CliSyntax::Help::InPlace && isHelp(word)) {
            parsed->help = true;
            return true;
        }
        if (syntax.flags.contains(word)) {
            parsed->given.append(word);
            continue;
        }
        if (syntax.valued.contains(word)) {
            if (i + 1 >= args.size() || (syntax.emptyValueIsMissing && args.at(i + 1).isEmpty()))
                return refuse(syntax.missingValueText, word);
            // has() also sees options from an earlier reading into the same result, so the limit
            // holds across both readings.
            if (syntax.once.contains(word) && parsed->has(word))
                return refuse(syntax.twiceText, word);
            // Taking the value here moves the walk past it, so "--note --json" gives --note the
            // value "--json" and leaves --json unset.
            const QString value = args.at(++i);
            if (syntax.check) {
                const QString refusal = syntax.check(word, value);
                if (!refusal.isEmpty()) {
                    *error = refusal;
                    return false;
                }
            }
            parsed->given.append(word);
            parsed->values[word].append(value);
            continue;
        }
        const bool option = word.startsWith(syntax.dashWords ? QStringLiteral("-")
                                                             : QStringLiteral("--"));
        switch (syntax.others) {
        case Others::Words:
            if (option)
                return refuse(syntax.unknownText, word);
            parsed->words.append(word);
            break;
        case Others::Refuse:
            return refuse(option ? syntax.unknownText : syntax.unexpectedText, word);
        case Others::Keep:
            parsed->words.append(word);
            break;
        case Others::Stop:
            if (option)
                return refuse(syntax.unknownText, word);
            // mid(i) includes the current word: with --port valued, "--port X read --all" leaves
            // "read --all".
            parsed->words.append(args.mid(i));
            return true;
        }
    }
    return true;
}
