/*
 * Runs an instrument's reads and writes as chains of requests, each step started by the reply to
 * the one before, and restores the drive afterwards. The expected order is open(), a read whose
 * values go to setRemembered(), the run's writes, putBack() and close(). What ties it together is
 * serial_: each request keeps the number it was sent under, and drop() raises it, so callbacks of
 * an abandoned run find a mismatch and do nothing. The owner must call markWritten() itself,
 * because the write methods do not, and close() and the destructor judge by that flag.
 */
#include "session/DriveLoan.h"

#include "params/Registers.h"
#include "session/DriveSession.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>

DriveLoan::DriveLoan(DriveSession &session, QString journalSource, Owner owner, QObject *parent)
    : QObject(parent)
    , session_(session)
    , source_(std::move(journalSource))
    , owner_(std::move(owner))
{
}

DriveLoan::~DriveLoan()
{
    if (!open_)
        return;
    drop();
    // Worked out before returned(), which may let a waiting close of the port go on.
    const bool writing = written_ && !putBack_ && session_.portIsOpen();
    open_ = false;
    session_.returned(*this, !written_ || putBack_);
    if (!writing)
        return;
    session_.writesFrom(source_);
    // Sent without callbacks into the loan, which is gone when the echoes arrive. The setpoint 0
    // leads, so the motor is told to stop before its settings change.
    session_.runHandler([this] {
        StagedWrites &writes = session_.stagedWrites();
        writes.writeStagedCount(RegInternalSpeed, 0);
        for (const LoanWord &word : remembered_) {
            if (word.count)
                writes.writeStagedCount(word.reg, word.value);
            else
                writes.writeStaged(word.reg, quint16(word.value));
        }
    });
}

void DriveLoan::open(std::vector<quint16> changed)
{
    drop();
    written_ = false;
    recorded_ = true;
    puttingBack_ = false;
    putBack_ = false;
    remembered_.clear();
    changed_ = std::move(changed);
    // Must be taken before the run's first write, while the list still shows only what others
    // noted.
    notedBefore_.clear();
    for (quint16 reg : changed_)
        if (session_.eepromState().noted(reg))
            notedBefore_.push_back(reg);
    open_ = true;
    session_.lend(*this);
}

void DriveLoan::close()
{
    // Keeps returned() to one call for each open(), even if the owner closes twice.
    if (!open_)
        return;
    open_ = false;
    puttingBack_ = false;
    session_.returned(*this, !written_ || putBack_);
}

qint32 DriveLoan::rememberedValue(quint16 reg) const
{
    for (const LoanWord &word : remembered_)
        if (word.reg == reg)
            return word.value;
    // A remembered 0 looks the same as a register that was not remembered.
    return 0;
}

void DriveLoan::submit(Request request, std::function<void(const Reply &)> onReply, std::function<void()> onSent)
{
    QPointer<DriveLoan> self(this);
    // Sent under serial 4, a request whose reply comes after drop() made it 5 is ignored.
    const quint64 serial = serial_;
    request.lane = Lane::User;
    request.ackName = "StepTestNext";
    request.onReply = [self, serial, onReply = std::move(onReply)](const Reply &reply) {
        if (self && serial == self->serial_)
            onReply(reply);
    };
    if (onSent)
        request.onSent = [self, serial, staged = std::move(request.onSent), onSent = std::move(onSent)] {
            // Runs even for a dropped request: the frame is going out all the same, so its value
            // must be staged.
            if (staged) // the value goes into its stage as the frame goes out
                staged();
            if (self && serial == self->serial_)
                onSent();
        };
    // A timeout, a refusal or a garbled echo breaks the chain off; the link shows its
    // reason with the owner's note, and the owner goes on to put back or gives up.
    request.onTimeout = session_.link().chainTimeout([self, serial] {
        return self && serial == self->serial_ && self->owner_.brokenOff ? self->owner_.brokenOff() : QString();
    });
    if (request.function != FnReadHolding && recorded_)
        session_.writesFrom(source_);
    else if (request.function != FnReadHolding)
        session_.writesUnrecorded();
    const bool sent = session_.runHandler([&] { session_.link().submit(std::move(request)); });
    // Reported from the event loop, so unsent() cannot run inside the call that made the request;
    // the serial is compared again because a drop() may come in between.
    if (!sent) // the terminal number gives no address: nothing can go out
        QTimer::singleShot(0, this, [this, serial] {
            if (serial == serial_ && owner_.unsent)
                owner_.unsent();
        });
}

