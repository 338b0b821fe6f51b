#include "params/ReadBack.h"

#include "params/Conversions.h"

#include <QCoreApplication>

namespace {
using K = DisplayKind;
using T = DisplayTarget;

} // namespace

// clang-format off
const std::array<DisplayRow, 25> DisplayRows = {{
    {T::Cp,          RegCurrentGain,        K::Integer,          ""},
    {T::Ci,          RegCurrentIntegral,    K::Integer,          ""},
    {T::Vp,          RegSpeedGain,          K::Integer,          ""},
    {T::Vi,          RegSpeedIntegral,      K::Integer,          ""},
    {T::Ip,          RegPeakCurrent,        K::Hundredths,       ""},
    {T::Ic,          RegContinuousCurrent,  K::Hundredths,       ""},
    {T::Iit,         RegI2tTime,            K::Integer,          ""},
    {T::VelAccTime,  RegAccelTime,          K::Hundredths,       ""},
    {T::VelDecTime,  RegDecelTime,          K::Hundredths,       ""},
    {T::MaxVelLit,   RegSpeedLimit,         K::Speed,            ""},
    {T::StopVel,     RegThresholdSpeed,     K::Speed,            ""},
    {T::Vbus,        RegBusVoltage,         K::Hundredths,       " V"},
    {T::VelCmd,      RegSpeedCommand,       K::Speed,            ""},
    {T::ActVel,      RegSpeedActual,        K::Speed,            ""},
    {T::ExAnlInput,  RegAnalogInputVoltage, K::Hundredths,       " V"},
    {T::PWM_input,   RegPwmDuty,            K::Duty,             ""},
    {T::ComboBox4,   RegInputMode,          K::ModeSelector,     ""},
    {T::HallPolar,   RegMotorConfig,        K::HallArrangement,  ""},
    {T::PolePairNum, RegMotorConfig,        K::PolePairs,        ""},
    {T::Alarms,      RegAlarm,              K::Alarms,           ""},
    {T::Label56,     RegFeedbackCurrent,    K::SignedHundredths, " A"},
    {T::Polarity,    RegSignalPolarity,     K::Polarity,         ""},
    {T::InputLevels, RegInputState,         K::InputLevels,      ""},
    {T::Label28,     RegInputState,         K::MultiSpeedBits,   ""},
    {T::Label27,     RegHallState,          K::HallBits,         ""},
}};

// clang-format on

QString displayText(const ParameterImage &image, const DisplayRow &row)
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

bool isLiveValue(DisplayTarget target)
{
    switch (target) {
    case T::Vbus: case T::VelCmd: case T::ActVel: case T::ExAnlInput: case T::PWM_input:
    case T::Alarms: case T::Label56: case T::InputLevels: case T::Label28: case T::Label27:
        return true;
    default:
        return false;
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
