#include "link/ModbusLink.h"

#include "link/LineTiming.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// Ends a frame whatever frameComplete did, a continuation that threw included.
struct FrameEnd {
    int &length;
    ~FrameEnd() { length = 0; }
};

bool isOurFunction(quint8 function)
{
    return function == FnReadHolding || function == FnWriteSingle || function == FnWriteMultiple;
}

QByteArray frameOf(const Request &request)
{
    switch (request.function) {
    case FnWriteSingle:
        return writeSingleFrame(request.slave, request.address, request.values.front());
    case FnWriteMultiple:
        return writeMultipleFrame(request.slave, request.address, request.values.data(), request.count);
    default:
        return readHoldingFrame(request.slave, request.address, request.count);
    }
}

// What the request and its reply take on the wire, in bytes.
FrameLengths lengthsOf(const Request &request)
{
    switch (request.function) {
    case FnWriteSingle:
        return writeSingleLengths();
    case FnWriteMultiple:
        return writeMultipleLengths(request.count);
    default:
        return readLengths(request.count);
    }
}

QString refusalText(quint8 code)
{
    return QCoreApplication::translate("ModbusLink", "驱动器拒绝了请求：%1 (异常码 %2)")
        .arg(exceptionMeaning(code))
        .arg(QStringLiteral("%1").arg(code, 2, 16, QLatin1Char('0')).toUpper());
}

Notice refusalNotice(quint8 code) { return {Notice::Kind::Exception, refusalText(code), code}; }

} // namespace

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

ModbusLink::ModbusLink(SerialPort &port, Watchdog &watchdog, LinkHost &host)
    : DoNothing{"DoNothing", [] {}}
    , CommTimeout{"CommTimeout", [this] { timedOut(false); }}
    , ReadRetry{"ReadRetry", [this] { readRetry(); }}
    , GaugeFull{"GaugeFull", [this] { host_.setGauge(100); }}
    , Reread{"Reread", [this] { ModbusReadMulReg(RegFirst, FullReadCount, DoNothing, CommTimeout); }}
    , port_(port)
    , watchdog_(watchdog)
    , host_(host)
{
    // The edge of an event handler: an error ends the handler with its message.
    const auto shown = [this](auto &&work) {
        try {
            work();
        } catch (const ReportedError &error) {
            host_.showMessage(error.notice());
        }
    };
    port_.onReceiveData = [this, shown](const char *data, quint16 length) {
        shown([&] { Comm1ReceiveData(data, length); });
    };
    watchdog_.onTick = [this, shown] { shown([this] { Timer1Timer(); }); };
}

ModbusLink::~ModbusLink()
{
    port_.onReceiveData = nullptr;
    watchdog_.onTick = nullptr;
}

// ---- The terminal number ----

void ModbusLink::setTerminalNumber(const QString &text)
{
    try {
        terminalAddress_ = slaveAddressOf(text);
        terminalError_ = nullptr;
    } catch (const ReportedError &) {
        terminalError_ = std::current_exception();
    }
}

void ModbusLink::requireTerminalNumber() const
{
    if (terminalError_)
        std::rethrow_exception(terminalError_);
}

void ModbusLink::takeTerminalAddress()
{
    requireTerminalNumber();
    slaveAddress_ = terminalAddress_;
}

const Request *ModbusLink::installed() const
{
    if (inFlight_)
        return &inFlight_->request;
    return lastEnded_ ? &lastEnded_->request : nullptr;
}

const char *ModbusLink::ackName() const
{
    const Request *request = installed();
    if (!request)
        return "DoNothing";
    if (request->onReply)
        return request->ackName;
    // What is left of an acknowledgement without its handler: the commit alone.
    return request->onCommit ? request->commitName : "DoNothing";
}

// ---- The scheduler ----

quint64 ModbusLink::submit(Request request)
{
    if (request.slave == 0) {
        if (request.lane == Lane::User && request.function != RawBytes)
            requireTerminalNumber();
        request.slave = terminalAddress_;
    }
    const quint64 ticket = nextTicket_++;
    const bool backgroundOut = inFlight_ && inFlight_->request.lane == Lane::Background;
    if (request.lane == Lane::User && !backgroundOut) {
        // As the link always was: out at once, also while another user request is out
        // (what the earlier reply then runs is the rule of noteSent()).
        send(ticket, std::move(request));
    } else if (request.lane == Lane::User) {
        userQueue_.push_back({ticket, std::move(request)});
    } else {
        backgroundQueue_.push_back({ticket, std::move(request)});
        schedule();
    }
    return ticket;
}

