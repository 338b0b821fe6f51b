#pragma once
// What the main window shows after a full read: the identity log lines, the
// drive-type test and the rows of controls filled from the image, in the order
// they are filled. The window applies the rows; the texts are computed here.
#include "params/ParameterImage.h"

#include <QString>
#include <QStringList>
#include <array>

class WindowServices;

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

struct DisplayRow {
    const char *control; // control name; empty for rows that fill a group of controls
    quint16 reg;
    DisplayKind kind;
    const char *suffix;
};

// Every control the display fills, in the order it fills them.
extern const std::array<DisplayRow, 25> DisplayRows;

// The text of a row that shows one value (Integer .. Duty, MultiSpeedBits, HallBits).
QString displayText(const ParameterImage &image, const DisplayRow &row);

struct AlarmRow {
    int bit;
    const char *label;
    const char *lamp;
};
extern const std::array<AlarmRow, 7> AlarmRows;

struct LevelRow {
    int bit;
    const char *label;
};
extern const std::array<LevelRow, 3> LevelRows;

QString alarmText(bool active); // "是" / "否"
QString levelText(bool high);   // "Hi-1" / "Low-0"

// The three lines logged for every full read: the identity word split at bit 11,
// the drive type and the revision in hex.
QStringList identityLogLines(const ParameterImage &image);

// Read-back state for the whole run.
class ReadBack {
public:
    // After a full read has been copied into the image: forces K to 1000, logs the
    // identity, and says whether the drive is one whose parameters are displayed
    // (then DisplayValid becomes true).
    bool acceptFullRead(ParameterImage &image, WindowServices &window);

    bool DisplayValid = false;
};
