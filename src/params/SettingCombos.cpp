/*
 * Converts between combo items and the bits or bytes of the polarity and motor configuration
 * words; nothing here sends or stores a word.
 */
#include "params/SettingCombos.h"

#include "params/Registers.h"

#include <algorithm>

const std::array<PolarityCombo, 3> PolarityCombos = {{
    {Polarity::Enable, 0},
    {Polarity::Brake, 1},
    {Polarity::Direction, 2},
}};

const PolarityCombo &polarityCombo(Polarity polarity)
{
    // The enum value is the index, so the table must keep the order of Polarity.
    return PolarityCombos[static_cast<std::size_t>(polarity)];
}

quint16 polarityWord(quint16 word, int bit, int item)
{
    const auto mask = static_cast<quint16>(1u << bit);
    return item == 0 ? static_cast<quint16>(word & ~mask) : static_cast<quint16>(word | mask);
}

quint16 motorConfigWord(int hallItem, int polePairItem)
{
    const int low = polePairItem >= 0 && polePairItem < int(PolePairCodes.size())
        ? PolePairCodes[static_cast<std::size_t>(polePairItem)]
        : 0;
    // Hall item 1 with pole-pair item 7 (code 10) gives 0x010A; hall item -1 gives 0xFF0A.
    return static_cast<quint16>(hallItem * 256 + low); // modulo 65536
}

int hallItemOf(quint16 motorConfig)
{
    const int hall = motorConfig >> 8;
    // High bytes above 1, such as 0xFF, match no item.
    return hall <= 1 ? hall : -1;
}

int polePairItemOf(quint16 motorConfig)
{
    const auto code = static_cast<quint8>(motorConfig & 0xFF);
    const auto it = std::find(PolePairCodes.begin(), PolePairCodes.end(), code);
    return it == PolePairCodes.end() ? -1 : int(it - PolePairCodes.begin());
}
