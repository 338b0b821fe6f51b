#pragma once
// The picture of a capture: its channels around time zero, a value axis per unit, the
// trigger's instant as a red line and the title (time zero and cause) above the axes.
// The monitor page draws it when it looks at a capture and writes it beside the
// capture's CSV; the commissioning report carries the newest one. The pieces the live
// plot shares with it (the colours, the axes per unit, the fitted ranges) are here too.
#include "monitor/MonitorPlan.h"
#include "monitor/MonitorTool.h"

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QString>
#include <array>
#include <optional>
#include <vector>

class LiveMonitor;
class QCPAxis;
class QCPGraph;
class QCPRange;
class QCustomPlot;
struct Capture;
struct ReportInputs;

class CapturePicture {
public:
    using Shown = std::array<bool, ChannelCount>;
    using Graphs = std::array<QCPGraph *, ChannelCount>;

    // One colour per channel, in the order of Channels.
    static QColor channelColor(int channel);
    // The value axes of a plot, one per unit (MonitorTool::axisOf), each labelled in its
    // first channel's colour: the first unit on the left, the others side by side on
    // the right.
    static std::vector<QCPAxis *> addUnitAxes(QCustomPlot &plot);
    // A capture's channels into graphs set up on such axes: time zero at 0.
    static void fill(const Capture &capture, const Graphs &graphs);
    // The values of the shown graphs on one value axis, within a window of keys (all
    // of them for an empty one); nothing when none of them has a value there.
    static std::optional<QCPRange> shownValues(const Graphs &graphs, const QCPAxis *axis, const QCPRange &keys);
    static QCPRange fittedRange(double low, double high);

    // Draws a capture on a plot of its own: the title in a row above the axes, never
    // over the curves.
    static void draw(QCustomPlot &plot, const Capture &capture, const Shown &shown);
    // As PNG bytes, these channels shown; empty when it cannot be drawn.
    static QByteArray png(const Capture &capture, QSize size, const Shown &shown);
    // Into the PNG file beside a capture's CSV (same name, ".png"); the message when it
    // cannot be written, empty when it was.
    static QString saveBeside(const Capture &capture, const QString &csvPath, QSize size, const Shown &shown);
    // The monitor's captures into a report: the list and the newest one's picture.
    static void addCapturesTo(ReportInputs &in, const LiveMonitor &monitor);
};
