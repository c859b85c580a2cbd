// What is written from the declarations of nelo-cli's commands: the help
// texts, the manual pages as man renders them, the bash completion as bash
// runs it, and the README's and docs/cli.md's copies of them.

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "cli/clicommand.h"
#include "cli/clidocs.h"
#include "cli/exitcode.h"
#include "core/startup/programoptions.h"
#include "sim/simptyoptions.h"
#include "support/clirig.h"

// Holds the command declarations in CliRegistry against the texts produced from them. The
// declarations are first checked for consistency among themselves; help is then run through
// CliRig, the documents in the source tree are compared with fresh output, and the manual pages
// and completion script are written to a temporary folder and handed to groff, man and bash. Most
// expectations are read from the registry, so a new command is covered without a new row, while
// the literal lists in the data functions are kept by hand. The tests share no state and can run
// singly; those that need an outside tool are skipped where it is not installed.
class TestCliDocs : public QObject
{
    Q_OBJECT
private slots:
    void declarationsAreWhole();
    // QtTest pairs a function with its data by name: commandHelp_data fills the table, then
    // commandHelp runs once for each row. Renaming one of the two without the other breaks the
    // pair.
    void commandHelp_data();
    void commandHelp();
    void programHelpListsEveryCommand();
    void readmeCommandTableIsTheDeclarations();
    void cliReferenceIsTheDeclarations();
    void manPageRendersWithoutWarning_data();
    void manPageRendersWithoutWarning();
    void completion_data();
    void completion();
};

namespace {

// A file that can't be opened gives an empty string, just as an empty file does, so callers must
// treat empty as failure. Text mode turns CRLF into LF, which keeps a checkout with Windows line
// ends comparable with generated text.
QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(f.readAll())
                                                         : QString();
}

// Zero bytes written counts as success, because the completion test creates empty files this way;
// only a negative result is an error. The file is closed on return, so a process started
// afterwards sees the whole text.
bool writeText(const QString &path, const QString &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0;
}

// A name other than the two tested for falls through to the nelo-cli page, so a new page needs its
// own branch here as well as a row in the data. The fixed version keeps the page the same from
// release to release.
QString page(const QString &name)
{
    const QString version = QStringLiteral("0.0");
    if (name == QLatin1String("nelo"))
        return CliDocs::manPage(neloProgram(), version);
    if (name == QLatin1String("nelo-simpty"))
        return CliDocs::manPage(simptyProgram(), version);
    return CliDocs::cliManPage(version);
}

// Takes the list by value, so the caller's own list, const or not, keeps its order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

// Each command can end with success and a usage error, names only statuses
// the program has, each once and in their order, and names an option once.
void TestCliDocs::declarationsAreWhole()
{
    // The codes in table order. A status's position in this list, not its number, decides the
    // order that a command's exits must follow.
    QList<int> known;
    for (const ExitCode::Status &s : ExitCode::Table)
        known.append(s.code);
    QStringList commandNames;
    for (const CliCommand &c : CliRegistry::commands()) {
        QVERIFY2(!commandNames.contains(c.name), qPrintable(c.name));
        commandNames.append(c.name);
        QVERIFY2(c.run, qPrintable(c.name));
        QVERIFY2(!c.summary.isEmpty() && !c.summary.endsWith(QLatin1Char('.')), qPrintable(c.name));
        QList<int> codes;
        for (const CliExit &e : c.exits) {
            QVERIFY2(known.contains(e.code), qPrintable(c.name + ": " + QString::number(e.code)));
            // Strictly less rejects a repeat as well as a wrong order: a code at position 2
            // followed by the same code compares 2 < 2 and fails. The isEmpty test must come
            // first, since last() may not be called on an empty list.
            QVERIFY2(codes.isEmpty() || known.indexOf(codes.last()) < known.indexOf(e.code),
                     qPrintable(c.name + ": " + QString::number(e.code)));
            codes.append(e.code);
        }
        QVERIFY2(codes.contains(ExitCode::Success) && codes.contains(ExitCode::Usage),
                 qPrintable(c.name));
        QStringList optionNames;
        for (const ProgramOption &o : c.options) {
            QVERIFY2(o.name.startsWith(QLatin1String("--")) && !optionNames.contains(o.name),
                     qPrintable(c.name + " " + o.name));
            QVERIFY2(!o.description.isEmpty(), qPrintable(c.name + " " + o.name));
            // An option has a placeholder for its argument exactly when it takes a value; one
            // without the other fails.
            QCOMPARE(o.argument.isEmpty(), o.value == ProgramOption::Value::None);
            optionNames.append(o.name);
        }
    }
}

