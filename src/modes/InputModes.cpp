/*
 * Ties the selector's item numbers to mode codes. BuildModeSelector fills the working list and its
 * count; codeForItem and entryForItem read them back, so a lookup answers for the latest build.
 */
#include "modes/InputModes.h"

#include <QCoreApplication>

// clang-format off
const std::array<InputMode, 7> InputModeTable = {{
    {1,  QT_TRANSLATE_NOOP("InputModes", "电流内部给定")},
    {3,  QT_TRANSLATE_NOOP("InputModes", "电流PWM输入")},
    {2,  QT_TRANSLATE_NOOP("InputModes", "力矩模拟输入")},
    {15, QT_TRANSLATE_NOOP("InputModes", "速度IO给定")},
    {11, QT_TRANSLATE_NOOP("InputModes", "速度内部给定")},
    {13, QT_TRANSLATE_NOOP("InputModes", "速度PWM输入")},
    {12, QT_TRANSLATE_NOOP("InputModes", "速度模拟输入")},
}};
// clang-format on

ModeSelectorItems InputModeSelector::BuildModeSelector(quint16 mask, quint8 code)
{
    ModeSelectorItems result;
    std::size_t i = 0;
    // i advances on set bits only: mask 5 (bits 0 and 2) offers entries 0 and 1, codes 1 and 3.
    // Mask 255 stops after the table's seven entries.
    for (int bit = 0; bit < 8 && i < InputModeTable.size(); ++bit) {
        if (!(mask & (1u << bit)))
            continue;
        const InputMode &mode = InputModeTable[i];
        result.items << QCoreApplication::translate("InputModes", mode.name) + QStringLiteral("\r\n");
        OfferedModes[i] = {mode.code, int(i)};
        if (mode.code == code)
            result.chosen = int(i);
        ++i;
    }
    // Slots from an earlier, longer build stay filled; this count keeps lookups out of them.
    offeredCount = int(i);
    built = true;
    return result;
}

std::optional<quint8> InputModeSelector::codeForItem(int item) const
{
    if (!built || item < 0 || item >= offeredCount)
        return std::nullopt;
    return OfferedModes[static_cast<std::size_t>(item)].code;
}

std::optional<int> InputModeSelector::entryForItem(int item) const
{
    // This check also bounds the index used below.
    if (!codeForItem(item))
        return std::nullopt;
    const int entry = OfferedModes[static_cast<std::size_t>(item)].entry;
    if (entry < 0 || entry >= int(InputModeTable.size()))
        return std::nullopt;
    return entry;
}
