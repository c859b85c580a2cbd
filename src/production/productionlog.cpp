#include "production/productionlog.h"

#include "core/common/outputtarget.h"
#include "production/recorddatabase.h"

#include <QFileInfo>
#include <QMutexLocker>

#include <cerrno>
#include <cstring>

ProductionLog::ProductionLog(SyncToDisk sync) : m_sync(std::move(sync)) {}

QStringList ProductionLog::header()
{
    return RecordColumns::logHeader();
}

QStringList ProductionLog::fields(const ProductionRow &row)
{
    RecordRow r;
    r.copyFields(row);
    r.time = row.time;
    r.result = RecordResults::text(row.result);
    r.operatorName = row.operatorName;
    r.workOrder = row.workOrder;
    r.firmwareChecksum = row.firmwareChecksum;
    return RecordColumns::logFields(r);
}

QString ProductionLog::path() const
{
    return QFileInfo(m_file.fileName()).absoluteFilePath();
}

bool ProductionLog::check(const QString &path, QString *error)
{
    const QFileInfo info(path);
    *error = OutputTarget::refusal(path);
    if (!error->isEmpty())
        return false;
    const QString cannot = path + QStringLiteral(": cannot open the log for writing: ");
    if (info.exists()) {
        // Opening for appending neither makes nor changes the file.
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            return true;
        *error = cannot + file.errorString();
        return false;
    }
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir())
        *error = cannot + QStringLiteral("no such folder");
    else if (!folder.isWritable())
        *error = cannot + QStringLiteral("the folder takes no new file");
    return error->isEmpty();
}

bool ProductionLog::open(const QString &path, QString *error)
{
    QMutexLocker lock(&m_mutex);
    // Opening a FIFO waits for a reader for good, and a device is no record
    // that stays: only a regular file, or a new one, takes the rows.
    const QString refused = OutputTarget::refusal(path);
    if (!refused.isEmpty()) {
        *error = refused;
        return false;
    }
    m_file.setFileName(path);
    // Unbuffered: what write() took is in the file, and nothing is left in a
    // buffer to come out later, after a failure.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        *error = path + QStringLiteral(": cannot open the log for writing: ")
                 + m_file.errorString();
        return false;
    }
    // An empty write still proves that the file takes bytes and syncs.
    const QByteArray head = m_file.size() == 0
                                ? (RecordColumns::csvLine(header()) + QLatin1Char('\n')).toUtf8()
                                : QByteArray();
    return writeDurably(head, error);
}

bool ProductionLog::append(const ProductionRow &row, QString *error)
{
    QMutexLocker lock(&m_mutex);
    return writeDurably((RecordColumns::csvLine(fields(row)) + QLatin1Char('\n')).toUtf8(), error);
}

bool ProductionLog::writeDurably(const QByteArray &bytes, QString *error)
{
    const qint64 before = m_file.size();
    if (!m_broken && m_file.write(bytes) == bytes.size() && m_file.flush()
        && (!m_sync || m_sync(m_file)))
        return true;
    const int code = errno;
    m_broken = true;
    // The file engine leaves some failures (a full disk, a size limit)
    // without a text of its own.
    const QString reason = m_file.error() == QFileDevice::NoError || code != 0
                               ? QString::fromLocal8Bit(std::strerror(code))
                               : m_file.errorString();
    *error = m_file.fileName() + QStringLiteral(": cannot write the log: ") + reason;
    // A row cut off halfway would be read as a driver's record; take back
    // what part of it reached the file.
    if (m_file.size() > before)
        m_file.resize(before);
    return false;
}
