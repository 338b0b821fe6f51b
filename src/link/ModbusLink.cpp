#include "link/ModbusLink.h"

#include "link/LineTiming.h"
#include "link/ModbusFrames.h"

#include <QCoreApplication>

namespace {

// Ends a frame whatever DispatchReply did, a continuation that threw included.
struct FrameEnd {
    int &length;
    ~FrameEnd() { length = 0; }
};

// What the frame asks for and what its reply will be, in bytes.
FrameLengths expectedLengths(const QByteArray &frame)
{
    const auto byte = [&](int i) { return static_cast<quint8>(frame.at(i)); };
    if (frame.size() >= 6 && byte(1) == FnReadHolding)
        return readLengths(byte(4) << 8 | byte(5));
    return {int(frame.size()), 8}; // a write's echo
}

bool isOurFunction(quint8 function)
{
    return function == FnReadHolding || function == FnWriteSingle || function == FnWriteMultiple;
}

} // namespace

ModbusLink::ModbusLink(ParameterImage &image, SerialPort &port, Watchdog &watchdog, LinkHost &host)
    : DoNothing{"DoNothing", [] {}, {}}
    , CommTimeout{"CommTimeout", [this] { commTimeout(); }, {}}
    , ReadRetry{"ReadRetry", [this] { readRetry(); }, {}}
    , GaugeFull{"GaugeFull", [this] { host_.setGauge(100); }, {}}
    , Reread{"Reread", [this] { ModbusReadMulReg(RegFirst, FullReadCount, DoNothing, CommTimeout); }, {}}
    , CommitWord{"CommitWord", [this] { if (wordStaged_) image_.setWord(wordStageReg_, wordStageValue_); }, {}}
    , CommitLong{"CommitLong", [this] { if (longStaged_) image_.setCount(longStageReg_, longStageValue_); }, {}}
    , image_(image)
    , port_(port)
    , watchdog_(watchdog)
    , host_(host)
{
    AckContinuation = DoNothing;
    TimeoutContinuation = DoNothing;
}

quint8 slaveAddressOf(const QString &terminalNumber)
{
    bool ok = false;
    const int number = terminalNumber.trimmed().toInt(&ok, 10);
    if (!ok)
        throw EConvertError(QCoreApplication::translate("ModbusLink", "终端号 '%1' 不是有效的整数").arg(terminalNumber));
    // 0 is the broadcast address: every drive on an RS-485 bus would apply a write
    // and none would answer; 248..255 are reserved.
    if (number < MinSlaveAddress || number > MaxSlaveAddress)
        throw ERangeError(QCoreApplication::translate("ModbusLink", "终端号必须在1到247之间"));
    return static_cast<quint8>(number);
}

void ModbusLink::refreshSlaveAddress()
{
    slaveAddress_ = slaveAddressOf(host_.terminalNumberText());
}

void ModbusLink::send(const QByteArray &frame, bool continueLogLine, const Continuation &onAck,
                      const Continuation &onTimeout)
{
    port_.writeCommData(frame.constData(), static_cast<quint16>(frame.size()));
    blockCount_ = 0;
    AckContinuation = onAck;
    TimeoutContinuation = onTimeout;
    ++requestsSent_;
    pending_ = true;
    // Every request is watched, writes included: a drive that never answers is
    // reported instead of leaving the field showing a value it does not hold. A
    // request gets its whole period, also when the last one was still running, and
    // never less than its exchange takes on the wire at this baud rate.
    watchdog_.disarm();
    watchdog_.setPeriod(watchdogPeriodMs(port_.baudRate(), expectedLengths(frame), periodFloorMs_));
    watchdog_.arm();
    const QString logged = frameLogText(frame);
    if (continueLogLine)
        host_.logAppend(logged);
    else
        host_.logLine(logged);
}

void ModbusLink::ModbusReadMulReg(quint16 address, quint16 len, const Continuation &onAck,
                                  const Continuation &onTimeout)
{
    refreshSlaveAddress();
    send(readHoldingFrame(slaveAddress_, address, len), false, onAck, onTimeout);
}

void ModbusLink::ModbusSetSigReg(quint16 address, qint16 data, const Continuation &onAck,
                                 const Continuation &onTimeout)
{
    refreshSlaveAddress();
    send(writeSingleFrame(slaveAddress_, address, static_cast<quint16>(data)), false, onAck, onTimeout);
}

void ModbusLink::ModbusWrMulReg(quint16 address, const quint16 *datapt, quint16 len, const Continuation &onAck,
                                const Continuation &onTimeout)
{
    if (len > MaxWriteRegisters)
        throw std::invalid_argument("ModbusWrMulReg: more than 46 registers");
    refreshSlaveAddress();
    send(writeMultipleFrame(slaveAddress_, address, datapt, len), true, onAck, onTimeout);
    lastMultipleAddress_ = address;
    lastMultipleValues_.assign(datapt, datapt + len);
}

