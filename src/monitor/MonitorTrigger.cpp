/*
 * Watches the sample stream for a condition and cuts out the samples around it as a capture. arm
 * moves from Off to Waiting; sampleAdded, called once after each sample enters the ring, compares
 * it with the previous one, and on a match start copies the pre window from the ring and the state
 * becomes Capturing. Later samples are appended until the post window ends, when complete hands
 * the capture over and either waits again or turns off. Writes are noted separately and joined to
 * a capture when it completes.
 */
#include "monitor/MonitorTrigger.h"

#include "params/SignalNames.h"
#include "params/WindowFields.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>

namespace {

struct TriggerText {
    Q_DECLARE_TR_FUNCTIONS(MonitorTrigger)
};

QString edgeName(TriggerEdge edge)
{
    switch (edge) {
    case TriggerEdge::Rising:
        return TriggerText::tr("上升");
    case TriggerEdge::Falling:
        return TriggerText::tr("下降");
    case TriggerEdge::Either:
        break;
    }
    return TriggerText::tr("任一");
}

// Uses the channel's own decimals: a speed level reads "1500 rpm", a current level "1.50 A".
QString levelText(const TriggerSettings &s)
{
    return QStringLiteral("%1 %2").arg(QString::number(s.level, 'f', channelDecimals(s.channel)), channelUnit(s.channel));
}

bool edgeMatches(TriggerEdge edge, bool rose, bool fell)
{
    return edge == TriggerEdge::Rising ? rose : edge == TriggerEdge::Falling ? fell : rose || fell;
}

} // namespace

// holds shifts by bit and indexes by channel without checks, so both must be in range before it
// runs. The level is not limited.
TriggerSettings TriggerSettings::bounded() const
{
    TriggerSettings s = *this;
    s.preSeconds = std::clamp(preSeconds, 0.0, MaxPreSeconds);
    s.postSeconds = std::clamp(postSeconds, MinPostSeconds, MaxPostSeconds);
    s.channel = std::clamp(channel, 0, ChannelCount - 1);
    s.bit = std::clamp(bit, 0, 15);
    return s;
}

// Works on the settings as they are; channel indexes the channel table, so it must be in range
// here too.
QString TriggerSettings::describe() const
{
    switch (source) {
    case TriggerSource::AnyAlarm:
        return TriggerText::tr("任一报警");
    case TriggerSource::AlarmBit:
        return TriggerText::tr("报警位 %1").arg(alarmName(bit));
    case TriggerSource::InputBit:
        return TriggerText::tr("输入变化 %1 %2").arg(inputName(bit), edgeName(edge));
    case TriggerSource::ChannelLevel:
        break;
    }
    return TriggerText::tr("通道越限 %1 %2 %3").arg(channelName(channel), edgeName(edge), levelText(*this));
}

// Fires on a change between two successive samples, so a condition that stays true fires once.
// cause may be null and is written only when the result is true.
bool MonitorTrigger::holds(const TriggerSettings &s, const Sample &before, const Sample &now, QString *cause)
{
    switch (s.source) {
    case TriggerSource::AnyAlarm:
    case TriggerSource::AlarmBit: {
        const quint16 mask = s.source == TriggerSource::AnyAlarm ? quint16(0xFFFF) : quint16(1u << s.bit);
        // Keeps the bits that are set now and were clear before: 0x0001 followed by 0x0005 leaves
        // 0x0004, bit 2. A new alarm therefore fires while an older one is still active. The edge
        // setting plays no part for alarms.
        const quint16 rose = quint16(now.alarms & ~before.alarms & mask);
        if (rose == 0)
            return false;
        if (cause) {
            QStringList names;
            for (int bit = 0; bit < 16; ++bit)
                if (rose >> bit & 1)
                    names << alarmName(bit);
            *cause = TriggerText::tr("报警：%1").arg(names.join(TriggerText::tr("、")));
        }
        return true;
    }
    case TriggerSource::InputBit: {
        const bool was = before.inputs >> s.bit & 1;
        const bool is = now.inputs >> s.bit & 1;
        if (!edgeMatches(s.edge, !was && is, was && !is))
            return false;
        if (cause)
            *cause = TriggerText::tr("输入：%1 %2").arg(inputName(s.bit), edgeName(is ? TriggerEdge::Rising : TriggerEdge::Falling));
        return true;
    }
    case TriggerSource::ChannelLevel:
        break;
    }
    const double was = double(before.values[std::size_t(s.channel)]);
    const double is = double(now.values[std::size_t(s.channel)]);
    // Reaching the level counts as crossing it; leaving it again does not count twice.
    const bool rose = was < s.level && is >= s.level;
    // With a level of 100, going from 99 to 100 rises and 100 to 101 does not; 101 to 100 falls
    // and 100 to 99 does not.
    const bool fell = was > s.level && is <= s.level;
    if (!edgeMatches(s.edge, rose, fell))
        return false;
    if (cause) {
        // The cause names the direction that was crossed, even when the setting accepts either.
        TriggerSettings crossed = s;
        crossed.edge = rose ? TriggerEdge::Rising : TriggerEdge::Falling;
        *cause = TriggerText::tr("越限：%1 %2 %3").arg(channelName(s.channel), edgeName(crossed.edge), levelText(s));
    }
    return true;
}

