/*
 * Holds the view state of the live plot apart from any widget: the value axis each channel is
 * drawn against, which axes are zoomed, the time window, the captures, the write flags and the
 * markers. The time axis is either live, with or without following the newest sample, or frozen on
 * a capture. setFollowing and freeze keep these exclusive, so a frozen capture implies not
 * following. State is changed before the signal that reports it, so a slot that reads back sees
 * the new value. startRun puts the per-run state back to its defaults but leaves the capture list
 * and the shown channels alone.
 */
#include "monitor/MonitorTool.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

// The units in the order the channels first name them, and each channel's among them.
struct UnitAxes {
    QStringList units;
    std::array<int, ChannelCount> axisOf{};
    // Has room for one unit per channel; entries past the number of units stay 0 and mean nothing.
    std::array<int, ChannelCount> firstChannel{};

    // For the units rpm, rpm, A, V, V, % this gives four axes, axisOf 0, 0, 1, 2, 2, 3 and
    // firstChannel 0, 2, 3, 5.
    UnitAxes()
    {
        for (int c = 0; c < ChannelCount; ++c) {
            const QString unit = channelUnit(c);
            if (!units.contains(unit)) {
                firstChannel[std::size_t(units.size())] = c;
                units << unit;
            }
            axisOf[std::size_t(c)] = int(units.indexOf(unit));
        }
    }
};

const UnitAxes &unitAxes()
{
    static const UnitAxes axes;
    return axes;
}

} // namespace

MonitorTool::MonitorTool(QObject *parent)
    : QObject(parent)
    , zoomed_(std::size_t(axisCount()), false)
{
    shown_.fill(true);
}

// ---- Channels and value axes ----

int MonitorTool::axisCount() { return int(unitAxes().units.size()); }
int MonitorTool::axisOf(int channel) { return unitAxes().axisOf[std::size_t(channel)]; }
int MonitorTool::axisChannel(int axis) { return unitAxes().firstChannel[std::size_t(axis)]; }

// Values from 0 to 100 give -5 to 105. A steady 500 has no headroom, so the least half-height of 5
// applies and gives 495 to 505; a steady 24 gets one unit either side, 23 to 25.
AxisRange MonitorTool::fittedRange(double low, double high)
{
    const double headroom = (high - low) * 0.05;
    low -= headroom;
    high += headroom;
    // Noise on a steady value is not to fill the plot's height.
    const double middle = (low + high) / 2;
    const double least = std::max(std::abs(middle) * 0.01, 1.0);
    if (middle - low < least) {
        low = middle - least;
        high = middle + least;
    }
    return {low, high};
}

void MonitorTool::setChannelShown(int channel, bool shown)
{
    shown_[std::size_t(channel)] = shown;
    emit channelShownChanged(channel);
}

bool MonitorTool::axisShown(int axis) const
{
    for (int c = 0; c < ChannelCount; ++c)
        if (shown_[std::size_t(c)] && axisOf(c) == axis)
            return true;
    return false;
}

void MonitorTool::zoomAxes(const std::vector<int> &axes)
{
    for (int axis : axes)
        zoomed_[std::size_t(axis)] = true;
}

void MonitorTool::fitAxes() { zoomed_.assign(zoomed_.size(), false); }

// ---- The time axis ----

void MonitorTool::setFollowing(bool follow)
{
    if (follow && frozen_)
        freeze(nullptr); // the live plot again
    following_ = follow;
    emit followingChanged(follow);
}

void MonitorTool::userMovedView(double span)
{
    span_ = std::max(MinSpanSeconds, span);
    if (following_)
        setFollowing(false);
}

// With a span of 10, a newest sample at 4 shows 0 to 10, so the plot fills from the left; at 25 it
// shows 15 to 25.
AxisRange MonitorTool::followedWindow(double last) const
{
    if (last <= span_)
        return {0, span_};
    return {last - span_, last};
}

void MonitorTool::startRun()
{
    flags_.clear();
    flagsMade_ = 0;
    span_ = DefaultSpanSeconds;
    fitAxes();
    setFollowing(true);
    clearMarkers();
}

// ---- Captures ----

void MonitorTool::addCapture(const std::shared_ptr<const Capture> &capture, const QString &csvPath,
                             const std::vector<std::shared_ptr<const Capture>> &kept)
{
    // Captures are matched by pointer. The new one is added after the pruning, so it is listed
    // whether or not kept has it.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const CaptureEntry &e) {
                                      return std::find(kept.begin(), kept.end(), e.capture) == kept.end();
                                  }),
                   entries_.end());
    entries_.push_back({capture, csvPath});
    emit capturesChanged();
}

void MonitorTool::captureSaved(int entry, const QString &csvPath)
{
    entries_[std::size_t(entry)].csvPath = csvPath;
    emit capturesChanged();
}

int MonitorTool::unsavedCaptures() const
{
    return int(std::count_if(entries_.begin(), entries_.end(), [](const CaptureEntry &e) { return e.csvPath.isEmpty(); }));
}

int MonitorTool::frozenEntry() const
{
    for (std::size_t i = 0; frozen_ && i < entries_.size(); ++i)
        if (entries_[i].capture == frozen_)
            return int(i);
    return -1;
}

// Does not call setFollowing, which itself calls this with null. Going back to null leaves
// following_ as it was, so the plot is live but stands still until setFollowing(true).
void MonitorTool::freeze(std::shared_ptr<const Capture> capture)
{
    frozen_ = std::move(capture);
    clearMarkers();
    if (frozen_)
        following_ = false;
    emit frozenChanged();
    if (frozen_)
        emit followingChanged(false);
}

AxisRange MonitorTool::captureWindow(const Capture &capture)
{
    const double from = -capture.trigger.preSeconds;
    const double to = capture.trigger.postSeconds;
    return {from, to > from ? to : from + 1};
}

// ---- Write flags ----

const MonitorTool::WriteFlag &MonitorTool::addFlag(double seconds, const QString &text)
{
    // Numbers come from a counter, not the list's size, so they do not repeat after
    // dropFlagsBefore. The reference returned holds until the list next changes.
    flags_.push_back({seconds, ++flagsMade_, text});
    return flags_.back();
}

int MonitorTool::dropFlagsBefore(double seconds)
{
    // Relies on flags being added in time order: with flags at 2, 5 and 9, dropping before 5
    // removes one.
    const auto kept = std::find_if(flags_.begin(), flags_.end(), [seconds](const WriteFlag &f) { return f.seconds >= seconds; });
    const int dropped = int(kept - flags_.begin());
    flags_.erase(flags_.begin(), kept);
    return dropped;
}

bool MonitorTool::flagShown(double seconds, AxisRange view) const
{
    const double margin = (view.upper - view.lower) * 0.05;
    return !frozen_ && seconds >= view.lower - margin && seconds <= view.upper + margin;
}

// ---- Markers ----

void MonitorTool::setMarker(int which, double seconds)
{
    if (which < 0 || which > 1)
        return;
    markers_[std::size_t(which)] = seconds;
    emit markersChanged();
}

void MonitorTool::placeMarker(double seconds)
{
    setMarker(nextMarker_, seconds);
    nextMarker_ = 1 - nextMarker_;
}

void MonitorTool::clearMarkers()
{
    markers_ = {{-1, -1}};
    nextMarker_ = 0;
    emit markersChanged();
}
