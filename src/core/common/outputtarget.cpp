#include "core/common/outputtarget.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>

namespace OutputTarget {

QString refusal(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isFile())
        return QString();
    if (info.isDir())
        return path + QCoreApplication::translate("OutputTarget", ": is a directory");
    return path + QCoreApplication::translate("OutputTarget", ": not a regular file");
}

QString writeProblem(const QString &path)
{
    const QString refused = refusal(path);
    if (!refused.isEmpty())
        return refused;
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        return path + QCoreApplication::translate("OutputTarget", ": no such folder");
    // A file made beside the target and thrown away again, as the real write
    // will make one: the folder's rights and the disk answer for themselves.
    QSaveFile probe(path);
    if (!probe.open(QIODevice::WriteOnly))
        return path + QStringLiteral(": ") + probe.errorString();
    probe.cancelWriting();
    probe.commit();
    return QString();
}

} // namespace OutputTarget