bool ModbusLink::inFlight(quint64 ticket) const
{
    if (inFlight_ && inFlight_->ticket == ticket)
        return true;
    for (const auto *queue : {&userQueue_, &backgroundQueue_})
        for (const Waiting &waiting : *queue)
            if (waiting.ticket == ticket)
                return true;
    return false;
}

void ModbusLink::schedule()
{
    if (inFlight_ || holdSchedule_)
        return;
    if (!userQueue_.empty()) {
        // As the user made them, one after the other, as if the background request
        // had not been there.
        while (!userQueue_.empty()) {
            Waiting next = std::move(userQueue_.front());
            userQueue_.pop_front();
            send(next.ticket, std::move(next.request));
        }
        return;
    }
    if (backgroundQueue_.empty())
        return;
    if (!due_.empty()) {
        // A reply of a request that was taken over is still on its way: the line is
        // quiet once it has come, or after a watchdog period without it.
        watchdog_.arm();
        return;
    }
    {
        Waiting next = std::move(backgroundQueue_.front());
        backgroundQueue_.pop_front();
        send(next.ticket, std::move(next.request));
    }
}

void ModbusLink::send(quint64 ticket, Request request)
{
    if (request.function == RawBytes) {
        QByteArray bytes;
        for (const quint16 value : request.values)
            bytes.append(static_cast<char>(value & 0xFF));
        port_.writeCommData(bytes.constData(), static_cast<quint16>(bytes.size()));
        return;
    }
    const QByteArray frame = frameOf(request);
    port_.writeCommData(frame.constData(), static_cast<quint16>(frame.size()));
    slaveAddress_ = request.slave;
    garbledSeen_ = false;
    noteSent(request);
    backgroundBytes_.resize(0); // keeps its capacity: polls go out many times a second
    if (request.watched) // from the first watched read on, every request is watched this long
        periodFloorMs_ = WatchedReadPeriodMs;
    // Every request is watched, writes included: a drive that never answers is
    // reported instead of leaving the field showing a value it does not hold. A
    // request gets its whole period, also when the last one was still running, and
    // never less than its exchange takes on the wire at this baud rate.
    watchdog_.disarm();
    watchdog_.setPeriod(request.periodMs > 0 ? request.periodMs
                                             : watchdogPeriodMs(port_.baudRate(), lengthsOf(request), periodFloorMs_));
    watchdog_.arm();
    if (request.function == FnWriteMultiple) {
        lastMultipleAddress_ = request.address;
        lastMultipleValues_ = request.values;
    }
    const std::function<void()> sent = request.onSent;
    const bool logged = request.lane == Lane::User;
    const bool continueLine = request.function == FnWriteMultiple;
    const ReplyShape shape = ReplyShape::of(request);
    inFlight_ = InFlight{ticket, std::move(request), shape};
    // The frame is on its way before it is logged: formatting the line delays nothing.
    if (logged) {
        const QString line = frameLogText(frame);
        if (continueLine)
            host_.logAppend(line);
        else
            host_.logLine(line);
    }
    if (sent)
        sent();
}

void ModbusLink::noteSent(const Request &request)
{
    const auto acknowledgeNoMore = [this](bool keep) {
        for (Earlier &earlier : due_)
            earlier.acknowledgesLatest = earlier.acknowledgesLatest && keep;
        if (timedOut_)
            timedOut_->acknowledgesLatest = timedOut_->acknowledgesLatest && keep;
        if (lastEnded_)
            lastEnded_->earlier.acknowledgesLatest = lastEnded_->earlier.acknowledgesLatest && keep;
    };
    if (request.lane == Lane::Background) {
        // A poll's end leaves no acknowledgement installed: nothing earlier runs one.
        lastEnded_.reset();
        acknowledgeNoMore(false);
        return;
    }
    // The one rule of two user requests back to back, as the drive has always been
    // driven: the later one goes out at once and, when it takes over (the senders of
    // the window), whichever earlier reply comes first runs its acknowledgement and
    // ends its transaction, as a late reply runs it after its end. A request that
    // waits for its own reply takes nothing over: earlier replies run nothing from now
    // on, and its own reply alone ends it.
    acknowledgeNoMore(request.takesOver);
    if (inFlight_) {
        // The earlier one's transaction is over without a word; its reply is still due.
        due_.push_back({inFlight_->shape, Lane::User, request.takesOver});
        inFlight_.reset();
    }
}

