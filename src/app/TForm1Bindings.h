#pragma once
// The controls that the session's tables name, looked up once when the window is
// built: the display, the entry fields, the polarity combos, the alarm rows and the
// input levels.
#include "app/TForm1.h"
#include "params/ReadBack.h"

#include <array>
#include <utility>

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;
class Shape;

struct TForm1::Bindings {
    std::array<QWidget *, std::size_t(DisplayTarget::Label27) + 1> shown{}; // by DisplayTarget
    std::array<QLineEdit *, 11> entries{};                                   // by Entry
    std::array<QComboBox *, 3> polarity{};                                   // by Polarity
    std::array<std::pair<QLabel *, Shape *>, AlarmBits> alarms{};            // by RegAlarm bit
    std::array<QLabel *, LevelBits.size()> levels{};                         // by LevelBits row
    // The setting combos with the text they show before the first read.
    std::array<std::pair<QComboBox *, QString>, 6> settingCombos{};
};