void TestCliDocs::commandHelp_data()
{
    QTest::addColumn<QString>("command");
    for (const CliCommand &c : CliRegistry::commands())
        QTest::newRow(qPrintable(c.name)) << c.name;
}

// COMMAND --help is the declaration's text: the usage line first, every
// shown option, every exit status with its meaning; lines fit 80 columns.
void TestCliDocs::commandHelp()
{
    QFETCH(QString, command);
    const CliCommand *c = CliRegistry::find(command);
    QVERIFY(c);
    for (const QStringList &args : {QStringList{command, "--help"}, QStringList{command, "-h"}}) {
        CliRig rig;
        const CliRig::Run r = rig.run(args);
        QCOMPARE(r.code, ExitCode::Success);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, c->helpText());
    }
    const QString help = c->helpText();
    QVERIFY2(help.startsWith(QStringLiteral("Usage: nelo-cli ")), qPrintable(help));
    QVERIFY(help.section(QLatin1Char('\n'), 0, 0).contains(QLatin1Char(' ') + command));
    for (const ProgramOption &o : c->options) {
        // One comparison covers both directions: a shown option must appear and a hidden one must
        // not. It is a substring search, so a hidden name that begins a shown option's name would
        // count as present.
        QCOMPARE(help.contains(o.name), !o.hidden);
        // Only the first four words are looked for, because the rest of a long description may be
        // wrapped onto another line.
        QCOMPARE(help.contains(o.description.section(QLatin1Char(' '), 0, 3)), !o.hidden);
    }
    // The search starts at this heading so that a number or phrase among the options can't pass
    // for an exit status.
    const QString exits = help.mid(help.indexOf(QStringLiteral("\nExit status:\n")));
    for (const CliExit &e : c->exits) {
        // The width of 7 counts the line break: for code 2 that is the break, two spaces, the
        // digit and three spaces of padding, then the meaning. A two-digit code gets two spaces,
        // so the meanings stay in one column. Three words of the meaning are enough and avoid the
        // wrapped part.
        const QString line = QStringLiteral("\n  %1").arg(e.code).leftJustified(7)
                             + c->exitMeaning(e).section(QLatin1Char(' '), 0, 2);
        QVERIFY2(exits.contains(line), qPrintable(line + "\n" + exits));
    }
    for (const QString &line : help.split(QLatin1Char('\n')))
        QVERIFY2(line.size() <= 80, qPrintable(line));
}

// nelo-cli --help names each command with its summary, the options of every
// command and the whole exit-status table.
void TestCliDocs::programHelpListsEveryCommand()
{
    CliRig rig;
    const CliRig::Run r = rig.run({"--help"});
    QCOMPARE(r.code, ExitCode::Success);
    for (const CliCommand &c : CliRegistry::commands()) {
        // Name and summary are escaped because they are plain text that may hold characters
        // special to a pattern. Any number of spaces may separate them, so the column width is
        // free to change, but the summary must end its line, unwrapped and whole.
        const QRegularExpression line(QStringLiteral("\n  %1 +%2\n")
                                          .arg(QRegularExpression::escape(c.name),
                                               QRegularExpression::escape(c.summary)));
        QVERIFY2(line.match(r.out).hasMatch(), qPrintable(c.name + "\n" + r.out));
    }
    // The line break and two spaces demand an entry in the option list; a mention in running text
    // is not enough.
    for (const ProgramOption &o : CliRegistry::globalOptions())
        QVERIFY2(r.out.contains(QStringLiteral("\n  ") + o.name), qPrintable(o.name));
    QVERIFY(r.out.contains(QStringLiteral("Exit status:\n") + ExitCode::helpList()));
    for (const QString &line : r.out.split(QLatin1Char('\n')))
        QVERIFY2(line.size() <= 80, qPrintable(line));
}

