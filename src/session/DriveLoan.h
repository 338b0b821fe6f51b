#pragma once
// Borrowing the drive for an instrument's run: the registers it will change are read
// and remembered first, its own values written as the user's requests, and on every
// way out the remembered values put back (the internal setpoint 0 first when the run
// ends early, so that the motor stops before anything else changes). From open() to
// close() the loan is registered with the session as a Borrower, so that a close of the
// port or the program waits until everything is back.
//
// Each request goes out on the line's user lane and is the loan's while it is open and
// not dropped: a reply to a request of a run that has moved on does nothing. A timeout,
// refusal or garbled echo breaks the chain off; the owner says what the link adds to
// its message and decides what comes next (usually putBack, or gives up when the
// put-back itself broke off). The loan keeps none of the owner's texts.
//
// Gone while the drive still holds the run's values (the owner destroyed without a
// close that waited): the setpoint 0 and the remembered values go out as plain writes,
// and nobody waits for their echoes.
#include "link/Request.h"
#include "session/Borrower.h"

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class DriveSession;

// A remembered value: one word (06), or a speed's count over two registers (16).
struct LoanWord {
    quint16 reg = 0;
    qint32 value = 0;
    bool count = false;
};

class DriveLoan : public QObject, private Borrower {
    Q_OBJECT
public:
    struct Owner {
        // What the loan holds, as the user reads it.
        std::function<QString()> borrowedText;
        // The session asks everything back (a close): the owner's own way out.
        std::function<void(const QString &why)> giveBack;
        // A request broke off: the note the link adds to its message.
        std::function<QString()> brokenOff;
        // A request could not go out at all (no slave address).
        std::function<void()> unsent;
    };

    // journalSource: what the journal names the loan's writes as.
    DriveLoan(DriveSession &session, QString journalSource, Owner owner, QObject *parent = nullptr);
    ~DriveLoan() override;

    // Registers with the session. changed: the registers the run may write; those the
    // EEPROM list did not name now leave it again once the remembered values are back.
    void open(std::vector<quint16> changed);
    // Unregisters, telling the session whether the drive holds what it held before (it
    // never held anything of the run's, or the remembered values are back).
    void close();
    bool isOpen() const { return open_; }

    // What putBack writes after the setpoint 0, in order: known once the first read is in.
    void setRemembered(std::vector<LoanWord> words) { remembered_ = std::move(words); }
    const std::vector<LoanWord> &remembered() const { return remembered_; }
    // The remembered word of a register (0 when none).
    qint32 rememberedValue(quint16 reg) const;

    // The run's requests, each the loan's as it is now.
    void read(quint16 address, quint16 count, std::function<void(const Reply &)> onReply);
    // One word (06), committed to the image as an entry; next runs on its echo.
    void write(quint16 reg, quint16 value, std::function<void()> next);
    // The internal setpoint's count (16); onSent as its frame goes out.
    void writeCount(qint32 count, std::function<void()> next, std::function<void()> onSent = {});
    // Whether the loan's next writes are changes of the journal (they are unless told
    // otherwise; the putting back always is).
    void setRecorded(bool recorded) { recorded_ = recorded; }
    // From the first write on the drive may hold something of the run's.
    void markWritten() { written_ = true; }
    bool written() const { return written_; }

    // The remembered values written back, the setpoint 0 first when zeroFirst; done
    // once the last echo is in and the EEPROM mark is as it was. Requests sent before
    // do nothing more.
    void putBack(bool zeroFirst, std::function<void()> done);
    bool isPuttingBack() const { return puttingBack_; }
    bool isPutBack() const { return putBack_; }

    // A background read (03) of the run's samples, the loan's as it is now, one at a
    // time: onSent as its frame goes out, onReply with its registers, onFailure when it
    // brings no reply, a refusal or a garbled frame.
    void poll(quint16 address, quint16 count, std::function<void()> onSent, std::function<void(const Reply &)> onReply,
              std::function<void(const LinkFailure &)> onFailure);
    bool isPolling() const { return pollOut_; }
    // The poll still queued or on the line, if any, taken off it.
    void cancelPoll();

    // Requests sent so far do nothing more, whatever becomes of them.
    void drop() { ++serial_; }
    // Which run a request or a timer belongs to: compare before acting on it.
    quint64 serial() const { return serial_; }

private:
    QString borrowedText() const override { return owner_.borrowedText ? owner_.borrowedText() : QString(); }
    bool holdsDriveRegisters() const override { return written_; }
    void giveBack(const QString &why) override
    {
        if (owner_.giveBack)
            owner_.giveBack(why);
    }

    bool recorded_ = true;
    void submit(Request request, std::function<void(const Reply &)> onReply, std::function<void()> onSent = {});
    void putBackStep();
    void forgetMarks();

    DriveSession &session_;
    QString source_;
    Owner owner_;
    bool open_ = false;
    bool written_ = false;
    bool puttingBack_ = false;
    bool putBack_ = false;
    quint64 serial_ = 0;
    std::vector<LoanWord> remembered_;
    std::size_t next_ = 0;
    std::function<void()> done_;
    std::vector<quint16> changed_;
    std::vector<quint16> notedBefore_;
    quint64 pollTicket_ = 0;
    bool pollOut_ = false;
};
