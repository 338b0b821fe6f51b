// The session's side of the change journal: every acknowledged parameter write
// recorded with what the drive held before it, the commands as events, and undo.
// Nothing here changes what goes out on the line for the writes it records: it only
// listens to their echoes. Undo sends ordinary reads and writes of its own.
#include "session/DriveSession.h"

#include "commands/ParameterRows.h"
#include "params/EntryFields.h"

#include <QCoreApplication>
#include <QUuid>

#include <algorithm>
#include <array>
#include <map>

namespace {

// The stored names of the commands recorded as events: the captions of their buttons,
// kept in the program's own language whatever the window shows.
const char *eventName(DriveCommand command)
{
    switch (command) {
    case DriveCommand::SaveEeprom: return "保存EEPROM";
    case DriveCommand::SoftwareDisable: return "软件禁能";
    case DriveCommand::SoftwareEnable: return "软件使能";
    case DriveCommand::ClearAlarms: return "清除报警";
    case DriveCommand::RestoreDefaults: return "DEF";
    }
    return "";
}

// The rows that name a register: one, or several sharing its bits.
std::vector<const ParameterRow *> rowsOf(quint16 reg)
{
    std::vector<const ParameterRow *> rows;
    for (const ParameterRow &row : ParameterRows)
        if (reg >= row.reg && reg < row.reg + row.words)
            rows.push_back(&row);
    return rows;
}

// The first register of the speed count a register belongs to; none for a word of
// its own.
std::optional<quint16> speedPairOf(quint16 reg)
{
    const std::vector<const ParameterRow *> rows = rowsOf(reg);
    if (rows.empty() || rows.front()->words != 2)
        return std::nullopt;
    return rows.front()->reg;
}

// The raw value of a change: the word, or the signed count of a pair.
qint64 rawValue(const ParameterImage &image, quint16 reg, int words)
{
    return words == 2 ? qint64(image.count(reg)) : qint64(image.word(reg));
}

} // namespace

void DriveSession::newJournalConnection()
{
    connectionId_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    driveHoldsKnown_.reset();
    lastCommand_.reset();
    eepromCommandThisConnection_ = false;
    undoWrites_.clear();
    undoNext_ = 0;
}

void DriveSession::noteDriveHolds(quint16 reg, quint16 value)
{
    if (reg < RegFirst || reg > RegLast)
        return;
    driveHolds_.setWord(reg, value);
    driveHoldsKnown_.set(std::size_t(reg - RegFirst));
}

JournalDrive DriveSession::journalDrive() const
{
    JournalDrive drive = recordedDrive();
    // The drive the user's requests go to: the terminal number's address, also before
    // the first request and while a bus scan reads other addresses.
    drive.slave = link_.terminalAddress();
    return drive;
}

JournalDrive DriveSession::recordedDrive() const
{
    JournalDrive drive;
    drive.port = openedPortName_.isEmpty() ? chosenPortName_ : openedPortName_;
    drive.slave = link_.slaveAddress(); // the address the echo came from
    drive.driveType = driveHolds_.word(RegDriveType);
    drive.revision = driveHolds_.word(RegRevision);
    return drive;
}

// An echo only notes what the record needs (a copy of what the drive held before and
// after, the time, the drive); the captions and shown values are made, and the record
// handed to the journal, once no user request is out. So neither formatting nor the
// database stands between an echo and the next request of a chain.
void DriveSession::queueJournal(std::function<JournalRecord()> record)
{
    if (!journal_)
        return;
    journalPending_.push_back(std::move(record));
    if (!journalTimer_.isActive())
        journalTimer_.start(journal_->busy() ? Journal::RetryMs : 0);
}

void DriveSession::digestJournal()
{
    std::vector<std::function<JournalRecord()>> pending;
    pending.swap(journalPending_);
    if (!journal_)
        return;
    for (const auto &make : pending) {
        JournalRecord record = make();
        if (record.change)
            journal_->add(std::move(*record.change));
        else if (record.event)
            journal_->add(std::move(*record.event));
    }
}

void DriveSession::journalWriteDue()
{
    if (!journal_ || (journalPending_.empty() && journal_->waiting() == 0))
        return;
    // Not between an echo and the next request of a chain: the records of a download
    // are made and written together once its last reply is in.
    if (link_.userRequestOut()) {
        journalTimer_.start(ChainCheckMs);
        return;
    }
    flushJournal();
}

void DriveSession::flushJournal()
{
    digestJournal();
    if (!journal_ || journal_->waiting() == 0)
        return;
    const bool wasBusy = journal_->busy();
    const int before = journal_->waiting();
    journal_->write();
    if (journal_->isOpen() && journal_->waiting() > 0) {
        // Held by another program: tried again, without a wait, until it is free.
        journalTimer_.start(Journal::RetryMs);
        if (wasBusy && journal_->waiting() != before)
            emit journalStateChanged();
    }
}

