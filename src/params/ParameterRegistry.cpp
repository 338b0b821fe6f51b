/*
 * Describes the drive's parameters in one table and derives the main window's fields from it.
 * During static initialisation windowFieldsOf() walks ParameterRows, merges rows that share a fill
 * place and leaves WindowFields sorted by that place, each field pointing back at the first row it
 * came from. The functions after it answer questions about a row or a field from these two lists,
 * from registerInfo() and, for comparisons, from two parameter images. Several rows may name the
 * same register, so a comparison has to look at a row's own bits and not at the whole word.
 */
#include "params/ParameterRegistry.h"

#include "params/KeyFilters.h"
#include "params/WindowFields.h"

#include <QCoreApplication>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

// Every caption is marked in full where it stands: the translation tools read the
// source as it is written and expand no macro of ours.
using K = ValueKind;

// Fills a row's setting flag, which windowFieldsOf() hands to the field inverted. It does not
// decide whether a download writes the register; downloadWrites() takes that from registerInfo().
constexpr bool Setting = true;
constexpr bool Reported = false;

// This flag is not copied into a WindowField; it is reached through the field's pointer to its
// row.
constexpr bool WithUnit = true;
constexpr bool Bare = false;
// A row with a key filter needs a kind that entryValue() converts, namely Integer, Hundredths or
// Speed; it throws std::logic_error for the others. Neither filter lets a minus sign through, so a
// signed value could not be typed.
constexpr EntryKeyFilter Digits = IntegerKeyFilter;
constexpr EntryKeyFilter Decimal = DecimalKeyFilter;
constexpr EntryKeyFilter Shown = nullptr; // not typed into
// Takes effect only on registers that currentLimit() knows, the peak and the continuous current.
// On another row entryValue() would get no limit back and leave the word as typed.
constexpr bool ClassLimited = true;

// Rows placed here are left out by windowFieldsOf(), since the list of controls is empty. It has
// to stay above ParameterRows, whose initialisers use it while the statics of this file are set up
// in order.
const OnWindow Nowhere{};

} // namespace

