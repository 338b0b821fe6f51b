#pragma once
// The values of the parameter registry as text: one formatter for the main window's
// value labels, the EEPROM state's list of changes, the comparison with a parameter
// file, the journal, the commissioning report and the command line. It stands above
// the registry because it names input modes and dialog items.
#include "params/ParameterImage.h"
#include "params/ParameterRegistry.h"
#include "params/WindowFields.h"

#include <QString>

// The context the formatter's texts and the setting combos' items are translated in.
constexpr const char *ParameterRowsContext = "ParameterRows";

// The source texts (context ParameterRowsContext) of the main window's setting
// combos' items, which the values are shown as: a polarity combo's item 0 or 1 by its
// bit of RegSignalPolarity (what the combo shows for a cleared or a set bit), and a
// PolePairNum item by its place in PolePairCodes.
const char *polarityItemSource(int bit, int item);
const char *polePairItemSource(int item);

// The row's value in the image, shown as the windows show it (item texts for bit
// fields, rpm at the scale k for speed counts), without the unit. A speed count at
// k = 0 has no rpm: its raw count is shown then.
QString rowText(const ParameterRow &row, const ParameterImage &image, quint16 k);
// The same followed by the unit, unless the form carries it already (a duty "50.00%").
QString rowTextWithUnit(const ParameterRow &row, const ParameterImage &image, quint16 k);

// The text of a main-window field that shows one value in a label or an entry field:
// the row's text at the image's K, with the unit where the page shows one.
QString displayText(const ParameterImage &image, const WindowField &field);

// The speed scale to show counts with: the image's, or the scale every full read
// sets when the image has none (a parameter file saved before any read).
quint16 shownSpeedScale(const ParameterImage &image);
