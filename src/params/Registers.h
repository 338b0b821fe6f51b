#pragma once
// The drive's holding registers 0x8000..0x8075 as the tool knows them.
#include <QtGlobal>
#include <array>

constexpr quint16 RegFirst = 0x8000;
constexpr quint16 RegLast = 0x8075;
constexpr int ImageWords = RegLast - RegFirst + 1; // 118
constexpr int FullReadCount = 55;                  // registers 0x8000..0x8036

constexpr quint16 RegCommand = 0x8000;
constexpr quint16 RegCurrentGain = 0x8001;
constexpr quint16 RegCurrentIntegral = 0x8002;
constexpr quint16 RegPeakCurrent = 0x8003;
constexpr quint16 RegContinuousCurrent = 0x8004;
constexpr quint16 RegI2tTime = 0x8005;
constexpr quint16 RegFeedbackCurrent = 0x8006;
constexpr quint16 RegBusVoltage = 0x8007;
constexpr quint16 RegSpeedGain = 0x8008;
constexpr quint16 RegSpeedIntegral = 0x8009;
constexpr quint16 RegSpeedCommand = 0x800A;
constexpr quint16 RegSpeedActual = 0x800C;
constexpr quint16 RegHallState = 0x800E;
constexpr quint16 RegDriveType = 0x800F;
constexpr quint16 RegAlarm = 0x8010;
constexpr quint16 RegAnalogFullSpeed = 0x8011;
constexpr quint16 RegInternalSpeed = 0x8013;
constexpr quint16 RegMotorConfig = 0x8015;
constexpr quint16 RegInputMode = 0x8016;
constexpr quint16 RegSpeedLimit = 0x8017;
constexpr quint16 RegAccelTime = 0x8019;
constexpr quint16 RegDecelTime = 0x801A;
constexpr quint16 RegHeartbeat = 0x8024;
constexpr quint16 RegInternalTorque = 0x8025;
constexpr quint16 RegAnalogFullTorque = 0x8026;
constexpr quint16 RegAnalogInputVoltage = 0x8027;
constexpr quint16 RegInputState = 0x8028;
constexpr quint16 RegSignalPolarity = 0x8029;
constexpr quint16 RegThresholdSpeed = 0x802A;
constexpr quint16 RegUnlockSeed = 0x802C;
constexpr quint16 RegPwmFullTorque = 0x802D;
constexpr quint16 RegPwmDuty = 0x802E;
constexpr quint16 RegPwmFullSpeed = 0x802F;
constexpr quint16 RegRevision = 0x8035;
constexpr quint16 RegSpeedScale = 0x8036;
constexpr quint16 RegSegmentSource = 0x8065;
constexpr quint16 RegSegmentSpeed0 = 0x8066; // segment n at 0x8066 + 2n
constexpr quint16 segmentSpeedRegister(int segment) { return static_cast<quint16>(RegSegmentSpeed0 + 2 * segment); }

// Commands written to RegCommand and RegAlarm.
constexpr quint16 CmdSaveEeprom = 17;
constexpr quint16 CmdRestoreDefaults = 18;
constexpr quint16 AlarmSoftwareDisable = 64;
constexpr quint16 AlarmClearAndEnable = 0;

enum class RegType { U16, S16, S32, Bits, Byte, TwoBytes };
enum class ShownForm { None, Integer, Hundredths, Duty, Speed, Hex, BitDigits, Special };
enum class Writer { Nobody, Drive, Tool };
enum class Change { None, Staged, Direct, NotUpdated, FileLoadOnly, ScaleForced };

struct RegisterInfo {
    quint16 address;    // first register of the run
    quint8 count;       // registers in the run (an s32 is one value over 2)
    const char *name;   // nullptr: not interpreted
    RegType type;
    ShownForm form;
    const char *unit;   // appended after the shown form, or ""
    Writer writer;
    Change change;
    bool download;      // written by the parameter download
};

// One row per register or run of registers, ascending, covering 0x8000..0x8075 exactly.
extern const std::array<RegisterInfo, 48> RegisterMap;

// The row that covers a register, or nullptr outside 0x8000..0x8075.
const RegisterInfo *registerInfo(quint16 address);

// Drive types whose parameters this tool displays.
constexpr std::array<quint16, 2> SupportedDriveTypes = {0x0304, 0x0441};
bool isSupportedDriveType(quint16 driveType);

// Pole-pair codes in the order of the PolePairNum items.
constexpr std::array<quint8, 10> PolePairCodes = {1, 2, 3, 4, 5, 6, 8, 10, 15, 50};
