/*
 * Runs the polling cycle. start() resets the run and schedules tick(), which sets the next due
 * time and sends the plan's first block; each reply goes to blockArrived(), which sends the next
 * block or, after the last, stores the sample, feeds the trigger, emits sampleArrived and arranges
 * the next tick. pollFailed() gives up the sample and tries again until too many misses in a row
 * call stop(). outstanding_ keeps a single sample under way, and the run number keeps replies of
 * an earlier run out. keepCompleted() files the finished captures.
 */
#include "monitor/LiveMonitor.h"

#include "params/ReadBack.h"

#include <QCoreApplication>
#include <QDateTime>
#include <algorithm>

namespace {
// The rate is measured over this many of the last samples' arrivals.
constexpr std::size_t RateWindow = 64;
} // namespace

LiveMonitor::LiveMonitor(ModbusLink &link, QObject *parent)
    : QObject(parent)
    , link_(link)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &LiveMonitor::tick);
    summaryTimer_.setInterval(SummaryPeriodMs);
    connect(&summaryTimer_, &QTimer::timeout, this, &LiveMonitor::logSummary);
    // start() leaves live_ as it is, so this word is set once, here.
    live_.setWord(RegSpeedScale, DisplayedSpeedScale);
}

void LiveMonitor::start(int periodMs)
{
    periodMs_ = periodMs > 0 ? periodMs : 0;
    plan_ = monitorPlan(link_.port().baudRate());
    ring_.clear();
    recent_.clear();
    samples_ = 0;
    missed_ = 0;
    errors_ = 0;
    lastError_.clear();
    missedInARow_ = 0;
    running_ = true;
    outstanding_ = false;
    // Polls of an earlier run carry the old number, so their callbacks do nothing.
    ++run_;
    clock_.start();
    startWallMs_ = QDateTime::currentMSecsSinceEpoch();
    nextDueMs_ = 0;
    lastDueMs_ = 0;
    summaryTimer_.start();
    emit started();
    schedule(0);
}

void LiveMonitor::stop(const QString &reason)
{
    if (!running_)
        return;
    // Cleared first: from here on replies, failures and schedule() do nothing.
    running_ = false;
    timer_.stop();
    summaryTimer_.stop();
    // The poll under way is the monitor's own: the link drops it wherever it is, and
    // nothing runs on its reply.
    if (outstanding_)
        link_.cancel(ticket_);
    outstanding_ = false;
    blockOut_ = false;
    logSummary();
    const bool wasArmed = trigger_.armed();
    // The capture under way is collected before disarm(), while the plan and period are still this
    // run's.
    if (trigger_.runEnded())
        keepCompleted();
    trigger_.disarm();
    if (wasArmed)
        emit triggerStateChanged();
    emit stopped(reason);
}

void LiveMonitor::logSummary()
{
    // The counts run from start(), not from the last summary.
    QString line = QCoreApplication::translate("LiveMonitor", "监视：%1 次读取，丢失 %2，错误 %3")
                       .arg(samples_)
                       .arg(missed_)
                       .arg(errors_);
    if (errors_ > 0)
        line += QCoreApplication::translate("LiveMonitor", "（%1）").arg(lastError_);
    link_.host().logLine(line);
}

void LiveMonitor::setPeriod(int periodMs)
{
    periodMs_ = periodMs > 0 ? periodMs : 0;
    if (!running_)
        return;
    const qint64 now = clock_.elapsed();
    // Last due at 1000, period now 200: at 1100 the next is due at 1200, at 1500 it is due at
    // once.
    nextDueMs_ = periodMs_ > 0 ? std::max(lastDueMs_ + periodMs_, now) : 0;
    if (!outstanding_) // waiting for the next due time: wait for the new one instead
        schedule(int(std::max<qint64>(0, nextDueMs_ - now)));
}

