#pragma once
// The Modbus RTU master's link to the drive, and the one owner of the serial line:
// every request goes through submit(), which decides what goes out next; the
// byte-wise reply assembler and its checks; the reply watchdog. What a reply commits
// is its requester's business (the session's staged writes).
//
// One request is outstanding at a time, with one exception kept from the link's
// original design: a user request goes out at once also while another user request
// is out. Every reply is matched against what was sent (slave, function, a read's
// byte count, a write's echoed register and value or quantity, a refusal's function):
// the reply of the request on the line ends it; the reply of one sent earlier, or of
// one that timed out, runs what the rule of earlierReply() says; a frame that matches
// nothing is a stray and ends nothing. Background requests wait for a quiet line, and
// user requests wait for a background request's reply or its quiet timeout.
#include "link/LinkHost.h"
#include "link/Request.h"
#include "link/SerialPort.h"
#include "link/Watchdog.h"
#include "params/Registers.h"

#include <QString>
#include <array>
#include <deque>
#include <exception>
#include <optional>
#include <vector>

// The slave addresses a request may go to: 0 is the broadcast address, 248..255 are
// reserved.
constexpr int MinSlaveAddress = 1;
constexpr int MaxSlaveAddress = 247;
// The slave address a terminal number gives. Throws EConvertError for text that is
// not an integer and ERangeError outside 1..247.
quint8 slaveAddressOf(const QString &terminalNumber);

class ModbusLink {
public:
    enum class AssemblerState { HuntAddress, ExpectFunction, ExpectCount, CollectRest };
    static constexpr int ReplyBufferSize = 257;
    static constexpr int MaxReadByteCount = 250; // Modbus limit for a 03 reply
    static constexpr int WatchedReadPeriodMs = 300;
    static constexpr int ReadRetryLimit = 50;

    // Received bytes and watchdog ticks come to the link itself from here on; an error
    // one of them meets (a continuation's sender refused) is shown through the host.
    ModbusLink(SerialPort &port, Watchdog &watchdog, LinkHost &host);
    ~ModbusLink();
    ModbusLink(const ModbusLink &) = delete;
    ModbusLink &operator=(const ModbusLink &) = delete;

    // ---- The terminal number, pushed whenever it changes. A number that does not
    // convert is kept as its error: every user request throws it until a good one
    // comes, while background requests keep the last good address.
    void setTerminalNumber(const QString &text);
    // Throws the terminal number's error, if any.
    void requireTerminalNumber() const;
    // Replies are looked for from the terminal number's address from now on (after
    // the port opens or closes, as after a request). Throws the number's error, and
    // then keeps the address it had.
    void takeTerminalAddress();
    // The address the last request went to: the one replies are looked for from.
    quint8 slaveAddress() const { return slaveAddress_; }
    // The terminal number's address, or the last good one while the number gives none.
    quint8 terminalAddress() const { return terminalAddress_; }

    // ---- The scheduler. Returns the request's ticket for inFlight(). A user request
    // throws the terminal number's error and then sends, queues and logs nothing.
    quint64 submit(Request request);
    // The request of this ticket waits in the queue or is outstanding.
    bool inFlight(quint64 ticket) const;
    // Withdraws a background request: out of the queue, or if it is out, over at once
    // without a word (its reply, should it come, runs nothing). Nothing it carries runs.
    void cancel(quint64 ticket);
    // A request went out and neither its reply, its timeout nor a refusal has ended it.
    bool transactionPending() const { return inFlight_.has_value(); }
    // A user request is out or waits: a chain (a download, a dialog's writes, an undo)
    // may send its next request from the reply.
    bool userRequestOut() const
    {
        return (inFlight_ && inFlight_->request.lane == Lane::User) || !userQueue_.empty();
    }
    // Nothing is outstanding, no reply is still on its way and nothing waits.
    bool lineIdle() const { return lineQuiet() && userQueue_.empty() && backgroundQueue_.empty(); }

