// The operator's board of the production line as a terminal shows it: the
// stations' lines stay at the foot of the screen however many notes scroll
// above them, a text too long for its line is cut there and written out in
// full, and without a terminal every change is a plain line.

#include "cli/clioutput.h"
#include "cli/statusboard.h"
#include "support/terminalscreen.h"

#include <QBuffer>
#include <QtTest>

class TestBoard : public QObject
{
    Q_OBJECT
private slots:
    void boardStaysAtTheFootUnderNotes_data();
    void boardStaysAtTheFootUnderNotes();
    void longTextIsCutAndWrittenOnceInFull();
    void plainLinesWithoutATerminal();
    void duplicateHasItsOwnBadge();
    void databaseLineUnderTheTotal();
    void noColourAsksForNoColours_data();
    void noColourAsksForNoColours();
};

namespace {

// A board's output: stdout into a buffer, a terminal of a fixed width or a
// pipe.
struct BoardOutput
{
    explicit BoardOutput(bool terminal, int columns)
        : output(&out, &err, terminal, false, [columns] { return columns; })
    {
        out.open(QIODevice::WriteOnly);
        err.open(QIODevice::WriteOnly);
    }
    QString written() const { return QString::fromUtf8(out.data()); }

    QBuffer out;
    QBuffer err;
    CliOutput output;
};

const int Columns = 80;
const int Rows = 12;

QString note(int k)
{
    return QStringLiteral("Line A: FAIL at apply: the driver did not confirm: busPower, "
                          "outputCurrent, otp (9.9 s) - remove the driver (note %1)")
        .arg(k);
}

}  // namespace

void TestBoard::boardStaysAtTheFootUnderNotes_data()
{
    QTest::addColumn<int>("notes");
    QTest::addColumn<bool>("colours");
    QTest::newRow("none") << 0 << true;
    QTest::newRow("a few") << 2 << true;
    QTest::newRow("more than the screen holds") << 12 << true;
    // NO_COLOR takes the colours away, not the board.
    QTest::newRow("a few, no colours") << 2 << false;
}

void TestBoard::boardStaysAtTheFootUnderNotes()
{
    QFETCH(int, notes);
    QFETCH(bool, colours);
    BoardOutput file(true, Columns);
    {
        StatusBoard board(file.output, true, {"Line A", "Line B"}, colours);
        board.show(0, StationOutput::Tone::Working, "applying the profile");
        for (int k = 1; k <= notes; ++k)
            board.note(note(k));
        board.counts(1, 3, 0, 1);
        board.show(1, StationOutput::Tone::Pass, "passed - remove the driver");
    }
    // A colour is an SGR parameter 30-49 or 90-107 (foreground, background).
    const QRegularExpression colour("\x1b\\[([0-9;]*;)?(3[0-9]|4[0-9]|9[0-7]|10[0-7])[;m]");
    QCOMPARE(file.written().contains(colour), colours);
    TerminalScreen screen(Columns, Rows);
    screen.feed(file.written());

    const QStringList lines = screen.lines();
    const int foot = screen.cursorRow();
    QVERIFY2(foot >= 3, qPrintable(lines.join('\n')));
    QCOMPARE(lines.at(foot), QString());
    QCOMPARE(lines.at(foot - 3),
             QStringLiteral(" BUSY  Line A     0 pass   0 dup    0 fail      -  applying the profile"));
    QCOMPARE(lines.at(foot - 2),
             QStringLiteral(" PASS  Line B     3 pass   0 dup    1 fail  75.0%  passed - remove the driver"));
    QCOMPARE(lines.at(foot - 1), QStringLiteral(" TOTAL            3 pass   0 dup    1 fail  75.0%"));
    // The total's counts stand under the stations' counts.
    QCOMPARE(lines.at(foot - 1).indexOf("pass"), lines.at(foot - 2).indexOf("pass"));
    // The last note stands in full right above the board, wrapped.
    if (notes > 0) {
        const QString last = note(notes);
        const int rowsOfNote = (last.size() + Columns - 1) / Columns;
        QString above;
        for (int r = foot - 3 - rowsOfNote; r < foot - 3; ++r)
            above += lines.at(r).leftJustified(Columns);
        QCOMPARE(above.trimmed(), last);
    }
}

void TestBoard::longTextIsCutAndWrittenOnceInFull()
{
    BoardOutput file(true, Columns);
    const QString text = QStringLiteral("FAIL at identity: the identity read twice did not agree: "
                                        "GTIN 123456789012 then 123456789013 - remove the driver");
    {
        StatusBoard board(file.output, true, {"A"});
        board.show(0, StationOutput::Tone::Fail, text);
        board.counts(0, 0, 0, 1);                                // redraws the same text
        board.show(0, StationOutput::Tone::Fail, text);       // and again
        // The hint after the result changes: the result is not written again.
        QString next = text;
        next.replace("remove the driver", "put the next driver on");
        board.show(0, StationOutput::Tone::Fail, next);
    }
    TerminalScreen screen(Columns, Rows);
    screen.feed(file.written());

    const QStringList lines = screen.lines();
    const int foot = screen.cursorRow();
    const QString line = lines.at(foot - 2);
    QVERIFY2(line.startsWith(" FAIL  A     0 pass   0 dup    1 fail   0.0%  FAIL at identity"),
             qPrintable(line));
    QVERIFY2(line.endsWith(QChar(0x2026)), qPrintable(line));
    QVERIFY2(line.size() < Columns, qPrintable(line));  // never wraps
    const QString all = lines.join(QString());
    QCOMPARE(all.count(QStringLiteral("A: FAIL at identity")), 1);
    QString above;
    for (int r = 0; r < foot - 2; ++r)
        above += lines.at(r).leftJustified(Columns);
    QVERIFY2(above.contains("A: " + text), qPrintable(above));
    QVERIFY2(!above.contains("next driver"), qPrintable(above));
}

