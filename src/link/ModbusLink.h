#pragma once
// The Modbus RTU master's link to the one drive: senders for function codes 03,
// 06 and 16, the byte-wise reply assembler, reply checks, the single transaction
// slot with its acknowledgement and timeout continuations, staged image writes
// and the reply watchdog.
//
// There is no request queue and no pairing of replies with requests: whatever
// valid reply comes next runs the continuation installed for the latest request.
// Every request is one call that sends the frame and installs both continuations,
// so no caller can forget one or put them in before the frame. Edits send and
// stage in one call, so the image takes a value only when the drive acknowledges it.
#include "link/LinkHost.h"
#include "link/SerialPort.h"
#include "link/Watchdog.h"
#include "params/ParameterImage.h"

#include <array>
#include <functional>
#include <vector>

// The slave addresses a request may go to: 0 is the broadcast address, 248..255 are
// reserved.
constexpr int MinSlaveAddress = 1;
constexpr int MaxSlaveAddress = 247;
// The slave address a terminal number gives. Throws EConvertError for text that is
// not an integer and ERangeError outside 1..247.
quint8 slaveAddressOf(const QString &terminalNumber);

struct Continuation {
    Continuation() = default;
    Continuation(const char *name, std::function<void()> run, std::function<QString()> note = {})
        : name(name), run(std::move(run)), note(std::move(note))
    {
    }

    const char *name = "DoNothing";
    std::function<void()> run;
    // A timeout that tells nobody (a monitor's poll): a refusal by the drive ends the
    // transaction through it too, without a message box.
    bool quiet = false;
    // For a chain's timeout: what the user is told besides the reason when the chain
    // breaks off ("下载中断：已写入 3/35 项..."). Empty for the catalogue.
    std::function<QString()> note;
};

class ModbusLink {
public:
    enum class AssemblerState { HuntAddress, ExpectFunction, ExpectCount, CollectRest };
    static constexpr int ReplyBufferSize = 257;
    static constexpr int MaxReadByteCount = 250; // Modbus limit for a 03 reply
    static constexpr int DefaultPeriodMs = 150;
    static constexpr int WatchedReadPeriodMs = 300;
    static constexpr int ReadRetryLimit = 50;

    ModbusLink(ParameterImage &image, SerialPort &port, Watchdog &watchdog, LinkHost &host);
    ModbusLink(const ModbusLink &) = delete;
    ModbusLink &operator=(const ModbusLink &) = delete;

    // ---- Requests. Each refreshes SlaveAddress from the terminal number (an error when
    // it is not a number from 1 to 247: then nothing is sent, logged or installed),
    // writes the frame, installs the two continuations, arms the watchdog and logs it.
    void ModbusReadMulReg(quint16 address, quint16 len, const Continuation &onAck, const Continuation &onTimeout);
    void ModbusSetSigReg(quint16 address, qint16 data, const Continuation &onAck, const Continuation &onTimeout);
    void ModbusWrMulReg(quint16 address, const quint16 *datapt, quint16 len, const Continuation &onAck,
                        const Continuation &onTimeout);

    // A single register, acknowledged by nothing but "通信超时" when no reply comes.
    void writeRegister(quint16 address, quint16 value);
    // A write whose acknowledgement commits the value to the image: 06 for a word,
    // 16 to a register pair (low word first) for a speed count. With a next step
    // (a chain), the acknowledgement commits and then runs it; a timeout ends the
    // chain there, and a late echo only commits.
    void writeStaged(quint16 reg, quint16 value, const Continuation &next = {});
    void writeStagedCount(quint16 reg, qint32 count, const Continuation &next = {});
    // A read of count consecutive registers (neither the full read nor a single one).
    // A reply of that length runs onAck, which finds the values with replyRegister();
    // the image is left alone, so a poll never overwrites what a loaded file put there.
    void readBlock(quint16 address, quint16 count, const Continuation &onAck, const Continuation &onTimeout);
    // Full read of 0x8000..0x8036 watched at 300 ms, with the gauge set to the given
    // value, ReadRetry on a timeout and onAck on the reply.
    void watchedFullRead(int gauge, const Continuation &onAck);

    // The port has closed: whatever was outstanding is over. The watchdog is disarmed
    // and both continuations go back to DoNothing, so nothing of it shows later.
    void abandon();

