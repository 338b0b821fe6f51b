#include "link/ModbusLink.h"

#include "link/ModbusFrames.h"
#include "params/Conversions.h"

#include <QCoreApplication>

namespace {

QString text(const char *source)
{
    return QCoreApplication::translate("ModbusLink", source);
}

// Ends a frame whatever DispatchReply did, a continuation that threw included.
struct FrameEnd {
    int &length;
    ~FrameEnd() { length = 0; }
};

} // namespace

ModbusLink::ModbusLink(ParameterImage &image, SerialPort &port, Watchdog &watchdog, WindowServices &window)
    : DoNothing{"DoNothing", [] {}}
    , CommTimeout{"CommTimeout", [this] { commTimeout(); }}
    , ReadRetry{"ReadRetry", [this] { readRetry(); }}
    , GaugeFull{"GaugeFull", [this] { window_.setGauge(100); }}
    , Reread{"Reread", [this] { ModbusReadMulReg(RegFirst, FullReadCount); }}
    , CommitWord{"CommitWord", [this] { if (wordStaged_) image_.setWord(wordStageReg_, wordStageValue_); }}
    , CommitLong{"CommitLong", [this] { if (longStaged_) image_.setCount(longStageReg_, longStageValue_); }}
    , image_(image)
    , port_(port)
    , watchdog_(watchdog)
    , window_(window)
{
    AckContinuation = DoNothing;
    TimeoutContinuation = DoNothing;
}

void ModbusLink::refreshSlaveAddress()
{
    slaveAddress_ = static_cast<quint8>(StrToInt(window_.terminalNumberText()) & 0xFF);
}

void ModbusLink::send(const QByteArray &frame, bool continueLogLine)
{
    port_.writeCommData(frame.constData(), static_cast<quint16>(frame.size()));
    AckContinuation = DoNothing;
    TimeoutContinuation = CommTimeout;
    const QString logged = frameLogText(frame);
    if (continueLogLine)
        window_.logAppend(logged);
    else
        window_.logLine(logged);
}

void ModbusLink::ModbusReadMulReg(quint16 address, quint16 len)
{
    refreshSlaveAddress();
    send(readHoldingFrame(slaveAddress_, address, len), false);
}

void ModbusLink::ModbusSetSigReg(quint16 address, qint16 data)
{
    refreshSlaveAddress();
    send(writeSingleFrame(slaveAddress_, address, static_cast<quint16>(data)), false);
}

void ModbusLink::ModbusWrMulReg(quint16 address, const quint16 *datapt, quint16 len)
{
    if (len > MaxWriteRegisters)
        throw std::invalid_argument("ModbusWrMulReg: more than 46 registers");
    refreshSlaveAddress();
    send(writeMultipleFrame(slaveAddress_, address, datapt, len), true);
}

void ModbusLink::writeCount(quint16 address, qint32 count)
{
    const auto bits = static_cast<quint32>(count);
    const quint16 words[2] = {static_cast<quint16>(bits & 0xFFFF), static_cast<quint16>(bits >> 16)};
    ModbusWrMulReg(address, words, 2);
}

void ModbusLink::StageWord(quint16 reg, quint16 value)
{
    wordStageReg_ = reg;
    wordStageValue_ = value;
    wordStaged_ = true;
    AckContinuation = CommitWord;
}

void ModbusLink::StageLong(quint16 reg, qint32 count)
{
    longStageReg_ = reg;
    longStageValue_ = count;
    longStaged_ = true;
    AckContinuation = CommitLong;
}

void ModbusLink::startWatchedFullRead(int gauge)
{
    ModbusReadMulReg(RegFirst, FullReadCount);
    watchdog_.setPeriod(WatchedReadPeriodMs);
    watchdog_.arm();
    window_.setGauge(gauge);
    TimeoutContinuation = ReadRetry;
}

