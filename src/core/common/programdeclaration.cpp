/*
 * Turns a program's declared options into its help text: each option gives its usage word, the
 * words are wrapped into the usage line, and the description paragraphs and the option list
 * follow. Hidden options are left out of both the usage line and the list. Lines break only
 * between words, so an overlong word stays whole.
 */
#include "core/common/programdeclaration.h"

QString ProgramOption::usage() const
{
    QString text = argument.isEmpty() ? name : name + QLatin1Char(' ') + argument;
    if (!required)
        text = QLatin1Char('[') + text + QLatin1Char(']');
    if (repeats)
        text += QStringLiteral("...");
    return text;
}

QString ProgramDeclaration::usageLine() const
{
    QStringList words;
    for (const ProgramOption &o : options) {
        if (!o.hidden)
            words.append(o.usage());
    }
    return ProgramText::usageLines(QStringLiteral("Usage: ") + name, words);
}

QString ProgramDeclaration::helpText() const
{
    QString text = usageLine() + QLatin1Char('\n');
    for (const QString &paragraph : description)
        text += QLatin1Char('\n') + ProgramText::wrap(paragraph, 0);
    if (!options.isEmpty())
        text += QLatin1Char('\n') + ProgramText::optionList(options);
    return text;
}

namespace ProgramText {

QString wrap(const QString &text, int indent, const QString &first, int width)
{
    QString out = first.isEmpty() ? QString(indent, QLatin1Char(' ')) : first;
    if (out.size() < indent)
        out = out.leftJustified(indent);
    int lineStart = 0;
    bool fresh = true; // nothing but the indent on this line yet
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The 1 is the space before the word, and a line may be exactly width characters long. The
        // fresh flag keeps a word wider than the line from leaving an empty line above it.
        if (!fresh && out.size() - lineStart + 1 + word.size() > width) {
            out += QLatin1Char('\n');
            lineStart = out.size();
            out += QString(indent, QLatin1Char(' '));
            fresh = true;
        }
        if (!fresh)
            out += QLatin1Char(' ');
        out += word;
        fresh = false;
    }
    return out + QLatin1Char('\n');
}

QString optionList(const QVector<ProgramOption> &options)
{
    // The descriptions start in one column; a label wider than it puts its
    // description on the next line.
    constexpr int MaxLabel = 24;
    int column = 0;
    QVector<QString> labels;
    for (const ProgramOption &o : options) {
        const QString label = o.argument.isEmpty() ? o.name : o.name + QLatin1Char(' ') + o.argument;
        // Hidden options get a label too, so that labels and options share one index.
        labels.append(label);
        if (!o.hidden && label.size() <= MaxLabel)
            column = qMax(column, label.size());
    }
    // Two spaces stand before the label and two after it: with "--port NAME", 11 characters, as
    // the widest label, the indent is 15.
    const int indent = 2 + column + 2;
    QString text;
    for (int i = 0; i < options.size(); ++i) {
        if (options.at(i).hidden)
            continue;
        const QString label = QStringLiteral("  ") + labels.at(i);
        if (labels.at(i).size() > column) {
            text += label + QLatin1Char('\n') + wrap(options.at(i).description, indent);
        } else {
            text += wrap(options.at(i).description, indent, label.leftJustified(indent));
        }
    }
    return text;
}

QString usageLines(const QString &lead, const QStringList &words)
{
    // Continuation lines start under the first word after the program's
    // name, unless that leaves too little room.
    int indent = lead.indexOf(QLatin1Char(' '), lead.indexOf(QLatin1Char(' ')) + 1);
    // In "Usage: nelo-cli read" the second space is at 15, so the indent is 16, right under
    // "read". A lead without a second space, such as "Usage: nelo", gives -1 and falls back to 8.
    indent = indent < 0 || indent > 32 ? 8 : indent + 1;
    QString out = lead;
    int lineStart = 0;
    for (const QString &word : words) {
        if (out.size() - lineStart + 1 + word.size() > Width) {
            out += QLatin1Char('\n');
            lineStart = out.size();
            // One column short of the indent, because the word brings its own leading space.
            out += QString(indent - 1, QLatin1Char(' '));
        }
        out += QLatin1Char(' ') + word;
    }
    return out;
}

} // namespace ProgramText