double LiveMonitor::rate() const
{
    if (recent_.size() < 2)
        return 0;
    // 64 arrivals enclose 63 intervals: over 6.3 s that makes 10 a second.
    const double span = double(recent_.back() - recent_.front()) / 1000.0;
    return span > 0 ? double(recent_.size() - 1) / span : 0;
}

void LiveMonitor::schedule(int ms)
{
    if (running_)
        timer_.start(ms > 0 ? ms : 0);
}

void LiveMonitor::tick()
{
    if (!running_ || outstanding_)
        return;
    const qint64 now = clock_.elapsed();
    // The timer can come early, as after pollFailed(), which schedules 0 and leaves the waiting to
    // this test.
    if (now < nextDueMs_) {
        schedule(int(nextDueMs_ - now));
        return;
    }
    // A fixed period counts from when the sample was due, so a late poll does not
    // push every later one back; "最快" goes again as soon as one is done.
    lastDueMs_ = nextDueMs_;
    // Due at 300 with a period of 100 and run at 330, the next is due at 400; run at 450, it is
    // due at 450, so missed times are not made up in a burst.
    nextDueMs_ = periodMs_ > 0 ? std::max(nextDueMs_ + periodMs_, now) : 0;
    outstanding_ = true;
    block_ = 0;
    sendBlock();
}

double LiveMonitor::lineBusyAheadMs() const
{
    if (!blockOut_ || plan_.blocks.empty())
        return 0;
    // The sample's wire time is shared out evenly: 30 ms over two blocks is 15 each, and 4 ms
    // after sending 11 are left.
    const double blockMs = plan_.sampleMs / double(plan_.blocks.size());
    return std::max(0.0, blockMs - double(clock_.elapsed() - blockSentMs_));
}

void LiveMonitor::sendBlock()
{
    const LiveBlock &block = plan_.blocks[block_];
    Request poll;
    poll.lane = Lane::Background;
    poll.function = FnReadHolding;
    poll.address = block.address;
    poll.count = block.count;
    // Only the run that made a poll hears of it.
    const quint64 run = run_;
    poll.onReply = [this, run](const Reply &reply) {
        if (running_ && run == run_)
            blockArrived(reply);
    };
    poll.onFailure = [this, run](const LinkFailure &failure) {
        if (running_ && run == run_)
            pollFailed(failure);
    };
    // Does not ask for running_, so a drop reported after stop() still clears the flags.
    poll.onDropped = [this, run] {
        if (run == run_)
            pollDropped();
    };
    // Kept by value, so that pollSent comes once a sample, with its first block.
    const bool first = block_ == 0;
    poll.onSent = [this, run, first] {
        if (!running_ || run != run_)
            return;
        blockOut_ = true;
        blockSentMs_ = clock_.elapsed();
        if (first)
            emit pollSent();
    };
    // Renewed with every block, so stop() cancels the one in flight.
    ticket_ = link_.submit(std::move(poll));
}

void LiveMonitor::blockArrived(const Reply &reply)
{
    if (!outstanding_)
        return;
    blockOut_ = false;
    const LiveBlock &block = plan_.blocks[block_];
    for (int i = 0; i < block.count; ++i)
        live_.setWord(quint16(block.address + i), reply.registerAt(i));
    if (++block_ < plan_.blocks.size()) {
        sendBlock(); // the sample's next block
        return;
    }
    outstanding_ = false;
    missedInARow_ = 0;
    Sample sample = sampleOf(live_);
    // One clock reading gives both times, so a change of the system clock during the run does not
    // shift samples against each other.
    const qint64 now = clock_.elapsed();
    sample.seconds = double(now) / 1000.0;
    sample.wallMs = startWallMs_ + now;
    ring_.push(sample);
    ++samples_;
    // Unarmed, the trigger costs this one test per sample.
    if (trigger_.armed())
        if (const int events = trigger_.sampleAdded(ring_))
            triggerEvents(events);
    recent_.push_back(now);
    if (recent_.size() > RateWindow)
        recent_.pop_front();
    emit sampleArrived(sample);
    // A listener may have stopped the run by now; schedule() and tick() both check for that.
    if (periodMs_ > 0)
        schedule(int(nextDueMs_ - clock_.elapsed()));
    else
        tick(); // "最快": the next poll follows this reply, without a pass of the event loop
}

