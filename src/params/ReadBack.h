#pragma once
// What the main window shows after a full read: the identity log lines, the
// drive-type test and the rows of controls filled from the image, in the order
// they are filled. The window applies the rows; the texts are computed here.
#include "params/ParameterImage.h"

#include <QString>
#include <QStringList>
#include <array>

// What the display fills, in the order it fills them. The view maps each target to
// its control once; rows that fill a group (the alarms, the polarity combos, the
// input levels) name the group.
enum class DisplayTarget {
    Cp, Ci, Vp, Vi, Ip, Ic, Iit, VelAccTime, VelDecTime, MaxVelLit, StopVel,
    Vbus, VelCmd, ActVel, ExAnlInput, PWM_input,
    ComboBox4, HallPolar, PolePairNum, Alarms, Label56, Polarity, InputLevels, Label28, Label27,
};

// Whether a target shows what the drive measures or reports (speeds, voltages, current,
// duty, inputs, hall state, alarms), as opposed to a setting the user edits.
bool isLiveValue(DisplayTarget target);

// Speeds are shown at the tool's own scale, never the drive's: K after every full read.
constexpr quint16 DisplayedSpeedScale = 1000;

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
    DisplayTarget target;
    quint16 reg;
    DisplayKind kind;
    const char *suffix;
};

// Every control the display fills, in the order it fills them.
extern const std::array<DisplayRow, 25> DisplayRows;

// The text of a row that shows one value (Integer .. Duty, MultiSpeedBits, HallBits).
QString displayText(const ParameterImage &image, const DisplayRow &row);

// RegAlarm bits 0..6, one row each: a text label and a lamp on the window.
constexpr int AlarmBits = 7;
// RegInputState bits 0, 1, 2: the enable, brake and direction levels, in the order
// of their labels (Label12, Label26, Label25).
constexpr std::array<int, 3> LevelBits = {0, 1, 2};

QString alarmText(bool active); // "是" / "否"
QString levelText(bool high);   // "Hi-1" / "Low-0"

// The three lines logged for every full read: the identity word split at bit 11,
// the drive type and the revision in hex.
QStringList identityLogLines(const ParameterImage &image);

// Read-back state for the whole run.
class ReadBack {
public:
    // After a full read has been copied into the image: forces K to 1000 and says
    // whether the drive is one whose parameters are displayed (then DisplayValid
    // becomes true). The identity lines to log are identityLogLines().
    bool acceptFullRead(ParameterImage &image);

    bool DisplayValid = false;
    bool lastReadSupported = false; // of the last full read
};
