// nelo-shots OUTDIR: builds every window of the program against the
// simulated tool and driver, lets it show what it reads at opening, and saves
// a PNG of it, so the look of the windows can be compared before and after a
// change. Nobody answers the prompts: each is printed and taken as read,
// answered no or cancelled.

#include "ui/addon/addonfunctions.h"
#include "ui/commlog/commlogwindow.h"
#include "ui/firmware/bl81_drv.h"
#include "ui/firmware/bl86_drv.h"
#include "core/link/clock.h"
#include "core/startup/detectthread.h"
#include "core/driver/driverthreads.h"
#include "ui/driverwin/main178DH.h"
#include "ui/driverwin/main81.h"
#include "ui/driverwin/main86.h"
#include "ui/startup/programentry.h"
#include "ui/common/prompts.h"
#include "ui/startup/scandrivers.h"
#include "core/driver/settingsmap.h"
#include "sim/simdevice.h"
#include "sim/simtransport.h"
#include "core/link/uartdrv.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

void print(FILE *stream, const QString &message)
{
    std::fputs(message.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// Nobody is there to answer: notices are taken as read, questions answered
// no, file and directory dialogs cancelled. Every prompt is printed.
class UnattendedPrompts : public Prompts
{
public:
    void notice(QWidget *, NoticeKind, const QString &title, const QString &text) override
    {
        shown(QStringLiteral("notice"), title, text, QStringLiteral("OK"));
    }
    bool question(QWidget *, const QString &title, const QString &text, Decline,
                  bool) override
    {
        shown(QStringLiteral("question"), title, text, QStringLiteral("no"));
        return false;
    }
    QString openFile(QWidget *, const QString &caption, const QString &,
                     const QString &filter) override
    {
        shown(QStringLiteral("open file"), caption, filter, QStringLiteral("cancelled"));
        return {};
    }
    QString saveFile(QWidget *, const QString &caption, const QString &,
                     const QString &filter, QString * = nullptr) override
    {
        shown(QStringLiteral("save file"), caption, filter, QStringLiteral("cancelled"));
        return {};
    }
    QString existingDirectory(QWidget *, const QString &caption, const QString &dir) override
    {
        shown(QStringLiteral("directory"), caption, dir, QStringLiteral("cancelled"));
        return {};
    }
    bool reportFields(QWidget *, ReportFields *) override
    {
        shown(QStringLiteral("report fields"), QString(), QString(), QStringLiteral("cancelled"));
        return false;
    }

private:
    static void shown(const QString &kind, const QString &title, const QString &text,
                      const QString &answer)
    {
        print(stdout, QStringLiteral("  prompt (%1) \"%2\": %3 -> %4")
                          .arg(kind, title, QString(text).replace(QLatin1Char('\n'),
                                                                  QLatin1Char(' ')),
                               answer));
    }
};

// A tool link on virtual time to a simulated tool with one driver on its bus.
struct Bench
{
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::shared_ptr<sim::SimTransport> transport = std::make_shared<sim::SimTransport>(clock);
    std::shared_ptr<sim::ListPortCatalogue> ports = std::make_shared<sim::ListPortCatalogue>();
    std::unique_ptr<UARTSerial> link;

    explicit Bench(sim::Family family)
    {
        LinkSeams seams;
        seams.transport = transport;
        seams.catalogue = ports;
        seams.clock = clock;
        // The port watcher polls on wall time, as in the program.
        seams.watchClock = std::make_shared<SystemClock>();
        link = std::make_unique<UARTSerial>(seams);
        const QString name = QStringLiteral("ttyUSB0");
        transport->addPort(name, std::make_shared<sim::SimDevice>(family));
        ports->plug({name, QStringLiteral("Simulated DALI interface tool")});
    }

    // Opens the tool's port without a scan, as a window finds it after start-up.
    void connect()
    {
        transport->open(QStringLiteral("ttyUSB0"), UARTSerial::DefaultReadTimeoutMs);
        link->ConnectedState = true;
    }
};

constexpr int PatienceMs = 60000;

// Runs the event loop until `done` holds or the patience is used up.
bool spinUntil(const std::function<bool()> &done, int timeoutMs = PatienceMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// Delivers what is queued (the last reports of a finished worker, pending
// layouts and paints).
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

QString fileSafe(const QString &title)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9]+"));
    return QString(title).replace(unsafe, QStringLiteral("-")).remove(
        QRegularExpression(QStringLiteral("^-+|-+$")));
}

class Shooter
{
public:
    explicit Shooter(const QDir &out) : m_out(out) {}

    void save(QWidget *window, const QString &name)
    {
        settle();
        const QPixmap shot = window->grab();
        const QString path = m_out.filePath(name + QStringLiteral(".png"));
        if (shot.isNull() || !shot.save(path, "PNG")) {
            fail(QStringLiteral("%1: could not write %2").arg(name, path));
            return;
        }
        ++m_written;
        print(stdout, QStringLiteral("wrote %1 (%2x%3)")
                          .arg(path)
                          .arg(shot.width())
                          .arg(shot.height()));
    }
    void fail(const QString &why)
    {
        m_failures.append(why);
        print(stderr, QStringLiteral("nelo-shots: ") + why);
    }
    int written() const { return m_written; }
    QStringList failures() const { return m_failures; }

private:
    QDir m_out;
    int m_written = 0;
    QStringList m_failures;
};

// The detection dialog as the operator sees it after start-up's port scan
// and a detection of the three-channel driver.
void shootDetection(Shooter &shooter)
{
    print(stdout, QStringLiteral("detection dialog"));
    Bench bench(sim::Family::ThreeChannel);
    UARTSerial &link = *bench.link;
    ScanDriverType dialog(link);
    dialog.setProcessEnd([](int) {});
    // Start-up hands the Detect button over once the dialog is up.
    auto *detect = dialog.findChild<QPushButton *>(QStringLiteral("ButtonDriverType"));
    if (!detect) {
        shooter.fail(QStringLiteral("detect: no Detect button"));
        return;
    }
    detect->setText(QStringLiteral("Detect"));
    detect->setEnabled(true);
    dialog.show();

    link.StartScanSerialDetect();
    if (!spinUntil([&] { return !link.watchedPorts().isEmpty(); }, 5000)) {
        shooter.fail(QStringLiteral("detect: the port watcher listed no port"));
        return;
    }
    QObject::connect(&link, &UARTSerial::SigLogMSG, &dialog, &ScanDriverType::DisplayMsg);
    link.ScanALLPorts();
    if (!link.ConnectedState) {
        shooter.fail(QStringLiteral("detect: the port scan found no tool"));
        return;
    }
    dialog.ScanAllDrivers();
    if (!spinUntil([&] { return dialog.ThreadScan->isFinished(); })) {
        shooter.fail(QStringLiteral("detect: detection did not end"));
        return;
    }
    settle();
    if (dialog.DriverType != 1)
        shooter.fail(QStringLiteral("detect: the three-channel driver was not detected"));
    shooter.save(&dialog, QStringLiteral("detect"));
    link.StopScanSerialDetect();
}

// A family's main window once its read-all at opening has ended.
template<class Window>
void shootMain(Shooter &shooter, sim::Family family, const QString &name)
{
    print(stdout, QStringLiteral("main window %1").arg(name));
    Bench bench(family);
    bench.connect();
    UnattendedPrompts prompts;
    Window window(*bench.link, true, 0, prompts);
    window.setProcessEnd([](int) {});
    window.show();
    // The single-channel window starts its read while it is built.
    if (!window.readAllThread())
        window.ReadAllInfomation();
    if (!spinUntil([&] { return window.readAllThread()->isFinished(); })) {
        shooter.fail(name + QStringLiteral(": the read-all did not end"));
        return;
    }
    settle();
    const QLabel *status = window.template findChild<QLabel *>(QStringLiteral("labelStatus"));
    print(stdout, QStringLiteral("  status: ") + (status ? status->text() : QString()));
    shooter.save(&window, name);
}

// The add-on window of the three-channel family: each tab (and each page of a
// tab's own tabs) in normal way, then broadcast way as it opens.
void shootAddon(Shooter &shooter)
{
    const int guiType = familyInfo(DriverFamily::ThreeChannel).guiType;
    print(stdout, QStringLiteral("add-on window, normal way"));
    {
        Bench bench(sim::Family::ThreeChannel);
        bench.connect();
        UnattendedPrompts prompts;
        windowaddonfunctions window(*bench.link, guiType, 0, prompts);
        window.show();
        auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        if (!tabs) {
            shooter.fail(QStringLiteral("add-on: no tab widget"));
            return;
        }
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            const QString name = QStringLiteral("addon-tab%1-%2")
                                     .arg(i + 1)
                                     .arg(fileSafe(tabs->tabText(i)));
            shooter.save(&window, name);
            // A tab with tabs of its own: its further pages too.
            const auto inner = tabs->widget(i)->findChildren<QTabWidget *>();
            for (QTabWidget *pages : inner) {
                for (int p = 1; p < pages->count(); ++p) {
                    pages->setCurrentIndex(p);
                    shooter.save(&window, QStringLiteral("addon-tab%1.%2-%3")
                                              .arg(i + 1)
                                              .arg(p + 1)
                                              .arg(fileSafe(pages->tabText(p))));
                }
                pages->setCurrentIndex(0);
            }
        }
    }
    print(stdout, QStringLiteral("add-on window, broadcast way"));
    Bench bench(sim::Family::ThreeChannel);
    bench.connect();
    UnattendedPrompts prompts;
    windowaddonfunctions window(*bench.link, guiType, 1, prompts);
    window.show();
    shooter.save(&window, QStringLiteral("addon-broadcast"));
}