void ModbusLink::reportEcho(quint8 function)
{
    const auto address = static_cast<quint16>(replyBuffer_[2] << 8 | replyBuffer_[3]);
    const auto field = static_cast<quint16>(replyBuffer_[4] << 8 | replyBuffer_[5]);
    if (function == FnWriteSingle) {
        host_.writeEchoed(address, {field}, true);
        return;
    }
    // The echo of a 16 names the first register and the count, not the values: they
    // are those of the last such request when it matches, and unknown otherwise.
    if (address == lastMultipleAddress_ && field == lastMultipleValues_.size())
        host_.writeEchoed(address, lastMultipleValues_, true);
    else
        host_.writeEchoed(address, std::vector<quint16>(field, 0), false);
}

void ModbusLink::writeRegister(quint16 address, quint16 value)
{
    ModbusSetSigReg(address, static_cast<qint16>(value), DoNothing, CommTimeout);
}

std::pair<Continuation, Continuation> ModbusLink::stagedContinuations(const Continuation &commit,
                                                                     const Continuation &next) const
{
    if (!next.run)
        return {commit, CommTimeout};
    const Continuation ack{"CommitThenNext",
                           [commit, next] {
                               commit.run();
                               next.run();
                           },
                           {}};
    return {ack, chainTimeout(commit, {})};
}

void ModbusLink::writeStaged(quint16 reg, quint16 value, const Continuation &next)
{
    const auto [ack, timeout] = stagedContinuations(CommitWord, next);
    ModbusSetSigReg(reg, static_cast<qint16>(value), ack, timeout);
    // Staged only once the request is out: a terminal number that does not convert
    // sends nothing and stages nothing.
    wordStageReg_ = reg;
    wordStageValue_ = value;
    wordStaged_ = true;
}

void ModbusLink::writeStagedCount(quint16 reg, qint32 count, const Continuation &next)
{
    const auto bits = static_cast<quint32>(count);
    const quint16 words[2] = {static_cast<quint16>(bits & 0xFFFF), static_cast<quint16>(bits >> 16)};
    const auto [ack, timeout] = stagedContinuations(CommitLong, next);
    ModbusWrMulReg(reg, words, 2, ack, timeout);
    longStageReg_ = reg;
    longStageValue_ = count;
    longStaged_ = true;
}

void ModbusLink::readBlock(quint16 address, quint16 count, const Continuation &onAck, const Continuation &onTimeout)
{
    ModbusReadMulReg(address, count, onAck, onTimeout);
    blockAddress_ = address;
    blockCount_ = count;
}

void ModbusLink::watchedFullRead(int gauge, const Continuation &onAck)
{
    refreshSlaveAddress(); // before the period changes: an address that fails sends nothing
    // From the first watched read on, every request is watched at least this long.
    periodFloorMs_ = WatchedReadPeriodMs;
    ModbusReadMulReg(RegFirst, FullReadCount, onAck, ReadRetry);
    host_.setGauge(gauge);
}

void ModbusLink::abandon()
{
    watchdog_.disarm();
    AckContinuation = DoNothing;
    TimeoutContinuation = DoNothing;
    pending_ = false;
}

Continuation ModbusLink::chainTimeout(const Continuation &lateAck, std::function<QString()> note) const
{
    auto *self = const_cast<ModbusLink *>(this);
    return {"ChainTimeout",
            [self, lateAck, note] {
                self->commTimeout();
                self->AckContinuation = lateAck;
            },
            note};
}

Continuation ModbusLink::quietTimeout(const char *name, std::function<void()> then) const
{
    auto *self = const_cast<ModbusLink *>(this);
    Continuation timeout{name, [self, then] {
                             self->abandon();
                             self->dropPartialFrame();
                             then();
                         }};
    timeout.quiet = true;
    return timeout;
}

void ModbusLink::dropPartialFrame()
{
    state_ = AssemblerState::HuntAddress;
    replyLength_ = 0;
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
    // The note is the chain's, read before anything changes.
    const QString note = TimeoutContinuation.note ? TimeoutContinuation.note() : QString();
    watchdog_.disarm();
    pending_ = false;
    // Over: a stray byte later must not bring the message back. A late reply still
    // runs the acknowledgement that is installed.
    TimeoutContinuation = DoNothing;
    QString text = QCoreApplication::translate("ModbusLink", "通信超时");
    if (!note.isEmpty())
        text += QLatin1Char('\n') + note;
    host_.showMessage(text);
    host_.setGauge(0);
}

void ModbusLink::readRetry()
{
    watchdog_.disarm();
    ++ReadRetryCounter;
    if (ReadRetryCounter > ReadRetryLimit) {
        ReadRetryCounter = 0;
        pending_ = false;
        TimeoutContinuation = DoNothing;
        host_.showMessage(QCoreApplication::translate("ModbusLink", "通信超时"));
        host_.setGauge(0);
        return;
    }
    watchedFullRead(50, DoNothing);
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
        // A refusal of one of our requests carries its function code with the high bit set.
        state_ = isOurFunction(byte) || ((byte & FnExceptionBit) && isOurFunction(byte & ~FnExceptionBit))
            ? AssemblerState::ExpectCount
            : AssemblerState::HuntAddress;
        return;
    case AssemblerState::ExpectCount:
        replyBuffer_[2] = byte;
        replyLength_ = 3;
        if (replyBuffer_[1] & FnExceptionBit) {
            replyRemaining_ = ExceptionReplyLength - 3; // the exception code, then the CRC
        } else if (replyBuffer_[1] == FnReadHolding) {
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
            if (replyBuffer_[1] & FnExceptionBit) {
                dispatchException();
                return;
            }
            // A block read waits on through frames that are not its reply.
            if (blockCount_ == 0)
                watchdog_.disarm();
            DispatchReply();
        }
        return;
    }
}

