// isp.ini of arbitrary text. Reading it never fails (missing or bad values take
// their defaults), and what the program writes back at close reads again as the
// same settings at the next start.
#include "app/SerialSettings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    // In memory where the machine has it: the target is the parser, not the disk.
    static QTemporaryDir dir((QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath())
                               + QStringLiteral("/esp-fuzz-XXXXXX"));
    static const QString path = dir.filePath(QStringLiteral("isp.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }

    SerialSettings read;
    {
        const QSettings ini(path, QSettings::IniFormat);
        read = readSerialSettings(ini);
    }
    if (!storeSerialSettings(path, read))
        std::abort();
    const QSettings again(path, QSettings::IniFormat);
    const SerialSettings reread = readSerialSettings(again);
    if (reread.comnuber != read.comnuber || reread.bps != read.bps || reread.rtuno != read.rtuno)
        std::abort();
    return 0;
}