// Prompts that save the report into a folder of their own.
class ReportPrompts : public UnattendedPrompts
{
public:
    explicit ReportPrompts(const QString &path) : m_path(path) {}
    QString saveFile(QWidget *, const QString &caption, const QString &,
                     const QString &filter, QString * = nullptr) override
    {
        print(stdout, QStringLiteral("  prompt (save file) \"%1\" %2 -> %3")
                          .arg(caption, filter, m_path));
        return m_path;
    }
    // The report's details, as a technician fills them in.
    bool reportFields(QWidget *, ReportFields *fields) override
    {
        fields->customer = QStringLiteral("Stadtwerke Musterstadt");
        fields->site = QStringLiteral("Hall 3, line 2");
        fields->technician = QStringLiteral("A. Fischer");
        print(stdout, QStringLiteral("  prompt (report fields) -> filled"));
        return true;
    }

private:
    QString m_path;
};

// The add-on window's Save report with its progress dialog, caught mid-read:
// the simulated driver answers in real time here, as a real one does, so the
// read lasts long enough to be seen. It is cancelled once shot.
void shootReport(Shooter &shooter)
{
    print(stdout, QStringLiteral("add-on window, save report"));
    QTemporaryDir folder;
    auto clock = std::make_shared<SystemClock>();
    auto transport = std::make_shared<sim::SimTransport>(clock);
    auto ports = std::make_shared<sim::ListPortCatalogue>();
    LinkSeams seams;
    seams.transport = transport;
    seams.catalogue = ports;
    seams.clock = clock;
    seams.watchClock = clock;
    UARTSerial link(seams);
    const QString port = QStringLiteral("ttyUSB0");
    transport->addPort(port, std::make_shared<sim::SimDevice>(sim::Family::ThreeChannel));
    transport->open(port, UARTSerial::DefaultReadTimeoutMs);
    link.ConnectedState = true;

    ReportPrompts prompts(folder.filePath(QStringLiteral("report.html")));
    windowaddonfunctions window(link, familyInfo(DriverFamily::ThreeChannel).guiType, 0,
                                prompts);
    window.show();
    auto *action = window.findChild<QAction *>(QStringLiteral("actionSaveReport"));
    if (!action) {
        shooter.fail(QStringLiteral("report: no Save report action"));
        return;
    }
    action->trigger();
    QProgressDialog *progress = nullptr;
    if (!spinUntil([&] {
            progress = window.findChild<QProgressDialog *>(QStringLiteral("reportProgress"));
            return progress && progress->isVisible() && progress->value() >= 2;
        })) {
        shooter.fail(QStringLiteral("report: no progress shown"));
        return;
    }
    shooter.save(&window, QStringLiteral("addon-report"));
    shooter.save(progress, QStringLiteral("addon-report-progress"));
    // As the operator cancels: the button, whose click asks the worker to stop.
    if (auto *cancel = progress->findChild<QPushButton *>())
        cancel->click();
    auto *status = window.findChild<QLabel *>(QStringLiteral("LabelStatus"));
    if (!spinUntil([&] { return status && status->text() == QLatin1String("Save report failed."); }))
        shooter.fail(QStringLiteral("report: the cancelled read did not end"));
    else if (QFile::exists(folder.filePath(QStringLiteral("report.html"))))
        shooter.fail(QStringLiteral("report: a cancelled report was written"));
}

