#include "params/ReadBack.h"

#include "params/Conversions.h"

#include <QCoreApplication>

namespace {
using K = DisplayKind;
} // namespace

QString displayText(const ParameterImage &image, const WindowField &row)
{
    const QString suffix = QString::fromUtf8(row.suffix);
    switch (row.kind) {
    case K::Integer:
        return IntegerForm(image.word(row.reg));
    case K::Hundredths:
        return HundredthsForm(image.word(row.reg)) + suffix;
    case K::SignedHundredths:
        return HundredthsForm(image.signedWord(row.reg)) + suffix;
    case K::Speed:
        return SpeedForm(image.count(row.reg), image.speedScale());
    case K::Duty:
        return DutyForm(image.word(row.reg));
    case K::MultiSpeedBits:
        return BitDigits(image.word(row.reg), 5, 3);
    case K::HallBits:
        return BitDigits(image.word(row.reg), 2, 0);
    default:
        return QString();
    }
}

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
    if (lastReadSupported)
        DisplayValid = true;
    return lastReadSupported;
}
