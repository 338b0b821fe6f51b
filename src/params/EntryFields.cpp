#include "params/EntryFields.h"

#include "link/ModbusLink.h"
#include "params/Conversions.h"

#include <QCoreApplication>
#include <algorithm>
#include <limits>

namespace {

QString text(const char *source)
{
    return QCoreApplication::translate("EntryFields", source);
}

constexpr qint64 WordMax = 0xFFFF;

[[noreturn]] void outOfRange(const QString &low, const QString &high)
{
    throw ERangeError(text("输入值超出范围，允许范围 %1 ~ %2").arg(low, high));
}

// The rpm range whose counts fit 32 bits at scale k: the largest magnitude in each
// direction, found from the exact quotient and nudged across the rounding.
std::pair<qint64, qint64> rpmRange(quint16 k)
{
    constexpr qint64 lowest = std::numeric_limits<qint32>::min();
    constexpr qint64 highest = std::numeric_limits<qint32>::max();
    const qint64 perRpm = 4 * static_cast<qint64>(k); // only called for k > 15: smaller scales fit every rpm
    qint64 high = std::min(highest, highest * 60 / perRpm);
    while (high < highest && fitsCount(RpmToCountExact(static_cast<qint32>(high + 1), k)))
        ++high;
    while (!fitsCount(RpmToCountExact(static_cast<qint32>(high), k)))
        --high;
    qint64 low = std::max(lowest, lowest * 60 / perRpm);
    while (low > lowest && fitsCount(RpmToCountExact(static_cast<qint32>(low - 1), k)))
        --low;
    while (!fitsCount(RpmToCountExact(static_cast<qint32>(low), k)))
        ++low;
    return {low, high};
}

} // namespace

// clang-format off
const std::array<EntryField, 11> EntryFields = {{
    {"Cp",         RegCurrentGain,       EntryKind::Integer,    false},
    {"Ci",         RegCurrentIntegral,   EntryKind::Integer,    false},
    {"Vp",         RegSpeedGain,         EntryKind::Integer,    false},
    {"Vi",         RegSpeedIntegral,     EntryKind::Integer,    false},
    {"Iit",        RegI2tTime,           EntryKind::Integer,    false},
    {"Ic",         RegContinuousCurrent, EntryKind::Hundredths, true},
    {"Ip",         RegPeakCurrent,       EntryKind::Hundredths, true},
    {"VelAccTime", RegAccelTime,         EntryKind::Hundredths, false},
    {"VelDecTime", RegDecelTime,         EntryKind::Hundredths, false},
    {"MaxVelLit",  RegSpeedLimit,        EntryKind::Speed,      false},
    {"StopVel",    RegThresholdSpeed,    EntryKind::Speed,      false},
}};
// clang-format on

const EntryField *entryField(const QString &name)
{
    for (const EntryField &field : EntryFields) {
        if (name == QLatin1String(field.name))
            return &field;
    }
    return nullptr;
}

bool IntegerKeyFilter(char16_t key)
{
    return key == 8 || key == 13 || (key >= u'0' && key <= u'9');
}

bool DecimalKeyFilter(char16_t key)
{
    return IntegerKeyFilter(key) || key == u'.';
}

EntryKeyFilter keyFilterOf(const EntryField &field)
{
    return field.kind == EntryKind::Hundredths ? DecimalKeyFilter : IntegerKeyFilter;
}

std::optional<CurrentLimit> currentLimit(quint16 reg, quint8 limitClass)
{
    if (reg != RegContinuousCurrent && reg != RegPeakCurrent)
        return std::nullopt;
    switch (limitClass) {
    case 0x00:
    case 0x02:
    case 0x04:
        return CurrentLimit{1000, text("最大保护电流10A")};
    case 0x01:
    case 0x03:
    case 0x05:
        // Both currents of these drives are protected at 20 A.
        return CurrentLimit{2000, text("最大保护电流20A")};
    default:
        return std::nullopt;
    }
}

EntryValue entryValue(const EntryField &field, const QString &typed, const ParameterImage &image)
{
    EntryValue value;
    switch (field.kind) {
    case EntryKind::Integer: {
        const qint32 number = StrToInt(typed);
        if (number < 0 || number > WordMax)
            outOfRange(QStringLiteral("0"), IntegerForm(WordMax));
        value.word = static_cast<quint16>(number);
        break;
    }
    case EntryKind::Hundredths: {
        const qint64 hundredths = StrToHundredths(typed);
        if (hundredths < 0 || hundredths > WordMax)
            outOfRange(HundredthsForm(0), HundredthsForm(WordMax));
        value.word = static_cast<quint16>(hundredths);
        break;
    }
    case EntryKind::Speed: {
        const qint32 rpm = StrToInt(typed);
        const quint16 k = image.speedScale();
        const qint64 count = RpmToCountExact(rpm, k);
        if (!fitsCount(count)) {
            const auto [low, high] = rpmRange(k);
            outOfRange(IntegerForm(low), IntegerForm(high));
        }
        value.count = static_cast<qint32>(count);
        return value;
    }
    }
    if (field.classLimited) {
        const auto limit = currentLimit(field.reg, image.currentLimitClass());
        if (limit && value.word > limit->limit) {
            value.word = limit->limit;
            value.limitMessage = limit->message;
        }
    }
    return value;
}

void writeEntryField(ModbusLink &link, const EntryField &field, const QString &typed)
{
    const EntryValue value = entryValue(field, typed, link.image());
    if (value.limitMessage)
        link.window().showMessage(*value.limitMessage);
    if (field.kind == EntryKind::Speed) {
        link.writeCount(field.reg, value.count);
        link.StageLong(field.reg, value.count);
    } else {
        link.ModbusSetSigReg(field.reg, static_cast<qint16>(value.word));
        link.StageWord(field.reg, value.word);
    }
}
