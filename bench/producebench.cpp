// Measures the production line's stations side by side: `nelo-cli produce`
// flashing a full three-channel image (47,104 bytes) and applying a profile,
// first with one station, then with four, each on its own pseudo-terminal of
// one nelo-simpty. Every station has its own link and thread, so four should
// take about as long as one: prints both wall times and their ratio.

#include "simptyprocess.h"
#include "support/hextext.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// The whole three-channel application window, with an information area of
// layout 10 that gives its size.
QByteArray fullImageHex()
{
    const int size = 47104;
    return HexText::file(HexText::pattern(size), 0x08004000, HexText::infoArea(size, 10));
}

struct Run
{
    qint64 ms = 0;
    int exitCode = -1;
    QByteArray output;
};

// One produce run over `ports`, one driver per station.
Run produce(const QString &dir, const QStringList &ports)
{
    QStringList args{"produce", "--profile", "configNELO_R3C.ini", "--firmware", "fw.hex",
                     "--log", "bench.csv", "--count", QString::number(ports.size())};
    for (const QString &port : ports)
        args << "--port" << port;
    QProcess cli;
    cli.setWorkingDirectory(dir);
    cli.setProgram(QCoreApplication::applicationDirPath() + "/../apps/nelo-cli");
    cli.setArguments(args);
    cli.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    cli.start();
    Run run;
    if (!cli.waitForFinished(600000))
        cli.kill();
    run.ms = t.elapsed();
    run.exitCode = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    run.output = cli.readAllStandardOutput();
    return run;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    QTemporaryDir dir;
    if (!dir.isValid() || !writeFile(dir.filePath("fw.hex"), fullImageHex())
        || !writeFile(dir.filePath("configNELO_R3C.ini"),
                      "[General]\nAddressMode=1\nDALIBusPower=1\nCurrentProgrammingChannel=0\n"
                      "CurrentProgrammingValue=1400\nOTPTriggerPoint=95\nCurrentDimLevel=200\n"
                      "NTCType=1\nChannelState=7\n")) {
        out << "cannot write the benchmark's files\n";
        return 1;
    }

    QProcess simulator;
    QStringList ports{startSimPty(simulator, {"--family", "r3c", "--ports", "4"})};
    while (!ports.first().isEmpty() && ports.size() < 4) {
        if (!simulator.canReadLine() && !simulator.waitForReadyRead(5000))
            break;
        ports.append(QString::fromLocal8Bit(simulator.readLine()).trimmed());
    }
    if (ports.size() < 4 || ports.first().isEmpty()) {
        out << "cannot start nelo-simpty with four ports\n";
        return 1;
    }

    const Run one = produce(dir.path(), ports.mid(0, 1));
    out << "one station:   " << one.ms << " ms, exit " << one.exitCode << "\n";
    out.flush();
    const Run four = produce(dir.path(), ports);
    out << "four stations: " << four.ms << " ms, exit " << four.exitCode << "\n";
    out << "ratio four/one: " << QString::number(double(four.ms) / qMax<qint64>(1, one.ms), 'f', 3)
        << " (target at most 1.1)\n";

    simulator.terminate();
    simulator.waitForFinished(3000);
    const bool ok = one.exitCode == 0 && four.exitCode == 0
                    && four.output.contains("total: 4 passed, 0 failed")
                    && one.output.contains("total: 1 passed, 0 failed");
    if (!ok)
        out << "a run did not pass every driver:\n" << one.output << four.output;
    return ok ? 0 : 1;
}
