#pragma once
// The controls of the main window that show a register, one row each, in the order
// the display fills them after a full read: the control's object name, the register,
// how its value is shown and, for the entry fields, what may be typed and whether the
// drive's current-limit class caps it. The window finds its controls by these names,
// so a new field is a row here and its widget in the window's layout.
#include "params/Registers.h"

#include <array>
#include <string_view>
#include <vector>

enum class DisplayKind {
    Integer,         // the word in decimal
    Hundredths,      // the word in hundredths form, then the row's suffix
    SignedHundredths,
    Speed,           // the speed count at the image's K
    Duty,
    ModeSelector,    // rebuild the input-mode selector from the low byte
    HallArrangement, // high byte of RegMotorConfig selects a HallPolar item
    PolePairs,       // low byte of RegMotorConfig selects a PolePairNum item
    Alarms,          // the alarm rows: text and lamp per bit
    Polarity,        // the three polarity combos
    InputLevels,     // Label12, Label26, Label25 from bits 0, 1, 2
    MultiSpeedBits,  // bits 5, 4, 3 as digits
    HallBits,        // bits 2, 1, 0 as digits
};

// RegAlarm bits 0..6, one row each: a text label and a lamp on the window.
constexpr int AlarmBits = 7;
// RegInputState bits 0, 1, 2: the enable, brake and direction levels, in the order
// of their labels (Label12, Label26, Label25).
constexpr std::array<int, 3> LevelBits = {0, 1, 2};

// Whether a typed character may reach an entry field (IntegerKeyFilter, DecimalKeyFilter).
using EntryKeyFilter = bool (*)(char16_t);

struct WindowField {
    // The object names of the row's controls: one, or a group row's in the order it
    // fills them (the alarms: label and lamp of bit 0, of bit 1, ...; the polarity
    // combos by their bit of RegSignalPolarity; the input levels as LevelBits).
    std::vector<const char *> controls;
    quint16 reg;              // the register, or the first of a speed count's pair
    DisplayKind kind;
    const char *suffix;       // after the shown value, or ""
    EntryKeyFilter keyFilter; // an entry field's filter; nullptr for a control not typed into
    bool classLimited;        // Ic and Ip: capped by the drive's current-limit class
    // What the drive measures or reports (speeds, voltages, current, duty, inputs,
    // hall state, alarms), as opposed to a setting the user edits.
    bool live;
};

// Every control the display fills, in the order it fills them.
extern const std::vector<WindowField> WindowFields;

// The registers a row's value takes: a speed count's pair, otherwise one.
inline int wordsOf(const WindowField &field) { return field.kind == DisplayKind::Speed ? 2 : 1; }

// The row of the control with this object name. A name no one-control row has is a
// fault of the build: std::logic_error.
const WindowField &windowField(std::string_view name);
