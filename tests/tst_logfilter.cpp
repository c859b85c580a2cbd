// Tests of the communication log's filter: which lines pass a text, a run of
// hex bytes and a choice of directions, and the window's filter line typed
// into while lines come and the oldest go.

#include "core/link/framefilter.h"
#include "core/link/toolframes.h"
#include "ui/commlog/commlogwindow.h"
#include "support/gearrig.h"
#include "support/queuedprompts.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

LinkFrame frame(LinkFrame::Kind kind, const QByteArray &bytes, const QByteArray &request = {})
{
    LinkFrame f;
    f.wallMs = 1'700'000'000'000;
    f.kind = kind;
    f.bytes = bytes;
    f.request = request;
    f.operation = QStringLiteral("Read OTP");
    f.port = QStringLiteral("ttyUSB0");
    return f;
}

// A bootloader block longer than a log line shows: its 40th byte is 0x5A.
QByteArray longBlock()
{
    QByteArray block(64, '\x11');
    block[40] = '\x5a';
    block[41] = '\x6b';
    return block;
}

using Dirs = FrameFilter::Directions;

} // namespace

Q_DECLARE_METATYPE(FrameFilter::Directions)

class TestLogFilter : public QObject
{
    Q_OBJECT

private slots:
    void hexBytes_data();
    void hexBytes();
    void matches_data();
    void matches();
    void windowFiltersAsYouType();
};

void TestLogFilter::hexBytes_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("apart") << "a3 04" << QByteArray("\xa3\x04", 2);
    QTest::newRow("together") << "A304" << QByteArray("\xa3\x04", 2);
    QTest::newRow("0x and comma") << "0xA3, 0X4" << QByteArray("\xa3\x04", 2);
    QTest::newRow("one digit") << "c3 2 1" << QByteArray("\xc3\x02\x01", 3);
    QTest::newRow("zero") << "0" << QByteArray(1, '\0');
    QTest::newRow("odd run") << "a30" << QByteArray();
    QTest::newRow("word") << "ok" << QByteArray();
    QTest::newRow("hex and word") << "ff off" << QByteArray();
    QTest::newRow("bare 0x") << "0x" << QByteArray();
    QTest::newRow("blank") << "  " << QByteArray();
}

void TestLogFilter::hexBytes()
{
    QFETCH(QString, pattern);
    QFETCH(QByteArray, bytes);
    QCOMPARE(FrameFilter::hexBytes(pattern), bytes);
}

void TestLogFilter::matches_data()
{
    QTest::addColumn<LinkFrame>("record");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<Dirs>("directions");
    QTest::addColumn<bool>("passes");

    const LinkFrame dtr1 = frame(LinkFrame::Sent, ToolFrame::CMDDTR1(2));
    const LinkFrame read = frame(LinkFrame::Sent, ToolFrame::CMDReadMemLocation());
    const LinkFrame value = frame(LinkFrame::Reply, QByteArray("\x01\x69", 2),
                                  ToolFrame::CMDReadMemLocation());
    const LinkFrame silent = frame(LinkFrame::NoReply, {}, ToolFrame::CMDReadMemLocation());
    const LinkFrame late = frame(LinkFrame::Late, QByteArray("\x01\x05", 2));
    const LinkFrame lost = frame(LinkFrame::Lost, {});
    const LinkFrame notSent = frame(LinkFrame::NotSent, {});
    const LinkFrame block = frame(LinkFrame::Sent, longBlock());
    const Dirs all = FrameFilter::AllDirections;

    QTest::newRow("no filter") << dtr1 << "" << all << true;
    QTest::newRow("meaning, any case") << read << "read memory" << all << true;
    QTest::newRow("operation") << value << "read otp" << all << true;
    QTest::newRow("outcome") << value << "0X69 (105)" << all << true;
    QTest::newRow("text absent") << read << "write" << all << false;
    QTest::newRow("hex as shown") << dtr1 << "C3 02 01" << all << true;
    QTest::newRow("hex together") << dtr1 << "c302" << all << true;
    QTest::newRow("hex with 0x") << dtr1 << "0xc3,0x2" << all << true;
    QTest::newRow("hex out of order") << dtr1 << "c301" << all << false;
    // The line cuts a long block after 24 bytes; its bytes are all searched.
    QTest::newRow("hex past the cut") << block << "5a 6b" << all << true;
    QTest::newRow("hex of a reply") << value << "0169" << all << true;
    QTest::newRow("odd hex is text") << dtr1 << "c30" << all << false;
    QTest::newRow("TX only, sent") << read << "" << Dirs(FrameFilter::Sent) << true;
    QTest::newRow("TX only, reply") << value << "" << Dirs(FrameFilter::Sent) << false;
    QTest::newRow("RX, reply") << value << "" << Dirs(FrameFilter::Received) << true;
    QTest::newRow("RX, late reply") << late << "" << Dirs(FrameFilter::Received) << true;
    QTest::newRow("RX, no reply") << silent << "" << Dirs(FrameFilter::Received) << false;
    QTest::newRow("no reply") << silent << "" << Dirs(FrameFilter::Unanswered) << true;
    QTest::newRow("no reply, lost") << lost << "" << Dirs(FrameFilter::Unanswered) << true;
    QTest::newRow("no reply, not sent") << notSent << "" << Dirs(FrameFilter::Unanswered)
                                        << true;
    QTest::newRow("no reply, sent") << read << "" << Dirs(FrameFilter::Unanswered) << false;
    QTest::newRow("no direction") << read << "" << Dirs() << false;
    QTest::newRow("text in a direction left out")
        << value << "read memory" << Dirs(FrameFilter::Sent | FrameFilter::Unanswered) << false;
    QTest::newRow("text and direction") << silent << "no answer"
                                        << Dirs(FrameFilter::Unanswered) << true;
}