    // ---- User requests as the areas make them.
    void ModbusReadMulReg(quint16 address, quint16 len, const Continuation &onAck, const Continuation &onTimeout);
    void ModbusSetSigReg(quint16 address, qint16 data, const Continuation &onAck, const Continuation &onTimeout);
    void ModbusWrMulReg(quint16 address, const quint16 *datapt, quint16 len, const Continuation &onAck,
                        const Continuation &onTimeout);
    // A single register, acknowledged by nothing but "通信超时" when no reply comes.
    void writeRegister(quint16 address, quint16 value);
    // Makes a request one of the window's senders': a continuation for its
    // acknowledgement, the timeout given, and the acknowledgement of an earlier user
    // request taken over (the rule of two user requests back to back).
    static void asSender(Request &request, const Continuation &onAck, const Continuation &onTimeout);
    // Full read of 0x8000..0x8036 watched at 300 ms, with the gauge set to the given
    // value, ReadRetry on a timeout and onAck on the reply.
    void watchedFullRead(int gauge, const Continuation &onAck);

    // The port has closed: whatever was outstanding or waiting is over. Each of them
    // is told once (onDropped), the watchdog is disarmed and nothing of them shows later.
    void abandon();

    // Receive event of the serial port: arms the watchdog, feeds the assembler. Throws
    // what a continuation it runs throws.
    void Comm1ReceiveData(const char *buffer, quint16 length);
    // Watchdog tick: runs the timeout continuation. Throws as Comm1ReceiveData.
    void Timer1Timer();

    // The link's catalogue.
    const Continuation DoNothing;
    const Continuation CommTimeout;
    const Continuation ReadRetry;
    const Continuation GaugeFull;
    const Continuation Reread;

    // A timeout for one step of a chain: "通信超时" and the chain's note in one box,
    // the gauge to 0, and a late reply to the step runs only its commit: the chain
    // does not go on.
    Continuation chainTimeout(std::function<QString()> note);

    // Names of the installed acknowledgement and timeout, for tests and debugging.
    const char *ackName() const;
    const char *timeoutName() const { return inFlight_ ? inFlight_->request.onTimeout.name : "DoNothing"; }

    // While a background request's reply or failure is handled: how many bytes came
    // during its wait that were not its reply (a late reply to an earlier request,
    // whole or cut, or noise).
    int foreignBytes() const { return foreignBytes_; }

    // Timeouts of watched reads since the count last passed the retry limit.
    int readRetryCount() const { return readRetries_; }
    // How many times a watched full read is sent again after a timeout before
    // "通信超时": ReadRetryLimit, as the window has it; a script that meets silent
    // drives may wait less.
    void setReadRetryLimit(int limit) { readRetryLimit_ = limit; }
    int readRetryLimit() const { return readRetryLimit_; }

    AssemblerState assemblerState() const { return state_; }
    const std::array<quint8, ReplyBufferSize> &replyBuffer() const { return replyBuffer_; }
    int replyLength() const { return replyLength_; }

    SerialPort &port() { return port_; }
    LinkHost &host() { return host_; }

private:
    // The request on the line, whole, with its ticket.
    struct InFlight {
        quint64 ticket = 0;
        Request request;
        ReplyShape shape;
    };
    // A request sent before the one on the line, or ended, whose reply may still come:
    // matched, it is no stray. Whether it runs an acknowledgement is the rule of
    // earlierReply().
    struct Earlier {
        ReplyShape shape;
        Lane lane = Lane::User;
        // Its reply runs the acknowledgement of the latest user request: every user
        // request sent since it took the acknowledgement over (or it is that request).
        bool acknowledgesLatest = false;
    };
    // The user request that ended last, whose acknowledgement a late or repeated
    // reply still runs (less what its outcome took away).
    struct Ended {
        Request request;
        Earlier earlier;
    };
    // How a transaction ended, handed to finish().
    struct Outcome {
        enum class Kind {
            Replied,   // its reply came (or, taken over, the reply that stands for it)
            Refused,   // an exception reply
            Garbled,   // a frame that failed its CRC ended it
            TimedOut,  // its period passed without its reply
            Cancelled, // withdrawn by its requester: nobody is told
            Dropped,   // the port closed
        };
        Outcome(Kind kind) : kind(kind) {} // NOLINT: an outcome is its kind, details added

        Kind kind;
        const Reply *reply = nullptr; // Replied
        // Replied or Refused by the reply of an earlier request it took over: its own
        // reply is still due.
        bool byEarlier = false;
        LinkFailure failure;          // a background request's TimedOut or Refused; the refusal's code
        // TimedOut: what the user is told, the chain's note added; empty for a retry.
        QString message;
        // TimedOut: a late reply runs the commit only, not the rest of the chain.
        bool chainEnds = false;
        // Sent in the scheduler's place: a watched read's retry.
        std::optional<Request> next;
    };

