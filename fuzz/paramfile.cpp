// Parameter files of arbitrary content and size. A file of exactly 236 bytes lands
// byte for byte on the image; any other size is refused and leaves the image untouched.
#include "commands/ParameterFile.h"

#include "InputFile.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    const QString path = writeInputFile(QStringLiteral("fuzz.esp"), data, size);

    ParameterImage image;
    for (int i = 0; i < ImageWords; ++i)
        image.setWord(quint16(RegFirst + i), quint16(0xA5A5 ^ i));
    const QByteArray before = image.toFileBytes();

    const QString error = readParameterFile(image, path);
    const QByteArray after = image.toFileBytes();
    if (size == size_t(ParameterImage::FileSize)) {
        if (!error.isEmpty() || std::memcmp(after.constData(), data, size) != 0)
            std::abort();
    } else if (error.isEmpty() || after != before) {
        std::abort();
    }
    return 0;
}
