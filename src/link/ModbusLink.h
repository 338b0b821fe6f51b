#pragma once
// The Modbus RTU master's link to the one drive: senders for function codes 03,
// 06 and 16, the byte-wise reply assembler, reply checks, the single transaction
// slot with its acknowledgement and timeout continuations, staged image writes
// and the reply watchdog.
//
// There is no request queue and no pairing of replies with requests: whatever
// valid reply comes next runs the continuation installed for the latest request.
// Edits send first and stage after, so the image takes a value only when the
// drive acknowledges it.
#include "link/SerialPort.h"
#include "link/Watchdog.h"
#include "link/WindowServices.h"
#include "params/ParameterImage.h"

#include <array>
#include <functional>

struct Continuation {
    const char *name = "DoNothing";
    std::function<void()> run;
};

class ModbusLink {
public:
    enum class AssemblerState { HuntAddress, ExpectFunction, ExpectCount, CollectRest };
    static constexpr int ReplyBufferSize = 257;
    static constexpr int MaxReadByteCount = 250; // Modbus limit for a 03 reply
    static constexpr int WatchedReadPeriodMs = 300;
    static constexpr int ReadRetryLimit = 50;

    ModbusLink(ParameterImage &image, SerialPort &port, Watchdog &watchdog, WindowServices &window);
    ModbusLink(const ModbusLink &) = delete;
    ModbusLink &operator=(const ModbusLink &) = delete;

    // Senders. Each refreshes SlaveAddress from the terminal number (EConvertError
    // when it is not an integer: then nothing is sent, logged or reset), writes the
    // frame, installs DoNothing / CommTimeout and logs the frame.
    void ModbusReadMulReg(quint16 address, quint16 len);
    void ModbusSetSigReg(quint16 address, qint16 data);
    void ModbusWrMulReg(quint16 address, const quint16 *datapt, quint16 len);
    // A speed count as function code 16 to a register pair, low word first.
    void writeCount(quint16 address, qint32 count);

    // Low 8 bits of the terminal number; throws EConvertError.
    void refreshSlaveAddress();
    quint8 slaveAddress() const { return slaveAddress_; }

    // Receive event of the serial port: arms the watchdog, feeds the assembler.
    void Comm1ReceiveData(const char *buffer, quint16 length);
    // Watchdog tick: runs the timeout continuation.
    void Timer1Timer();

    // Record a value for the drive's acknowledgement to commit.
    void StageWord(quint16 reg, quint16 value);
    void StageLong(quint16 reg, qint32 count);

    // Full read of 0x8000..0x8036 with the watchdog armed at 300 ms, the gauge set
    // to the given value and ReadRetry as the timeout continuation.
    void startWatchedFullRead(int gauge);

    Continuation AckContinuation;
    Continuation TimeoutContinuation;

    // The link's catalogue.
    const Continuation DoNothing;
    const Continuation CommTimeout;
    const Continuation ReadRetry;
    const Continuation GaugeFull;
    const Continuation Reread;
    const Continuation CommitWord;
    const Continuation CommitLong;

    int ReadRetryCounter = 0;

    AssemblerState assemblerState() const { return state_; }
    const std::array<quint8, ReplyBufferSize> &replyBuffer() const { return replyBuffer_; }
    int replyLength() const { return replyLength_; }
    // The register value of a one-register read, while its acknowledgement runs.
    quint16 oneRegisterValue() const { return static_cast<quint16>(replyBuffer_[3] << 8 | replyBuffer_[4]); }

    ParameterImage &image() { return image_; }
    SerialPort &port() { return port_; }
    Watchdog &watchdog() { return watchdog_; }
    WindowServices &window() { return window_; }

private:
    void send(const QByteArray &frame, bool continueLogLine);
    void feed(quint8 byte);
    void DispatchReply();
    void runAck();
    void commTimeout();
    void readRetry();

    ParameterImage &image_;
    SerialPort &port_;
    Watchdog &watchdog_;
    WindowServices &window_;

    quint8 slaveAddress_ = 0;
    AssemblerState state_ = AssemblerState::HuntAddress;
    std::array<quint8, ReplyBufferSize> replyBuffer_{};
    int replyLength_ = 0;
    quint8 replyRemaining_ = 0;

    quint16 wordStageReg_ = 0;
    quint16 wordStageValue_ = 0;
    bool wordStaged_ = false;
    quint16 longStageReg_ = 0;
    qint32 longStageValue_ = 0;
    bool longStaged_ = false;
};