template<class Dialog>
void shootFirmware(Shooter &shooter, sim::Family family, const QString &name)
{
    print(stdout, QStringLiteral("firmware dialog %1").arg(name));
    Bench bench(family);
    bench.connect();
    UnattendedPrompts prompts;
    Dialog dialog(*bench.link, prompts);
    dialog.show();
    shooter.save(&dialog, name);
}

// The communication log window with the lines of a few real exchanges:
// reads, an unlock and a write, and a read of a bank the driver lacks.
void shootLog(Shooter &shooter)
{
    print(stdout, QStringLiteral("communication log window"));
    Bench bench(sim::Family::ThreeChannel);
    bench.connect();
    UnattendedPrompts prompts;
    UARTSerial &link = *bench.link;
    CommLogWindow *log = CommLogWindow::open(link, prompts, nullptr);
    link.setOperation(QStringLiteral("Read DALI power state."));
    link.ReadMemBank(2, 3);
    link.ReadMemBank(2, 4);
    link.setOperation(QStringLiteral("Write luminaire colour"));
    link.WriteMemBank(1, 2, 85);
    link.WriteMemBank(1, 0x30, 0x41);
    link.setOperation(QStringLiteral("Read bank 250"));
    link.ReadMemBank(250, 0);
    settle();
    log->flush();
    print(stdout, QStringLiteral("  %1 lines").arg(log->lines().size()));
    shooter.save(log, QStringLiteral("commlog"));

    // The lines of the memory reads, those sent and those unanswered.
    log->findChild<QLineEdit *>(QStringLiteral("lineEditFilter"))
        ->setText(QStringLiteral("read memory"));
    log->findChild<QCheckBox *>(QStringLiteral("checkBoxRx"))->setChecked(false);
    settle();
    shooter.save(log, QStringLiteral("commlog-filter"));
    log->findChild<QCheckBox *>(QStringLiteral("checkBoxRx"))->setChecked(true);
    log->findChild<QLineEdit *>(QStringLiteral("lineEditFilter"))->clear();

    // Past its 10,000 lines: the note on the dropped ones at the top.
    link.setOperation(QStringLiteral("Read bank 0"));
    for (int i = 0; i < 1700; ++i)
        link.ReadMemBank(0, i % 16);
    settle();
    log->flush();
    print(stdout, QStringLiteral("  %1 lines, %2 dropped")
                      .arg(log->lines().size())
                      .arg(log->droppedLines()));
    shooter.save(log, QStringLiteral("commlog-full"));
    CommLogWindow::destroyInstance();
}

} // namespace

