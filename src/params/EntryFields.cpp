#include "params/EntryFields.h"

#include "params/Conversions.h"

#include <QCoreApplication>
#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

struct EntryText {
    Q_DECLARE_TR_FUNCTIONS(EntryFields)
};

constexpr qint64 WordMax = 0xFFFF;

[[noreturn]] void outOfRange(const QString &low, const QString &high)
{
    throw ERangeError(EntryText::tr("输入值超出范围，允许范围 %1 ~ %2").arg(low, high));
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
    {Entry::Cp,         RegCurrentGain,       EntryKind::Integer,    false},
    {Entry::Ci,         RegCurrentIntegral,   EntryKind::Integer,    false},
    {Entry::Vp,         RegSpeedGain,         EntryKind::Integer,    false},
    {Entry::Vi,         RegSpeedIntegral,     EntryKind::Integer,    false},
    {Entry::Iit,        RegI2tTime,           EntryKind::Integer,    false},
    {Entry::Ic,         RegContinuousCurrent, EntryKind::Hundredths, true},
    {Entry::Ip,         RegPeakCurrent,       EntryKind::Hundredths, true},
    {Entry::VelAccTime, RegAccelTime,         EntryKind::Hundredths, false},
    {Entry::VelDecTime, RegDecelTime,         EntryKind::Hundredths, false},
    {Entry::MaxVelLit,  RegSpeedLimit,        EntryKind::Speed,      false},
    {Entry::StopVel,    RegThresholdSpeed,    EntryKind::Speed,      false},
}};
// clang-format on

const EntryField &entryField(Entry entry)
{
    const auto it = std::find_if(EntryFields.begin(), EntryFields.end(),
                                 [entry](const EntryField &field) { return field.entry == entry; });
    if (it == EntryFields.end())
        throw std::logic_error("entry field missing from EntryFields");
    return *it;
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
        return CurrentLimit{1000, EntryText::tr("最大保护电流10A")};
    case 0x01:
    case 0x03:
    case 0x05:
        // Both currents of these drives are protected at 20 A.
        return CurrentLimit{2000, EntryText::tr("最大保护电流20A")};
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
