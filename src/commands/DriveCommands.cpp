/*
 * Turns a command into a single register write by looking up its row in CommandTable, which also
 * names what the acknowledgement does next. Restoring defaults is the one command written twice,
 * the second time from the first one's acknowledgement. unlock and resetByte bypass the table.
 */
#include "commands/DriveCommands.h"

#include "commands/Unlock.h"

#include <algorithm>
#include <stdexcept>

// Software enable and clear alarms are the same write: 0 clears the alarm bits and
// the disable bit together, and the read that follows shows the result.
const std::array<CommandRow, 5> CommandTable = {{
    {DriveCommand::SaveEeprom, RegCommand, CmdSaveEeprom, CommandFollowUp::None},
    {DriveCommand::SoftwareDisable, RegAlarm, AlarmSoftwareDisable, CommandFollowUp::None},
    {DriveCommand::SoftwareEnable, RegAlarm, AlarmClearAndEnable, CommandFollowUp::Reread},
    {DriveCommand::ClearAlarms, RegAlarm, AlarmClearAndEnable, CommandFollowUp::Reread},
    {DriveCommand::RestoreDefaults, RegCommand, CmdRestoreDefaults, CommandFollowUp::RepeatRestoreDefaults},
}};

namespace {

// Returns a reference into the constant table, so it stays valid after the call. An enumerator
// added without a table row ends in the exception, before anything is sent.
const CommandRow &rowOf(DriveCommand command)
{
    const auto it = std::find_if(CommandTable.begin(), CommandTable.end(),
                                 [command](const CommandRow &row) { return row.command == command; });
    if (it == CommandTable.end())
        throw std::logic_error("command missing from CommandTable");
    return *it;
}

} // namespace

// RepeatRestoreDefaults is initialised before link_, as the class declares them. That works
// because the lambda captures this and reads link_ only when it runs.
DriveCommands::DriveCommands(ModbusLink &link)
    : RepeatRestoreDefaults{"RepeatRestoreDefaults",
                            [this] { link_.writeRegister(RegCommand, CmdRestoreDefaults); },
                            {}}
    , link_(link)
{
}

void DriveCommands::send(DriveCommand command)
{
    const CommandRow &row = rowOf(command);
    // A pointer, so that the link's own continuations and the member here can be chosen without a
    // copy.
    const Continuation *followUp = &link_.DoNothing;
    switch (row.followUp) {
    case CommandFollowUp::None:
        break;
    case CommandFollowUp::Reread:
        followUp = &link_.Reread;
        break;
    case CommandFollowUp::RepeatRestoreDefaults:
        followUp = &RepeatRestoreDefaults;
        break;
    }
    link_.ModbusSetSigReg(row.reg, static_cast<qint16>(row.value), *followUp, link_.CommTimeout);
}

void DriveCommands::unlock(quint16 seed)
{
    link_.writeRegister(RegCommand, unlockAnswer(seed));
}

void DriveCommands::resetByte()
{
    Request reset;
    // RawBytes makes values the bytes themselves, not register contents, so no address is set.
    reset.function = RawBytes;
    reset.values = {0x01};
    link_.submit(std::move(reset));
}