void ModbusLink::Timer1Timer()
{
    // A copy: the continuation may install another one while it runs.
    const Continuation timeout = TimeoutContinuation;
    if (timeout.run)
        timeout.run();
}

void ModbusLink::commTimeout()
{
    watchdog_.disarm();
    window_.showMessage(text("通信超时"));
    window_.setGauge(0);
}

void ModbusLink::readRetry()
{
    watchdog_.disarm();
    ++ReadRetryCounter;
    if (ReadRetryCounter > ReadRetryLimit) {
        ReadRetryCounter = 0;
        window_.showMessage(text("通信超时"));
        window_.setGauge(0);
        return;
    }
    startWatchedFullRead(50);
}

void ModbusLink::Comm1ReceiveData(const char *buffer, quint16 length)
{
    watchdog_.arm();
    for (quint16 i = 0; i < length; ++i)
        feed(static_cast<quint8>(buffer[i]));
}

void ModbusLink::feed(quint8 byte)
{
    switch (state_) {
    case AssemblerState::HuntAddress:
        if (byte == slaveAddress_) {
            replyBuffer_[0] = byte;
            state_ = AssemblerState::ExpectFunction;
        }
        return;
    case AssemblerState::ExpectFunction:
        replyBuffer_[1] = byte;
        state_ = (byte == FnReadHolding || byte == FnWriteSingle || byte == FnWriteMultiple)
            ? AssemblerState::ExpectCount
            : AssemblerState::HuntAddress;
        return;
    case AssemblerState::ExpectCount:
        replyBuffer_[2] = byte;
        replyLength_ = 3;
        if (replyBuffer_[1] == FnReadHolding) {
            if (byte > MaxReadByteCount) { // would not fit: not a reply of ours
                replyLength_ = 0;
                state_ = AssemblerState::HuntAddress;
                return;
            }
            replyRemaining_ = static_cast<quint8>(byte + 2);
        } else {
            replyRemaining_ = 5;
        }
        state_ = AssemblerState::CollectRest;
        return;
    case AssemblerState::CollectRest:
        replyBuffer_[static_cast<std::size_t>(replyLength_++)] = byte;
        if (--replyRemaining_ == 0) {
            state_ = AssemblerState::HuntAddress;
            watchdog_.disarm();
            DispatchReply();
        }
        return;
    }
}

void ModbusLink::runAck()
{
    const Continuation ack = AckContinuation;
    if (ack.run)
        ack.run();
}

void ModbusLink::DispatchReply()
{
    FrameEnd end{replyLength_};
    if (replyBuffer_[0] != slaveAddress_)
        return;

    const quint8 function = replyBuffer_[1];
    if (function == FnReadHolding) {
        if (ModbusCrc16(replyBuffer_.data(), static_cast<qint16>(replyLength_)) != 0)
            return;
        const int byteCount = replyBuffer_[2];
        if (byteCount == 2 * FullReadCount) {
            for (int i = 0; i < FullReadCount; ++i) {
                const auto value = static_cast<quint16>(replyBuffer_[3 + 2 * i] << 8 | replyBuffer_[4 + 2 * i]);
                image_.setWord(static_cast<quint16>(RegFirst + i), value);
            }
            window_.displayFullRead();
            runAck();
        } else if (byteCount == 2) {
            runAck();
        }
        return;
    }

    const quint16 expected = ModbusCrc16(replyBuffer_.data(), static_cast<qint16>(replyLength_ - 2));
    const quint16 received = static_cast<quint16>(replyBuffer_[replyLength_ - 2] | replyBuffer_[replyLength_ - 1] << 8);
    if (expected == received) {
        runAck();
        return;
    }
    // The box runs a nested event loop: the frame is finished before it opens, so
    // bytes arriving meanwhile start a new frame instead of extending this one.
    replyLength_ = 0;
    window_.showMessage(function == FnWriteMultiple ? text("接收校验错") : text("返回帧格式错误!"));
}
