/*
 * Supplies the names and captions of the alarm and input bits from two tables. The alarm table is
 * indexed by bit, the input table by the bit's position in LevelBits. The Source functions return
 * untranslated text, or nullptr for an unknown bit, while alarmName and inputName translate at
 * each call and always give a text.
 */
#include "params/SignalNames.h"

#include "params/ParameterRegistry.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>

namespace {

struct AlarmTexts {
    const char *name;
    const char *caption; // beside the lamp on the main page
};

// By RegAlarm bit.
// clang-format off
const std::array<AlarmTexts, AlarmBits> Alarms = {{
    {QT_TRANSLATE_NOOP("SignalNames", "短路"),         QT_TRANSLATE_NOOP("SignalNames", "短路：")},
    {QT_TRANSLATE_NOOP("SignalNames", "霍尔值异常"),   QT_TRANSLATE_NOOP("SignalNames", "霍尔值异常：")},
    {QT_TRANSLATE_NOOP("SignalNames", "霍尔相位异常"), QT_TRANSLATE_NOOP("SignalNames", "霍尔相位异常：")},
    {QT_TRANSLATE_NOOP("SignalNames", "过流"),         QT_TRANSLATE_NOOP("SignalNames", "过流：")},
    {QT_TRANSLATE_NOOP("SignalNames", "母线电压过低"), QT_TRANSLATE_NOOP("SignalNames", "母线电压过低：")},
    {QT_TRANSLATE_NOOP("SignalNames", "母线电压过高"), QT_TRANSLATE_NOOP("SignalNames", "母线电压过高：")},
    {QT_TRANSLATE_NOOP("SignalNames", "软件禁能"),     QT_TRANSLATE_NOOP("SignalNames", "软件禁能：")},
}};

// The level caption ends in an ASCII colon and the polarity caption in a full-width one, so they
// are separate source texts, each needing its own translation.
struct InputTexts {
    const char *name;
    const char *levelCaption;    // beside the level, in the group of the IO state
    const char *polarityCaption; // beside the polarity combo
};

// In the order of LevelBits.
const std::array<InputTexts, LevelBits.size()> Inputs = {{
    {QT_TRANSLATE_NOOP("SignalNames", "使能信号"), QT_TRANSLATE_NOOP("SignalNames", "使能信号:"), QT_TRANSLATE_NOOP("SignalNames", "使能信号：")},
    {QT_TRANSLATE_NOOP("SignalNames", "刹车信号"), QT_TRANSLATE_NOOP("SignalNames", "刹车信号:"), QT_TRANSLATE_NOOP("SignalNames", "刹车信号：")},
    {QT_TRANSLATE_NOOP("SignalNames", "方向信号"), QT_TRANSLATE_NOOP("SignalNames", "方向信号:"), QT_TRANSLATE_NOOP("SignalNames", "方向信号：")},
}};
// clang-format on

const AlarmTexts *alarm(int bit) { return bit >= 0 && bit < AlarmBits ? &Alarms[std::size_t(bit)] : nullptr; }

const InputTexts *input(int bit)
{
    // Searches by bit value rather than indexing directly, so Inputs has to follow the order of
    // LevelBits, whatever bits that holds.
    const auto row = std::find(LevelBits.begin(), LevelBits.end(), bit);
    return row != LevelBits.end() ? &Inputs[std::size_t(row - LevelBits.begin())] : nullptr;
}

QString named(const char *source, int bit)
{
    // Without a source text the bit number stands in: alarmName(9) has no table row and gives "位9"
    // in the untranslated text.
    return source ? QCoreApplication::translate(SignalNamesContext, source)
                  : QCoreApplication::translate("SignalNames", "位%1").arg(bit);
}

} // namespace

const char *alarmSource(int bit) { return alarm(bit) ? alarm(bit)->name : nullptr; }
const char *inputSource(int bit) { return input(bit) ? input(bit)->name : nullptr; }

QString alarmName(int bit) { return named(alarmSource(bit), bit); }
QString inputName(int bit) { return named(inputSource(bit), bit); }

// Callers must handle nullptr for a bit outside the table, as there is no numbered fallback for
// captions.
const char *alarmCaptionSource(int bit) { return alarm(bit) ? alarm(bit)->caption : nullptr; }
const char *levelCaptionSource(int bit) { return input(bit) ? input(bit)->levelCaption : nullptr; }
const char *polarityCaptionSource(int bit) { return input(bit) ? input(bit)->polarityCaption : nullptr; }
