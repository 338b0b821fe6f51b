/*
 * Holds the register table and the two lookups that read it: which row covers an address, and
 * whether a drive type word is one the tool displays. registerInfo does a binary search on the
 * rows' first addresses, so the rows must stay in ascending order. Each row's address plus its
 * count is the next row's address, which is why an address inside a run or in the second word of a
 * speed still finds its row. The array size must follow the number of rows: with one row too few,
 * the last element would be zero-filled and its address 0 would break the order.
 */
#include "params/Registers.h"

#include <algorithm>

namespace {
using T = RegType;
using F = ShownForm;
using W = Writer;
using C = Change;
} // namespace

// clang-format off
const std::array<RegisterInfo, 48> RegisterMap = {{
    {0x8000, 1, "RegCommand",            T::U16,      F::Special,    "",   W::Tool,   C::NotUpdated,   true},
    {0x8001, 1, "RegCurrentGain",        T::U16,      F::Integer,    "",   W::Tool,   C::Staged,       true},
    {0x8002, 1, "RegCurrentIntegral",    T::U16,      F::Integer,    "",   W::Tool,   C::Staged,       true},
    {0x8003, 1, "RegPeakCurrent",        T::U16,      F::Hundredths, "",   W::Tool,   C::Staged,       true},
    {0x8004, 1, "RegContinuousCurrent",  T::U16,      F::Hundredths, "",   W::Tool,   C::Staged,       true},
    {0x8005, 1, "RegI2tTime",            T::U16,      F::Integer,    "",   W::Tool,   C::Staged,       true},
    {0x8006, 1, "RegFeedbackCurrent",    T::S16,      F::Hundredths, " A", W::Drive,  C::None,         false},
    {0x8007, 1, "RegBusVoltage",         T::U16,      F::Hundredths, " V", W::Drive,  C::None,         false},
    {0x8008, 1, "RegSpeedGain",          T::U16,      F::Integer,    "",   W::Tool,   C::Staged,       true},
    {0x8009, 1, "RegSpeedIntegral",      T::U16,      F::Integer,    "",   W::Tool,   C::Staged,       true},
    {0x800A, 2, "RegSpeedCommand",       T::S32,      F::Speed,      "",   W::Drive,  C::None,         false},
    {0x800C, 2, "RegSpeedActual",        T::S32,      F::Speed,      "",   W::Drive,  C::None,         false},
    {0x800E, 1, "RegHallState",          T::Bits,     F::BitDigits,  "",   W::Drive,  C::None,         false},
    {0x800F, 1, "RegDriveType",          T::U16,      F::Hex,        "",   W::Drive,  C::None,         false},
    {0x8010, 1, "RegAlarm",              T::Bits,     F::Special,    "",   W::Tool,   C::NotUpdated,   true},
    {0x8011, 2, "RegAnalogFullSpeed",    T::S32,      F::Speed,      "",   W::Nobody, C::FileLoadOnly, true},
    {0x8013, 2, "RegInternalSpeed",      T::S32,      F::Speed,      "",   W::Tool,   C::Staged,       true},
    {0x8015, 1, "RegMotorConfig",        T::TwoBytes, F::Special,    "",   W::Tool,   C::NotUpdated,   true},
    {0x8016, 1, "RegInputMode",          T::Byte,     F::Special,    "",   W::Tool,   C::NotUpdated,   true},
    {0x8017, 2, "RegSpeedLimit",         T::S32,      F::Speed,      "",   W::Tool,   C::Staged,       true},
    {0x8019, 1, "RegAccelTime",          T::U16,      F::Hundredths, "",   W::Tool,   C::Staged,       true},
    {0x801A, 1, "RegDecelTime",          T::U16,      F::Hundredths, "",   W::Tool,   C::Staged,       true},
    {0x801B, 8, nullptr,                 T::U16,      F::None,       "",   W::Nobody, C::None,         true},
    {0x8023, 1, nullptr,                 T::U16,      F::None,       "",   W::Nobody, C::None,         false},
    {0x8024, 1, "RegHeartbeat",          T::U16,      F::Integer,    "",   W::Tool,   C::Staged,       true},
    {0x8025, 1, "RegInternalTorque",     T::S16,      F::Hundredths, "",   W::Tool,   C::Staged,       false},
    {0x8026, 1, "RegAnalogFullTorque",   T::S16,      F::Hundredths, "",   W::Tool,   C::Staged,       false},
    {0x8027, 1, "RegAnalogInputVoltage", T::U16,      F::Hundredths, " V", W::Drive,  C::None,         false},
    {0x8028, 1, "RegInputState",         T::Bits,     F::Special,    "",   W::Drive,  C::None,         false},
    {0x8029, 1, "RegSignalPolarity",     T::Bits,     F::Special,    "",   W::Tool,   C::Direct,       true},
    {0x802A, 2, "RegThresholdSpeed",     T::S32,      F::Speed,      "",   W::Tool,   C::Staged,       true},
    {0x802C, 1, "RegUnlockSeed",         T::U16,      F::None,       "",   W::Drive,  C::None,         false},
    {0x802D, 1, "RegPwmFullTorque",      T::S16,      F::Hundredths, "",   W::Tool,   C::Staged,       true},
    {0x802E, 1, "RegPwmDuty",            T::U16,      F::Duty,       "",   W::Drive,  C::None,         false},
    {0x802F, 2, "RegPwmFullSpeed",       T::S32,      F::Speed,      "",   W::Tool,   C::Staged,       true},
    {0x8031, 4, nullptr,                 T::U16,      F::None,       "",   W::Nobody, C::None,         false},
    {0x8035, 1, "RegRevision",           T::U16,      F::Hex,        "",   W::Drive,  C::None,         false},
    {0x8036, 1, "RegSpeedScale",         T::U16,      F::None,       "",   W::Nobody, C::ScaleForced,  false},
    {0x8037, 46, nullptr,                T::U16,      F::None,       "",   W::Nobody, C::FileLoadOnly, false},
    {0x8065, 1, "RegSegmentSource",      T::Bits,     F::Special,    "",   W::Tool,   C::Staged,       false},
    {0x8066, 2, "RegSegmentSpeed0",      T::S32,      F::Speed,      "",   W::Tool,   C::Staged,       false},
    {0x8068, 2, "RegSegmentSpeed1",      T::S32,      F::Speed,      "",   W::Tool,   C::Staged,       false},
    {0x806A, 2, "RegSegmentSpeed2",      T::S32,      F::Speed,      "",   W::Tool,   C::Staged,       false},
    {0x806C, 2, "RegSegmentSpeed3",      T::S32,      F::Speed,      "",   W::Tool,   C::Staged,       false},
    {0x806E, 2, "RegSegmentSpeed4",      T::S32,      F::Speed,      "",   W::Tool,   C::Staged,       false},
    {0x8070, 2, "RegSegmentSpeed5",      T::S32,      F::Speed,      "",   W::Tool,   C::Staged,       false},
    {0x8072, 2, "RegSegmentSpeed6",      T::S32,      F::Speed,      "",   W::Tool,   C::Staged,       false},
    {0x8074, 2, "RegSegmentSpeed7",      T::S32,      F::Speed,      "",   W::Tool,   C::Staged,       false},
}};
// clang-format on

