#pragma once
// The monitor page's plot: the live channels against a value axis per unit, the two
// markers, the flags of the writes, and a capture looked at frozen in place of the
// live curves. It paints what the MonitorTool holds and tells it what the user does
// on the plot: a drag or wheel on the time axis, Ctrl+wheel on the value axes, a
// right click for a marker.
#include "monitor/MonitorPlan.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <array>
#include <vector>

class MonitorTool;
class QCPAxis;
class QCPGraph;
class QCPItemStraightLine;
class QCPItemText;
class QCustomPlot;
class QWheelEvent;
class QWidget;

class MonitorPlotView : public QObject {
    Q_OBJECT
public:
    // Points each channel's graph keeps: the plot shows the recent past, the ring
    // (and the export) holds the whole run.
    static constexpr int PlotPoints = 100000;

    // The plot "MonitorPlot" on the page, at place.
    MonitorPlotView(MonitorTool &tool, QWidget &page, QRect place);

    // A run starts: no samples, the axes as they start.
    void reset();
    void addSample(const Sample &sample);
    // The screen frame: the time axis follows the newest sample, the value axes fit
    // what the window shows.
    void paintFrame();
    // Every shown value axis fitted to the window again, also one the user zoomed.
    void fitAll();
    // A replot queued and counted.
    void replot();
    quint64 replots() const { return replots_; }
    QSize size() const;
    // A flag of a write at this time on the run's clock, with its tooltip.
    void addFlag(double seconds, const QString &text);
    const std::vector<QCPItemText *> &flags() const { return flags_; }
    QCPAxis *valueAxis(int channel) const;
    // What the markers say: their times, and with both placed the differences of the
    // channels shown between them.
    QString markersText() const;
    void retranslate();

protected:
    // The plot's tooltip events: a write flag under the mouse shows its text.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void channelShownChanged(int channel);
    void frozenChanged();
    void markersChanged();
    void showValueAxes();
    void fitValueAxes();
    void showFlagsInView();
    void plotWheel(QWheelEvent *event);
    // The graphs the plot shows now: the live ones or the frozen capture's.
    const std::array<QCPGraph *, ChannelCount> &shownGraphs() const;

    MonitorTool &tool_;
    QCustomPlot *plot_ = nullptr;
    std::vector<QCPAxis *> unitAxes_;
    std::array<QCPGraph *, ChannelCount> graphs_{};
    std::array<QCPGraph *, ChannelCount> captureGraphs_{};
    QCPItemStraightLine *zeroLine_ = nullptr;
    std::array<QCPItemStraightLine *, 2> markers_{};
    std::vector<QCPItemText *> flags_; // the tool's flags, in its order
    bool movingView_ = false;          // the view itself moves the axis; no user action
    bool hasSample_ = false;
    double lastSeconds_ = 0;
    quint64 replots_ = 0;
};
