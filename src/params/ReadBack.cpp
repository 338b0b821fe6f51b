/*
 * Turns words of a full read into label and log texts, and decides whether the drive's parameters
 * may be displayed.
 */
#include "params/ReadBack.h"

#include "params/Conversions.h"

#include <QCoreApplication>

QString alarmText(bool active)
{
    return active ? QCoreApplication::translate("ReadBack", "是") : QCoreApplication::translate("ReadBack", "否");
}

QString levelText(bool high)
{
    return high ? QStringLiteral("Hi-1") : QStringLiteral("Low-0");
}

QStringList identityLogLines(const ParameterImage &image)
{
    const quint16 identity = image.word(RegCommand);
    // An identity word of 0x1234 gives "2 564": 0x1234 >> 11 is 2, and the low eleven bits are
    // 0x234.
    return {
        QStringLiteral("%1 %2").arg(identity >> 11).arg(identity & 0x7FF),
        HexForm(image.word(RegDriveType)),
        HexForm(image.word(RegRevision)),
    };
}

bool ReadBack::acceptFullRead(ParameterImage &image)
{
    // Speeds are shown at the tool's own scale, never the drive's.
    image.setWord(RegSpeedScale, DisplayedSpeedScale);
    lastReadSupported = isSupportedDriveType(image.word(RegDriveType));
    // Set but never cleared here: a later unsupported read resets only lastReadSupported.
    if (lastReadSupported)
        DisplayValid = true;
    return lastReadSupported;
}