Notice ModbusLink::noticeOf(const Outcome &outcome, QString text)
{
    switch (outcome.kind) {
    case Outcome::Kind::TimedOut:
        return {Notice::Kind::NoAnswer, std::move(text), 0};
    case Outcome::Kind::Refused:
        return {Notice::Kind::Exception, std::move(text), outcome.failure.code};
    case Outcome::Kind::Garbled:
        return {Notice::Kind::BadFrame, std::move(text), 0};
    default:
        return {Notice::Kind::Refused, std::move(text), 0};
    }
}

void ModbusLink::finish(Outcome outcome)
{
    using Kind = Outcome::Kind;
    watchdog_.disarm();
    std::optional<InFlight> ended = std::exchange(inFlight_, std::nullopt);
    const bool background = ended && ended->request.lane == Lane::Background;
    // The chain's note, read before anything changes, and only when the chain breaks
    // off: reading it tells the chain so.
    const bool breaks = outcome.kind == Kind::TimedOut || outcome.kind == Kind::Refused
        || (outcome.kind == Kind::Garbled && !outcome.message.isEmpty());
    const QString note = breaks && ended && ended->request.onTimeout.note ? ended->request.onTimeout.note() : QString();
    QString text;
    bool gaugeBefore = false;
    bool gaugeAfter = false;
    if (ended) {
        // What may still come of it: its own reply after an earlier one ended it, a
        // withdrawn poll's reply, a late reply after its timeout.
        const Earlier earlier{ended->shape, ended->request.lane, !background};
        if (outcome.byEarlier || outcome.kind == Kind::Cancelled)
            due_.push_back(earlier);
        else if (outcome.kind == Kind::TimedOut)
            timedOut_ = earlier;
    }
    if (background) {
        // A reply cut off midway is forgotten: the user request that waited goes out
        // next, and completed by that request's reply the stale bytes would swallow it.
        if (outcome.kind != Kind::Replied && outcome.kind != Kind::Dropped) {
            state_ = AssemblerState::HuntAddress;
            replyLength_ = 0;
        }
        Request &request = ended->request;
        switch (outcome.kind) {
        case Kind::Replied:
            acknowledge(request, *outcome.reply);
            break;
        case Kind::TimedOut:
        case Kind::Refused:
            if (request.onFailure)
                std::move(request.onFailure)(outcome.failure);
            break;
        case Kind::Dropped:
            if (request.onDropped)
                std::move(request.onDropped)();
            break;
        case Kind::Garbled:
        case Kind::Cancelled:
            break;
        }
        schedule();
        return;
    }

    // A user request, or nothing on the line: what a late reply still runs stays
    // installed, less what the outcome takes away.
    if (ended && outcome.kind != Kind::Dropped)
        lastEnded_ = Ended{std::move(ended->request), {ended->shape, Lane::User, true}};
    Request *last = ended && lastEnded_ ? &lastEnded_->request : nullptr;
    switch (outcome.kind) {
    case Kind::Replied:
        if (last) {
            holdSchedule_ = true;
            try {
                acknowledge(*last, *outcome.reply);
            } catch (...) {
                holdSchedule_ = false;
                schedule();
                throw;
            }
            holdSchedule_ = false;
        }
        break;
    case Kind::TimedOut:
        // A late echo of a chain's step commits its own value; the chain stays where it is.
        if (last && outcome.chainEnds)
            last->onReply = nullptr;
        if (!outcome.message.isEmpty()) {
            text = outcome.message;
            if (!note.isEmpty())
                text += QLatin1Char('\n') + note;
            gaugeAfter = true;
        }
        break;
    case Kind::Refused:
        // The drive answered: the transaction is over, refused, and nothing of it runs.
        if (last) {
            last->onReply = nullptr;
            last->onCommit = nullptr;
        } else if (lastEnded_ && !ended) {
            lastEnded_->request.onReply = nullptr;
            lastEnded_->request.onCommit = nullptr;
        }
        text = refusalText(outcome.failure.code);
        if (!note.isEmpty()) {
            text += QLatin1Char('\n') + note;
            gaugeBefore = true;
        }
        break;
    case Kind::Garbled:
        text = outcome.message;
        // A chain (a download, the writes of a dialog) stops here as on a timeout: the
        // box says how far it got, and nothing of it goes on.
        if (!note.isEmpty() && !text.isEmpty()) {
            if (last) {
                last->onReply = nullptr;
                last->onCommit = nullptr;
            }
            text += QLatin1Char('\n') + note;
            gaugeBefore = true;
        }
        break;
    case Kind::Dropped:
        if (ended && ended->request.onDropped)
            ended->request.onDropped();
        break;
    case Kind::Cancelled:
        break;
    }
    if (gaugeBefore)
        host_.setGauge(0);
    if (outcome.next)
        submit(std::move(*outcome.next));
    else
        schedule();
    if (!text.isEmpty()) {
        // The box runs a nested event loop: a frame that ended this transaction is
        // finished before it opens, so bytes arriving meanwhile start a new frame
        // instead of extending it. A frame still coming (a timeout) goes on.
        if (state_ != AssemblerState::CollectRest)
            replyLength_ = 0;
        host_.showMessage(noticeOf(outcome, text));
    }
    if (gaugeAfter)
        host_.setGauge(0);
}

