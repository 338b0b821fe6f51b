#pragma once
// Every value of the drive the tool can name, one row each, in register order: the
// caption the engineer knows from the windows, the unit, and how a value is shown.
// The EEPROM state's list of changes, the comparison with a parameter file and the
// commissioning report all speak through this one table, so a register is called
// the same everywhere.
#include "params/ParameterImage.h"

#include <QString>
#include <vector>

enum class RowValue {
    Integer,          // the word in decimal
    Hundredths,       // unsigned hundredths ("0.00")
    SignedHundredths, // signed hundredths
    Speed,            // a speed count over two words, in rpm
    Duty,             // 32768 = 100 %
    Identity,         // RegCommand as read: current-limit class and identity bits
    Hex,              // four hex digits
    HallBits,         // bits 2..0 as digits
    Alarms,           // the captions of the active alarm bits
    InputLevel,       // one input level bit
    MultiSpeedLevels, // bits 5..3 as digits
    Polarity,         // one bit of RegSignalPolarity as its combo's item text
    HallArrangement,  // high byte of RegMotorConfig
    PolePairs,        // low byte of RegMotorConfig
    InputMode,        // low byte of RegInputMode as the mode's name
    SegmentSources,   // the eight 2-bit segment sources
};

struct ParameterRow {
    quint16 reg;         // the register, or the first of a speed count's pair
    quint8 words;        // 1, or 2 for a speed count
    const char *caption; // source text in the context "ParameterRows"
    const char *unit;    // "" for none
    RowValue value;
    int bit;             // Polarity, InputLevel: the bit; otherwise 0
    // A setting the engineer chooses, as opposed to what the drive reports about
    // itself (live values, alarms, identity): only settings can differ from a file
    // in a way a download would change.
    bool setting;
};

// Ascending by register; registers shared by several rows (polarity, motor
// configuration, input levels) have their rows next to each other.
extern const std::vector<ParameterRow> ParameterRows;

// Whether the parameter download writes any register of the row.
bool downloadWrites(const ParameterRow &row);
// Whether the main window shows a register of the row (a row of WindowFields).
bool onMainWindow(const ParameterRow &row);

QString rowCaption(const ParameterRow &row);
// The source text (context "TForm1") of a polarity combo's item 0 or 1, by its bit of
// RegSignalPolarity: what the combo shows for a cleared or a set bit.
const char *polarityItemSource(int bit, int item);
QString rowUnit(const ParameterRow &row);

// The row's value in the image, shown as the windows show it (item texts for bit
// fields, rpm at the scale k for speed counts), without the unit. A speed count at
// k = 0 has no rpm: its raw count is shown then.
QString rowText(const ParameterRow &row, const ParameterImage &image, quint16 k);
// The same followed by the unit, unless the form carries it already (a duty "50.00%").
QString rowTextWithUnit(const ParameterRow &row, const ParameterImage &image, quint16 k);

// Whether the row's bits differ between two images. Speeds compare their counts, bit
// fields only their own bits.
bool rowDiffers(const ParameterRow &row, const ParameterImage &a, const ParameterImage &b);

// The speed scale to show counts with: the image's, or the scale every full read
// sets when the image has none (a parameter file saved before any read).
quint16 shownSpeedScale(const ParameterImage &image);