    // The slave address from the terminal number; throws as slaveAddressOf does.
    void refreshSlaveAddress();
    quint8 slaveAddress() const { return slaveAddress_; }

    // Receive event of the serial port: arms the watchdog, feeds the assembler.
    void Comm1ReceiveData(const char *buffer, quint16 length);
    // Watchdog tick: runs the timeout continuation.
    void Timer1Timer();

    // The link's catalogue.
    const Continuation DoNothing;
    const Continuation CommTimeout;
    const Continuation ReadRetry;
    const Continuation GaugeFull;
    const Continuation Reread;
    const Continuation CommitWord;
    const Continuation CommitLong;

    // A timeout for one step of a chain: "通信超时" and the chain's note in one box,
    // the gauge to 0, and a late reply to the step runs only lateAck (its own commit,
    // or nothing): the chain does not go on.
    Continuation chainTimeout(const Continuation &lateAck, std::function<QString()> note) const;
    // A timeout without a message (a poll of the live monitor): the transaction ends,
    // a late reply runs nothing, the part of it received so far is dropped (see
    // dropPartialFrame), and then runs.
    Continuation quietTimeout(const char *name, std::function<void()> then) const;
    // Forgets a reply cut off midway. The user's request that waited for a poll goes
    // out right after it; completed by that request's reply, the poll's stale bytes
    // would swallow it and the user's write would end without a word.
    void dropPartialFrame();

    int ReadRetryCounter = 0;

    // Names of the installed continuations, for tests and debugging.
    const char *ackName() const { return AckContinuation.name; }
    const char *timeoutName() const { return TimeoutContinuation.name; }
    // A request went out and neither its reply, its timeout nor a refusal has ended it.
    bool transactionPending() const { return pending_; }

    AssemblerState assemblerState() const { return state_; }
    const std::array<quint8, ReplyBufferSize> &replyBuffer() const { return replyBuffer_; }
    int replyLength() const { return replyLength_; }
    // The register value of a one-register read, while its acknowledgement runs.
    quint16 oneRegisterValue() const { return replyRegister(0); }
    // Register i of a read's reply, while its acknowledgement runs.
    quint16 replyRegister(int i) const
    {
        return static_cast<quint16>(replyBuffer_[std::size_t(3 + 2 * i)] << 8 | replyBuffer_[std::size_t(4 + 2 * i)]);
    }

    ParameterImage &image() { return image_; }
    SerialPort &port() { return port_; }
    Watchdog &watchdog() { return watchdog_; }
    LinkHost &host() { return host_; }

private:
    // The acknowledgement and timeout of a staged write.
    std::pair<Continuation, Continuation> stagedContinuations(const Continuation &commit,
                                                              const Continuation &next) const;
    void send(const QByteArray &frame, bool continueLogLine, const Continuation &onAck, const Continuation &onTimeout);
    void feed(quint8 byte);
    void DispatchReply();
    void dispatchException();
    void runAck();
    void commTimeout();
    void readRetry();

    ParameterImage &image_;
    SerialPort &port_;
    Watchdog &watchdog_;
    LinkHost &host_;

    // The two slots of the one transaction. Only a request installs them.
    Continuation AckContinuation;
    Continuation TimeoutContinuation;
    quint64 requestsSent_ = 0; // tells whether an acknowledgement sent a request of its own
    int periodFloorMs_ = DefaultPeriodMs; // the least period of a request's watchdog
    bool pending_ = false;

    quint8 slaveAddress_ = 0;
    AssemblerState state_ = AssemblerState::HuntAddress;
    std::array<quint8, ReplyBufferSize> replyBuffer_{};
    int replyLength_ = 0;
    quint8 replyRemaining_ = 0;

    // The block read in progress: its first register and count, count 0 for none.
    quint16 blockAddress_ = 0;
    quint16 blockCount_ = 0;

    quint16 wordStageReg_ = 0;
    quint16 wordStageValue_ = 0;
    bool wordStaged_ = false;
    quint16 longStageReg_ = 0;
    qint32 longStageValue_ = 0;
    bool longStaged_ = false;

    // The drive's echo of a write, told to the host before the acknowledgement runs.
    void reportEcho(quint8 function);
    quint16 lastMultipleAddress_ = 0;
    std::vector<quint16> lastMultipleValues_; // of the last function-16 request
};