QString LiveMonitor::stopReason(const LinkFailure &failure)
{
    switch (failure.kind) {
    case LinkFailure::Kind::Refused:
        return QCoreApplication::translate("LiveMonitor", "监视已停止：驱动器拒绝了请求（异常码 %1）")
            .arg(QStringLiteral("%1").arg(failure.code, 2, 16, QLatin1Char('0')).toUpper());
    case LinkFailure::Kind::BadCrc:
        return QCoreApplication::translate("LiveMonitor", "监视已停止：接收校验错");
    case LinkFailure::Kind::OtherSlave:
        return QCoreApplication::translate("LiveMonitor", "监视已停止：应答来自其他站号");
    case LinkFailure::Kind::NoReply:
        break;
    }
    return QCoreApplication::translate("LiveMonitor", "监视已停止：驱动器无应答");
}

void LiveMonitor::pollFailed(const LinkFailure &failure)
{
    if (!outstanding_)
        return;
    // The whole sample is given up, even when earlier blocks arrived; the next tick() begins again
    // with block 0.
    outstanding_ = false;
    blockOut_ = false;
    ++missed_;
    // A missing reply counts as missed only; the other kinds count as errors too.
    if (failure.kind != LinkFailure::Kind::NoReply) {
        ++errors_;
        lastError_ = failure.kind == LinkFailure::Kind::Refused ? failure.text
            : failure.kind == LinkFailure::Kind::OtherSlave
            ? QCoreApplication::translate("LiveMonitor", "应答来自其他站号")
            : QCoreApplication::translate("LiveMonitor", "接收校验错");
    }
    if (++missedInARow_ >= MissedInARowLimit) {
        stop(stopReason(failure));
        return;
    }
    schedule(0);
}

void LiveMonitor::pollDropped()
{
    // Counts neither as a sample nor as a miss.
    outstanding_ = false;
    blockOut_ = false;
}

bool LiveMonitor::armTrigger(const TriggerSettings &settings)
{
    if (!running_)
        return false;
    trigger_.arm(settings, ring_);
    emit triggerStateChanged();
    return true;
}

void LiveMonitor::disarmTrigger()
{
    if (!trigger_.armed())
        return;
    trigger_.disarm();
    emit triggerStateChanged();
}

void LiveMonitor::noteWrite(quint16 address)
{
    // Stamped on the run's clock, so it can be set against Sample::seconds.
    if (running_)
        trigger_.noteWrite(runSeconds(), address);
}

void LiveMonitor::triggerEvents(int events)
{
    // A sample past one window can be the next one's time zero: the completed one first.
    if (events & MonitorTrigger::Completed)
        keepCompleted();
    if (events & MonitorTrigger::Triggered)
        emit triggered(*trigger_.pending());
    if ((events & MonitorTrigger::Completed) && !trigger_.armed())
        emit triggerStateChanged();
}

void LiveMonitor::keepCompleted()
{
    std::unique_ptr<Capture> capture = trigger_.takeCompleted();
    if (!capture)
        return;
    capture->periodMs = periodMs_;
    capture->planSampleMs = plan_.sampleMs;
    for (const LiveBlock &block : plan_.blocks) {
        capture->planBlocks.push_back(block.address);
        capture->planBlocks.push_back(block.count);
    }
    // A listener holding the shared pointer keeps a capture that is dropped here.
    if (captures_.size() >= CapturesKept)
        captures_.erase(captures_.begin());
    captures_.push_back(std::move(capture));
    emit captureCompleted(captures_.back());
}
