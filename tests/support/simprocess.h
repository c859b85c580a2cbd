#pragma once
// nelo-simpty beside an end-to-end test: started, its device path read, and
// stopped again. Header-only and Qt Core only.

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace SimProcess {

// Starts the simulator at `program` and returns the first line it prints (the
// pseudo-terminal's path; with several ports the first of them), or an empty
// string when it did not start or printed nothing within 5 s. The caller
// chooses the process's channel mode beforehand.
inline QString start(QProcess &process, const QString &program, const QStringList &args)
{
    process.setProgram(program);
    process.setArguments(args);
    process.start();
    if (!process.waitForStarted(5000))
        return QString();
    QElapsedTimer waited;
    waited.start();
    while (!process.canReadLine() && waited.elapsed() < 5000)
        process.waitForReadyRead(100);
    return QString::fromLocal8Bit(process.readLine()).trimmed();
}

// Ends the process: SIGTERM first, SIGKILL when it does not go within 3 s.
inline void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace SimProcess