const RegisterInfo *registerInfo(quint16 address)
{
    // Finds the first row that starts after the address, so the row before it is the only one that
    // can cover the address. For 0x800B this stops at the row of 0x800C, and the row before it is
    // 0x800A with two registers. An address that is itself the start of a row also stops one row
    // further on, because the comparison is strict.
    auto it = std::upper_bound(RegisterMap.begin(), RegisterMap.end(), address,
                               [](quint16 a, const RegisterInfo &row) { return a < row.address; });
    // Every row starts after the address, so it lies below 0x8000 and there is no earlier row to
    // step back to; std::prev on begin() would be undefined.
    if (it == RegisterMap.begin())
        return nullptr;
    // Safe to step back even when the search ended at end(): the result is then the last row, the
    // one of 0x8074. The reference points into the static table, so the pointer returned below
    // stays valid for the whole run.
    const RegisterInfo &row = *std::prev(it);
    // Row starts are known to be at or below the address here, so only the upper end is tested.
    // The sum is computed as int and cannot wrap at 16 bits. 0x801D is below 0x801B + 8 = 0x8023
    // and gets the unnamed run's row, whose name is nullptr, so callers must check the name as
    // well. 0x8076 is not below 0x8074 + 2 and gives nullptr.
    return address < row.address + row.count ? &row : nullptr;
}

// Compares the whole word, with no masking of either byte: 0x0304 is accepted and 0x0305 is not.
// ReadBack::acceptFullRead relies on the answer to choose whether a full read is displayed.
bool isSupportedDriveType(quint16 driveType)
{
    return std::find(SupportedDriveTypes.begin(), SupportedDriveTypes.end(), driveType)
        != SupportedDriveTypes.end();
}
