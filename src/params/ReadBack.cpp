#include "params/ReadBack.h"

#include "link/WindowServices.h"
#include "params/Conversions.h"

#include <QCoreApplication>

namespace {
using K = DisplayKind;

QString text(const char *source)
{
    return QCoreApplication::translate("ReadBack", source);
}

constexpr quint16 DisplayedSpeedScale = 1000;
} // namespace

// clang-format off
const std::array<DisplayRow, 25> DisplayRows = {{
    {"Cp",          RegCurrentGain,        K::Integer,          ""},
    {"Ci",          RegCurrentIntegral,    K::Integer,          ""},
    {"Vp",          RegSpeedGain,          K::Integer,          ""},
    {"Vi",          RegSpeedIntegral,      K::Integer,          ""},
    {"Ip",          RegPeakCurrent,        K::Hundredths,       ""},
    {"Ic",          RegContinuousCurrent,  K::Hundredths,       ""},
    {"Iit",         RegI2tTime,            K::Integer,          ""},
    {"VelAccTime",  RegAccelTime,          K::Hundredths,       ""},
    {"VelDecTime",  RegDecelTime,          K::Hundredths,       ""},
    {"MaxVelLit",   RegSpeedLimit,         K::Speed,            ""},
    {"StopVel",     RegThresholdSpeed,     K::Speed,            ""},
    {"Vbus",        RegBusVoltage,         K::Hundredths,       " V"},
    {"VelCmd",      RegSpeedCommand,       K::Speed,            ""},
    {"ActVel",      RegSpeedActual,        K::Speed,            ""},
    {"ExAnlInput",  RegAnalogInputVoltage, K::Hundredths,       " V"},
    {"PWM_input",   RegPwmDuty,            K::Duty,             ""},
    {"ComboBox4",   RegInputMode,          K::ModeSelector,     ""},
    {"HallPolar",   RegMotorConfig,        K::HallArrangement,  ""},
    {"PolePairNum", RegMotorConfig,        K::PolePairs,        ""},
    {"",            RegAlarm,              K::Alarms,           ""},
    {"Label56",     RegFeedbackCurrent,    K::SignedHundredths, " A"},
    {"",            RegSignalPolarity,     K::Polarity,         ""},
    {"",            RegInputState,         K::InputLevels,      ""},
    {"Label28",     RegInputState,         K::MultiSpeedBits,   ""},
    {"Label27",     RegHallState,          K::HallBits,         ""},
}};

const std::array<AlarmRow, 7> AlarmRows = {{
    {0, "Label37", "Shape1"}, // short circuit
    {1, "Label38", "Shape2"}, // hall value
    {2, "Label39", "Shape3"}, // hall phase
    {3, "Label40", "Shape4"}, // over-current
    {4, "Label41", "Shape5"}, // bus under-voltage
    {5, "Label42", "Shape6"}, // bus over-voltage
    {6, "Label54", "Shape8"}, // software disable
}};

const std::array<LevelRow, 3> LevelRows = {{
    {0, "Label12"}, // enable
    {1, "Label26"}, // brake
    {2, "Label25"}, // direction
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

QString alarmText(bool active)
{
    return active ? text("是") : text("否");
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

bool ReadBack::acceptFullRead(ParameterImage &image, WindowServices &window)
{
    // Speeds are shown at the tool's own scale, never the drive's.
    image.setWord(RegSpeedScale, DisplayedSpeedScale);
    for (const QString &line : identityLogLines(image))
        window.logLine(line);
    if (!isSupportedDriveType(image.word(RegDriveType)))
        return false;
    DisplayValid = true;
    return true;
}
