#include "commands/ParameterRows.h"

#include "modes/InputModes.h"
#include "modes/ModeEntries.h"
#include "params/Conversions.h"
#include "params/ReadBack.h"
#include "params/SettingCombos.h"
#include "params/SignalNames.h"
#include "params/WindowFields.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>

namespace {

// Every caption is marked in full where it stands: the translation tools read the
// source as it is written and expand no macro of ours.
using V = RowValue;

constexpr bool Setting = true;
constexpr bool Reported = false;

// The polarity combos' items, by bit: the texts the combos show (context TForm1, so
// one translation serves both).
const char *const PolarityItems[3][2] = {
    {QT_TRANSLATE_NOOP("TForm1", "高电平有效"), QT_TRANSLATE_NOOP("TForm1", "低电平有效")},
    {QT_TRANSLATE_NOOP("TForm1", "低电平刹车"), QT_TRANSLATE_NOOP("TForm1", "高电平刹车")},
    {QT_TRANSLATE_NOOP("TForm1", "低电平正转"), QT_TRANSLATE_NOOP("TForm1", "高电平正转")},
};

const char *const PolePairItems[PolePairCodes.size()] = {
    QT_TRANSLATE_NOOP("TForm1", "1对极"), QT_TRANSLATE_NOOP("TForm1", "2对极"),  QT_TRANSLATE_NOOP("TForm1", "3对极"),
    QT_TRANSLATE_NOOP("TForm1", "4对极"), QT_TRANSLATE_NOOP("TForm1", "5对极"),  QT_TRANSLATE_NOOP("TForm1", "6对极"),
    QT_TRANSLATE_NOOP("TForm1", "8对极"), QT_TRANSLATE_NOOP("TForm1", "10对极"), QT_TRANSLATE_NOOP("TForm1", "15对极"),
    QT_TRANSLATE_NOOP("TForm1", "50对极"),
};

const char *const SegmentItems[2] = {QT_TRANSLATE_NOOP("TForm5", "等于"),
                                     QT_TRANSLATE_NOOP("TForm5", "模拟量输入对应最高等于")};

QString text(const char *context, const char *source) { return QCoreApplication::translate(context, source); }
QString rowsText(const char *source) { return text("ParameterRows", source); }

// A value the windows have no item for: its code, so nothing is hidden.
QString noItem(int code) { return rowsText(QT_TRANSLATE_NOOP("ParameterRows", "未定义（%1）")).arg(code); }

QString inputModeName(quint8 code)
{
    for (const InputMode &mode : InputModeTable)
        if (mode.code == code)
            return text("InputModes", mode.name);
    return noItem(code);
}

quint16 rowMask(const ParameterRow &row)
{
    switch (row.value) {
    case V::Polarity:
    case V::InputLevel:
        return static_cast<quint16>(1u << row.bit);
    case V::MultiSpeedLevels:
        return 0x38;
    case V::HallBits:
        return 0x07;
    case V::HallArrangement:
        return 0xFF00;
    case V::PolePairs:
    case V::InputMode:
        return 0x00FF;
    default:
        return 0xFFFF;
    }
}

} // namespace

