// isp.ini of arbitrary text. Reading it never fails (missing or bad values take
// their defaults), and what the program writes back at close reads again as the
// same settings at the next start.
#include "settings/SerialSettings.h"

#include "InputFile.h"

#include <QSettings>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    const QString path = writeInputFile(QStringLiteral("isp.ini"), data, size);

    SerialSettings read;
    {
        const QSettings ini(path, ispIniFormat());
        read = readSerialSettings(ini);
    }
    if (!storeSerialSettings(path, read))
        std::abort();
    const QSettings again(path, ispIniFormat());
    const SerialSettings reread = readSerialSettings(again);
    if (reread.comnuber != read.comnuber || reread.bps != read.bps || reread.rtuno != read.rtuno
        || reread.comname != read.comname || (!read.language.isEmpty() && reread.language != read.language))
        std::abort();
    return 0;
}
