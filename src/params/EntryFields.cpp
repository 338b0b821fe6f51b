/*
 * Parses typed text into register values and checks them before narrowing to their width.
 * entryValue() picks the conversion by the field's kind; a number that does not fit throws with
 * the allowed range in the message, whereas one above a current limit is lowered to it and comes
 * back with a message.
 */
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
    // At k = 1000 the quotient gives 32212254, whose count 2147483600 fits; the next rpm would
    // need 2147483667, so neither loop moves it.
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
    // An unknown class means that no limit is applied, not that the entry is refused.
    default:
        return std::nullopt;
    }
}

std::pair<qint64, qint64> speedEntryRange(quint16 k)
{
    // At k = 15 a count equals its rpm and below that it is no larger in magnitude, so every
    // 32-bit rpm fits; k = 0 must not reach the division in rpmRange().
    if (k > 15)
        return rpmRange(k);
    return {std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
}

quint16 wordFromInteger(const QString &typed)
{
    const qint32 number = StrToInt(typed);
    if (number < 0 || number > WordMax)
        outOfRange(QStringLiteral("0"), IntegerForm(WordMax));
    return static_cast<quint16>(number);
}

qint32 countFromRpm(const QString &typed, quint16 k)
{
    const qint32 rpm = StrToInt(typed);
    const qint64 count = RpmToCountExact(rpm, k);
    // Failing here implies k > 15, as rpmRange() requires.
    if (!fitsCount(count)) {
        const auto [low, high] = rpmRange(k);
        outOfRange(IntegerForm(low), IntegerForm(high));
    }
    return static_cast<qint32>(count);
}

EntryValue entryValue(const WindowField &field, const QString &typed, const ParameterImage &image)
{
    EntryValue value;
    switch (field.kind) {
    case ValueKind::Integer:
        value.word = wordFromInteger(typed);
        break;
    case ValueKind::Hundredths: {
        const qint64 hundredths = StrToHundredths(typed);
        // Checked before the cast, which would turn 655.36 into 0.
        if (hundredths < 0 || hundredths > WordMax)
            outOfRange(HundredthsForm(0), HundredthsForm(WordMax));
        value.word = static_cast<quint16>(hundredths);
        break;
    }
    case ValueKind::Speed:
        value.count = countFromRpm(typed, image.speedScale());
        // Speed fields use count, not word, and so skip the class limit.
        return value;
    default:
        throw std::logic_error("not an entry field's kind");
    }
    if (field.classLimited) {
        const auto limit = currentLimit(field.reg, image.currentLimitClass());
        // In class 0x00 a typed 12.5 becomes 1250 and is cut to 1000 with a message; exactly 10
        // passes without one.
        if (limit && value.word > limit->limit) {
            value.word = limit->limit;
            value.limitMessage = limit->message;
        }
    }
    return value;
}