// The window's columns: controls, fill order, unit shown, key filter, class limit.
// clang-format off
const std::vector<ParameterRow> ParameterRows = {
    {RegCommand,            1, QT_TRANSLATE_NOOP("ParameterRows", "驱动器标识"),           "",    K::Identity,         0, Reported, Nowhere, nullptr},
    {RegCurrentGain,        1, QT_TRANSLATE_NOOP("ParameterRows", "电流增益"),             "",    K::Integer,          0, Setting,  {{"Cp"}, 0, Bare, Digits}, nullptr},
    {RegCurrentIntegral,    1, QT_TRANSLATE_NOOP("ParameterRows", "电流积分"),             "",    K::Integer,          0, Setting,  {{"Ci"}, 1, Bare, Digits}, nullptr},
    {RegPeakCurrent,        1, QT_TRANSLATE_NOOP("ParameterRows", "峰值电流"),             "A",   K::Hundredths,       0, Setting,  {{"Ip"}, 4, Bare, Decimal, ClassLimited}, nullptr},
    {RegContinuousCurrent,  1, QT_TRANSLATE_NOOP("ParameterRows", "持续电流"),             "A",   K::Hundredths,       0, Setting,  {{"Ic"}, 5, Bare, Decimal, ClassLimited}, nullptr},
    {RegI2tTime,            1, QT_TRANSLATE_NOOP("ParameterRows", "IIT时间"),              "ms",  K::Integer,          0, Setting,  {{"Iit"}, 6, Bare, Digits}, nullptr},
    {RegFeedbackCurrent,    1, QT_TRANSLATE_NOOP("ParameterRows", "反馈电流"),             "A",   K::SignedHundredths, 0, Reported, {{"Label56"}, 20, WithUnit}, nullptr},
    {RegBusVoltage,         1, QT_TRANSLATE_NOOP("ParameterRows", "电源电压"),             "V",   K::Hundredths,       0, Reported, {{"Vbus"}, 11, WithUnit}, nullptr},
    {RegSpeedGain,          1, QT_TRANSLATE_NOOP("ParameterRows", "速度比例"),             "",    K::Integer,          0, Setting,  {{"Vp"}, 2, Bare, Digits}, nullptr},
    {RegSpeedIntegral,      1, QT_TRANSLATE_NOOP("ParameterRows", "速度积分"),             "",    K::Integer,          0, Setting,  {{"Vi"}, 3, Bare, Digits}, nullptr},
    {RegSpeedCommand,       2, QT_TRANSLATE_NOOP("ParameterRows", "给定速度"),             "rpm", K::Speed,            0, Reported, {{"VelCmd"}, 12}, nullptr},
    {RegSpeedActual,        2, QT_TRANSLATE_NOOP("ParameterRows", "反馈速度"),             "rpm", K::Speed,            0, Reported, {{"ActVel"}, 13}, nullptr},
    {RegHallState,          1, QT_TRANSLATE_NOOP("ParameterRows", "霍尔信号"),             "",    K::HallBits,         0, Reported, {{"Label27"}, 24}, nullptr},
    {RegDriveType,          1, QT_TRANSLATE_NOOP("ParameterRows", "驱动器类型"),           "",    K::Hex,              0, Reported, Nowhere, nullptr},
    {RegAlarm,              1, QT_TRANSLATE_NOOP("ParameterRows", "报警信息"),             "",    K::Alarms,           0, Reported,
        {{"Label37", "Shape1", "Label38", "Shape2", "Label39", "Shape3", "Label40", "Shape4",
          "Label41", "Shape5", "Label42", "Shape6", "Label54", "Shape8"}, 19}, nullptr},
    {RegAnalogFullSpeed,    2, QT_TRANSLATE_NOOP("ParameterRows", "模拟输入5V对应速度"),   "rpm", K::Speed,            0, Setting,  Nowhere, nullptr},
    {RegInternalSpeed,      2, QT_TRANSLATE_NOOP("ParameterRows", "内部给定速度"),         "rpm", K::Speed,            0, Setting,  Nowhere, "InternalSpeed"},
    {RegMotorConfig,        1, QT_TRANSLATE_NOOP("ParameterRows", "霍尔传感器"),           "",    K::HallArrangement,  0, Setting,  {{"HallPolar"}, 17}, nullptr},
    {RegMotorConfig,        1, QT_TRANSLATE_NOOP("ParameterRows", "电机极对数"),           "",    K::PolePairs,        0, Setting,  {{"PolePairNum"}, 18}, nullptr},
    {RegInputMode,          1, QT_TRANSLATE_NOOP("ParameterRows", "输入选择"),             "",    K::InputMode,        0, Setting,  {{"ComboBox4"}, 16}, "InputMode"},
    {RegSpeedLimit,         2, QT_TRANSLATE_NOOP("ParameterRows", "速度限制"),             "rpm", K::Speed,            0, Setting,  {{"MaxVelLit"}, 9, Bare, Digits}, nullptr},
    {RegAccelTime,          1, QT_TRANSLATE_NOOP("ParameterRows", "加速时间"),             "s",   K::Hundredths,       0, Setting,  {{"VelAccTime"}, 7, Bare, Decimal}, nullptr},
    {RegDecelTime,          1, QT_TRANSLATE_NOOP("ParameterRows", "减速时间"),             "s",   K::Hundredths,       0, Setting,  {{"VelDecTime"}, 8, Bare, Decimal}, nullptr},
    {0x801B,                1, QT_TRANSLATE_NOOP("ParameterRows", "保留"),                 "",    K::Integer,          0, Setting,  Nowhere, nullptr},
    {0x801C,                1, QT_TRANSLATE_NOOP("ParameterRows", "保留"),                 "",    K::Integer,          0, Setting,  Nowhere, nullptr},
    {0x801D,                1, QT_TRANSLATE_NOOP("ParameterRows", "保留"),                 "",    K::Integer,          0, Setting,  Nowhere, nullptr},
    {0x801E,                1, QT_TRANSLATE_NOOP("ParameterRows", "保留"),                 "",    K::Integer,          0, Setting,  Nowhere, nullptr},
    {0x801F,                1, QT_TRANSLATE_NOOP("ParameterRows", "保留"),                 "",    K::Integer,          0, Setting,  Nowhere, nullptr},
    {0x8020,                1, QT_TRANSLATE_NOOP("ParameterRows", "保留"),                 "",    K::Integer,          0, Setting,  Nowhere, nullptr},
    {0x8021,                1, QT_TRANSLATE_NOOP("ParameterRows", "保留"),                 "",    K::Integer,          0, Setting,  Nowhere, nullptr},
    {0x8022,                1, QT_TRANSLATE_NOOP("ParameterRows", "保留"),                 "",    K::Integer,          0, Setting,  Nowhere, nullptr},
    {RegHeartbeat,          1, QT_TRANSLATE_NOOP("ParameterRows", "心跳时间"),             "ms",  K::Integer,          0, Setting,  Nowhere, nullptr},
    {RegInternalTorque,     1, QT_TRANSLATE_NOOP("ParameterRows", "内部给定力矩电流"),     "A",   K::SignedHundredths, 0, Setting,  Nowhere, nullptr},
    {RegAnalogFullTorque,   1, QT_TRANSLATE_NOOP("ParameterRows", "模拟输入5V对应力矩电流"), "A", K::SignedHundredths, 0, Setting,  Nowhere, nullptr},
    {RegAnalogInputVoltage, 1, QT_TRANSLATE_NOOP("ParameterRows", "模拟输入电压"),         "V",   K::Hundredths,       0, Reported, {{"ExAnlInput"}, 14, WithUnit}, nullptr},
    {RegInputState,         1, QT_TRANSLATE_NOOP("ParameterRows", "使能信号"),             "",    K::InputLevel,       0, Reported, {{"Label12"}, 22}, nullptr},
    {RegInputState,         1, QT_TRANSLATE_NOOP("ParameterRows", "刹车信号"),             "",    K::InputLevel,       1, Reported, {{"Label26"}, 22}, nullptr},
    {RegInputState,         1, QT_TRANSLATE_NOOP("ParameterRows", "方向信号"),             "",    K::InputLevel,       2, Reported, {{"Label25"}, 22}, nullptr},
    {RegInputState,         1, QT_TRANSLATE_NOOP("ParameterRows", "多段速输入"),           "",    K::MultiSpeedBits,   0, Reported, {{"Label28"}, 23}, nullptr},
    {RegSignalPolarity,     1, QT_TRANSLATE_NOOP("ParameterRows", "使能信号极性"),         "",    K::Polarity,         0, Setting,  {{"ComboBox5"}, 21}, "EnablePolarity"},
    {RegSignalPolarity,     1, QT_TRANSLATE_NOOP("ParameterRows", "刹车信号极性"),         "",    K::Polarity,         1, Setting,  {{"ComboBox7"}, 21}, "BrakePolarity"},
    {RegSignalPolarity,     1, QT_TRANSLATE_NOOP("ParameterRows", "方向信号极性"),         "",    K::Polarity,         2, Setting,  {{"ComboBox6"}, 21}, "DirectionPolarity"},
    {RegThresholdSpeed,     2, QT_TRANSLATE_NOOP("ParameterRows", "门限速度"),             "rpm", K::Speed,            0, Setting,  {{"StopVel"}, 10, Bare, Digits}, nullptr},
    {RegPwmFullTorque,      1, QT_TRANSLATE_NOOP("ParameterRows", "PWM占空比100%对应力矩电流"), "A", K::SignedHundredths, 0, Setting, Nowhere, nullptr},
    {RegPwmDuty,            1, QT_TRANSLATE_NOOP("ParameterRows", "PWM输入占空比"),        "%",   K::Duty,             0, Reported, {{"PWM_input"}, 15}, nullptr},
    {RegPwmFullSpeed,       2, QT_TRANSLATE_NOOP("ParameterRows", "PWM占空比100%对应速度"), "rpm", K::Speed,           0, Setting,  Nowhere, nullptr},
    {RegRevision,           1, QT_TRANSLATE_NOOP("ParameterRows", "版本"),                 "",    K::Hex,              0, Reported, Nowhere, nullptr},
    {RegSegmentSource,      1, QT_TRANSLATE_NOOP("ParameterRows", "多段速来源"),           "",    K::SegmentSources,   0, Setting,  Nowhere, nullptr},
    {segmentSpeedRegister(0), 2, QT_TRANSLATE_NOOP("ParameterRows", "第0段速"),            "rpm", K::Speed,            0, Setting,  Nowhere, nullptr},
    {segmentSpeedRegister(1), 2, QT_TRANSLATE_NOOP("ParameterRows", "第1段速"),            "rpm", K::Speed,            0, Setting,  Nowhere, nullptr},
    {segmentSpeedRegister(2), 2, QT_TRANSLATE_NOOP("ParameterRows", "第2段速"),            "rpm", K::Speed,            0, Setting,  Nowhere, nullptr},
    {segmentSpeedRegister(3), 2, QT_TRANSLATE_NOOP("ParameterRows", "第3段速"),            "rpm", K::Speed,            0, Setting,  Nowhere, nullptr},
    {segmentSpeedRegister(4), 2, QT_TRANSLATE_NOOP("ParameterRows", "第4段速"),            "rpm", K::Speed,            0, Setting,  Nowhere, nullptr},
    {segmentSpeedRegister(5), 2, QT_TRANSLATE_NOOP("ParameterRows", "第5段速"),            "rpm", K::Speed,            0, Setting,  Nowhere, nullptr},
    {segmentSpeedRegister(6), 2, QT_TRANSLATE_NOOP("ParameterRows", "第6段速"),            "rpm", K::Speed,            0, Setting,  Nowhere, nullptr},
    {segmentSpeedRegister(7), 2, QT_TRANSLATE_NOOP("ParameterRows", "第7段速"),            "rpm", K::Speed,            0, Setting,  Nowhere, nullptr},
};
// clang-format on