// clang-format off
const std::vector<ParameterRow> ParameterRows = {
    {RegCommand,            1, QT_TRANSLATE_NOOP("ParameterRows", "驱动器标识"),           "",    V::Identity,         0, Reported},
    {RegCurrentGain,        1, QT_TRANSLATE_NOOP("ParameterRows", "电流增益"),             "",    V::Integer,          0, Setting},
    {RegCurrentIntegral,    1, QT_TRANSLATE_NOOP("ParameterRows", "电流积分"),             "",    V::Integer,          0, Setting},
    {RegPeakCurrent,        1, QT_TRANSLATE_NOOP("ParameterRows", "峰值电流"),             "A",   V::Hundredths,       0, Setting},
    {RegContinuousCurrent,  1, QT_TRANSLATE_NOOP("ParameterRows", "持续电流"),             "A",   V::Hundredths,       0, Setting},
    {RegI2tTime,            1, QT_TRANSLATE_NOOP("ParameterRows", "IIT时间"),              "ms",  V::Integer,          0, Setting},
    {RegFeedbackCurrent,    1, QT_TRANSLATE_NOOP("ParameterRows", "反馈电流"),             "A",   V::SignedHundredths, 0, Reported},
    {RegBusVoltage,         1, QT_TRANSLATE_NOOP("ParameterRows", "电源电压"),             "V",   V::Hundredths,       0, Reported},
    {RegSpeedGain,          1, QT_TRANSLATE_NOOP("ParameterRows", "速度比例"),             "",    V::Integer,          0, Setting},
    {RegSpeedIntegral,      1, QT_TRANSLATE_NOOP("ParameterRows", "速度积分"),             "",    V::Integer,          0, Setting},
    {RegSpeedCommand,       2, QT_TRANSLATE_NOOP("ParameterRows", "给定速度"),             "rpm", V::Speed,            0, Reported},
    {RegSpeedActual,        2, QT_TRANSLATE_NOOP("ParameterRows", "反馈速度"),             "rpm", V::Speed,            0, Reported},
    {RegHallState,          1, QT_TRANSLATE_NOOP("ParameterRows", "霍尔信号"),             "",    V::HallBits,         0, Reported},
    {RegDriveType,          1, QT_TRANSLATE_NOOP("ParameterRows", "驱动器类型"),           "",    V::Hex,              0, Reported},
    {RegAlarm,              1, QT_TRANSLATE_NOOP("ParameterRows", "报警信息"),             "",    V::Alarms,           0, Reported},
    {RegAnalogFullSpeed,    2, QT_TRANSLATE_NOOP("ParameterRows", "模拟输入5V对应速度"),   "rpm", V::Speed,            0, Setting},
    {RegInternalSpeed,      2, QT_TRANSLATE_NOOP("ParameterRows", "内部给定速度"),         "rpm", V::Speed,            0, Setting},
    {RegMotorConfig,        1, QT_TRANSLATE_NOOP("ParameterRows", "霍尔传感器"),           "",    V::HallArrangement,  0, Setting},
    {RegMotorConfig,        1, QT_TRANSLATE_NOOP("ParameterRows", "电机极对数"),           "",    V::PolePairs,        0, Setting},
    {RegInputMode,          1, QT_TRANSLATE_NOOP("ParameterRows", "输入选择"),             "",    V::InputMode,        0, Setting},
    {RegSpeedLimit,         2, QT_TRANSLATE_NOOP("ParameterRows", "速度限制"),             "rpm", V::Speed,            0, Setting},
    {RegAccelTime,          1, QT_TRANSLATE_NOOP("ParameterRows", "加速时间"),             "s",   V::Hundredths,       0, Setting},
    {RegDecelTime,          1, QT_TRANSLATE_NOOP("ParameterRows", "减速时间"),             "s",   V::Hundredths,       0, Setting},
    {0x801B,                1, QT_TRANSLATE_NOOP("ParameterRows", "保留"),                 "",    V::Integer,          0, Setting},
    {0x801C,                1, QT_TRANSLATE_NOOP("ParameterRows", "保留"),                 "",    V::Integer,          0, Setting},
    {0x801D,                1, QT_TRANSLATE_NOOP("ParameterRows", "保留"),                 "",    V::Integer,          0, Setting},
    {0x801E,                1, QT_TRANSLATE_NOOP("ParameterRows", "保留"),                 "",    V::Integer,          0, Setting},
    {0x801F,                1, QT_TRANSLATE_NOOP("ParameterRows", "保留"),                 "",    V::Integer,          0, Setting},
    {0x8020,                1, QT_TRANSLATE_NOOP("ParameterRows", "保留"),                 "",    V::Integer,          0, Setting},
    {0x8021,                1, QT_TRANSLATE_NOOP("ParameterRows", "保留"),                 "",    V::Integer,          0, Setting},
    {0x8022,                1, QT_TRANSLATE_NOOP("ParameterRows", "保留"),                 "",    V::Integer,          0, Setting},
    {RegHeartbeat,          1, QT_TRANSLATE_NOOP("ParameterRows", "心跳时间"),             "ms",  V::Integer,          0, Setting},
    {RegInternalTorque,     1, QT_TRANSLATE_NOOP("ParameterRows", "内部给定力矩电流"),     "A",   V::SignedHundredths, 0, Setting},
    {RegAnalogFullTorque,   1, QT_TRANSLATE_NOOP("ParameterRows", "模拟输入5V对应力矩电流"), "A", V::SignedHundredths, 0, Setting},
    {RegAnalogInputVoltage, 1, QT_TRANSLATE_NOOP("ParameterRows", "模拟输入电压"),         "V",   V::Hundredths,       0, Reported},
    {RegInputState,         1, QT_TRANSLATE_NOOP("ParameterRows", "使能信号"),             "",    V::InputLevel,       0, Reported},
    {RegInputState,         1, QT_TRANSLATE_NOOP("ParameterRows", "刹车信号"),             "",    V::InputLevel,       1, Reported},
    {RegInputState,         1, QT_TRANSLATE_NOOP("ParameterRows", "方向信号"),             "",    V::InputLevel,       2, Reported},
    {RegInputState,         1, QT_TRANSLATE_NOOP("ParameterRows", "多段速输入"),           "",    V::MultiSpeedLevels, 0, Reported},
    {RegSignalPolarity,     1, QT_TRANSLATE_NOOP("ParameterRows", "使能信号极性"),         "",    V::Polarity,         0, Setting},
    {RegSignalPolarity,     1, QT_TRANSLATE_NOOP("ParameterRows", "刹车信号极性"),         "",    V::Polarity,         1, Setting},
    {RegSignalPolarity,     1, QT_TRANSLATE_NOOP("ParameterRows", "方向信号极性"),         "",    V::Polarity,         2, Setting},
    {RegThresholdSpeed,     2, QT_TRANSLATE_NOOP("ParameterRows", "门限速度"),             "rpm", V::Speed,            0, Setting},
    {RegPwmFullTorque,      1, QT_TRANSLATE_NOOP("ParameterRows", "PWM占空比100%对应力矩电流"), "A", V::SignedHundredths, 0, Setting},
    {RegPwmDuty,            1, QT_TRANSLATE_NOOP("ParameterRows", "PWM输入占空比"),        "%",   V::Duty,             0, Reported},
    {RegPwmFullSpeed,       2, QT_TRANSLATE_NOOP("ParameterRows", "PWM占空比100%对应速度"), "rpm", V::Speed,           0, Setting},
    {RegRevision,           1, QT_TRANSLATE_NOOP("ParameterRows", "版本"),                 "",    V::Hex,              0, Reported},
    {RegSegmentSource,      1, QT_TRANSLATE_NOOP("ParameterRows", "多段速来源"),           "",    V::SegmentSources,   0, Setting},
    {segmentSpeedRegister(0), 2, QT_TRANSLATE_NOOP("ParameterRows", "第0段速"),            "rpm", V::Speed,            0, Setting},
    {segmentSpeedRegister(1), 2, QT_TRANSLATE_NOOP("ParameterRows", "第1段速"),            "rpm", V::Speed,            0, Setting},
    {segmentSpeedRegister(2), 2, QT_TRANSLATE_NOOP("ParameterRows", "第2段速"),            "rpm", V::Speed,            0, Setting},
    {segmentSpeedRegister(3), 2, QT_TRANSLATE_NOOP("ParameterRows", "第3段速"),            "rpm", V::Speed,            0, Setting},
    {segmentSpeedRegister(4), 2, QT_TRANSLATE_NOOP("ParameterRows", "第4段速"),            "rpm", V::Speed,            0, Setting},
    {segmentSpeedRegister(5), 2, QT_TRANSLATE_NOOP("ParameterRows", "第5段速"),            "rpm", V::Speed,            0, Setting},
    {segmentSpeedRegister(6), 2, QT_TRANSLATE_NOOP("ParameterRows", "第6段速"),            "rpm", V::Speed,            0, Setting},
    {segmentSpeedRegister(7), 2, QT_TRANSLATE_NOOP("ParameterRows", "第7段速"),            "rpm", V::Speed,            0, Setting},
};
// clang-format on

