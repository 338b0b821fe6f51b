// The session's side of the change journal: every acknowledged parameter write
// recorded with what the drive held before it, the commands as events, and undo.
// Nothing here changes what goes out on the line for the writes it records: it only
// listens to their echoes. Undo sends ordinary reads and writes of its own.
#include "session/DriveSession.h"

#include "commands/ParameterRows.h"
#include "params/EntryFields.h"

#include <QCoreApplication>
#include <QUuid>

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
    JournalDrive drive;
    drive.port = openedPortName_.isEmpty() ? chosenPortName_ : openedPortName_;
    drive.slave = link_.slaveAddress();
    drive.driveType = driveHolds_.word(RegDriveType);
    drive.revision = driveHolds_.word(RegRevision);
    return drive;
}

void DriveSession::queueJournal(JournalRecord record)
{
    if (!journal_)
        return;
    if (journalPending_.empty())
        QMetaObject::invokeMethod(this, &DriveSession::flushJournal, Qt::QueuedConnection);
    journalPending_.push_back(std::move(record));
}

void DriveSession::flushJournal()
{
    // Taken first: a record may run the page's refresh, which queries through here.
    std::vector<JournalRecord> pending;
    pending.swap(journalPending_);
    if (!journal_)
        return;
    for (JournalRecord &record : pending) {
        if (record.change)
            journal_->record(*record.change);
        else if (record.event)
            journal_->recordEvent(*record.event);
    }
}

QList<JournalChange> DriveSession::connectionChanges()
{
    flushJournal();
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
    event.drive = journalDrive();
    event.name = QString::fromUtf8(eventName(command));
    event.save = save;
    queueJournal({std::nullopt, event});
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

        if (journal_ && journal_->isOpen()) {
            JournalChange change;
            change.time = QDateTime::currentDateTimeUtc();
            change.connection = connectionId_;
            change.drive = journalDrive();
            change.reg = r;
            change.words = words;
            change.source = writeSource_;
            change.afterRaw = rawValue(after, r, words);
            if (beforeKnown)
                change.beforeRaw = rawValue(driveHolds_, r, words);
            if (rows.empty()) {
                change.caption = QStringLiteral("0x") + QString::number(r, 16).toUpper();
                change.afterShown = QString::number(change.afterRaw);
                change.beforeShown = beforeKnown ? QString::number(*change.beforeRaw) : QString();
            } else {
                // Of the rows sharing the word, those whose bits the write changed;
                // all of them when it changed none.
                std::vector<const ParameterRow *> named;
                for (const ParameterRow *row : rows)
                    if (!beforeKnown || rowDiffers(*row, driveHolds_, after))
                        named.push_back(row);
                if (named.empty())
                    named = rows;
                const quint16 k = shownSpeedScale(image_);
                QStringList captions, before, shownAfter;
                for (const ParameterRow *row : named) {
                    captions << rowCaption(*row);
                    before << rowText(*row, driveHolds_, k);
                    shownAfter << rowText(*row, after, k);
                }
                const QString joint = QStringLiteral("、");
                change.caption = captions.join(joint);
                change.afterShown = shownAfter.join(joint);
                if (beforeKnown)
                    change.beforeShown = before.join(joint);
            }
            queueJournal({change, std::nullopt});
        }
        for (int w = 0; w < words; ++w)
            noteDriveHolds(quint16(r + w), values[i + std::size_t(w)]);
        i += std::size_t(words - 1);
    }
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
        Request read;
        read.function = FnReadHolding;
        read.address = change.reg;
        read.count = quint16(change.words);
        read.onReply = [this, change](const Reply &reply) {
            for (int w = 0; w < change.words; ++w)
                noteDriveHolds(quint16(change.reg + w), reply.registerAt(w));
            if (rawValue(driveHolds_, change.reg, change.words) != change.afterRaw) {
                showMessage(tr("该参数已被其他操作修改，未撤销"));
                return;
            }
            handle([&] {
                writesFrom(QStringLiteral("撤销"));
                if (change.words == 2)
                    link_.writeStagedCount(change.reg, qint32(*change.beforeRaw));
                else
                    link_.writeStaged(change.reg, quint16(*change.beforeRaw));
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
        undoWrites_.clear();
        undoNext_ = 0;
        undoRestoresAll_ = !eepromCommandThisConnection_;
        for (quint16 reg : order) {
            const std::optional<quint16> word = target[reg];
            if (!word) { // changed before anything of it was read: nothing to go back to
                undoRestoresAll_ = false;
                continue;
            }
            if (driveHoldsKnown_.test(std::size_t(reg - RegFirst)) && driveHolds_.word(reg) == *word)
                continue;
            undoWrites_.emplace_back(reg, *word);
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
    const std::pair<quint16, quint16> write = undoWrites_[undoNext_++];
    handle([&] { link_.writeStaged(write.first, write.second, Continuation{"UndoAllNext", [this] { sendUndoStep(); }}); });
}