QList<JournalChange> DriveSession::connectionChanges()
{
    digestJournal();
    if (!journal_ || connectionId_.isEmpty())
        return {};
    JournalQuery query;
    query.connection = connectionId_;
    return journal_->changes(query);
}

void DriveSession::journalCommand(quint16 reg, quint16 value)
{
    if (!lastCommand_)
        return;
    const DriveCommand command = *lastCommand_;
    const CommandRow *row = nullptr;
    for (const CommandRow &r : CommandTable)
        if (r.command == command)
            row = &r;
    // The unlock answer also goes to RegCommand: only the echo of the command sent is one.
    if (!row || row->reg != reg || row->value != value)
        return;
    const bool save = command == DriveCommand::SaveEeprom;
    if (save || command == DriveCommand::RestoreDefaults)
        eepromCommandThisConnection_ = true;
    JournalEvent event;
    event.time = QDateTime::currentDateTimeUtc();
    event.connection = connectionId_;
    event.drive = recordedDrive();
    event.name = QString::fromUtf8(eventName(command));
    event.save = save;
    queueJournal([event] { return JournalRecord{std::nullopt, event}; });
}

void DriveSession::journalEcho(quint16 address, const std::vector<quint16> &values, bool known)
{
    if ((address == RegCommand || address == RegAlarm) && values.size() == 1) {
        journalCommand(address, values.front());
        return;
    }
    if (!known) { // the drive holds something new there, the tool does not know what
        for (std::size_t i = 0; i < values.size(); ++i)
            if (address + i >= RegFirst && address + i <= RegLast)
                driveHoldsKnown_.reset(address + i - RegFirst);
        return;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto reg = static_cast<quint32>(address + i);
        if (reg == RegAlarm || reg == RegCommand || reg < RegFirst || reg > RegLast)
            continue;
        const auto r = static_cast<quint16>(reg);
        const std::vector<const ParameterRow *> rows = rowsOf(r);
        // A speed count written whole is one change; a half written alone is one of
        // its own, shown as the count the drive holds then.
        const bool pair = !rows.empty() && rows.front()->words == 2;
        const int words = pair && rows.front()->reg == r && i + 1 < values.size() ? 2 : 1;
        const quint16 shownReg = pair ? rows.front()->reg : r;
        ParameterImage after = driveHolds_;
        for (int w = 0; w < words; ++w)
            after.setWord(quint16(r + w), values[i + std::size_t(w)]);
        bool beforeKnown = true;
        for (quint16 w = 0; w < (pair ? 2 : 1); ++w)
            beforeKnown = beforeKnown && driveHoldsKnown_.test(std::size_t(shownReg + w - RegFirst));

        if (journal_ && journal_->isOpen() && writesRecorded_) {
            JournalChange change;
            change.time = QDateTime::currentDateTimeUtc();
            change.connection = connectionId_;
            change.drive = recordedDrive();
            change.reg = r;
            change.words = words;
            change.source = writeSource_;
            change.afterRaw = rawValue(after, r, words);
            if (beforeKnown)
                change.beforeRaw = rawValue(driveHolds_, r, words);
            queueJournal([change, rows, before = driveHolds_, after, beforeKnown, k = shownSpeedScale(image_)]() mutable {
                describeChange(change, rows, before, after, beforeKnown, k);
                return JournalRecord{change, std::nullopt};
            });
        }
        for (int w = 0; w < words; ++w)
            noteDriveHolds(quint16(r + w), values[i + std::size_t(w)]);
        i += std::size_t(words - 1);
    }
}

// The captions and the values as the window shows them, of the rows the change touched.
void DriveSession::describeChange(JournalChange &change, const std::vector<const ParameterRow *> &rows,
                                  const ParameterImage &before, const ParameterImage &after, bool beforeKnown,
                                  quint16 k)
{
    const quint16 r = change.reg;
    if (rows.empty()) {
        change.caption = QStringLiteral("0x") + QString::number(r, 16).toUpper();
        change.afterShown = QString::number(change.afterRaw);
        change.beforeShown = beforeKnown ? QString::number(*change.beforeRaw) : QString();
        return;
    }
    // Of the rows sharing the word, those whose bits the write changed; all of them
    // when it changed none.
    std::vector<const ParameterRow *> named;
    for (const ParameterRow *row : rows)
        if (!beforeKnown || rowDiffers(*row, before, after))
            named.push_back(row);
    if (named.empty())
        named = rows;
    QStringList captions, sources, beforeShown, shownAfter;
    for (const ParameterRow *row : named) {
        captions << rowCaption(*row);
        sources << QString::fromUtf8(row->caption);
        beforeShown << rowText(*row, before, k);
        shownAfter << rowText(*row, after, k);
    }
    const QString joint = QStringLiteral("、");
    change.caption = captions.join(joint);
    change.captionSource = sources.join(joint);
    change.afterShown = shownAfter.join(joint);
    if (beforeKnown)
        change.beforeShown = beforeShown.join(joint);
}

