// Measures the communication log's filter over a full log of 10,000 lines:
// the filter alone, and the window as a technician types into its filter
// line and ticks its direction boxes, each step until the view has been
// laid out and painted (offscreen unless QT_QPA_PLATFORM says otherwise).
// The target is 50 ms for a step; a step whose median is over it is marked.

#include "core/link/framefilter.h"
#include "core/link/toolframes.h"
#include "core/link/uartdrv.h"
#include "ui/commlog/commlogwindow.h"
#include "ui/common/dialogprompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTextStream>

#include <algorithm>
#include <functional>

namespace {

constexpr double TargetMs = 50;

// A day's traffic as the log records it: memory-bank reads with their
// replies, now and then a read without one, and bootloader blocks.
QVector<LinkFrame> traffic(int count)
{
    QVector<LinkFrame> frames;
    qint64 ms = 1'700'000'000'000;
    auto add = [&](LinkFrame::Kind kind, const QByteArray &bytes, const QByteArray &request) {
        LinkFrame f;
        f.wallMs = ms += 37;
        f.kind = kind;
        f.bytes = bytes;
        f.request = request;
        f.operation = QStringLiteral("Read all information");
        f.seq = frames.size() + 1;
        frames.append(f);
    };
    for (int n = 0; frames.size() < count; ++n) {
        const QByteArray dtr1 = ToolFrame::CMDDTR1(quint8(n % 7));
        const QByteArray dtr0 = ToolFrame::CMDDTR0(quint8(n % 64));
        const QByteArray read = ToolFrame::CMDReadMemLocation();
        add(LinkFrame::Sent, dtr1, QByteArray());
        add(LinkFrame::Reply, QByteArray("\x01\x00", 2), dtr1);
        add(LinkFrame::Sent, dtr0, dtr1);
        add(LinkFrame::Reply, QByteArray("\x01\x00", 2), dtr0);
        add(LinkFrame::Sent, read, dtr0);
        if (n % 11 == 0)
            add(LinkFrame::NoReply, QByteArray(), read);
        else
            add(LinkFrame::Reply, QByteArray("\x01") + char(n % 256), read);
        if (n % 50 == 0)
            add(LinkFrame::Sent, QByteArray(70, char(n % 256)), QByteArray());
    }
    frames.resize(count);
    return frames;
}

struct Figures
{
    double median = 0, worst = 0;
};

Figures measure(int rounds, const std::function<void()> &step)
{
    QVector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        step();
        ms.append(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms.at(ms.size() / 2), ms.last()};
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(1, QString(argv[1]).toInt()) : 20;
    QTextStream out(stdout);
    auto report = [&](const QString &what, const Figures &f) {
        out << QStringLiteral("%1  median %2 ms, worst %3 ms%4\n")
                   .arg(what.leftJustified(46))
                   .arg(f.median, 6, 'f', 2)
                   .arg(f.worst, 6, 'f', 2)
                   .arg(f.median > TargetMs ? QStringLiteral("  OVER TARGET") : QString());
    };

    const QVector<LinkFrame> frames = traffic(FrameHistory::MaxLines);
    QVector<LogLine> lines;
    for (const LinkFrame &f : frames)
        lines.append(LogLine::of(f));
    out << QStringLiteral("%1 lines, target %2 ms a step, %3 rounds\n")
               .arg(lines.size())
               .arg(TargetMs)
               .arg(rounds);

    const FrameFilter::Directions all = FrameFilter::AllDirections;
    const QList<QPair<QString, FrameFilter>> filters{
        {QStringLiteral("filter: text \"read memory\""), {QStringLiteral("read memory"), all}},
        {QStringLiteral("filter: hex \"c3 02\""), {QStringLiteral("c3 02"), all}},
        {QStringLiteral("filter: text found nowhere"), {QStringLiteral("zzz"), all}},
        {QStringLiteral("filter: TX and no reply"),
         {QString(), FrameFilter::Sent | FrameFilter::Unanswered}},
    };
    for (const auto &f : filters) {
        int passed = 0;
        report(f.first, measure(rounds, [&] { passed = f.second.select(lines).size(); }));
        out << QStringLiteral("    %1 lines pass\n").arg(passed);
    }

    UARTSerial link;
    DialogPrompts prompts;
    CommLogWindow *log = CommLogWindow::open(link, prompts, nullptr);
    for (const LinkFrame &f : frames)
        log->addFrame(f);
    log->flush();
    app.processEvents();
    auto *edit = log->findChild<QLineEdit *>(QStringLiteral("lineEditFilter"));
    auto *rx = log->findChild<QCheckBox *>(QStringLiteral("checkBoxRx"));
    // Each key of "read memory" typed and then taken back, as far as an
    // empty line, which shows every line again.
    const QString typed = QStringLiteral("read memory");
    QStringList steps;
    for (int i = 1; i <= typed.size(); ++i)
        steps.append(typed.left(i));
    for (int i = typed.size() - 1; i >= 0; --i)
        steps.append(typed.left(i));
    int at = 0;
    report(QStringLiteral("window: a key typed or taken back"),
           measure(rounds * steps.size(), [&] {
               edit->setText(steps.at(at++ % steps.size()));
               log->repaint();
               app.processEvents();
           }));
    report(QStringLiteral("window: RX box ticked or unticked"), measure(rounds, [&] {
               rx->toggle();
               log->repaint();
               app.processEvents();
           }));
    CommLogWindow::destroyInstance();
    return 0;
}
