#include "params/SignalNames.h"

#include "params/WindowFields.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>

namespace {

// By RegAlarm bit, as the main page's alarm lamps name them.
const std::array<const char *, AlarmBits> AlarmNames = {
    QT_TRANSLATE_NOOP("SignalNames", "短路"),         QT_TRANSLATE_NOOP("SignalNames", "霍尔值异常"),
    QT_TRANSLATE_NOOP("SignalNames", "霍尔相位异常"), QT_TRANSLATE_NOOP("SignalNames", "过流"),
    QT_TRANSLATE_NOOP("SignalNames", "母线电压过低"), QT_TRANSLATE_NOOP("SignalNames", "母线电压过高"),
    QT_TRANSLATE_NOOP("SignalNames", "软件禁能"),
};
// In the order of LevelBits.
const std::array<const char *, LevelBits.size()> InputNames = {
    QT_TRANSLATE_NOOP("SignalNames", "使能信号"),
    QT_TRANSLATE_NOOP("SignalNames", "刹车信号"),
    QT_TRANSLATE_NOOP("SignalNames", "方向信号"),
};

QString named(const char *source, int bit)
{
    return source ? QCoreApplication::translate(SignalNamesContext, source)
                  : QCoreApplication::translate("SignalNames", "位%1").arg(bit);
}

} // namespace

const char *alarmSource(int bit) { return bit >= 0 && bit < AlarmBits ? AlarmNames[std::size_t(bit)] : nullptr; }

const char *inputSource(int bit)
{
    const auto row = std::find(LevelBits.begin(), LevelBits.end(), bit);
    return row != LevelBits.end() ? InputNames[std::size_t(row - LevelBits.begin())] : nullptr;
}

QString alarmName(int bit) { return named(alarmSource(bit), bit); }

QString inputName(int bit) { return named(inputSource(bit), bit); }
