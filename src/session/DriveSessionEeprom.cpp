// The session's record of what the drive holds beyond its EEPROM: fed by the link's
// echoes of acknowledged writes, cleared by an acknowledged save and by a new
// connection.
#include "session/DriveSession.h"

#include <memory>
#include <utility>

void DriveSession::writeEchoed(quint16 address, const std::vector<quint16> &values, bool known)
{
    journalEcho(address, values, known);
    emit writeAcknowledged(address, values, known);
    monitor_.noteWrite(address); // flagged in a capture whose window holds it
    if (address == RegCommand && values.size() == 1) {
        // The unlock answer is no parameter; a save and the defaults are told apart
        // from it by what the session sent, not by the value alone.
        if (commandIntent_ == CommandIntent::Save && values.front() == CmdSaveEeprom) {
            eeprom_.clear();
            emit eepromStateChanged();
        } else if (commandIntent_ == CommandIntent::Defaults && values.front() == CmdRestoreDefaults) {
            eeprom_.noteDefaultsRestored();
            emit eepromStateChanged();
        }
        return;
    }
    bool changed = false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto reg = static_cast<quint32>(address + i);
        // Alarm commands (enable, disable, clear) are no parameters; anything outside
        // the drive's registers is no write of this tool.
        if (reg == RegAlarm || reg == RegCommand || reg < RegFirst || reg > RegLast)
            continue;
        // A 16 whose values the link does not know: the drive holds something new all
        // the same; the image's word is the best guess for the list.
        eeprom_.noteWrite(static_cast<quint16>(reg), known ? values[i] : image_.word(static_cast<quint16>(reg)));
        changed = true;
    }
    if (changed)
        emit eepromStateChanged();
}

bool DriveSession::saveEeprom(std::function<void(bool acknowledged)> done)
{
    return handle([&] {
        requireOpen();
        const Continuation timeout = link_.chainTimeout({});
        // The requester hears once, and only of the save: an earlier write's echo that
        // is still due says nothing of it (the save takes nothing over and waits on for
        // its own), and a repeated echo nothing new.
        auto answered = std::make_shared<bool>(false);
        auto answer = [done, answered](bool acknowledged) {
            if (!std::exchange(*answered, true))
                done(acknowledged);
        };
        Request save;
        save.function = FnWriteSingle;
        save.address = RegCommand;
        save.count = 1;
        save.values = {CmdSaveEeprom};
        save.onReply = [answer](const Reply &) { answer(true); };
        save.ackName = "SaveEepromAnswered";
        save.onTimeout = {"SaveEepromUnanswered", [timeout, answer] {
                              timeout.run();
                              answer(false);
                          }};
        commandIntent_ = CommandIntent::Save;
        lastCommand_ = DriveCommand::SaveEeprom;
        saveTicket_ = link_.submit(std::move(save));
    });
}

bool DriveSession::saveEepromPending() const
{
    return saveTicket_ != 0 && link_.inFlight(saveTicket_);
}
