#include "params/SettingCombos.h"

#include "link/ModbusLink.h"
#include "params/Registers.h"

#include <algorithm>

const std::array<PolarityCombo, 3> PolarityCombos = {{
    {"ComboBox5", 0}, // enable
    {"ComboBox7", 1}, // brake
    {"ComboBox6", 2}, // direction
}};

quint16 polarityWord(quint16 word, int bit, int item)
{
    const auto mask = static_cast<quint16>(1u << bit);
    return item == 0 ? static_cast<quint16>(word & ~mask) : static_cast<quint16>(word | mask);
}

void writePolarity(ModbusLink &link, int bit, int item)
{
    ParameterImage &image = link.image();
    image.setWord(RegSignalPolarity, polarityWord(image.word(RegSignalPolarity), bit, item));
    link.ModbusSetSigReg(RegSignalPolarity, static_cast<qint16>(image.word(RegSignalPolarity)));
}

quint16 motorConfigWord(int hallItem, int polePairItem)
{
    const int low = polePairItem >= 0 && polePairItem < int(PolePairCodes.size())
        ? PolePairCodes[static_cast<std::size_t>(polePairItem)]
        : 0;
    return static_cast<quint16>(hallItem * 256 + low); // modulo 65536
}

int hallItemOf(quint16 motorConfig)
{
    const int hall = motorConfig >> 8;
    return hall <= 1 ? hall : -1;
}

int polePairItemOf(quint16 motorConfig)
{
    const auto code = static_cast<quint8>(motorConfig & 0xFF);
    const auto it = std::find(PolePairCodes.begin(), PolePairCodes.end(), code);
    return it == PolePairCodes.end() ? -1 : int(it - PolePairCodes.begin());
}
