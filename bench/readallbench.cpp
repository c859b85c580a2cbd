// Measures `nelo-cli read --all` against nelo-simpty on a pseudo-terminal: the
// fast bank reads (one DTR0 load per run) against one addressed read per byte,
// as wall times, their ratio, and whether the two reports are the same.

#include "simptyprocess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextStream>

namespace {

struct Run
{
    qint64 ms = 0;
    int exitCode = -1;
    QByteArray output;
};

// One `read --all` by the command-line program, with extra arguments.
Run readAll(const QString &device, const QStringList &extra)
{
    QProcess cli;
    cli.setProgram(QCoreApplication::applicationDirPath() + "/../apps/nelo-cli");
    cli.setArguments(QStringList{"--port", device, "read", "--all"} + extra);
    cli.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    cli.start();
    Run run;
    if (!cli.waitForFinished(300000))
        cli.kill();
    run.ms = t.elapsed();
    run.exitCode = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    run.output = cli.readAllStandardOutput();
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    QProcess simulator;
    const QString device = startSimPty(simulator);
    if (device.isEmpty()) {
        out << "cannot start nelo-simpty\n";
        return 1;
    }

    const Run addressed = readAll(device, {"--addressed-reads"});
    out << "addressed: " << addressed.ms << " ms, exit " << addressed.exitCode << "\n";
    out.flush();
    const Run fast = readAll(device, {});
    out << "fast:      " << fast.ms << " ms, exit " << fast.exitCode << "\n";
    const bool same = !fast.output.isEmpty() && fast.output == addressed.output;
    out << "ratio fast/addressed: "
        << QString::number(double(fast.ms) / qMax<qint64>(1, addressed.ms), 'f', 3)
        << " (target at most 0.45)\n";
    out << "outputs identical: " << (same ? "yes" : "no") << "\n";

    simulator.terminate();
    simulator.waitForFinished(3000);
    return same && fast.exitCode == 0 && addressed.exitCode == 0 ? 0 : 1;
}