void DriveSession::undoChange(const JournalChange &change)
{
    handle([&] {
        requireOpen();
        if (!change.beforeRaw)
            throw ReportedError(tr("该修改之前的值未知，未撤销"));
        if (change.words == 1) {
            const auto limit = currentLimit(change.reg, image_.currentLimitClass());
            if (limit && *change.beforeRaw > limit->limit)
                throw ReportedError(limit->message);
        }
        // A speed's count is read and written whole, also when the change was one
        // half of it: the drive never runs on a count made of two writes.
        const std::optional<quint16> pair = speedPairOf(change.reg);
        const quint16 first = pair.value_or(change.reg);
        const int words = pair ? 2 : 1;
        Request read;
        read.function = FnReadHolding;
        read.address = first;
        read.count = quint16(words);
        read.onReply = [this, change, first, words](const Reply &reply) {
            for (int w = 0; w < words; ++w)
                noteDriveHolds(quint16(first + w), reply.registerAt(w));
            if (rawValue(driveHolds_, change.reg, change.words) != change.afterRaw) {
                showMessage(Notice::Kind::Refused, tr("该参数已被其他操作修改，未撤销"));
                return;
            }
            ParameterImage back = driveHolds_;
            if (change.words == 2)
                back.setCount(change.reg, qint32(*change.beforeRaw));
            else
                back.setWord(change.reg, quint16(*change.beforeRaw));
            handle([&] {
                writesFrom(QStringLiteral("撤销"));
                if (words == 2)
                    staged_.writeStagedCount(first, back.count(first));
                else
                    staged_.writeStaged(first, back.word(first));
            });
        };
        read.ackName = "UndoReadArrived";
        read.onTimeout = link_.chainTimeout({});
        link_.submit(std::move(read));
    });
}

void DriveSession::undoConnection()
{
    handle([this] {
        requireOpen();
        // Newest change first; each register goes back to the value before its
        // oldest change of this connection.
        std::vector<quint16> order;
        std::map<quint16, std::optional<quint16>> target;
        for (const JournalChange &c : connectionChanges()) {
            for (int w = 0; w < c.words; ++w) {
                const auto reg = quint16(c.reg + w);
                if (!target.count(reg))
                    order.push_back(reg);
                std::optional<quint16> word;
                if (c.beforeRaw)
                    word = quint16(quint64(*c.beforeRaw) >> (16 * w));
                target[reg] = word;
            }
        }
        // What a register is to hold: its value before the connection's changes, or
        // for the other half of a speed what the drive holds now.
        const auto wanted = [&](quint16 reg) -> std::optional<quint16> {
            if (target.count(reg))
                return target[reg];
            if (driveHoldsKnown_.test(std::size_t(reg - RegFirst)))
                return driveHolds_.word(reg);
            return std::nullopt;
        };
        const auto holds = [this](quint16 reg, quint16 word) {
            return driveHoldsKnown_.test(std::size_t(reg - RegFirst)) && driveHolds_.word(reg) == word;
        };
        undoWrites_.clear();
        undoNext_ = 0;
        undoRestoresAll_ = !eepromCommandThisConnection_;
        std::vector<quint16> done;
        for (quint16 reg : order) {
            const std::optional<quint16> pair = speedPairOf(reg);
            const quint16 first = pair.value_or(reg);
            if (std::find(done.begin(), done.end(), first) != done.end())
                continue;
            done.push_back(first);
            const int words = pair ? 2 : 1;
            std::array<quint16, 2> value{};
            bool known = true;
            bool differs = false;
            for (int w = 0; w < words; ++w) {
                const auto r = quint16(first + w);
                const std::optional<quint16> word = wanted(r);
                known = known && word.has_value();
                value[std::size_t(w)] = word.value_or(0);
                differs = differs || !holds(r, word.value_or(0));
            }
            if (!known) { // changed before anything of it was read: nothing to go back to
                undoRestoresAll_ = false;
                continue;
            }
            if (!differs)
                continue;
            undoWrites_.push_back({first, words, words == 2 ? qint64(qint32(quint32(value[1]) << 16 | value[0]))
                                                             : qint64(value[0])});
        }
        writesFrom(QStringLiteral("撤销"));
        sendUndoStep();
    });
}

void DriveSession::sendUndoStep()
{
    if (undoNext_ >= undoWrites_.size()) {
        undoWrites_.clear();
        undoNext_ = 0;
        if (undoRestoresAll_ && eeprom_.unsaved()) {
            eeprom_.clear();
            emit eepromStateChanged();
        }
        return;
    }
    const UndoWrite write = undoWrites_[undoNext_++];
    const Continuation next{"UndoAllNext", [this] { sendUndoStep(); }};
    handle([&] {
        // A speed goes back whole, as one 16: written as two halves, the drive would run
        // on half of the old count and half of the new one in between.
        if (write.words == 2)
            staged_.writeStagedCount(write.reg, qint32(write.value), next);
        else
            staged_.writeStaged(write.reg, quint16(write.value), next);
    });
}
