#include "params/WholeFile.h"

#include "params/SystemReason.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>

QString outputFileRefusal(const QString &fileName)
{
    // QFileInfo follows links: a link to a regular file is that file, a link to a
    // device is the device, and a dangling link is no new file either.
    const QFileInfo info(fileName);
    if ((!info.exists() && !info.isSymLink()) || info.isFile())
        return {};
    return QCoreApplication::translate("WholeFile", "不是普通文件");
}

QString writeWholeFile(const QByteArray &bytes, const QString &fileName)
{
    if (const QString refusal = outputFileRefusal(fileName); !refusal.isEmpty())
        return refusal;
    QSaveFile file(fileName);
    // Unbuffered, so a short write (disk full, file-size limit) shows in write()'s
    // count: a buffered QSaveFile can lose that error in its final flush and then
    // commit a truncated file over the good one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return systemReason(file);
    if (file.write(bytes) != bytes.size()) {
        const QString reason = systemReason(file);
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return systemReason(file);
    return {};
}