int main(int argc, char **argv)
{
    // Unlike the program, no scaling from the screen's density: a shot has
    // the forms' own pixel size on every machine, so runs compare pixel for
    // pixel. QT_SCALE_FACTOR still scales them when asked for.
    if (argc != 2 || argv[1][0] == '-') {
        print(stderr, QStringLiteral("Usage: nelo-shots OUTDIR\n\n"
                                     "Saves a PNG of every window, built against the "
                                     "simulated tool and driver, into OUTDIR\n"
                                     "(for example: xvfb-run -a nelo-shots /tmp/shots)."));
        return 2;
    }
    QApplication app(argc, argv);
    initUiResources();

    const QString outName = QString::fromLocal8Bit(argv[1]);
    QDir out(outName);
    if (!out.mkpath(QStringLiteral("."))) {
        print(stderr, QStringLiteral("nelo-shots: cannot create %1").arg(outName));
        return 1;
    }

    Shooter shooter(out);
    shootDetection(shooter);
    shootMain<MainWindow81>(shooter, sim::Family::ThreeChannel, QStringLiteral("main81"));
    shootMain<MainWindow178DH>(shooter, sim::Family::TwoChannel, QStringLiteral("main178DH"));
    shootMain<MainWindow86>(shooter, sim::Family::SingleChannel, QStringLiteral("main86"));
    shootAddon(shooter);
    shootReport(shooter);
    shootFirmware<windowBL81>(shooter, sim::Family::ThreeChannel, QStringLiteral("bl81"));
    shootFirmware<windowBL86>(shooter, sim::Family::SingleChannel, QStringLiteral("bl86"));
    shootLog(shooter);

    if (!shooter.failures().isEmpty()) {
        print(stderr, QStringLiteral("nelo-shots: %1 written, %2 failed")
                          .arg(shooter.written())
                          .arg(shooter.failures().size()));
        return 1;
    }
    print(stdout, QStringLiteral("%1 PNGs in %2").arg(shooter.written()).arg(out.absolutePath()));
    return 0;
}