void ModbusLink::abandon()
{
    watchdog_.disarm();
    std::vector<std::function<void()>> told;
    if (inFlight_ && inFlight_->request.onDropped)
        told.push_back(std::move(inFlight_->request.onDropped));
    for (auto *queue : {&userQueue_, &backgroundQueue_}) {
        for (Waiting &waiting : *queue)
            if (waiting.request.onDropped)
                told.push_back(std::move(waiting.request.onDropped));
        queue->clear();
    }
    lastEnded_.reset();
    due_.clear();
    timedOut_.reset();
    finish({Outcome::Kind::Dropped});
    lastEnded_.reset();
    due_.clear();
    timedOut_.reset();
    // Each is told after the link is clean: a requester may submit again at once.
    for (const auto &drop : told)
        drop();
}

// ---- User requests ----

Request ModbusLink::userRequest(quint8 function, quint16 address, std::vector<quint16> values, quint16 count,
                                const Continuation &onAck, const Continuation &onTimeout)
{
    Request request;
    request.function = function;
    request.address = address;
    request.count = count;
    request.values = std::move(values);
    asSender(request, onAck, onTimeout);
    return request;
}

void ModbusLink::asSender(Request &request, const Continuation &onAck, const Continuation &onTimeout)
{
    request.onReply = runOnReply(onAck);
    request.ackName = onAck.name;
    request.onTimeout = onTimeout;
    request.takesOver = true;
}

void ModbusLink::ModbusReadMulReg(quint16 address, quint16 len, const Continuation &onAck,
                                  const Continuation &onTimeout)
{
    submit(userRequest(FnReadHolding, address, {}, len, onAck, onTimeout));
}

void ModbusLink::ModbusSetSigReg(quint16 address, qint16 data, const Continuation &onAck,
                                 const Continuation &onTimeout)
{
    submit(userRequest(FnWriteSingle, address, {static_cast<quint16>(data)}, 1, onAck, onTimeout));
}

void ModbusLink::ModbusWrMulReg(quint16 address, const quint16 *datapt, quint16 len, const Continuation &onAck,
                                const Continuation &onTimeout)
{
    if (len > MaxWriteRegisters)
        throw std::invalid_argument("ModbusWrMulReg: more than 46 registers");
    submit(userRequest(FnWriteMultiple, address, std::vector<quint16>(datapt, datapt + len), len, onAck, onTimeout));
}

void ModbusLink::writeRegister(quint16 address, quint16 value)
{
    ModbusSetSigReg(address, static_cast<qint16>(value), DoNothing, CommTimeout);
}

void ModbusLink::watchedFullRead(int gauge, const Continuation &onAck)
{
    Request request = userRequest(FnReadHolding, RegFirst, {}, FullReadCount, onAck, ReadRetry);
    request.watched = true;
    submit(std::move(request));
    host_.setGauge(gauge);
}

Continuation ModbusLink::chainTimeout(std::function<QString()> note)
{
    return {"ChainTimeout", [this] { timedOut(true); }, std::move(note)};
}

// ---- Timeouts ----

void ModbusLink::Timer1Timer()
{
    // A whole period without a frame: nothing sent earlier is still coming.
    due_.clear();
    if (!inFlight_) {
        schedule();
        return;
    }
    const Request &request = inFlight_->request;
    if (request.lane == Lane::Background) {
        const quint8 other = otherSlaveReplied();
        Outcome outcome{Outcome::Kind::TimedOut};
        outcome.failure = {other          ? LinkFailure::Kind::OtherSlave
                           : garbledSeen_ ? LinkFailure::Kind::BadCrc
                                          : LinkFailure::Kind::NoReply,
                           {}, 0, other};
        foreignBytes_ = int(backgroundBytes_.size());
        finish(std::move(outcome));
        return;
    }
    // A copy: the continuation may install another one while it runs. It decides how
    // the transaction ends (CommTimeout, ReadRetry, a chain's timeout), or leaves it out.
    const Continuation timeout = request.onTimeout;
    if (timeout.run)
        timeout.run();
}

