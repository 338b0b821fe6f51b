// Parameter files of arbitrary content and size. A file of at most 236 bytes lands
// byte for byte over the start of the image and leaves the rest as it was; anything
// longer is refused and leaves the image untouched.
#include "commands/ParameterFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    // In memory where the machine has it: the target is the parser, not the disk.
    static QTemporaryDir dir((QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath())
                               + QStringLiteral("/esp-fuzz-XXXXXX"));
    static const QString path = dir.filePath(QStringLiteral("fuzz.esp"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }

    ParameterImage image;
    for (int i = 0; i < ImageWords; ++i)
        image.setWord(quint16(RegFirst + i), quint16(0xA5A5 ^ i));
    const QByteArray before = image.toFileBytes();

    const QString error = loadParameterFile(image, path);
    const QByteArray after = image.toFileBytes();
    if (size <= size_t(ParameterImage::FileSize)) {
        if (!error.isEmpty() || std::memcmp(after.constData(), data, size) != 0
            || after.mid(int(size)) != before.mid(int(size)))
            std::abort();
    } else if (error.isEmpty() || after != before) {
        std::abort();
    }
    return 0;
}
