#pragma once
// The main window's view of the parameter registry: the controls that show a
// register, one field each, in the order the display fills them after a full read.
// A field is one row of ParameterRows, or the rows of one register the page shows as
// a group (the three polarity combos, the three input levels). The window finds its
// controls by these names, so a new field is a row's OnWindow in the registry and
// its widget in the window's layout.
#include "params/ParameterRegistry.h"

#include <string_view>
#include <vector>

struct WindowField {
    // The object names of the field's controls: one, or a group's in the order it
    // fills them (the alarms: label and lamp of bit 0, of bit 1, ...; the polarity
    // combos and the input levels by their bits).
    std::vector<const char *> controls;
    quint16 reg;              // the register, or the first of a speed count's pair
    ValueKind kind;
    EntryKeyFilter keyFilter; // an entry field's filter; nullptr for a control not typed into
    bool classLimited;        // Ic and Ip: capped by the drive's current-limit class
    // What the drive measures or reports (speeds, voltages, current, duty, inputs,
    // hall state, alarms), as opposed to a setting the user edits.
    bool live;
    const ParameterRow *row;  // the registry's row; a group's first
};

// Every field the display fills, in the order it fills them.
extern const std::vector<WindowField> WindowFields;

// The registers a field's value takes: a speed count's pair, otherwise one.
inline int wordsOf(const WindowField &field) { return field.row->words; }

// The field of the control with this object name. A name no one-control field has
// is a fault of the build: std::logic_error.
const WindowField &windowField(std::string_view name);