void ModbusLink::cancel(quint64 ticket)
{
    for (auto *queue : {&userQueue_, &backgroundQueue_}) {
        const auto it = std::find_if(queue->begin(), queue->end(),
                                     [ticket](const Waiting &waiting) { return waiting.ticket == ticket; });
        if (it != queue->end()) {
            queue->erase(it);
            return;
        }
    }
    if (inFlight_ && inFlight_->ticket == ticket && inFlight_->request.lane == Lane::Background)
        finish({Outcome::Kind::Cancelled});
}

void ModbusLink::timedOut(bool chainEnds)
{
    Outcome outcome{Outcome::Kind::TimedOut};
    outcome.message = QCoreApplication::translate("ModbusLink", "通信超时");
    outcome.chainEnds = chainEnds;
    finish(std::move(outcome));
}

void ModbusLink::readRetry()
{
    ++readRetries_;
    if (readRetries_ > readRetryLimit_) {
        readRetries_ = 0;
        timedOut(false);
        return;
    }
    // The same read again, in the place of whatever waits: its reply still runs
    // DoNothing only, and the gauge stays at 50.
    Request again = userRequest(FnReadHolding, RegFirst, {}, FullReadCount, DoNothing, ReadRetry);
    again.watched = true;
    Outcome outcome{Outcome::Kind::TimedOut};
    outcome.next = std::move(again);
    finish(std::move(outcome));
    host_.setGauge(50);
}

// ---- Receiving ----

void ModbusLink::Comm1ReceiveData(const char *buffer, quint16 length)
{
    watchdog_.arm();
    if (inFlight_ && inFlight_->request.lane == Lane::Background && backgroundBytes_.size() < 2 * ReplyBufferSize)
        backgroundBytes_.append(buffer, length);
    for (quint16 i = 0; i < length; ++i)
        feed(static_cast<quint8>(buffer[i]));
}

quint8 ModbusLink::otherSlaveReplied() const
{
    const Request &request = inFlight_->request;
    if (request.function != FnReadHolding)
        return 0;
    const qsizetype length = 5 + 2 * qsizetype(request.count);
    const auto *bytes = reinterpret_cast<const quint8 *>(backgroundBytes_.constData());
    for (qsizetype at = 0; at + length <= backgroundBytes_.size(); ++at) {
        const quint8 *frame = bytes + at;
        if (frame[0] != slaveAddress_ && frame[0] != 0 && frame[1] == FnReadHolding && frame[2] == 2 * request.count
            && ModbusCrc16(frame, length) == 0)
            return frame[0];
    }
    return 0;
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
            frameComplete();
        }
        return;
    }
}

void ModbusLink::acknowledge(const Request &request, const Reply &reply)
{
    // Copies: the acknowledgement may send a request whose end replaces this one.
    const auto commit = request.onCommit;
    const auto ack = request.onReply;
    if (commit)
        commit();
    if (ack)
        ack(reply);
}

void ModbusLink::acknowledgeLate(const Reply &reply)
{
    if (lastEnded_)
        acknowledge(lastEnded_->request, reply);
    schedule();
}