// A command added, renamed or given another summary or status in its
// declaration and not in the README (or the other way) fails here.
void TestCliDocs::readmeCommandTableIsTheDeclarations()
{
    const QString readme = readText(QStringLiteral(NELO_README));
    QVERIFY(!readme.isEmpty());
    const QString table = CliDocs::readmeCommandTable();
    // The table is found by its generated header line, so a changed header is reported as a
    // missing table and not as a difference.
    const int start = readme.indexOf(table.section(QLatin1Char('\n'), 0, 0) + QLatin1Char('\n'));
    QVERIFY2(start >= 0, "no table of commands in the README");
    int end = start;
    // Each step moves end to the start of the next line until a line doesn't begin with a bar. For
    // "|a|", "|b|" and a blank line, end goes 0, 4, 8 and stops. The extent comes from the README
    // and not from the generated text, so a surplus row there is part of the comparison and fails
    // it.
    while (end < readme.size() && readme.at(end) == QLatin1Char('|'))
        end = readme.indexOf(QLatin1Char('\n'), end) + 1;
    QCOMPARE(readme.mid(start, end - start), table);
}

// docs/cli.md is what nelo-docgen markdown writes.
void TestCliDocs::cliReferenceIsTheDeclarations()
{
    const QString committed = readText(QStringLiteral(NELO_SOURCE_DIR "/docs/cli.md"));
    // The whole file is compared, and a plain condition is used so that the failure prints the
    // command that regenerates it. A missing file reads as empty and gives the same message.
    QVERIFY2(committed == CliDocs::markdownReference(),
             "docs/cli.md differs from the declarations: nelo-docgen markdown > docs/cli.md");
}

void TestCliDocs::manPageRendersWithoutWarning_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("sections");
    QTest::addColumn<QStringList>("texts"); // what the rendered page shows
    const QStringList common = {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS"};
    // Every page points to the manuals.
    const QStringList manuals = {"/usr/share/doc/nelo/", "technician.md", "production.md",
                                 "cli.md", "network-tools.md"};
    // These texts are looked for after all white space is reduced to single spaces, so a phrase
    // matches even where the page breaks the line inside it. They must themselves be written with
    // single spaces.
    QStringList cliTexts = manuals + QStringList{"dialout", "--port NAME", "tcp://HOST:PORT",
                                                 "PGPASSWORD"};
    for (const CliCommand &c : CliRegistry::commands())
        cliTexts << QStringLiteral("nelo-cli ") + c.name;
    QTest::newRow("nelo-cli") << "nelo-cli"
                              << common + QStringList{"COMMANDS", "EXIT STATUS", "ENVIRONMENT",
                                                      "FILES", "EXAMPLES", "SEE ALSO"}
                              << cliTexts;
    QTest::newRow("nelo") << "nelo" << common + QStringList{"FILES", "SEE ALSO"}
                          << manuals + QStringList{"dialout", "--port NAME", "--version",
                                                   "~/.config/nelo/nelo.conf", "NetworkTools="};
    QTest::newRow("nelo-simpty") << "nelo-simpty" << common + QStringList{"EXAMPLES", "SEE ALSO"}
                                 << manuals + QStringList{"--family NAME", "--changes-out FILE",
                                                          "nelo-simpty --ports 2"};
}

