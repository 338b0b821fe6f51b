#pragma once
// Every value of the drive the tool can name, one row each, in register order: its
// register and width, how its value reads, the caption the engineer knows from the
// windows with its unit, where the main window shows it and what may be typed there,
// and the command line's own name for it. The main window's fields, the EEPROM
// state's list of changes, the comparison with a parameter file, the journal, the
// commissioning report and the command line all speak through this one table, so a
// register is called, sized and shown the same everywhere.
#include "params/ParameterImage.h"
#include "params/Registers.h"

#include <QString>

#include <array>
#include <vector>

enum class ValueKind {
    Integer,          // the word in decimal
    Hundredths,       // unsigned hundredths ("0.00")
    SignedHundredths, // signed hundredths
    Speed,            // a speed count over two words, in rpm at the image's K
    Duty,             // 32768 = 100 %
    Identity,         // RegCommand as read: current-limit class and identity bits
    Hex,              // four hex digits
    HallBits,         // bits 2..0 as digits
    MultiSpeedBits,   // bits 5..3 as digits
    Alarms,           // the alarm bits: the active ones' names; on the window a text and a lamp per bit
    InputLevel,       // one input level bit ("Hi-1" / "Low-0")
    Polarity,         // one bit of RegSignalPolarity as its combo's item
    HallArrangement,  // high byte of RegMotorConfig as a HallPolar item
    PolePairs,        // low byte of RegMotorConfig as a PolePairNum item
    InputMode,        // low byte of RegInputMode as the mode's name
    SegmentSources,   // the eight 2-bit segment sources
};

// RegAlarm bits 0..6, each with a text label and a lamp on the main window.
constexpr int AlarmBits = 7;
// RegInputState bits 0, 1, 2: the enable, brake and direction levels, in the order
// of their rows and labels (Label12, Label26, Label25).
constexpr std::array<int, 3> LevelBits = {0, 1, 2};

// Whether a typed character may reach an entry field (IntegerKeyFilter, DecimalKeyFilter).
using EntryKeyFilter = bool (*)(char16_t);

// Where the main window shows a row.
struct OnWindow {
    // The object names of the row's controls; empty: the main page does not show it.
    // The alarms' are the label and the lamp of bit 0, of bit 1, ...
    std::vector<const char *> controls;
    // The row's place in the order the display fills the page after a full read.
    // The rows of one register shown as a group (the polarity combos, the input
    // levels) share it and become one window field, controls in the order of the bits.
    int fillOrder = -1;
    bool unitShown = false;             // the value label shows the unit after the value
    EntryKeyFilter keyFilter = nullptr; // an entry field's filter; nullptr for a control not typed into
    bool classLimited = false;          // Ic and Ip: capped by the drive's current-limit class
};

struct ParameterRow {
    quint16 reg;         // the register, or the first of a speed count's pair
    quint8 words;        // 1, or 2 for a speed count
    const char *caption; // source text in the context "ParameterRows"
    const char *unit;    // "" for none
    ValueKind kind;
    int bit;             // Polarity, InputLevel: the bit; otherwise 0
    // A setting the engineer chooses, as opposed to what the drive reports about
    // itself (live values, alarms, identity): only settings can differ from a file
    // in a way a download would change, and only reports are painted from a poll.
    bool setting;
    OnWindow window;
    // The command line's name for the row where the window's one control is not the
    // name a script should write (ComboBox5), or no control shows it; nullptr otherwise.
    const char *name;
};

// Ascending by register; registers shared by several rows (polarity, motor
// configuration, input levels) have their rows next to each other.
extern const std::vector<ParameterRow> ParameterRows;

// Whether the parameter download writes any register of the row.
bool downloadWrites(const ParameterRow &row);
// Whether the main window shows a register of the row (a row of WindowFields).
bool onMainWindow(const ParameterRow &row);

// The caption and the unit in the current language.
QString rowCaption(const ParameterRow &row);
QString rowUnit(const ParameterRow &row);

// Whether the row's bits differ between two images. Speeds compare their counts, bit
// fields only their own bits.
bool rowDiffers(const ParameterRow &row, const ParameterImage &a, const ParameterImage &b);
