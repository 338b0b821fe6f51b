#pragma once
// What the monitor page shows and the rules it follows, without its widgets: the
// channels shown and the value axis each is drawn against, the axes the user zoomed,
// whether the time axis follows the newest sample and how wide it is, the capture
// looked at frozen, the captures this program made and where they went, the flags of
// the writes during a run and the two markers. The page's views paint it and hear of
// each change through its signals.
#include "monitor/MonitorPlan.h"
#include "monitor/MonitorTrigger.h"

#include <QObject>
#include <QString>
#include <array>
#include <memory>
#include <vector>

// A stretch of an axis, lower to upper.
struct AxisRange {
    double lower = 0;
    double upper = 0;
};

class MonitorTool : public QObject {
    Q_OBJECT
public:
    // The width of the time axis when a run starts, in seconds, and the narrowest the
    // user can zoom it to.
    static constexpr double DefaultSpanSeconds = 10;
    static constexpr double MinSpanSeconds = 0.01;

    explicit MonitorTool(QObject *parent = nullptr);

    // ---- Channels and value axes ----
    // One value axis per unit, in the order the channels name them: a current of 1.5 A
    // drawn on the scale of a 50 % duty would be a flat line on the floor.
    static int axisCount();
    static int axisOf(int channel);
    // The first channel drawn against an axis: its unit and colour label the axis.
    static int axisChannel(int axis);
    // The range a value axis gets for values from low to high: 5 % headroom either
    // side, and at least 1 % of the value or one unit either side of a steady one.
    static AxisRange fittedRange(double low, double high);

    bool channelShown(int channel) const { return shown_[std::size_t(channel)]; }
    const std::array<bool, ChannelCount> &shownChannels() const { return shown_; }
    void setChannelShown(int channel, bool shown);
    // An axis is shown while one of its channels is.
    bool axisShown(int axis) const;
    // Zoomed by the user (Ctrl+wheel): kept as it is until fitAxes.
    bool axisZoomed(int axis) const { return zoomed_[std::size_t(axis)]; }
    void zoomAxes(const std::vector<int> &axes);
    void fitAxes();
    // Whether an axis follows the values in the window: shown and not zoomed.
    bool axisFitted(int axis) const { return axisShown(axis) && !axisZoomed(axis); }

    // ---- The time axis ----
    bool following() const { return following_; }
    double spanSeconds() const { return span_; }
    // Following the newest sample again leaves a capture looked at; told even when
    // nothing changes (the view draws the newest samples again).
    void setFollowing(bool follow);
    // The user moved or zoomed the time axis to this width: it stays where the user
    // put it, and keeps the width when following again.
    void userMovedView(double span);
    // The window a following time axis shows when the newest sample is at last.
    AxisRange followedWindow(double last) const;
    // A run starts: the default width, following, no zoom, flags or markers.
    void startRun();

    // ---- Captures ----
    struct CaptureEntry {
        std::shared_ptr<const Capture> capture;
        QString csvPath; // empty when it could not be written: still in memory only
    };
    const std::vector<CaptureEntry> &captureEntries() const { return entries_; }
    // A capture made, listed with where it went; the list keeps only the captures the
    // monitor still holds (kept).
    void addCapture(const std::shared_ptr<const Capture> &capture, const QString &csvPath,
                    const std::vector<std::shared_ptr<const Capture>> &kept);
    // An entry written at last, to this file.
    void captureSaved(int entry, const QString &csvPath);
    int unsavedCaptures() const;
    // The capture looked at, frozen on the plot, or null while the plot is live.
    const std::shared_ptr<const Capture> &frozen() const { return frozen_; }
    // Its entry in captureEntries(), -1 when it has none.
    int frozenEntry() const;
    // Looking at a capture stops following and clears the markers of the other time
    // axis; null returns to the live plot.
    void freeze(std::shared_ptr<const Capture> capture);
    // A capture's time axis, time zero at 0: its pre and post windows.
    static AxisRange captureWindow(const Capture &capture);

    // ---- Write flags ----
    struct WriteFlag {
        double seconds = 0; // on the run's clock
        int number = 0;     // from 1 in each run
        QString text;       // what was written, for the tooltip
    };
    const std::vector<WriteFlag> &flags() const { return flags_; }
    const WriteFlag &addFlag(double seconds, const QString &text);
    // Drops the flags before this time (the plot's oldest point); how many went.
    int dropFlagsBefore(double seconds);
    // Whether a flag at this time is drawn on a live time axis showing view. Every
    // flag drawn lays out its text on each replot wherever it stands, so only those
    // near the view are, a little beyond each edge so that one cut by it still is;
    // none while a capture is looked at.
    bool flagShown(double seconds, AxisRange view) const;

    // ---- Markers ----
    // Their times, -1 for one not placed.
    const std::array<double, 2> &markers() const { return markers_; }
    void setMarker(int which, double seconds);
    // A right click: the two markers are placed in turn.
    void placeMarker(double seconds);
    void clearMarkers();

signals:
    void channelShownChanged(int channel);
    void followingChanged(bool following);
    void frozenChanged();
    void capturesChanged();
    void markersChanged();

private:
    std::array<bool, ChannelCount> shown_{};
    std::vector<bool> zoomed_;
    bool following_ = true;
    double span_ = DefaultSpanSeconds;
    std::vector<CaptureEntry> entries_;
    std::shared_ptr<const Capture> frozen_;
    std::vector<WriteFlag> flags_;
    int flagsMade_ = 0;
    std::array<double, 2> markers_{{-1, -1}};
    int nextMarker_ = 0;
};
