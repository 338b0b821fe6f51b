#include "monitor/LiveMonitor.h"

#include "params/ReadBack.h"

#include <QCoreApplication>
#include <QDateTime>
#include <algorithm>

namespace {
// The rate is measured over this many of the last samples' arrivals.
constexpr std::size_t RateWindow = 64;
} // namespace

LiveMonitor::LiveMonitor(ModbusLink &link, std::function<bool()> lineFree, QObject *parent)
    : QObject(parent)
    , link_(link)
    , lineFree_(std::move(lineFree))
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &LiveMonitor::tick);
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
    missedInARow_ = 0;
    running_ = true;
    outstanding_ = false;
    clock_.start();
    startWallMs_ = QDateTime::currentMSecsSinceEpoch();
    nextDueMs_ = 0;
    schedule(0);
}

void LiveMonitor::stop(const QString &reason)
{
    if (!running_)
        return;
    running_ = false;
    timer_.stop();
    if (outstanding_) {
        // The poll in flight is the monitor's own: nothing may run on its reply.
        outstanding_ = false;
        link_.abandon();
        link_.dropPartialFrame();
        emit pollEnded();
    }
    emit stopped(reason);
}

double LiveMonitor::rate() const
{
    if (recent_.size() < 2)
        return 0;
    const double span = double(recent_.back() - recent_.front()) / 1000.0;
    return span > 0 ? double(recent_.size() - 1) / span : 0;
}

void LiveMonitor::schedule(int ms)
{
    if (running_)
        timer_.start(ms > 0 ? ms : 0);
}

void LiveMonitor::lineFreed()
{
    if (running_ && !outstanding_ && clock_.elapsed() >= nextDueMs_)
        schedule(0);
}

void LiveMonitor::tick()
{
    if (!running_ || outstanding_)
        return;
    const qint64 now = clock_.elapsed();
    if (now < nextDueMs_) {
        schedule(int(nextDueMs_ - now));
        return;
    }
    if (!lineFree_()) {
        schedule(BusyRetryMs);
        return;
    }
    // A fixed period counts from when the sample was due, so a late poll does not
    // push every later one back; "最快" goes again as soon as one is done.
    nextDueMs_ = periodMs_ > 0 ? std::max(nextDueMs_ + periodMs_, now) : 0;
    outstanding_ = true;
    block_ = 0;
    sendBlock();
    if (outstanding_)
        emit pollSent();
}

double LiveMonitor::lineBusyAheadMs() const
{
    if (!outstanding_ || plan_.blocks.empty())
        return 0;
    const double blockMs = plan_.sampleMs / double(plan_.blocks.size());
    return std::max(0.0, blockMs - double(clock_.elapsed() - blockSentMs_));
}

void LiveMonitor::sendBlock()
{
    const LiveBlock &block = plan_.blocks[block_];
    blockSentMs_ = clock_.elapsed();
    const Continuation arrived{"PollArrived", [this] { blockArrived(); }};
    const Continuation missed = link_.quietTimeout("PollMissed", [this] { pollMissed(); });
    try {
        link_.readBlock(block.address, block.count, arrived, missed);
    } catch (const ReportedError &) {
        // The terminal number no longer converts: the user has a message from their
        // own next action; the monitor cannot address the drive.
        outstanding_ = false;
        emit pollEnded();
        stop(QCoreApplication::translate("LiveMonitor", "监视已停止：终端号无效"));
    }
}

void LiveMonitor::blockArrived()
{
    if (!outstanding_)
        return;
    const LiveBlock &block = plan_.blocks[block_];
    for (int i = 0; i < block.count; ++i)
        live_.setWord(quint16(block.address + i), link_.replyRegister(i));
    if (++block_ < plan_.blocks.size()) {
        sendBlock(); // the sample's next block, in the same slot
        return;
    }
    outstanding_ = false;
    missedInARow_ = 0;
    Sample sample = sampleOf(live_);
    const qint64 now = clock_.elapsed();
    sample.seconds = double(now) / 1000.0;
    sample.wallMs = startWallMs_ + now;
    ring_.push(sample);
    ++samples_;
    recent_.push_back(now);
    if (recent_.size() > RateWindow)
        recent_.pop_front();
    emit sampleArrived(sample);
    emit pollEnded();
    schedule(periodMs_ > 0 ? int(nextDueMs_ - clock_.elapsed()) : 0);
}

void LiveMonitor::pollMissed()
{
    if (!outstanding_)
        return;
    outstanding_ = false;
    ++missed_;
    emit pollEnded();
    if (++missedInARow_ >= MissedInARowLimit) {
        stop(QCoreApplication::translate("LiveMonitor", "监视已停止：驱动器无应答"));
        return;
    }
    schedule(0);
}
