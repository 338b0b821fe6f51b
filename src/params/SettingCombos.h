#pragma once
// The setting combos of the main window: the three signal polarities (bits of
// RegSignalPolarity) and the motor configuration (hall arrangement and pole pairs
// in RegMotorConfig). Neither is staged: the polarity word changes in the image
// before it is sent, the motor word is only sent.
#include <QtGlobal>
#include <array>

enum class Polarity { Enable, Brake, Direction };

struct PolarityCombo {
    Polarity polarity;
    int bit; // its bit in RegSignalPolarity
};
extern const std::array<PolarityCombo, 3> PolarityCombos;
const PolarityCombo &polarityCombo(Polarity polarity);

// Item 0 clears the combo's bit, any other item (the empty third one included) sets it.
quint16 polarityWord(quint16 word, int bit, int item);

// High byte: hall item (no item gives 0xFF, as -1 * 256 does); low byte: the
// pole-pair code of the item, 0 for no item.
quint16 motorConfigWord(int hallItem, int polePairItem);
// The items a RegMotorConfig word selects; -1 where no item belongs to the value.
int hallItemOf(quint16 motorConfig);
int polePairItemOf(quint16 motorConfig);
