#pragma once
// The production line's record: one CSV row per driver, on disk before the
// station moves on, from however many stations at once.

#include "production/recordcolumns.h"

#include <QFile>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>

// One driver's row as the station makes it; the log writes its columns in
// the order of the header.
struct ProductionRow : RecordFields
{
    QString time; // ISO 8601, local time with its offset
    QString firmwareChecksum; // of the file flashed; empty without --firmware
    // Stopped: by the operator (Ctrl-C) before it was done, `step` the step
    // it did not begin; Fault: its station's tool or records failed under it.
    RecordResult result = RecordResult::Fail;
    bool passed() const { return result == RecordResult::Pass; }
    QString operatorName;
    QString workOrder;
};

// The log file, appended to across runs. Every call is safe from any thread;
// the rows of several stations never interleave.
class ProductionLog
{
public:
    // Waits until what was written to the file is on its disk. The front
    // gives the system's call; without one the file is only flushed.
    using SyncToDisk = std::function<bool(QFile &)>;
    explicit ProductionLog(SyncToDisk sync = nullptr);

    // Whether open() can take the file, without making it or changing it:
    // a regular file that opens for appending, or a new one in a folder that
    // takes files. False with the reason in *error.
    static bool check(const QString &path, QString *error);
    // Opens the file for appending and writes the header when it is empty,
    // on disk at once, so a log that cannot be written is found before any
    // driver is touched. False with the reason in *error.
    bool open(const QString &path, QString *error);
    // Writes the row and waits until it is on disk. False (with the reason in
    // *error) when it is not; the log is then broken and every later append
    // fails too.
    bool append(const ProductionRow &row, QString *error);

    // The file's absolute name.
    QString path() const;

    static QStringList header();
    static QStringList fields(const ProductionRow &row);

private:
    bool writeDurably(const QByteArray &bytes, QString *error);

    SyncToDisk m_sync;
    QMutex m_mutex;
    QFile m_file;
    bool m_broken = false;
};
