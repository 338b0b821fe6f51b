/*
 * Turns the register words of a parameter image into the text the user reads. rowText is the
 * centre: the row's kind selects how its word is decoded, and codes without an item are shown as
 * numbers through noItem. rowTextWithUnit adds the unit, and displayText picks between the two for
 * a window field. Texts are marked for translation in the tables and looked up at each call, so
 * results follow the current language. The image is only read.
 */
#include "commands/ParameterRows.h"

#include "modes/InputModes.h"
#include "modes/ModeEntries.h"
#include "params/Conversions.h"
#include "params/ReadBack.h"
#include "params/SettingCombos.h"
#include "params/SignalNames.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

// Every text is marked in full where it stands: the translation tools read the
// source as it is written and expand no macro of ours.
using V = ValueKind;

// The items of the main window's setting combos, which offer them and show a value
// as one, by the value's code.
const char *const PolarityItems[3][2] = {
    {QT_TRANSLATE_NOOP("ParameterRows", "高电平有效"), QT_TRANSLATE_NOOP("ParameterRows", "低电平有效")},
    {QT_TRANSLATE_NOOP("ParameterRows", "低电平刹车"), QT_TRANSLATE_NOOP("ParameterRows", "高电平刹车")},
    {QT_TRANSLATE_NOOP("ParameterRows", "低电平正转"), QT_TRANSLATE_NOOP("ParameterRows", "高电平正转")},
};

// The order must match PolePairCodes, because polePairItemOf returns a position that indexes this
// array. A code added there without an item here would leave a null pointer at the end.
const char *const PolePairItems[PolePairCodes.size()] = {
    QT_TRANSLATE_NOOP("ParameterRows", "1对极"), QT_TRANSLATE_NOOP("ParameterRows", "2对极"),  QT_TRANSLATE_NOOP("ParameterRows", "3对极"),
    QT_TRANSLATE_NOOP("ParameterRows", "4对极"), QT_TRANSLATE_NOOP("ParameterRows", "5对极"),  QT_TRANSLATE_NOOP("ParameterRows", "6对极"),
    QT_TRANSLATE_NOOP("ParameterRows", "8对极"), QT_TRANSLATE_NOOP("ParameterRows", "10对极"), QT_TRANSLATE_NOOP("ParameterRows", "15对极"),
    QT_TRANSLATE_NOOP("ParameterRows", "50对极"),
};

const char *const SegmentItems[2] = {QT_TRANSLATE_NOOP("ParameterRows", "等于"),
                                     QT_TRANSLATE_NOOP("ParameterRows", "模拟量输入对应最高等于")};

QString text(const char *context, const char *source) { return QCoreApplication::translate(context, source); }
QString rowsText(const char *source) { return text(ParameterRowsContext, source); }

// A value the windows have no item for: its code, so nothing is hidden.
QString noItem(int code) { return rowsText(QT_TRANSLATE_NOOP("ParameterRows", "未定义（%1）")).arg(code); }

QString inputModeName(quint8 code)
{
    // A linear search by code, so the table's order does not matter. The name is translated in the
    // InputModes context, not in the one used by the rest of these texts.
    for (const InputMode &mode : InputModeTable)
        if (mode.code == code)
            return text("InputModes", mode.name);
    return noItem(code);
}

} // namespace

// Neither index is checked: bit must be 0 to 2 and item 0 or 1.
const char *polarityItemSource(int bit, int item) { return PolarityItems[bit][item]; }
const char *polePairItemSource(int item) { return PolePairItems[item]; }

// A scale of 0 would make rowText print raw counts, so 1000 stands in for it.
quint16 shownSpeedScale(const ParameterImage &image)
{
    return image.speedScale() != 0 ? image.speedScale() : quint16(1000);
}

