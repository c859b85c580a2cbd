/*
 * Builds the documentation texts of the command-line programs from their declarations: manual
 * pages in roff, a bash completion script, a Markdown reference and a short command table. Each
 * public builder walks a ProgramDeclaration or the CliRegistry in its declared order, appends
 * pieces made by the small helpers in the anonymous namespaces, and returns the finished text
 * without writing it anywhere. Escaping happens in those helpers at the point where a text enters
 * the output, roff() for prose, roffLiteral() for names and command lines, markdownCell() for
 * table cells, so what is passed to them must still be unescaped. Examples, environment and files
 * travel as flat lists in which two neighbouring entries form a pair.
 */
#include "cli/clidocs.h"

#include "cli/clicommand.h"
#include "cli/exitcode.h"
#include "core/common/familytable.h"
#include "production/recorddatabase.h"
#include "cli/produce.h"

#include <QRegularExpression>

namespace CliDocs {

namespace {

using V = ProgramOption::Value;

// Text for a filled roff line: backslashes escaped, the hyphens of options
// (a hyphen after no letter or digit) as \- so that they copy as typed, and a
// leading dot or quote kept from reading as a request.
QString roff(const QString &text)
{
    // The lookbehind sees the text as it was before any replacement, so both hyphens of "--port"
    // match, the first after a space and the second after a hyphen, while the one in "start-up" is
    // left as it is.
    static const QRegularExpression optionHyphen(QStringLiteral("(?<![A-Za-z0-9])-"));
    QString out = text;
    // Backslashes go first: the later steps add backslashes of their own, which would be escaped
    // in turn if the order were reversed.
    out.replace(QLatin1Char('\\'), QStringLiteral("\\e"));
    out.replace(optionHyphen, QStringLiteral("\\-"));
    // Only the very first character is guarded, so the text has to start a line of output and must
    // not contain a line of its own that begins with a dot or a quote.
    if (out.startsWith(QLatin1Char('.')) || out.startsWith(QLatin1Char('\'')))
        out.prepend(QStringLiteral("\\&"));
    return out;
}

// A name or a command line: every hyphen is one to type.
QString roffLiteral(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\e"));
    // Replaced without regard to the neighbours, unlike in roff(): "network-tools.md" becomes
    // "network\-tools.md", and so can be copied or searched for with a plain hyphen.
    out.replace(QLatin1Char('-'), QStringLiteral("\\-"));
    if (out.startsWith(QLatin1Char('.')) || out.startsWith(QLatin1Char('\'')))
        out.prepend(QStringLiteral("\\&"));
    return out;
}

// Sets the text in bold and then returns to the roman font, not to the font in force before, so
// bold and italic pieces are put side by side and never nested. The text must be raw, since it is
// escaped here.
QString bold(const QString &text)
{
    return QStringLiteral("\\fB") + roffLiteral(text) + QStringLiteral("\\fR");
}

QString italic(const QString &text)
{
    return QStringLiteral("\\fI") + roffLiteral(text) + QStringLiteral("\\fR");
}

// "[\fB\-\-port\fR \fINAME\fR]..." for a synopsis; the label alone for a list.
QString roffOption(const ProgramOption &o, bool synopsis)
{
    QString text = bold(o.name);
    // Each alias is put in front of what is there, so a single alias reads "-h, --help" and of
    // several the last one declared comes first. The argument is added after the loop and
    // therefore shows once, behind the main name.
    for (const QString &alias : o.aliases)
        if (!synopsis)
            text = bold(alias) + QStringLiteral(", ") + text;
    if (!o.argument.isEmpty())
        text += QLatin1Char(' ') + italic(o.argument);
    if (!synopsis)
        return text;
    if (!o.required)
        text = QLatin1Char('[') + text + QLatin1Char(']');
    // The dots stand outside the brackets, because it is the whole group that may be given again.
    if (o.repeats)
        text += QStringLiteral("\\&...");
    return text;
}

// A command line of an example, cut at spaces into lines a terminal of 80
// columns shows whole, each continued as a shell line is.
QStringList exampleLines(const QString &command)
{
    // 66 characters, 2 for the " \" of a continued line and 4 for the .RS 4 of roffExamples make
    // 72, which leaves 8 of the 80 columns for the page's own indent.
    constexpr int Width = 66;
    QStringList lines;
    QString line;
    for (const QString &word : command.split(QLatin1Char(' '))) {
        // The 1 is the space before the word: with 60 characters on the line a word of 5 still
        // fits (66), one of 6 does not (67). A word too long for any line is kept whole, as
        // cutting it would change the command.
        if (!line.isEmpty() && line.size() + 1 + word.size() > Width) {
            lines.append(line + QStringLiteral(" \\"));
            // The indent makes the line non-empty, but the word is added to it in this same pass
            // without a further space, so a continued line starts with exactly four.
            line = QStringLiteral("    ");
        } else if (!line.isEmpty()) {
            line += QLatin1Char(' ');
        }
        line += word;
    }
    // The last line is still pending when the loop ends; it gets no backslash, since nothing
    // follows it.
    lines.append(line);
    return lines;
}

// Must open the page, as .TH sets up everything after it. Its date field is left empty, so the
// same declarations and version give the same text on any day. The "name \- summary" line under
// NAME is the form that whatis and apropos index. The version goes in unescaped, inside quotes,
// and so must hold no quote or backslash.
QString roffHeader(const QString &name, const QString &version, const QString &summary)
{
    // Left-aligned and unhyphenated: option names and file names must not be
    // split or stretched on a narrow terminal.
    return QStringLiteral(".TH %1 1 \"\" \"nelo %2\" \"User Commands\"\n.nh\n.ad l\n"
                          ".SH NAME\n%3 \\- %4\n")
        .arg(roffLiteral(name.toUpper()), version, roffLiteral(name), roff(summary));
}

// Each paragraph is escaped on its own and put on its own line, because roff() guards only the
// start of the text it is given.
QString roffParagraphs(const QStringList &paragraphs)
{
    QString text;
    for (const QString &p : paragraphs)
        text += QStringLiteral(".PP\n") + roff(p) + QLatin1Char('\n');
    return text;
}

// Writes no heading, so that the same list serves under a section and inside the indented block of
// one command. .TP takes the next line as the label and what follows as its text, so a label must
// stay on one line.
QString roffOptions(const QVector<ProgramOption> &options)
{
    QString text;
    for (const ProgramOption &o : options) {
        if (!o.hidden)
            text += QStringLiteral(".TP\n") + roffOption(o, false) + QLatin1Char('\n')
                    + roff(o.description) + QLatin1Char('\n');
    }
    return text;
}

// Pairs of (term, text) as a tagged list under `section`.
QString roffPairs(const QString &section, const QStringList &pairs, bool literalTerms = true)
{
    // With nothing to list the heading is dropped too, so callers need not check first.
    if (pairs.isEmpty())
        return QString();
    QString text = QStringLiteral(".SH ") + section + QLatin1Char('\n');
    // The bound i + 1 ends the loop before an entry without a partner: of five entries, two pairs
    // are written and the fifth is ignored.
    for (int i = 0; i + 1 < pairs.size(); i += 2)
        text += QStringLiteral(".TP\n") + (literalTerms ? bold(pairs.at(i)) : roff(pairs.at(i)))
                + QLatin1Char('\n') + roff(pairs.at(i + 1)) + QLatin1Char('\n');
    return text;
}

// The pairs hold the command first and its explanation second, but the page shows the explanation
// first, as a lead-in: "find the tool" becomes "Find the tool:". The explanation must not be
// empty, since its first character is read. The heading is left to the caller.
QString roffExamples(const QStringList &pairs)
{
    QString text;
    for (int i = 0; i + 1 < pairs.size(); i += 2) {
        QString said = pairs.at(i + 1);
        said = said.at(0).toUpper() + said.mid(1) + QLatin1Char(':');
        text += QStringLiteral(".PP\n") + roff(said) + QStringLiteral("\n.PP\n.RS 4\n.EX\n");
        // Lines are cut before they are escaped, so the width counts the characters a reader sees
        // and not the added backslashes. The backslash that continues a line is then escaped like
        // any other.
        for (const QString &line : exampleLines(pairs.at(i)))
            text += roffLiteral(line) + QLatin1Char('\n');
        text += QStringLiteral(".EE\n.RE\n");
    }
    return text;
}

// The manuals where the package puts them, named at the foot of every manual
// page (cmake/NeloPackage.cmake installs them; the package's test checks that
// each one named is there).
const char *const ManualFolder = "/usr/share/doc/nelo/";
// One row for each manual, with its file name inside ManualFolder and the words shown beside it.
// roffSeeAlso prints the rows in this order on each page it closes, so a row added here appears on
// all of them.
const struct
{
    const char *file;
    const char *about;
} Manuals[] = {
    {"technician.md", "the windows, for service technicians"},
    {"production.md", "the production line, its records and reports"},
    {"cli.md", "every command of nelo-cli"},
    {"network-tools.md", "interface tools behind a serial device server"},
};

// Pages are given as name(section): "nelo(1)" is split at the bracket into ".BR nelo (1)", which
// sets the name in bold and the section in roman. A page without a bracket cannot be split this
// way.
QString roffSeeAlso(const QStringList &pages)
{
    QStringList refs;
    for (const QString &page : pages) {
        const int open = page.indexOf(QLatin1Char('('));
        refs.append(QStringLiteral(".BR ") + roffLiteral(page.left(open)) + QStringLiteral(" ")
                    + page.mid(open));
    }
    QString text = QStringLiteral(".SH \"SEE ALSO\"\n");
    // The commas belong between the entries only, hence the join. The .PP separates them from the
    // sentence about the manuals and is left out when there are no entries.
    if (!refs.isEmpty())
        text += refs.join(QStringLiteral(" ,\n")) + QStringLiteral("\n.PP\n");
    // .PD 0 takes away the blank line between entries and .RS 4 indents them. Both last until
    // undone, so the closing .PD and .RE at the end must stay with them.
    text += QStringLiteral("The manuals, in ") + roffLiteral(QString::fromLatin1(ManualFolder))
            + QStringLiteral(":\n.RS 4\n.PD 0\n");
    // The 18 columns hold the longest name, network-tools.md with 16 characters, so that the
    // description starts on the same line as the name. A longer file name needs a wider column.
    for (const auto &manual : Manuals)
        text += QStringLiteral(".TP 18\n") + roffLiteral(QString::fromLatin1(manual.file))
                + QLatin1Char('\n') + roff(QString::fromLatin1(manual.about)) + QLatin1Char('\n');
    return text + QStringLiteral(".PD\n.RE\n");
}

// The exit statuses' numbers, "0, 2, 3".
QString exitNumbers(const CliCommand &c)
{
    QStringList numbers;
    for (const CliExit &e : c.exits)
        numbers.append(QString::number(e.code));
    return numbers.join(QStringLiteral(", "));
}

// The global options a command takes beside its own.
QVector<ProgramOption> globalsOf(const CliCommand &c)
{
    QVector<ProgramOption> options;
    for (const ProgramOption &o : CliRegistry::globalOptions()) {
        // These two matter only to a command that talks to a tool; for the others they are not
        // offered.
        const bool tool = o.name == QLatin1String("--port") || o.name == QLatin1String("--verbose");
        // --version ends the run before a command is read.
        if (o.name == QLatin1String("--version"))
            continue;
        // An option the command declares itself is left out, so that completionCommand, which
        // joins both sets, does not offer the same name twice.
        if ((!tool || c.usesTool) && !c.option(o.name))
            options.append(o);
    }
    return options;
}

// The list ends up in a compgen -W call, which splits at spaces, so a short name must not contain
// one.
QString familyWords()
{
    QStringList names;
    for (const FamilyInfo &f : allFamilies())
        names.append(QString::fromLatin1(f.shortName));
    return names.join(QLatin1Char(' '));
}

// The completion of a file named like `name` ("PROFILE.ini", "FILE"): the
// files of its extension, in either case, and the directories; any file when
// the name has no extension.
QString filesCall(const QString &name)
{
    static const QRegularExpression extension(QStringLiteral("\\.([A-Za-z0-9]+)$"));
    // Only the part after the last dot counts, and only if it consists of letters and digits. The
    // pattern can therefore hold no quote or wildcard that would upset the single quotes around
    // it.
    const QRegularExpressionMatch m = extension.match(name);
    if (!m.hasMatch())
        return QStringLiteral("_nelo_cli_files");
    QString pattern = QStringLiteral("*.");
    // "PROFILE.ini" gives *.[iI][nN][iI]; a digit has no case and goes in as it is, so an
    // extension s19 gives *.[sS]19.
    for (const QChar c : m.captured(1)) {
        pattern += c.isLetter() ? QStringLiteral("[%1%2]").arg(c.toLower(), c.toUpper())
                                : QString(c);
    }
    return QStringLiteral("_nelo_cli_files '%1'").arg(pattern);
}

// A bare | would end the table cell, even inside backticks. Works on a copy, since replace()
// changes the string it is called on.
QString markdownCell(const QString &text)
{
    return QString(text).replace(QLatin1Char('|'), QStringLiteral("\\|"));
}

} // namespace

// The page of a program without commands: all its visible options stand in one synopsis and again,
// described, under OPTIONS. ENVIRONMENT and FILES vanish when their lists are empty, while
// EXAMPLES needs the check here because roffExamples writes no heading.
QString manPage(const ProgramDeclaration &program, const QString &version)
{
    QString text = roffHeader(program.name, version, program.summary);
    text += QStringLiteral(".SH SYNOPSIS\n") + bold(program.name);
    for (const ProgramOption &o : program.options) {
        if (!o.hidden)
            text += QLatin1Char(' ') + roffOption(o, true);
    }
    text += QStringLiteral("\n.SH DESCRIPTION\n") + roffParagraphs(program.description);
    text += QStringLiteral(".SH OPTIONS\n") + roffOptions(program.options);
    text += roffPairs(QStringLiteral("ENVIRONMENT"), program.environment);
    text += roffPairs(QStringLiteral("FILES"), program.files);
    if (!program.examples.isEmpty())
        text += QStringLiteral(".SH EXAMPLES\n") + roffExamples(program.examples);
    text += roffSeeAlso(program.seeAlso);
    return text;
}

// The page of the program with commands. It differs from manPage in its two forms of synopsis, a
// subsection for each registered command and a table of exit statuses; its ENVIRONMENT and FILES
// are written out here and not taken from a declaration.
QString cliManPage(const QString &version)
{
    QString text = roffHeader(QStringLiteral("nelo-cli"), version, CliRegistry::programSummary());
    text += QStringLiteral(".SH SYNOPSIS\n") + bold(QStringLiteral("nelo-cli"));
    for (const ProgramOption &o : CliRegistry::globalOptions()) {
        // --help is left out because the second form of the synopsis, built below, shows it.
        if (o.name != QLatin1String("--help"))
            text += QLatin1Char(' ') + roffOption(o, true);
    }
    // The .br forces the second form onto a line of its own; without it roff would fill both into
    // one.
    text += QStringLiteral(" ") + italic(QStringLiteral("COMMAND")) + QStringLiteral(" [")
            + italic(QStringLiteral("ARGS")) + QStringLiteral("]\n.br\n")
            + bold(QStringLiteral("nelo-cli")) + QLatin1Char(' ') + italic(QStringLiteral("COMMAND"))
            + QLatin1Char(' ') + bold(QStringLiteral("--help")) + QLatin1Char('\n');

    text += QStringLiteral(".SH DESCRIPTION\n") + roffParagraphs(CliRegistry::programDescription());
    text += roffParagraphs(
        {QStringLiteral("Results go to stdout, messages to stderr. Without --port every serial "
                        "port is tried as the program's start-up scan does."),
         QStringLiteral("On Linux the user must be in the dialout group to open serial ports: "
                        "sudo usermod -aG dialout $USER, then log in again.")});

    text += QStringLiteral(".SH COMMANDS\n");
    for (const CliCommand &c : CliRegistry::commands()) {
        text += QStringLiteral(".SS ") + roffLiteral(c.name) + QLatin1Char('\n');
        // The command's synopsis, its own options only.
        text += QStringLiteral(".PP\n") + bold(QStringLiteral("nelo-cli ") + c.name);
        // The options are walked twice to get the order of the synopsis: required options, then
        // the arguments, then the optional ones in brackets.
        for (const ProgramOption &o : c.options) {
            if (o.required && !o.hidden)
                text += QLatin1Char(' ') + roffOption(o, true);
        }
        for (const CliArgument &a : c.arguments)
            text += QLatin1Char(' ') + italic(a.name);
        for (const ProgramOption &o : c.options) {
            if (!o.required && !o.hidden)
                text += QLatin1Char(' ') + roffOption(o, true);
        }
        text += QLatin1Char('\n');
        // A summary is declared in lower case and without a full stop, as the command tables show
        // it; here it becomes the first sentence of the description. It must not be empty.
        text += roffParagraphs(QStringList{c.summary.at(0).toUpper() + c.summary.mid(1)
                                           + QLatin1Char('.')}
                               + c.description);
        // The indent is opened only if there is something to put in it, and it is closed in the
        // same branch; an .RS left open would shift the rest of the page.
        if (!c.arguments.isEmpty() || !c.options.isEmpty()) {
            text += QStringLiteral(".RS 4\n");
            for (const CliArgument &a : c.arguments)
                text += QStringLiteral(".TP\n") + italic(a.name) + QLatin1Char('\n')
                        + roff(a.description) + QLatin1Char('\n');
            text += roffOptions(c.options);
            text += QStringLiteral(".RE\n");
        }
        text += QStringLiteral(".PP\nExit status:\n.RS 4\n.PD 0\n");
        for (const CliExit &e : c.exits)
            text += QStringLiteral(".TP 4\n") + bold(QString::number(e.code)) + QLatin1Char('\n')
                    + roff(c.exitMeaning(e)) + QLatin1Char('\n');
        text += QStringLiteral(".PD\n.RE\n");
    }

    text += QStringLiteral(".SH OPTIONS\nThese options go before or after the command.\n")
            + roffOptions(CliRegistry::globalOptions());

    text += QStringLiteral(".SH \"EXIT STATUS\"\n.PD 0\n");
    // Lists the whole shared table, whereas the lists under the commands hold just the statuses
    // each one declares.
    for (const ExitCode::Status &s : ExitCode::Table)
        text += QStringLiteral(".TP 4\n") + bold(QString::number(s.code)) + QLatin1Char('\n')
                + roff(QString::fromLatin1(s.meaning)) + QLatin1Char('\n');
    text += QStringLiteral(".PD\n");

    text += roffPairs(
        QStringLiteral("ENVIRONMENT"),
        {QStringLiteral("PGPASSWORD"),
         QStringLiteral("the password of a PostgreSQL records database (produce and records "
                        "--db); ~/.pgpass serves as well")});
    // Terms and texts alternate, so a new entry always takes two strings. The two default file
    // names come from the constants themselves, so the page follows when those change.
    text += roffPairs(
        QStringLiteral("FILES"),
        {QStringLiteral("/dev/ttyUSB*, /dev/ttyACM*, /dev/ttyS*"),
         QStringLiteral("the serial ports tried without --port; they belong to the dialout "
                        "group"),
         QString::fromLatin1(Produce::DefaultLog),
         QStringLiteral("the production log of produce without --log, in the current "
                        "directory"),
         QString::fromLatin1(DefaultDatabaseFile),
         QStringLiteral("the records database of produce and records without --db, in the "
                        "current directory"),
         QStringLiteral("~/.pgpass"),
         QStringLiteral("the password of a PostgreSQL records database")});

    QStringList examples = {QStringLiteral("nelo-cli detect"),
                            QStringLiteral("find the tool and report the driver's family")};
    // The lists are joined flat, so each command must declare an even number of strings: one too
    // many would turn every later explanation into a command and every later command into an
    // explanation.
    for (const CliCommand &c : CliRegistry::commands())
        examples += c.examples;
    examples += {QStringLiteral("nelo-cli --port tcp://192.0.2.40:4001 read --all"),
                 QStringLiteral("read a driver through a tool behind a serial device server")};
    text += QStringLiteral(".SH EXAMPLES\n") + roffExamples(examples);
    text += roffSeeAlso({QStringLiteral("nelo(1)"), QStringLiteral("nelo-simpty(1)")});
    return text;
}

namespace {

// The names of the options a user is offered.
QString completionWords(const QVector<ProgramOption> &options)
{
    // Aliases are not offered, only the main names.
    QStringList words;
    for (const ProgramOption &o : options) {
        if (!o.hidden)
            words.append(o.name);
    }
    return words.join(QLatin1Char(' '));
}

// What follows an option or stands as an argument, as a shell call.
QString completionValue(const ProgramOption &o)
{
    // The result is one shell command that fills COMPREPLY. The words are set in double quotes and
    // split at spaces by compgen, so a choice must be a single word without characters special to
    // the shell. Values of other kinds offer nothing, which keeps unrelated words from being
    // suggested.
    switch (o.value) {
    case V::File:
        return filesCall(o.argument);
    case V::Family:
        return QStringLiteral("_nelo_cli_words \"%1\"").arg(familyWords());
    case V::Port:
        return QStringLiteral("_nelo_cli_ports");
    case V::Choice:
        return QStringLiteral("_nelo_cli_words \"%1\"").arg(o.choices.join(QLatin1Char(' ')));
    default:
        return QStringLiteral("COMPREPLY=()");
    }
}

// One `case $prev` line: what follows the option.
QString completionValueCase(const ProgramOption &o)
{
    // For an option --port whose value is a port this gives "--port) _nelo_cli_ports; return ;;".
    // The return leaves _nelo_cli at once, so the code after the case, which would offer options
    // or files, does not run.
    return QStringLiteral("        %1) %2; return ;;\n").arg(o.name, completionValue(o));
}

// A command's branch of the completion: the values of its options, then
// its options or its argument.
QString completionCommand(const CliCommand &c)
{
    QString text = QStringLiteral("    %1)\n        case $prev in\n").arg(c.name);
    for (const ProgramOption &o : c.options) {
        // An option without a value gets no line here: the word after it is completed as if the
        // option were not there.
        if (o.value != V::None && !o.hidden)
            text += completionValueCase(o);
    }
    for (const ProgramOption &o : globalsOf(c)) {
        if (o.value != V::None)
            text += completionValueCase(o);
    }
    text += QStringLiteral("        esac\n");
    // With no options of its own the command would leave a leading space in the word list;
    // trimmed() removes it.
    text += QStringLiteral("        if [[ $cur == -* ]]; then\n"
                           "            _nelo_cli_words \"%1\"\n")
                .arg((completionWords(c.options) + QLatin1Char(' ')
                      + completionWords(globalsOf(c)))
                         .trimmed());
    // The name of the first argument decides which files are offered. A command without arguments
    // offers nothing until a hyphen is typed.
    text += c.arguments.isEmpty() ? QStringLiteral("        else\n            COMPREPLY=()\n")
                                  : QStringLiteral("        else\n            %1\n")
                                        .arg(filesCall(c.arguments.first().name));
    text += QStringLiteral("        fi\n        ;;\n");
    return text;
}

// The shell functions the completion calls: words, files and ports.
const char CompletionFunctions[] =
    "_nelo_cli_words()\n"
    "{\n"
    "    mapfile -t COMPREPLY < <(compgen -W \"$1\" -- \"$cur\")\n"
    "}\n"
    "\n"
    "# Files, or with a pattern the directories and the files it matches.\n"
    "_nelo_cli_files()\n"
    "{\n"
    "    compopt -o filenames 2>/dev/null\n"
    "    if [[ -z ${1-} ]]; then\n"
    "        mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
    "    else\n"
    "        mapfile -t COMPREPLY < <(compgen -d -- \"$cur\"; "
    "compgen -f -X \"!$1\" -- \"$cur\")\n"
    "    fi\n"
    "}\n"
    "\n"
    "# Serial devices and network tools; a station of produce may carry a\n"
    "# NAME= before its device.\n"
    "_nelo_cli_ports()\n"
    "{\n"
    "    local lead=\"\" word=$cur\n"
    "    if [[ $cur == *=* && $cur != tcp://* ]]; then\n"
    "        lead=${cur%%=*}=\n"
    "        word=${cur#*=}\n"
    "    fi\n"
    "    local devices=(/dev/ttyUSB* /dev/ttyACM* /dev/ttyS* /dev/rfcomm* /dev/pts/[0-9]*)\n"
    "    local candidate\n"
    "    COMPREPLY=()\n"
    "    for candidate in \"${devices[@]}\" tcp://; do\n"
    "        [[ -e $candidate || $candidate == tcp:// ]] || continue\n"
    "        [[ $candidate == \"$word\"* ]] && COMPREPLY+=(\"$lead$candidate\")\n"
    "    done\n"
    "    [[ ${COMPREPLY[*]} == *tcp:// ]] && compopt -o nospace 2>/dev/null\n"
    "    return 0\n"
    "}\n"
    "\n";

} // namespace

// Assembles the script from the fixed helper functions and the generated _nelo_cli. The helpers
// read cur, a local variable of _nelo_cli, through bash's dynamic scoping, so they work only when
// called from there.
QString bashCompletion()
{
    QStringList commandNames;
    QString perCommand;
    for (const CliCommand &c : CliRegistry::commands()) {
        commandNames.append(c.name);
        perCommand += completionCommand(c);
    }
    // The globals that take a value are needed twice: their names to skip the value while looking
    // for the command, and their cases to complete that value.
    QStringList globalValued;
    QString globalValues;
    for (const ProgramOption &o : CliRegistry::globalOptions()) {
        if (o.value != V::None) {
            globalValued.append(o.name);
            globalValues += completionValueCase(o);
        }
    }

    // The arg() call belongs to the last literal alone, so the helper functions are not searched
    // for placeholders, and it fills all five in one pass, so a % in an inserted text is left as
    // it is. In "nelo-cli --port /dev/ttyUSB0 read", i is 1 at --port, skips the device at 2 and
    // finds the command at 3. At least one global option must take a value, as the case line for
    // %1 would otherwise have no pattern.
    return QStringLiteral("# bash completion for nelo-cli\n"
                          "# Written by nelo-docgen from the declarations of nelo-cli's "
                          "commands.\n"
                          "\n")
           + QLatin1String(CompletionFunctions)
           + QStringLiteral(
               "_nelo_cli()\n"
               "{\n"
               "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
               "    # The command: the first word that is neither an option nor the value\n"
               "    # of one.\n"
               "    local command=\"\" i\n"
               "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
               "        case ${COMP_WORDS[i]} in\n"
               "        %1) ((i++)) ;;\n"
               "        -*) ;;\n"
               "        *) command=${COMP_WORDS[i]}; break ;;\n"
               "        esac\n"
               "    done\n"
               "    if [[ -z $command ]]; then\n"
               "        case $prev in\n"
               "%2"
               "        esac\n"
               "        if [[ $cur == -* ]]; then\n"
               "            _nelo_cli_words \"%3\"\n"
               "        else\n"
               "            _nelo_cli_words \"%4\"\n"
               "        fi\n"
               "        return 0\n"
               "    fi\n"
               "    case $command in\n"
               "%5"
               "    *) COMPREPLY=() ;;\n"
               "    esac\n"
               "    return 0\n"
               "}\n"
               "\n"
               "complete -F _nelo_cli nelo-cli\n")
                 .arg(globalValued.join(QLatin1Char('|')), globalValues,
                      completionWords(CliRegistry::globalOptions()),
                      commandNames.join(QLatin1Char(' ')), perCommand);
}

// Builds the whole reference page: introduction, command table, global options, exit statuses,
// then a section for each command. Paragraphs go in as they are declared, and only table cells are
// escaped.
QString markdownReference()
{
    QString text = QStringLiteral(
        "# nelo-cli: command reference\n"
        "\n"
        "For whoever runs nelo-cli from a terminal or a script: service technicians, "
        "production engineers and the authors of line scripts. This page is written from the "
        "commands' own declarations (`nelo-docgen markdown > docs/cli.md`), as are "
        "`nelo-cli --help`, each `COMMAND --help`, the manual page nelo-cli(1) and the bash "
        "completion.\n\n");
    for (const QString &p : CliRegistry::programDescription())
        text += p + QStringLiteral("\n\n");
    // This synopsis is fixed text, unlike the one in cliManPage, so a change to the global options
    // has to be made here by hand.
    text += QStringLiteral("```\nnelo-cli [--port NAME] [--verbose] COMMAND [ARGS]\n"
                           "nelo-cli COMMAND --help\n```\n\n");
    text += QStringLiteral(
        "On Linux the user must be in the `dialout` group to open serial ports: "
        "`sudo usermod -aG dialout $USER`, then log in again.\n\n");
    text += QStringLiteral("| command | what it does |\n|---|---|\n");
    // The link target is the command's name and has to match the "## name" heading written further
    // down.
    for (const CliCommand &c : CliRegistry::commands())
        text += QStringLiteral("| [`%1`](#%1) | %2 |\n").arg(c.name, markdownCell(c.summary));
    text += QStringLiteral("\n## Options of every command\n\nThey go before or after the "
                           "command.\n\n| option | what it does |\n|---|---|\n");
    // Returns only the rows, so that the global table and each command's table, which also lists
    // arguments, can put them under their own headings.
    const auto optionRows = [](const QVector<ProgramOption> &options) {
        QString rows;
        for (const ProgramOption &o : options) {
            if (o.hidden)
                continue;
            QString label = o.argument.isEmpty() ? o.name : o.name + QLatin1Char(' ') + o.argument;
            // The backticks close one code span and open the next: with the outer pair added
            // below, -h and --help become `-h`, `--help`.
            for (const QString &alias : o.aliases)
                label = alias + QStringLiteral("`, `") + label;
            rows += QStringLiteral("| `%1` | %2%3 |\n")
                        .arg(markdownCell(label), markdownCell(o.description),
                             o.repeats ? QStringLiteral(" (may be given more than once)")
                                       : QString());
        }
        return rows;
    };
    text += optionRows(CliRegistry::globalOptions());
    text += QStringLiteral("\n## Exit statuses\n\n| status | meaning |\n|---|---|\n");
    for (const ExitCode::Status &s : ExitCode::Table)
        text += QStringLiteral("| %1 | %2 |\n").arg(s.code).arg(QString::fromLatin1(s.meaning));
    for (const CliCommand &c : CliRegistry::commands()) {
        QString usage = c.usageLine();
        // Cuts the first 7 characters by count, without comparing them, so usageLine() must begin
        // with exactly this prefix.
        usage.remove(0, QStringLiteral("Usage: ").size());
        text += QStringLiteral("\n## %1\n\n%2.\n\n```\n%3\n```\n\n")
                    .arg(c.name, c.summary.at(0).toUpper() + c.summary.mid(1), usage);
        for (const QString &p : c.description)
            text += p + QStringLiteral("\n\n");
        if (!c.arguments.isEmpty() || !c.options.isEmpty()) {
            text += QStringLiteral("| argument or option | what it is |\n|---|---|\n");
            for (const CliArgument &a : c.arguments)
                text += QStringLiteral("| `%1` | %2 |\n").arg(a.name, markdownCell(a.description));
            text += optionRows(c.options) + QLatin1Char('\n');
        }
        text += QStringLiteral("Exit statuses:\n\n");
        for (const CliExit &e : c.exits)
            text += QStringLiteral("- %1: %2\n").arg(e.code).arg(c.exitMeaning(e));
        // The first example starts with an empty line, because Markdown would otherwise read its
        // text as part of the last bullet above. Later ones follow a closed code block and need
        // none.
        for (int i = 0; i + 1 < c.examples.size(); i += 2)
            text += QStringLiteral("%1\n```sh\n%2\n```\n")
                        .arg(i == 0 ? QStringLiteral("\nExample: ") + c.examples.at(i + 1)
                                    : QStringLiteral("Example: ") + c.examples.at(i + 1),
                             c.examples.at(i));
    }
    return text;
}

// A shorter table than the one in markdownReference: no links, but with the numbers of each
// command's exit statuses, such as "0, 2, 3", in the order they are declared.
QString readmeCommandTable()
{
    QString text = QStringLiteral("| command | what it does | exit statuses |\n|---|---|---|\n");
    for (const CliCommand &c : CliRegistry::commands())
        text += QStringLiteral("| `%1` | %2 | %3 |\n")
                    .arg(c.name, markdownCell(c.summary), exitNumbers(c));
    return text;
}

} // namespace CliDocs
