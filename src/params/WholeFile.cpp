#include "params/WholeFile.h"

#include "params/SystemReason.h"

#include <QSaveFile>

QString writeWholeFile(const QByteArray &bytes, const QString &fileName)
{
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