void ModbusLink::frameComplete()
{
    FrameEnd end{replyLength_};
    const quint8 *frame = replyBuffer_.data();
    if (frame[0] != slaveAddress_) // the address changed while the frame came
        return;
    if (ModbusCrc16(frame, replyLength_) != 0) {
        garbled(frame[1]);
        return;
    }
    const Reply reply(frame);
    // Wherever it comes from, a full read is what the drive holds now; and the drive
    // has applied a write it echoes, whatever runs next: the host hears of it first (a
    // save's echo clears the EEPROM mark before its requester is told).
    if (reply.function() == FnReadHolding && reply.registerCount() == FullReadCount)
        host_.fullReadArrived(reply);
    else if (reply.function() == FnWriteSingle || reply.function() == FnWriteMultiple)
        reportEcho(reply);

    // A frame the request on the line and an earlier one would both have sent (the
    // same write again, a retried read) is the one on the line's: an earlier reply that
    // never came must not hold it up.
    if (inFlight_ && inFlight_->shape.matches(frame)) {
        ownReply(reply);
        return;
    }
    // The drive answers in order: of the frames sent earlier, the oldest first.
    for (auto it = due_.begin(); it != due_.end(); ++it) {
        if (it->shape.matches(frame)) {
            const Earlier earlier = *it;
            due_.erase(it);
            earlierReply(reply, earlier);
            return;
        }
    }
    if (timedOut_ && timedOut_->shape.matches(frame)) {
        earlierReply(reply, *timedOut_);
        return;
    }
    if (lastEnded_ && lastEnded_->earlier.shape.matches(frame)) {
        earlierReply(reply, lastEnded_->earlier);
        return;
    }
    // A stray: the reply of nothing sent (another master's, a drive that answers what
    // it was not asked). It ends nothing: the request on the line waits on for its own
    // reply within its period.
    if (!inFlight_) {
        watchdog_.disarm();
        schedule();
    }
}

void ModbusLink::ownReply(const Reply &reply)
{
    const bool refusal = reply.function() & FnExceptionBit;
    // A reply or a refusal is the request's; whatever else came during its wait is not.
    if (inFlight_->request.lane == Lane::Background)
        foreignBytes_ = std::max(0, int(backgroundBytes_.size()) - replyLength_);
    Outcome outcome{refusal ? Outcome::Kind::Refused : Outcome::Kind::Replied};
    outcome.reply = &reply;
    if (refusal)
        outcome.failure = {LinkFailure::Kind::Refused, refusalText(reply.exceptionCode()), reply.exceptionCode()};
    finish(std::move(outcome));
}

void ModbusLink::earlierReply(const Reply &reply, const Earlier &earlier)
{
    const bool refusal = reply.function() & FnExceptionBit;
    if (!earlier.acknowledgesLatest) {
        // A poll's, or a user request's whose acknowledgement went when a request that
        // waits for its own reply took the line: it runs nothing. A refusal of the
        // user's is still the user's to know.
        if (!inFlight_) {
            watchdog_.disarm();
            schedule();
        }
        if (refusal && earlier.lane == Lane::User) {
            replyLength_ = 0;
            host_.showMessage(refusalNotice(reply.exceptionCode()));
        }
        return;
    }
    Outcome outcome{refusal ? Outcome::Kind::Refused : Outcome::Kind::Replied};
    outcome.reply = &reply;
    outcome.failure.code = reply.exceptionCode();
    if (inFlight_) {
        // The request on the line took this one's acknowledgement over: the reply
        // ends its transaction, and its own reply is still due.
        outcome.byEarlier = true;
        finish(std::move(outcome));
        return;
    }
    // Late: nothing on the line. A refusal ends what the acknowledgement left
    // installed, with its message; a reply runs it.
    if (refusal) {
        finish(std::move(outcome));
        return;
    }
    watchdog_.disarm();
    acknowledgeLate(reply);
}

void ModbusLink::garbled(quint8 function)
{
    // A frame that failed its CRC answers nothing for certain. As the drive answers in
    // order, it stands for the reply of the oldest frame still due.
    if (!due_.empty())
        due_.pop_front();
    // A garbled refusal is line noise: the request's own timeout follows, the watchdog
    // armed by the chunk stays armed.
    if (function & FnExceptionBit)
        return;
    if (inFlight_ && inFlight_->request.lane == Lane::Background) { // its own timeout follows
        garbledSeen_ = true;
        return;
    }
    if (function == FnReadHolding) {
        // The senders of the window end their request here, without a message, as they
        // always did; a request that waits for its own reply waits on within its period.
        if (inFlight_ && !inFlight_->request.takesOver)
            return;
        finish({Outcome::Kind::Garbled});
        return;
    }
    // A chain (a download, the writes of a dialog) stops here as on a timeout: the box
    // says how far it got, and nothing of it goes on.
    Outcome outcome{Outcome::Kind::Garbled};
    outcome.message = function == FnWriteMultiple ? QCoreApplication::translate("ModbusLink", "接收校验错")
                                                  : QCoreApplication::translate("ModbusLink", "返回帧格式错误!");
    finish(std::move(outcome));
}

void ModbusLink::reportEcho(const Reply &reply)
{
    const quint16 address = reply.echoAddress();
    const quint16 field = reply.echoField();
    if (reply.function() == FnWriteSingle) {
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