void ModbusLink::runAck()
{
    const quint64 before = requestsSent_;
    const Continuation ack = AckContinuation;
    if (ack.run)
        ack.run();
    // The reply ended its transaction; unless the acknowledgement sent the next
    // request, nothing is outstanding and no timeout is left behind.
    if (requestsSent_ == before) {
        TimeoutContinuation = DoNothing;
        pending_ = false;
    }
}

void ModbusLink::DispatchReply()
{
    FrameEnd end{replyLength_};
    if (replyBuffer_[0] != slaveAddress_)
        return;

    const quint8 function = replyBuffer_[1];
    if (function == FnReadHolding) {
        const quint64 before = requestsSent_;
        if (ModbusCrc16(replyBuffer_.data(), replyLength_) == 0) {
            const int byteCount = replyBuffer_[2];
            if (byteCount == 2 * FullReadCount) {
                for (int i = 0; i < FullReadCount; ++i) {
                    const auto value = static_cast<quint16>(replyBuffer_[3 + 2 * i] << 8 | replyBuffer_[4 + 2 * i]);
                    image_.setWord(static_cast<quint16>(RegFirst + i), value);
                }
                host_.fullReadArrived();
                if (blockCount_ == 0)
                    runAck();
                return;
            }
            if (byteCount == 2 && blockCount_ == 0) {
                runAck();
                return;
            }
            if (blockCount_ > 0 && byteCount == 2 * blockCount_) {
                blockCount_ = 0;
                watchdog_.disarm();
                runAck();
                return;
            }
        }
        // Dropped without a message; the exchange is over all the same, unless a block
        // read still waits for its own reply.
        if (requestsSent_ == before && blockCount_ == 0) {
            TimeoutContinuation = DoNothing;
            pending_ = false;
        }
        return;
    }

    const quint16 expected = ModbusCrc16(replyBuffer_.data(), replyLength_ - 2);
    const quint16 received = static_cast<quint16>(replyBuffer_[replyLength_ - 2] | replyBuffer_[replyLength_ - 1] << 8);
    if (expected == received) {
        reportEcho(function);
        // A block read's acknowledgement takes its values from the reply: only the
        // block itself runs it, never a stray echo.
        if (blockCount_ == 0)
            runAck();
        return;
    }
    // A chain (a download, the writes of a dialog) stops here as on a timeout: the
    // box says how far it got, and nothing of it goes on.
    const QString note = TimeoutContinuation.note ? TimeoutContinuation.note() : QString();
    // The box runs a nested event loop: the frame is finished before it opens, so
    // bytes arriving meanwhile start a new frame instead of extending this one.
    replyLength_ = 0;
    TimeoutContinuation = DoNothing;
    pending_ = false;
    QString text = function == FnWriteMultiple ? QCoreApplication::translate("ModbusLink", "接收校验错")
                                               : QCoreApplication::translate("ModbusLink", "返回帧格式错误!");
    if (!note.isEmpty()) {
        AckContinuation = DoNothing;
        text += QLatin1Char('\n') + note;
        host_.setGauge(0);
    }
    host_.showMessage(text);
}

void ModbusLink::dispatchException()
{
    FrameEnd end{replyLength_};
    // A garbled refusal is line noise: the request's own timeout follows, the
    // watchdog armed by the chunk stays armed.
    if (replyBuffer_[0] != slaveAddress_ || ModbusCrc16(replyBuffer_.data(), ExceptionReplyLength) != 0)
        return;
    watchdog_.disarm();
    if (TimeoutContinuation.quiet) {
        const Continuation quiet = TimeoutContinuation;
        quiet.run();
        return;
    }
    const quint8 code = replyBuffer_[2];
    const QString note = TimeoutContinuation.note ? TimeoutContinuation.note() : QString();
    // The drive answered: the transaction is over, refused, and nothing of it runs.
    AckContinuation = DoNothing;
    TimeoutContinuation = DoNothing;
    pending_ = false;
    replyLength_ = 0;
    QString text = QCoreApplication::translate("ModbusLink", "驱动器拒绝了请求：%1 (异常码 %2)")
                       .arg(exceptionMeaning(code))
                       .arg(QStringLiteral("%1").arg(code, 2, 16, QLatin1Char('0')).toUpper());
    if (!note.isEmpty()) {
        text += QLatin1Char('\n') + note;
        host_.setGauge(0);
    }
    host_.showMessage(text);
}