void TestLogFilter::matches()
{
    QFETCH(LinkFrame, record);
    QFETCH(QString, pattern);
    QFETCH(Dirs, directions);
    QFETCH(bool, passes);
    const FrameFilter filter(pattern, directions);
    const LogLine line = LogLine::of(record);
    QVERIFY2(filter.matches(line) == passes, qPrintable(line.text));
    QCOMPARE(filter.select({line, line}).size(), passes ? 2 : 0);
    QCOMPARE(filter.passesAll(), pattern.isEmpty() && directions == FrameFilter::AllDirections);
}

// Typed into the real filter line: the lines shown and their count follow
// each key; a direction box narrows them; Save writes what is shown; lines
// that come and go while the filter is set keep the view equal to the
// filter over the lines kept.
void TestLogFilter::windowFiltersAsYouType()
{
    QueuedPrompts prompts;
    GearRig rig(sim::Family::ThreeChannel);
    CommLogWindow *log = CommLogWindow::open(*rig.link, prompts, nullptr);
    QCOMPARE(rig.link->ReadMemBank(2, 4), 129);
    QVERIFY(rig.link->ReadMemBank(2, 3) >= 0);
    // The link's frames come queued; these two follow them.
    QTRY_COMPARE(log->lines().size(), 12);
    log->addFrame(frame(LinkFrame::NoReply, {}, ToolFrame::CMDReadMemLocation()));
    log->addFrame(frame(LinkFrame::Lost, {}));
    QTRY_COMPARE(log->lines().size(), 14);

    auto *edit = log->findChild<QLineEdit *>(QStringLiteral("lineEditFilter"));
    auto *rx = log->findChild<QCheckBox *>(QStringLiteral("checkBoxRx"));
    auto *count = log->findChild<QLabel *>(QStringLiteral("labelLines"));
    QVERIFY(edit && rx && count);
    QCOMPARE(count->text(), QStringLiteral("14 lines"));

    // DTR1 = 2 goes out once per read, as C3 02 01.
    QTest::keyClicks(edit, QStringLiteral("c3"));
    QCOMPARE(log->lines().size(), 2);
    QTest::keyClicks(edit, QStringLiteral("02"));
    QCOMPARE(log->lines().size(), 2);
    for (const QString &line : log->lines())
        QVERIFY2(line.contains(QStringLiteral(" TX  C3 02 01  DTR1 = 2")), qPrintable(line));
    QCOMPARE(count->text(), QStringLiteral("2 of 14 lines"));

    edit->clear();
    QCOMPARE(log->lines().size(), 14);
    QCOMPARE(count->text(), QStringLiteral("14 lines"));
    QTest::keyClicks(edit, QStringLiteral("read memory"));
    QCOMPARE(log->lines().size(), 5);
    QTest::mouseClick(rx, Qt::LeftButton);
    QVERIFY(!rx->isChecked());
    const QStringList shown = log->lines();
    QCOMPARE(shown.size(), 3);
    QVERIFY(shown.last().contains(QStringLiteral(" --  ")));
    QCOMPARE(count->text(), QStringLiteral("3 of 14 lines"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    prompts.queuePath(QueuedPrompts::Kind::SaveFile, path);
    QTest::mouseClick(log->findChild<QPushButton *>(QStringLiteral("btnSave")), Qt::LeftButton);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList saved = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    QCOMPARE(saved.value(1), QStringLiteral("Filtered: 3 of 14 lines shown, \"read memory\" in "
                                            "TX, no reply."));
    QCOMPARE(saved.mid(2, 3), shown);
    QCOMPARE(saved.size(), 6); // the last line ends with a line break

    // Nothing passes: the note alone says why the log looks empty.
    QTest::keyClicks(edit, QStringLiteral("x"));
    QVERIFY(log->lines().isEmpty());
    QCOMPARE(log->text(), QStringLiteral("Filtered: 0 of 14 lines shown, \"read memoryx\" in "
                                         "TX, no reply."));
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(log->lines(), shown);

    // The oldest nine lines go: the whole first read and the start of the
    // second, whose READ MEMORY LOCATION stays.
    for (int n = 0; n < CommLogWindow::MaxLines - 5; ++n)
        log->addFrame(frame(LinkFrame::Sent, ToolFrame::CMDDTR0(quint8(n))));
    log->flush();
    QCOMPARE(log->droppedLines(), 9);
    QCOMPARE(log->keptLines(), CommLogWindow::MaxLines);
    QCOMPARE(log->lines(), shown.mid(1));
    QCOMPARE(count->text(), QStringLiteral("2 of 10000 lines"));

    // Without the text, only the two replies kept stay hidden; with RX
    // again, every line kept is shown and nothing says a filter is set.
    edit->clear();
    QCOMPARE(log->lines().size(), CommLogWindow::MaxLines - 2);
    QTest::mouseClick(rx, Qt::LeftButton);
    QCOMPARE(log->lines().size(), CommLogWindow::MaxLines);
    QCOMPARE(count->text(), QStringLiteral("10000 lines"));
    QVERIFY(!log->text().contains(QStringLiteral("Filtered")));
}

QTEST_MAIN(TestLogFilter)
#include "tst_logfilter.moc"
