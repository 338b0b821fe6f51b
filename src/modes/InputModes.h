#pragma once
// The drive's input modes and the selector that offers them. The selector lists
// table entries, not codes: the k-th set bit of the build mask offers entry k.
#include <QStringList>
#include <QtGlobal>
#include <array>
#include <optional>

struct InputMode {
    quint8 code;      // low byte of RegInputMode
    const char *name;
};
extern const std::array<InputMode, 7> InputModeTable;

// The mask the display passes: the first six entries.
constexpr quint16 OfferedModeMask = 63;

struct OfferedMode {
    quint8 code = 0;
    int entry = -1; // index into InputModeTable; -1 for a slot no build has written
};

struct ModeSelectorItems {
    QStringList items; // each name ends in CR LF
    int chosen = -1;   // item of the requested code, -1 when none is offered
};

// The selector's working list for the whole run.
class InputModeSelector {
public:
    // Rebuilds OfferedModes for the mask and picks the item whose code is the
    // given one. Slots beyond the offered entries keep what they held.
    ModeSelectorItems BuildModeSelector(quint16 mask, quint8 code);

    // The code to write for a selected item; none before the first build, for no
    // selection, or for an item the last build did not offer.
    std::optional<quint8> codeForItem(int item) const;
    // The table entry of a selected item, under the same conditions.
    std::optional<int> entryForItem(int item) const;

    std::array<OfferedMode, 7> OfferedModes{};
    int offeredCount = 0; // items of the last build
    bool built = false;
};
