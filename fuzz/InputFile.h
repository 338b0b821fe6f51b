#pragma once
// The fuzz input written to a file of the given name, for targets whose code under
// test reads files. Kept in memory where the machine has /dev/shm: the target is the
// parser, not the disk.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

inline QString writeInputFile(const QString &name, const unsigned char *data, size_t size)
{
    static QTemporaryDir dir((QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath())
                             + QStringLiteral("/esp-fuzz-XXXXXX"));
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    return path;
}