namespace {

// The rows the page shows, one field per fill place, in fill order.
std::vector<WindowField> windowFieldsOf(const std::vector<ParameterRow> &rows)
{
    // The fill place travels beside each field as the key for merging and sorting, and is dropped
    // at the end.
    std::vector<std::pair<int, WindowField>> placed;
    // Iterates by reference because the address of row is stored in the field; a copy would leave
    // that pointer dangling. The pointers stay good as long as ParameterRows keeps its elements in
    // place.
    for (const ParameterRow &row : rows) {
        const OnWindow &on = row.window;
        if (on.controls.empty())
            continue;
        const auto group = std::find_if(placed.begin(), placed.end(),
                                        [&on](const auto &field) { return field.first == on.fillOrder; });
        if (group != placed.end()) {
            // A merged field has one register and one kind, so rows may share a place only if both
            // agree, as the three input levels at place 22 do. The throw happens during static
            // initialisation, where nothing can catch it, so a wrong table ends the program at
            // start.
            if (group->second.reg != row.reg || group->second.kind != row.kind)
                throw std::logic_error("fill place " + std::to_string(on.fillOrder) + " holds two registers");
            // Only the controls are merged, in table order: place 22 becomes Label12, Label26,
            // Label25, for bits 0, 1 and 2. Reordering those rows would reorder the controls. Key
            // filter, class limit, setting flag and row pointer remain those of the first row.
            group->second.controls.insert(group->second.controls.end(), on.controls.begin(), on.controls.end());
            continue;
        }
        placed.emplace_back(on.fillOrder, WindowField{on.controls, row.reg, row.kind, on.keyFilter, on.classLimited,
                                                      !row.setting, &row});
    }
    // Places are unique after the merging, so the unstable sort still gives one definite order. It
    // is needed because the table follows register order: Ip at place 4 stands ahead of Vp at
    // place 2.
    std::sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<WindowField> fields;
    for (auto &[order, field] : placed)
        fields.push_back(std::move(field));
    return fields;
}

// Gives the bits of a one-word row's register that belong to this row. With RegMotorConfig at
// 0x0204, the Hall arrangement owns 0x0200 and the pole pairs 0x0004.
quint16 rowMask(const ParameterRow &row)
{
    switch (row.kind) {
    case K::Polarity:
    case K::InputLevel:
        // The row's bit number selects a single bit: the direction rows have bit 2, which gives
        // 0x0004.
        return static_cast<quint16>(1u << row.bit);
    case K::MultiSpeedBits:
        // Bits 3 to 5, clear of the three input levels that the same register holds in bits 0 to
        // 2.
        return 0x38;
    case K::HallBits:
        return 0x07;
    case K::HallArrangement:
        return 0xFF00;
    case K::PolePairs:
    case K::InputMode:
        // A change confined to the high byte does not count as a difference for these rows.
        return 0x00FF;
    default:
        // The row owns its whole word, as plain numbers, alarms and segment sources do.
        return 0xFFFF;
    }
}

} // namespace

