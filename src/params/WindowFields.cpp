/*
 * Holds the main window's fields as one table and finds a field by its control's name. Each row
 * ties one or more controls to a register, a display kind and the rules for entry, and one
 * register can serve several rows: RegMotorConfig fills both HallPolar and PolePairNum. The lookup
 * passes over the grouped rows, so only a control with a row of its own can be asked for. The
 * table is built during static initialization, so another file's static initializer must not call
 * the lookup.
 */
#include "params/WindowFields.h"

#include "params/KeyFilters.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {
using K = DisplayKind;

// Goes with the typed-in integers and the two typed-in speeds; the typed-in hundredths take
// Decimal, for their decimal point.
constexpr EntryKeyFilter Digits = IntegerKeyFilter;
constexpr EntryKeyFilter Decimal = DecimalKeyFilter;
// A null function pointer, so test it before calling. Combo settings such as ComboBox4 have it
// too: it does not mean read-only.
constexpr EntryKeyFilter Shown = nullptr; // not typed into
// This flag and the live flag are neighbouring bools: swapped in a row, they still compile.
constexpr bool ClassLimited = true;
constexpr bool Open = false;
constexpr bool Live = true;
constexpr bool Setting = false;

} // namespace

// clang-format off
const std::vector<WindowField> WindowFields = {
    {{"Cp"},          RegCurrentGain,        K::Integer,          "",   Digits,  Open,         Setting},
    {{"Ci"},          RegCurrentIntegral,    K::Integer,          "",   Digits,  Open,         Setting},
    {{"Vp"},          RegSpeedGain,          K::Integer,          "",   Digits,  Open,         Setting},
    {{"Vi"},          RegSpeedIntegral,      K::Integer,          "",   Digits,  Open,         Setting},
    {{"Ip"},          RegPeakCurrent,        K::Hundredths,       "",   Decimal, ClassLimited, Setting},
    {{"Ic"},          RegContinuousCurrent,  K::Hundredths,       "",   Decimal, ClassLimited, Setting},
    {{"Iit"},         RegI2tTime,            K::Integer,          "",   Digits,  Open,         Setting},
    {{"VelAccTime"},  RegAccelTime,          K::Hundredths,       "",   Decimal, Open,         Setting},
    {{"VelDecTime"},  RegDecelTime,          K::Hundredths,       "",   Decimal, Open,         Setting},
    {{"MaxVelLit"},   RegSpeedLimit,         K::Speed,            "",   Digits,  Open,         Setting},
    {{"StopVel"},     RegThresholdSpeed,     K::Speed,            "",   Digits,  Open,         Setting},
    {{"Vbus"},        RegBusVoltage,         K::Hundredths,       " V", Shown,   Open,         Live},
    {{"VelCmd"},      RegSpeedCommand,       K::Speed,            "",   Shown,   Open,         Live},
    {{"ActVel"},      RegSpeedActual,        K::Speed,            "",   Shown,   Open,         Live},
    {{"ExAnlInput"},  RegAnalogInputVoltage, K::Hundredths,       " V", Shown,   Open,         Live},
    {{"PWM_input"},   RegPwmDuty,            K::Duty,             "",   Shown,   Open,         Live},
    {{"ComboBox4"},   RegInputMode,          K::ModeSelector,     "",   Shown,   Open,         Setting},
    {{"HallPolar"},   RegMotorConfig,        K::HallArrangement,  "",   Shown,   Open,         Setting},
    {{"PolePairNum"}, RegMotorConfig,        K::PolePairs,        "",   Shown,   Open,         Setting},
    {{"Label37", "Shape1", "Label38", "Shape2", "Label39", "Shape3", "Label40", "Shape4",
      "Label41", "Shape5", "Label42", "Shape6", "Label54", "Shape8"},
                      RegAlarm,              K::Alarms,           "",   Shown,   Open,         Live},
    {{"Label56"},     RegFeedbackCurrent,    K::SignedHundredths, " A", Shown,   Open,         Live},
    {{"ComboBox5", "ComboBox7", "ComboBox6"},
                      RegSignalPolarity,     K::Polarity,         "",   Shown,   Open,         Setting},
    {{"Label12", "Label26", "Label25"},
                      RegInputState,         K::InputLevels,      "",   Shown,   Open,         Live},
    {{"Label28"},     RegInputState,         K::MultiSpeedBits,   "",   Shown,   Open,         Live},
    {{"Label27"},     RegHallState,          K::HallBits,         "",   Shown,   Open,         Live},
};
// clang-format on

const WindowField &windowField(std::string_view name)
{
    const auto it = std::find_if(WindowFields.begin(), WindowFields.end(), [name](const WindowField &field) {
        // The size test keeps group members out and guards front() against an empty list.
        // "Label28" finds its row; "Label12", first of a group of three, does not. The comparison
        // is by characters, not by pointer.
        return field.controls.size() == 1 && field.controls.front() == name;
    });
    if (it == WindowFields.end())
        throw std::logic_error("no main-window field " + std::string(name));
    // The reference stays valid while the program runs, since the table is const and never grows.
    return *it;
}