    // A user request built by the areas' senders.
    static Request userRequest(quint8 function, quint16 address, std::vector<quint16> values, quint16 count,
                               const Continuation &onAck, const Continuation &onTimeout);
    void send(quint64 ticket, Request request);
    // What goes next once nothing is outstanding: the user requests that waited, else
    // the first background request.
    void schedule();
    // The one end of every transaction: the watchdog disarmed, the outcome handed to
    // the request (its acknowledgement, its failure, its drop, or the message the user
    // is shown), the next request on its way, then the message. With nothing on the
    // line it still schedules and shows what the outcome says.
    void finish(Outcome outcome);
    // What the user is told of an outcome that ends with a message: its text typed by
    // what went wrong.
    static Notice noticeOf(const Outcome &outcome, QString text);
    // The request whose acknowledgement a reply runs now: the one on the line, or the
    // user request that ended last (a late or repeated reply still runs it).
    const Request *installed() const;
    // No request is outstanding and every frame sent has had its reply or its
    // timeout. Two user requests sent back to back end one transaction with the
    // first reply, while the second reply is still to come.
    bool lineQuiet() const { return !inFlight_ && due_.empty(); }
    // A request goes out: the earlier ones it supersedes and what their replies run.
    void noteSent(const Request &request);
    // The address of a whole reply of the background request's shape, with a valid
    // CRC, from another slave among the bytes of the request's time; 0 for none.
    quint8 otherSlaveReplied() const;
    void feed(quint8 byte);
    // A complete frame: checked, matched against what was sent, handed on.
    void frameComplete();
    // A frame whose CRC failed: nothing can be matched on it.
    void garbled(quint8 function);
    // The frame answers the request on the line.
    void ownReply(const Reply &reply);
    // The frame answers a request sent earlier, or one that has ended.
    void earlierReply(const Reply &reply, const Earlier &earlier);
    // A reply that ends nothing: it runs the acknowledgement of the user request that
    // ended last.
    void acknowledgeLate(const Reply &reply);
    // The request's acknowledgement: its commit, then its handler.
    static void acknowledge(const Request &request, const Reply &reply);
    void timedOut(bool chainEnds);
    void readRetry();
    // The drive's echo of a write, told to the host.
    void reportEcho(const Reply &reply);

    SerialPort &port_;
    Watchdog &watchdog_;
    LinkHost &host_;

    std::optional<InFlight> inFlight_;
    // Frames sent before the one on the line (two user requests back to back, a poll
    // withdrawn while out) whose replies are still due, oldest first. A watchdog period
    // without a frame empties it: nothing sent earlier is still coming.
    std::deque<Earlier> due_;
    // The request that timed out last: its late reply is no stray.
    std::optional<Earlier> timedOut_;
    // After a chain's timeout without its next step, after a refusal without anything.
    // Gone once a background request has had the line.
    std::optional<Ended> lastEnded_;
    // While a user request's acknowledgement runs, the line is still its own: a poll
    // the acknowledgement starts waits until it returns.
    bool holdSchedule_ = false;
    int periodFloorMs_ = DefaultWatchdogPeriodMs; // the least period of a request's watchdog
    int readRetries_ = 0;
    int readRetryLimit_ = ReadRetryLimit;
    bool garbledSeen_ = false; // a frame of the outstanding request failed its CRC
    // What came while a background request was out: the assembler skips frames of
    // other addresses, this tells its failure from silence.
    QByteArray backgroundBytes_;
    int foreignBytes_ = 0;

    struct Waiting {
        quint64 ticket;
        Request request;
    };
    std::deque<Waiting> userQueue_;       // user requests behind a background one
    std::deque<Waiting> backgroundQueue_; // background requests behind anything
    quint64 nextTicket_ = 1;

    quint8 terminalAddress_ = 1;
    std::exception_ptr terminalError_; // why the terminal number gives no address

    quint8 slaveAddress_ = 0;
    AssemblerState state_ = AssemblerState::HuntAddress;
    std::array<quint8, ReplyBufferSize> replyBuffer_{};
    int replyLength_ = 0;
    quint8 replyRemaining_ = 0;

    quint16 lastMultipleAddress_ = 0;
    std::vector<quint16> lastMultipleValues_; // of the last function-16 request
};
