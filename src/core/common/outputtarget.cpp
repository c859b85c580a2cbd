#include "core/common/outputtarget.h"

#include <QCoreApplication>
#include <QFileInfo>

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

} // namespace OutputTarget
