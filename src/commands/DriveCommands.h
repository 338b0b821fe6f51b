#pragma once
// The command buttons: single-register writes to RegCommand or RegAlarm whose value
// does not depend on what the drive holds, the write-unlock answer, and the raw
// reset byte. The commands keep no state; their follow-ups live only in the link's
// acknowledgement continuation until the next request replaces them.
#include "link/ModbusLink.h"

#include <array>

enum class DriveCommand { SaveEeprom, SoftwareDisable, SoftwareEnable, ClearAlarms, RestoreDefaults };

// What the acknowledgement of a command's write does.
enum class CommandFollowUp { None, Reread, RepeatRestoreDefaults };

struct CommandRow {
    DriveCommand command;
    quint16 reg;
    quint16 value;
    CommandFollowUp followUp;
};

extern const std::array<CommandRow, 5> CommandTable;

class DriveCommands {
public:
    explicit DriveCommands(ModbusLink &link);
    DriveCommands(const DriveCommands &) = delete;
    DriveCommands &operator=(const DriveCommands &) = delete;

    // Writes the command's value and installs its follow-up. Throws EConvertError
    // when the terminal number is not an integer (nothing is sent then).
    void send(DriveCommand command);

    // Writes the answer to the seed (the image's, as the last full read or load left
    // it), computed at the call and not kept.
    void unlock(quint16 seed);

    // The single byte 0x01, straight to the port: no address, no CRC, no log line,
    // and both continuations stay as they are.
    void resetByte();

    // Acknowledgement of the first restore-defaults write: the same write once more,
    // whose own acknowledgement does nothing.
    const Continuation RepeatRestoreDefaults;

private:
    ModbusLink &link_;
};