// Drops a capture still being filled. Taking the newest sample as the previous one lets the very
// next sample trigger, while a condition already true at arming has to go false first.
void MonitorTrigger::arm(const TriggerSettings &settings, const SampleRing &ring)
{
    settings_ = settings.bounded();
    state_ = State::Waiting;
    pending_.reset();
    previous_.reset();
    if (ring.size() > 0)
        previous_ = ring.last();
}

void MonitorTrigger::disarm()
{
    state_ = State::Off;
    pending_.reset();
    previous_.reset();
}

// Returns event bits, and one call can carry both Completed and Triggered when a continuous
// trigger fires on the sample that ended the last window.
int MonitorTrigger::sampleAdded(const SampleRing &ring)
{
    if (state_ == State::Off || ring.size() == 0)
        return 0;
    const Sample &now = ring.last();
    int events = 0;
    bool inWindow = false;
    if (state_ == State::Capturing) {
        // With time zero at 2.0 and a post window of 0.5, a sample at 2.5 is stored and completes
        // the capture at once. If 2.52 follows 2.49 instead, it completes the capture without
        // being stored. The 1e-9 absorbs rounding in the sums.
        const double end = pending_->zeroSeconds + settings_.postSeconds;
        // The first sample past the window ends it and is not part of it: it may
        // be the next capture's time zero.
        inWindow = now.seconds <= end + 1e-9;
        if (inWindow)
            pending_->samples.push_back(now);
        if (!inWindow || now.seconds >= end - 1e-9) {
            complete(false);
            events |= Completed;
        }
    }
    QString cause;
    // A sample stored in the capture just completed cannot start another. Without a previous
    // sample, as at the start of a run, there is nothing to compare, so that sample just becomes
    // the previous one.
    if (state_ == State::Waiting && !inWindow && previous_ && holds(settings_, *previous_, now, &cause)) {
        pending_ = std::make_unique<Capture>();
        pending_->cause = cause;
        start(ring);
        events |= Triggered;
    }
    // Also updated while capturing, so that the comparison after a capture is between neighbouring
    // samples.
    previous_ = now;
    return events;
}

void MonitorTrigger::start(const SampleRing &ring)
{
    Capture &c = *pending_;
    const Sample &zero = ring.last();
    c.trigger = settings_;
    c.zeroSeconds = zero.seconds;
    c.zeroWallMs = zero.wallMs;
    // With samples every 0.1 s, time zero at 1.0 and a pre window of 0.3, the copy starts at 0.7
    // and holds four samples, with zeroIndex 3.
    const double from = zero.seconds - settings_.preSeconds - 1e-9;
    std::size_t first = ring.size() - 1;
    while (first > 0 && ring.at(first - 1).seconds >= from)
        --first;
    // The ring's oldest sample inside the window: the run (or what the ring still
    // holds of it) began after the window did.
    c.fewerBefore = first == 0 && ring.at(0).seconds > from + 1e-6 && settings_.preSeconds > 0;
    c.samples.reserve(ring.size() - first);
    for (std::size_t i = first; i < ring.size(); ++i)
        c.samples.push_back(ring.at(i));
    c.zeroIndex = c.samples.size() - 1;
    state_ = State::Capturing;
}

// Needs a pending capture with at least one sample, which start ensures. Writes are matched
// against the first and last sample held, not the nominal window, so a capture cut short takes
// none from after its last sample.
void MonitorTrigger::complete(bool cutShort)
{
    Capture &c = *pending_;
    c.cutShort = cutShort;
    const double from = c.samples.front().seconds;
    const double to = c.samples.back().seconds;
    for (const WriteMark &w : writes_)
        if (w.seconds >= from && w.seconds <= to)
            c.writes.push_back(w);
    completed_ = std::move(pending_);
    // Once more from here on, or not at all; a condition true now must go false first.
    state_ = settings_.mode == TriggerMode::Continuous ? State::Waiting : State::Off;
}

// The capture is completed before the writes are cleared because complete reads them. A trigger
// still waiting stays armed for the next run, and so does a continuous one whose capture was cut.
bool MonitorTrigger::runEnded()
{
    previous_.reset();
    const bool cut = state_ == State::Capturing;
    if (cut)
        complete(true);
    writes_.clear(); // the next run has a clock of its own
    return cut;
}

// Writes are noted in every state, since a later trigger's pre window may reach back to them.
// Dropping from the front relies on times that do not go backwards within a run.
void MonitorTrigger::noteWrite(double seconds, quint16 address)
{
    // A window reaches no further back than the longest pre window and forward no
    // further than the longest post window.
    const double keepFrom = seconds - TriggerSettings::MaxPreSeconds - TriggerSettings::MaxPostSeconds;
    writes_.erase(writes_.begin(),
                  std::find_if(writes_.begin(), writes_.end(), [&](const WriteMark &w) { return w.seconds >= keepFrom; }));
    writes_.push_back({seconds, address});
}