// Defined beside the registry it is made of, so that it is made after it.
const std::vector<WindowField> WindowFields = windowFieldsOf(ParameterRows);

// Finds a field by its control's name, but only where the field has exactly one control. Names in
// a merged or multi-control field, such as Label12 or Shape1, are not found and throw. The
// reference points into WindowFields, so this must not be called from another file's static
// initialiser, which may run before that list exists.
const WindowField &windowField(std::string_view name)
{
    const auto it = std::find_if(WindowFields.begin(), WindowFields.end(), [name](const WindowField &field) {
        return field.controls.size() == 1 && field.controls.front() == name;
    });
    // Callers get a reference and never a null, so an unknown name has to surface as an exception.
    if (it == WindowFields.end())
        throw std::logic_error("no main-window field " + std::string(name));
    return *it;
}

// A two-word row counts as written as soon as one of its registers is marked for download.
bool downloadWrites(const ParameterRow &row)
{
    for (int i = 0; i < row.words; ++i) {
        const RegisterInfo *info = registerInfo(static_cast<quint16>(row.reg + i));
        // registerInfo() can yield null, and such a register counts as not downloaded.
        if (info && info->download)
            return true;
    }
    return false;
}

// Decides by registers, not by the row's own placement: a row set to Nowhere still counts if a
// shown field covers one of its words.
bool onMainWindow(const ParameterRow &row)
{
    return std::any_of(WindowFields.begin(), WindowFields.end(), [&row](const WindowField &field) {
        // Overlap of two half-open ranges. A two-word row at 10 covers 10 and 11: a field at 11
        // overlaps it, while one at 12 fails the first test, since 12 < 12 is false.
        return field.reg < row.reg + row.words && row.reg < field.reg + wordsOf(field);
    });
}

// The context must equal the one in the table's QT_TRANSLATE_NOOP marks, or the lookup falls back
// to the source text. Translating at each call lets a newly installed language take effect without
// rebuilding the table.
QString rowCaption(const ParameterRow &row) { return QCoreApplication::translate("ParameterRows", row.caption); }
// Suits the table's units, which are plain ASCII; a unit such as a degree sign stored as UTF-8
// would come out garbled.
QString rowUnit(const ParameterRow &row) { return QString::fromLatin1(row.unit); }

// Tells whether two images differ in what this row describes. If RegMotorConfig goes from 0x0102
// to 0x0104, the pole-pair row differs (2 against 4) while the Hall row sees 0x0100 on both sides
// and does not.
bool rowDiffers(const ParameterRow &row, const ParameterImage &a, const ParameterImage &b)
{
    // Compares the joined 32-bit value, so a change in either word counts. No mask is needed, as
    // the two-word rows are all of kind Speed and own both registers entirely.
    if (row.words == 2)
        return a.count(row.reg) != b.count(row.reg);
    const quint16 mask = rowMask(row);
    return (a.word(row.reg) & mask) != (b.word(row.reg) & mask);
}