void TestBoard::plainLinesWithoutATerminal()
{
    BoardOutput file(false, 20);
    {
        StatusBoard board(file.output, false, {"Line A"});
        board.show(0, StationOutput::Tone::Working, "applying the profile");
        board.counts(0, 1, 0, 0);
        board.note("summary: 1 passed");
    }
    const QString out = file.written();
    QCOMPARE(out, QStringLiteral("station Line A: applying the profile\n"
                                 "station Line A: 1 passed, 0 failed, yield 100.0%\n"
                                 "summary: 1 passed\n"));
}

// A duplicate passes, but its badge is its own word in its own colour, and
// the station's line and the total count the duplicates.
void TestBoard::duplicateHasItsOwnBadge()
{
    using Tone = StationOutput::Tone;
    BoardOutput file(true, Columns);
    QMap<QString, QString> colourOf; // badge word -> the escape that sets its colour
    {
        StatusBoard board(file.output, true, {"A", "B"});
        for (Tone tone : {Tone::Fail, Tone::Ended, Tone::Pass})
            board.show(0, tone, "result");
        board.show(1, Tone::Duplicate, "DUP NELO-R1C - remove the driver");
        board.counts(1, 1, 1, 0);
    }
    const QRegularExpression badge("(\x1b\\[[0-9;]*m) (PASS|FAIL|STOP|DUP) ");
    auto it = badge.globalMatch(file.written());
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        colourOf[m.captured(2)] = m.captured(1);
    }
    QCOMPARE(colourOf.size(), 4);
    for (const QString &other : {"PASS", "FAIL", "STOP"})
        QVERIFY2(colourOf.value("DUP") != colourOf.value(other), qPrintable(other));

    TerminalScreen screen(Columns, Rows);
    screen.feed(file.written());
    const QStringList lines = screen.lines();
    const int foot = screen.cursorRow();
    QCOMPARE(lines.at(foot - 2),
             QStringLiteral(" DUP   B     1 pass   1 dup    0 fail 100.0%  DUP NELO-R1C - remove "
                            "the driver"));
    QCOMPARE(lines.at(foot - 1), QStringLiteral(" TOTAL       1 pass   1 dup    0 fail 100.0%"));

    // Without a terminal the count line names the duplicates among the passes.
    BoardOutput plain(false, Columns);
    {
        StatusBoard board(plain.output, false, {"B"});
        board.counts(0, 2, 1, 0);
    }
    QCOMPARE(plain.written(),
             QStringLiteral("station B: 2 passed (1 duplicate), 0 failed, yield 100.0%\n"));
}

// While the database is away a line of its own stands under the total;
// the board grows by it and shrinks again without leaving a stale line.
void TestBoard::databaseLineUnderTheTotal()
{
    BoardOutput file(true, Columns);
    const QString away = QStringLiteral("database away since 10:42:05, 37 records waiting");
    StatusBoard board(file.output, true, {"A"});
    board.show(0, StationOutput::Tone::Working, "applying the profile");
    board.databaseLine(away);
    board.note("database away since 10:42:05: server gone");
    TerminalScreen screen(Columns, Rows);
    screen.feed(file.written());
    QStringList lines = screen.lines();
    int foot = screen.cursorRow();
    QCOMPARE(lines.at(foot - 1), away);
    QVERIFY(lines.at(foot - 2).startsWith(" TOTAL "));
    QVERIFY(lines.at(foot - 3).startsWith(" BUSY  A "));
    QCOMPARE(lines.at(foot - 4), QStringLiteral("database away since 10:42:05: server gone"));

    board.databaseLine(QString());
    board.note("database back");
    TerminalScreen after(Columns, Rows);
    after.feed(file.written());
    lines = after.lines();
    foot = after.cursorRow();
    QVERIFY(lines.at(foot - 1).startsWith(" TOTAL "));
    QCOMPARE(lines.at(foot - 3), QStringLiteral("database back"));
    QCOMPARE(lines.join('\n').count("records waiting"), 0);

    // Without a terminal the line is written once when it changes.
    BoardOutput pipe(false, Columns);
    StatusBoard plain(pipe.output, false, {"A"});
    plain.databaseLine(away);
    plain.databaseLine(away);
    plain.databaseLine(QString());
    QCOMPARE(pipe.written(), away + '\n');
}

void TestBoard::noColourAsksForNoColours_data()
{
    QTest::addColumn<QByteArray>("value"); // of NO_COLOR; null: not set
    QTest::addColumn<bool>("allowed");
    QTest::newRow("not set") << QByteArray() << true;
    QTest::newRow("set and empty") << QByteArray("") << true;
    QTest::newRow("set") << QByteArray("1") << false;
}

void TestBoard::noColourAsksForNoColours()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, allowed);
    const QByteArray before = qgetenv("NO_COLOR");
    const bool wasSet = qEnvironmentVariableIsSet("NO_COLOR");
    if (value.isNull())
        qunsetenv("NO_COLOR");
    else
        qputenv("NO_COLOR", value);
    const bool seen = StatusBoard::coloursAllowed();
    if (wasSet)
        qputenv("NO_COLOR", before);
    else
        qunsetenv("NO_COLOR");
    QCOMPARE(seen, allowed);
}

QTEST_GUILESS_MAIN(TestBoard)
#include "tst_board.moc"