bool downloadWrites(const ParameterRow &row)
{
    for (int i = 0; i < row.words; ++i) {
        const RegisterInfo *info = registerInfo(static_cast<quint16>(row.reg + i));
        if (info && info->download)
            return true;
    }
    return false;
}

bool onMainWindow(const ParameterRow &row)
{
    return std::any_of(WindowFields.begin(), WindowFields.end(), [&row](const WindowField &field) {
        return field.reg < row.reg + row.words && row.reg < field.reg + wordsOf(field);
    });
}

QString rowCaption(const ParameterRow &row) { return rowsText(row.caption); }
const char *polarityItemSource(int bit, int item) { return PolarityItems[bit][item]; }
QString rowUnit(const ParameterRow &row) { return QString::fromLatin1(row.unit); }

quint16 shownSpeedScale(const ParameterImage &image)
{
    return image.speedScale() != 0 ? image.speedScale() : quint16(1000);
}

QString rowText(const ParameterRow &row, const ParameterImage &image, quint16 k)
{
    const quint16 word = image.word(row.reg);
    switch (row.value) {
    case V::Integer:
        return IntegerForm(word);
    case V::Hundredths:
        return HundredthsForm(word);
    case V::SignedHundredths:
        return HundredthsForm(image.signedWord(row.reg));
    case V::Speed:
        return k == 0 ? IntegerForm(image.count(row.reg)) : SpeedForm(image.count(row.reg), k);
    case V::Duty:
        return DutyForm(word);
    case V::Identity:
        return rowsText(QT_TRANSLATE_NOOP("ParameterRows", "电流等级 %1，标识字 %2")).arg(image.currentLimitClass()).arg(HexForm(word));
    case V::Hex:
        return HexForm(word);
    case V::HallBits:
        return BitDigits(word, 2, 0);
    case V::MultiSpeedLevels:
        return BitDigits(word, 5, 3);
    case V::InputLevel:
        return levelText((word >> row.bit) & 1);
    case V::Alarms: {
        QStringList active;
        for (int bit = 0; bit < AlarmBits; ++bit)
            if ((word >> bit) & 1)
                active << alarmName(bit);
        return active.isEmpty() ? rowsText(QT_TRANSLATE_NOOP("ParameterRows", "无"))
                                 : active.join(rowsText(QT_TRANSLATE_NOOP("ParameterRows", "、")));
    }
    case V::Polarity:
        return text("TForm1", PolarityItems[row.bit][(word >> row.bit) & 1]);
    case V::HallArrangement: {
        const int item = hallItemOf(word);
        return item < 0 ? noItem(word >> 8) : QStringList{QStringLiteral("Deg_120"), QStringLiteral("Deg_240")}[item];
    }
    case V::PolePairs: {
        const int item = polePairItemOf(word);
        return item < 0 ? noItem(word & 0xFF) : text("TForm1", PolePairItems[item]);
    }
    case V::InputMode:
        return inputModeName(static_cast<quint8>(word & 0xFF));
    case V::SegmentSources: {
        QStringList segments;
        for (int n = 0; n < SegmentCount; ++n) {
            const int item = segmentSourceItem(word, n);
            segments << rowsText(QT_TRANSLATE_NOOP("ParameterRows", "第%1段：%2"))
                            .arg(n)
                            .arg(item < 0 ? text("TForm5", "保留") : text("TForm5", SegmentItems[item]));
        }
        return segments.join(rowsText(QT_TRANSLATE_NOOP("ParameterRows", "；")));
    }
    }
    return IntegerForm(word);
}

QString rowTextWithUnit(const ParameterRow &row, const ParameterImage &image, quint16 k)
{
    const QString value = rowText(row, image, k);
    const QString unit = rowUnit(row);
    return unit.isEmpty() || value.endsWith(unit) ? value : value + QLatin1Char(' ') + unit;
}

bool rowDiffers(const ParameterRow &row, const ParameterImage &a, const ParameterImage &b)
{
    if (row.words == 2)
        return a.count(row.reg) != b.count(row.reg);
    const quint16 mask = rowMask(row);
    return (a.word(row.reg) & mask) != (b.word(row.reg) & mask);
}