// man renders each page as a person reads it, with every section and no
// warning from groff's strictest checks.
void TestCliDocs::manPageRendersWithoutWarning()
{
    QFETCH(QString, name);
    QFETCH(QStringList, sections);
    QFETCH(QStringList, texts);
    const QString man = QStandardPaths::findExecutable(QStringLiteral("man"));
    const QString groff = QStandardPaths::findExecutable(QStringLiteral("groff"));
    if (man.isEmpty() || groff.isEmpty())
        QSKIP("man and groff are not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(name + QStringLiteral(".1"));
    QVERIFY(writeText(path, page(name)));

    // groff formats the page with all warnings on and its output suppressed, so standard error
    // holds nothing but complaints. It is compared before the exit code so that a failure shows
    // the warning's text.
    QProcess check;
    check.start(groff, {"-ww", "-z", "-man", "-Tutf8", path});
    QVERIFY(check.waitForFinished(60000));
    QCOMPARE(QString::fromUtf8(check.readAllStandardError()), QString());
    QCOMPARE(check.exitCode(), 0);

    QProcess render;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Fixes the page width whatever the caller's terminal or environment says; the 80-column check
    // below depends on it. The rest of the environment is passed on unchanged.
    env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    render.setProcessEnvironment(env);
    render.start(man, {"--warnings", "-E", "UTF-8", "-l", path});
    QVERIFY(render.waitForFinished(60000));
    QCOMPARE(QString::fromUtf8(render.readAllStandardError()), QString());
    QCOMPARE(render.exitCode(), 0);
    // Without a terminal man prints plain text, bold and underline undone.
    QString shown = QString::fromUtf8(render.readAllStandardOutput());
    // The \b here is a C++ escape, so the pattern holds a real backspace character and not a word
    // boundary. Overstruck output such as N, backspace, N for bold, or underscore, backspace, N
    // for underline, is reduced to the single N.
    shown.remove(QRegularExpression(QStringLiteral(".\b")));
    // A heading must stand alone on its line with no indent. This has to be checked before the
    // text is flattened, which removes the line breaks.
    for (const QString &section : sections)
        QVERIFY2(shown.contains(QStringLiteral("\n") + section + QStringLiteral("\n")),
                 qPrintable(section));
    // Hyphens typed as minus signs would not copy as options.
    shown.replace(QChar(0x2212), QLatin1Char('-')).replace(QChar(0x2010), QLatin1Char('-'));
    const QString flat = shown.simplified();
    for (const QString &text : texts)
        QVERIFY2(flat.contains(text), qPrintable(text));
    // Uses shown and not flat, which is one long line. The replacements above swap one character
    // for one, so the widths are still those man produced.
    for (const QString &line : shown.split(QLatin1Char('\n')))
        QVERIFY2(line.size() <= 80, qPrintable(line));
}

void TestCliDocs::completion_data()
{
    QTest::addColumn<QStringList>("words"); // after nelo-cli; the last is being completed
    QTest::addColumn<QStringList>("offered");
    QStringList commands;
    for (const CliCommand &c : CliRegistry::commands())
        commands << c.name;
    QStringList readOptions;
    // The result of find is used unchecked, so the command read must stay in the registry for this
    // table to be built.
    for (const ProgramOption &o : CliRegistry::find(QStringLiteral("read"))->options) {
        if (!o.hidden)
            readOptions << o.name;
    }
    QTest::newRow("commands") << QStringList{""} << commands;
    QTest::newRow("a command begun") << QStringList{"re"} << QStringList{"read", "records"};
    // The option's value must not be taken for the command: /dev/x is skipped, and h is completed
    // as a command name.
    QTest::newRow("after a global option's value")
        << QStringList{"--port", "/dev/x", "--verbose", "h"} << QStringList{"hex-info"};
    QTest::newRow("global options") << QStringList{"--"}
                                    << QStringList{"--port", "--verbose", "--help", "--version"};
    // Of the global options, --version is expected only before a command, so it is missing from
    // this list.
    QTest::newRow("a command's options")
        << QStringList{"read", "--"} << readOptions + QStringList{"--port", "--verbose", "--help"};
    QTest::newRow("no tool options where no tool is used")
        << QStringList{"records", "--js"} << QStringList{"--json"};
    QTest::newRow("families") << QStringList{"flash", "app.hex", "--family", ""}
                              << QStringList{"r3c", "r2c", "r1c"};
    QTest::newRow("families of a required option")
        << QStringList{"hex-info", "--family", "r1"} << QStringList{"r1c"};
    QTest::newRow("choices") << QStringList{"produce", "--on-duplicate", ""}
                             << QStringList{"flag", "fail"};
    QTest::newRow("a network tool") << QStringList{"--port", "tc"} << QStringList{"tcp://"};
    QTest::newRow("a network tool after the command")
        << QStringList{"read", "--port", "tcp"} << QStringList{"tcp://"};
    // The station's name and equals sign are kept in the answer, since the reply replaces the
    // whole word.
    QTest::newRow("a named station") << QStringList{"produce", "--port", "A=tc"}
                                     << QStringList{"A=tcp://"};
    QTest::newRow("a profile file") << QStringList{"apply", "con"}
                                    << QStringList{"configNELO_R3C.ini"};
    // A file argument or option of a kind: its files and the folders that
    // may hold them, not every file.
    const QStringList profiles{"configNELO_R3C.ini", "customerX.INI", "profiles"};
    const QStringList firmware{"app.hex", "APP2.HEX", "profiles"};
    QTest::newRow("profiles to apply") << QStringList{"apply", ""} << profiles;
    QTest::newRow("profiles of --profile") << QStringList{"produce", "--profile", ""} << profiles;
    QTest::newRow("firmware to flash") << QStringList{"flash", ""} << firmware;
    QTest::newRow("firmware to look into") << QStringList{"hex-info", ""} << firmware;
    QTest::newRow("firmware of --firmware") << QStringList{"produce", "--firmware", ""}
                                            << firmware;
    // The nelo-cli in this list is the completion script itself, which the test writes into the
    // same folder. A file added to that folder must be added here too.
    QTest::newRow("a database: any file")
        << QStringList{"produce", "--db", ""}
        << QStringList{"configNELO_R3C.ini", "customerX.INI", "report.html", "app.hex",
                       "APP2.HEX", "notes.txt", "profiles", "nelo-cli"};
    QTest::newRow("a file option") << QStringList{"read", "--all", "--html", "rep"}
                                   << QStringList{"report.html"};
    QTest::newRow("a text option offers nothing")
        << QStringList{"read", "--all", "--customer", ""} << QStringList{};
    QTest::newRow("no arguments, no files") << QStringList{"detect", ""} << QStringList{};
    // An empty list still demands something: the function must return success and print no error
    // when it has nothing to offer.
    QTest::newRow("unknown command") << QStringList{"frobnicate", "--"} << QStringList{};
}

// The script as bash runs it: COMP_WORDS and COMP_CWORD set as bash sets
// them for `nelo-cli WORDS<TAB>`, in a folder with a few files and a folder.
void TestCliDocs::completion()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, offered);
    const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
    if (bash.isEmpty())
        QSKIP("bash is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString script = dir.filePath(QStringLiteral("nelo-cli"));
    QVERIFY(writeText(script, CliDocs::bashCompletion()));
    QVERIFY(writeText(dir.filePath(QStringLiteral("configNELO_R3C.ini")), QString()));
    for (const char *file : {"report.html", "customerX.INI", "app.hex", "APP2.HEX", "notes.txt"})
        QVERIFY(writeText(dir.filePath(QLatin1String(file)), QString()));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("profiles")));
    QStringList quoted;
    // The quotes keep an empty word as an element of the array; unquoted it would vanish and
    // COMP_CWORD would point past the end. Words in the rows must therefore hold no single quote,
    // nor a percent sign with a digit, which the later arg call could replace.
    for (const QString &w : QStringList{"nelo-cli"} + words)
        quoted << QLatin1Char('\'') + w + QLatin1Char('\'');
    // Each step has its own exit code, so a failure tells whether loading the script (3), its
    // registration for nelo-cli (4) or the function (5) went wrong. Index 0 is the program's name,
    // so the number of words is also the index of the last one: read and -- give three elements
    // and COMP_CWORD=2.
    const QString program =
        QStringLiteral("set -u; source ./nelo-cli || exit 3\n"
                       "complete -p nelo-cli >/dev/null || exit 4\n"
                       "COMP_WORDS=(%1); COMP_CWORD=%2\n"
                       "_nelo_cli || exit 5\n"
                       "printf '%s\\n' \"${COMPREPLY[@]}\"\n")
            .arg(quoted.join(QLatin1Char(' ')))
            .arg(words.size());
    QProcess run;
    run.setWorkingDirectory(dir.path());
    run.start(bash, {"--norc", "--noprofile", "-c", program});
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(QString::fromUtf8(run.readAllStandardError()), QString());
    QCOMPARE(run.exitCode(), 0);
    // With no replies printf still prints one blank line; skipping empty parts turns that into an
    // empty list.
    const QStringList got =
        QString::fromUtf8(run.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Order is left out of the comparison, but a candidate offered twice still fails, because the
    // lists then differ in length.
    QCOMPARE(sorted(got), sorted(offered));
}

// Runs without a GUI application, so no display is needed. The moc file is included because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCliDocs)
#include "tst_clidocs.moc"