void DriveLoan::read(quint16 address, quint16 count, std::function<void(const Reply &)> onReply)
{
    Request read;
    read.function = FnReadHolding;
    read.address = address;
    read.count = count;
    submit(std::move(read), std::move(onReply));
}

void DriveLoan::write(quint16 reg, quint16 value, std::function<void()> next)
{
    // next runs only on the echo; a failed write ends in brokenOff() instead.
    submit(session_.stagedWrites().wordRequest(reg, value), [next = std::move(next)](const Reply &) { next(); });
}

void DriveLoan::writeCount(qint32 count, std::function<void()> next, std::function<void()> onSent)
{
    submit(session_.stagedWrites().countRequest(RegInternalSpeed, count),
           [next = std::move(next)](const Reply &) { next(); }, std::move(onSent));
}

void DriveLoan::poll(quint16 address, quint16 count, std::function<void()> onSent,
                     std::function<void(const Reply &)> onReply, std::function<void(const LinkFailure &)> onFailure)
{
    QPointer<DriveLoan> self(this);
    const quint64 serial = serial_;
    const auto mine = [self, serial] { return self && serial == self->serial_; };
    Request request;
    request.lane = Lane::Background;
    request.function = FnReadHolding;
    request.address = address;
    request.count = count;
    request.onSent = [mine, onSent = std::move(onSent)] {
        if (mine())
            onSent();
    };
    request.onReply = [this, mine, onReply = std::move(onReply)](const Reply &reply) {
        if (!mine())
            return;
        // Cleared before the handler, which may start the next poll and set the flag again.
        pollOut_ = false;
        onReply(reply);
    };
    request.onFailure = [this, mine, onFailure = std::move(onFailure)](const LinkFailure &failure) {
        if (!mine())
            return;
        pollOut_ = false;
        onFailure(failure);
    };
    request.onDropped = [this, mine] {
        if (mine())
            pollOut_ = false;
    };
    pollOut_ = true;
    pollTicket_ = session_.link().submit(std::move(request));
}

void DriveLoan::cancelPoll()
{
    if (pollOut_)
        session_.link().cancel(pollTicket_);
    // Cleared here as well, since after a drop() the poll's own handlers leave the flag alone.
    pollOut_ = false;
}

void DriveLoan::putBack(bool zeroFirst, std::function<void()> done)
{
    // Comes first, so that the writes below carry the new serial and late replies of the run
    // cannot interfere.
    drop();
    recorded_ = true;
    puttingBack_ = true;
    next_ = 0;
    done_ = std::move(done);
    if (zeroFirst)
        writeCount(0, [this] { putBackStep(); });
    else
        putBackStep();
}

void DriveLoan::putBackStep()
{
    // One write after another, each on the echo of the one before.
    if (next_ == remembered_.size()) {
        // The flags and marks are settled before done_, so that a close() called from it reports
        // the drive as restored.
        puttingBack_ = false;
        putBack_ = true;
        forgetMarks();
        if (done_)
            done_();
        return;
    }
    // With two remembered words, the first two calls write them and the third, with next_ at 2,
    // finishes.
    const LoanWord word = remembered_[next_++];
    if (word.count)
        writeCount(word.value, [this] { putBackStep(); });
    else
        write(word.reg, quint16(word.value), [this] { putBackStep(); });
}

void DriveLoan::forgetMarks()
{
    // The drive holds again what it held before: the run's writes leave the EEPROM
    // list, unless something else had put them there.
    std::vector<quint16> runs;
    // If the run may change registers 10 and 11 and 11 was already noted, only the mark of 10 is
    // forgotten.
    for (quint16 reg : changed_)
        if (std::find(notedBefore_.begin(), notedBefore_.end(), reg) == notedBefore_.end())
            runs.push_back(reg);
    session_.forgetEepromMarks(runs);
}
