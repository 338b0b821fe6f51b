#pragma once
// What the main window shows after a full read besides the values (which the
// parameter registry's formatter gives, commands/ParameterRows.h): the identity log
// lines, the drive-type test, and the words of the alarm and input-level labels.
#include "params/ParameterImage.h"
#include "params/WindowFields.h"

#include <QString>
#include <QStringList>

// Speeds are shown at the tool's own scale, never the drive's: K after every full read.
constexpr quint16 DisplayedSpeedScale = 1000;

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