QString rowText(const ParameterRow &row, const ParameterImage &image, quint16 k)
{
    const quint16 word = image.word(row.reg);
    switch (row.kind) {
    case V::Integer:
        return IntegerForm(word);
    case V::Hundredths:
        return HundredthsForm(word);
    case V::SignedHundredths:
        // Read as signed from the image, because word is unsigned and would turn a negative value
        // into a large positive one.
        return HundredthsForm(image.signedWord(row.reg));
    case V::Speed:
        // A k of 0 means there is no scale to convert with, so the count itself is shown. Only
        // this kind uses k.
        return k == 0 ? IntegerForm(image.count(row.reg)) : SpeedForm(image.count(row.reg), k);
    case V::Duty:
        return DutyForm(word);
    case V::Identity:
        return rowsText(QT_TRANSLATE_NOOP("ParameterRows", "电流等级 %1，标识字 %2")).arg(image.currentLimitClass()).arg(HexForm(word));
    case V::Hex:
        return HexForm(word);
    case V::HallBits:
        return BitDigits(word, 2, 0);
    case V::MultiSpeedBits:
        return BitDigits(word, 5, 3);
    case V::InputLevel:
        return levelText((word >> row.bit) & 1);
    case V::Alarms: {
        QStringList active;
        // Bits are taken from the lowest up, so 0x0005 lists the names of bits 0 and 2 in that
        // order. Bits from AlarmBits upwards are ignored.
        for (int bit = 0; bit < AlarmBits; ++bit)
            if ((word >> bit) & 1)
                active << alarmName(bit);
        return active.isEmpty() ? rowsText(QT_TRANSLATE_NOOP("ParameterRows", "无"))
                                 : active.join(rowsText(QT_TRANSLATE_NOOP("ParameterRows", "、")));
    }
    case V::Polarity:
        // row.bit selects both the pair of texts and the bit in the word: with bit 1, the word
        // 0x0002 gives PolarityItems[1][1].
        return rowsText(PolarityItems[row.bit][(word >> row.bit) & 1]);
    case V::HallArrangement: {
        const int item = hallItemOf(word);
        // An unlisted arrangement is shown by the high byte, while the pole pairs below use the
        // low byte: 0x0207 would show code 2 here and code 7 there.
        return item < 0 ? noItem(word >> 8) : QStringList{QStringLiteral("Deg_120"), QStringLiteral("Deg_240")}[item];
    }
    case V::PolePairs: {
        const int item = polePairItemOf(word);
        return item < 0 ? noItem(word & 0xFF) : rowsText(PolePairItems[item]);
    }
    case V::InputMode:
        // Only the low byte is the mode's code; the high byte does not affect the name.
        return inputModeName(static_cast<quint8>(word & 0xFF));
    case V::SegmentSources: {
        QStringList segments;
        for (int n = 0; n < SegmentCount; ++n) {
            // Segments are numbered from 0 in the text as well. A negative item has no entry in
            // SegmentItems and must be caught before it is used as an index.
            const int item = segmentSourceItem(word, n);
            segments << rowsText(QT_TRANSLATE_NOOP("ParameterRows", "第%1段：%2"))
                            .arg(n)
                            .arg(item < 0 ? rowsText(QT_TRANSLATE_NOOP("ParameterRows", "保留")) : rowsText(SegmentItems[item]));
        }
        return segments.join(rowsText(QT_TRANSLATE_NOOP("ParameterRows", "；")));
    }
    }
    // Reached only by a kind without a case above; its word is shown as a plain integer.
    return IntegerForm(word);
}

QString rowTextWithUnit(const ParameterRow &row, const ParameterImage &image, quint16 k)
{
    const QString value = rowText(row, image, k);
    const QString unit = rowUnit(row);
    // The condition covers both tests, so a value that already ends in its unit does not get it
    // twice.
    return unit.isEmpty() || value.endsWith(unit) ? value : value + QLatin1Char(' ') + unit;
}

QString displayText(const ParameterImage &image, const WindowField &field)
{
    const ParameterRow &row = *field.row;
    // field.row must not be null. The image's own scale is passed as it stands, so at 0 a speed
    // appears as its raw count, unlike in a comparison, which goes through shownSpeedScale.
    return row.window.unitShown ? rowTextWithUnit(row, image, image.speedScale()) : rowText(row, image, image.speedScale());
}
