/*
 * Turns what the user types or selects for a mode into the register write that carries it, and
 * register words back into shown text or a selector item. modeFieldWrite picks the conversion by
 * the field's kind; the segment functions work on one register that holds a two-bit source for
 * each segment.
 */
#include "modes/ModeEntries.h"

#include "params/Conversions.h"

#include <QCoreApplication>
#include <limits>

namespace {

struct ModeText {
    Q_DECLARE_TR_FUNCTIONS(ModeEntries)
};

} // namespace

EntryWrite modeFieldWrite(const ParameterImage &image, const ModeField &field, const QString &typed)
{
    switch (field.kind) {
    case ModeField::Speed:
        return speedEntry(image, field.reg, typed);
    case ModeField::Heartbeat:
        return heartbeatEntry(typed);
    case ModeField::Current:
        break;
    }
    return currentEntry(field.reg, typed);
}

void requireSpeedScale(const ParameterImage &image)
{
    if (image.speedScale() == 0)
        throw ReportedError(ModeText::tr("速度换算系数为0，请先读取驱动器参数"));
}

QString shownSpeed(const ParameterImage &image, quint16 reg)
{
    return SpeedForm(image.count(reg), image.speedScale());
}

QString shownCurrent(const ParameterImage &image, quint16 reg)
{
    return HundredthsForm(image.signedWord(reg));
}

bool SignedKeyFilter(char16_t key)
{
    return IntegerKeyFilter(key) || key == u'-';
}

// Speeds and the heartbeat convert as the main window's speed and integer fields do.
EntryWrite speedEntry(const ParameterImage &image, quint16 reg, const QString &typed)
{
    return {EntryWrite::Count, reg, countFromRpm(typed, image.speedScale())};
}

EntryWrite heartbeatEntry(const QString &typed)
{
    return {EntryWrite::Word, RegHeartbeat, wordFromInteger(typed)};
}

EntryWrite currentEntry(quint16 reg, const QString &typed)
{
    const qint64 hundredths = StrToHundredths(typed);
    constexpr qint64 low = std::numeric_limits<qint16>::min();
    constexpr qint64 high = std::numeric_limits<qint16>::max();
    // Checked before the cast to 16 bits, which would otherwise wrap 32768 to -32768.
    if (hundredths < low || hundredths > high)
        throw ERangeError(ModeText::tr("输入值超出范围，允许范围 %1 ~ %2").arg(HundredthsForm(low), HundredthsForm(high)));
    // Negative values travel as two's complement: -150 becomes 65386.
    return {EntryWrite::Word, reg, static_cast<qint32>(static_cast<quint16>(hundredths))};
}

int segmentSourceItem(quint16 word, int segment)
{
    // Word 9 (binary 1001) gives item 1 for segment 0; segment 1 holds 2, which has no item, hence
    // -1.
    const int field = (word >> (2 * segment)) & 3;
    return field <= 1 ? field : -1;
}

quint16 segmentSourceWord(quint16 word, int segment, int item)
{
    // With no selection (-1) the word stays whole, even a field of 2 or 3.
    if (item != 0 && item != 1)
        return word;
    const int shift = 2 * segment;
    // Word 9, segment 1, item 1: clearing bits 2 and 3 leaves 1, then adding 4 gives 5.
    word = static_cast<quint16>(word & ~(3u << shift));
    return static_cast<quint16>(word | (static_cast<unsigned>(item) << shift));
}

EntryWrite segmentSourceEntry(const ParameterImage &image, int segment, int item)
{
    // The other segments' sources are written back as the image holds them.
    return {EntryWrite::Word, RegSegmentSource, segmentSourceWord(image.word(RegSegmentSource), segment, item)};
}
