#pragma once
// The monitor page: start and stop the live monitor, pick the period and the plotted
// channels, watch the trend, record it to a CSV file or export what was collected.
// While the monitor runs, the main page's live values follow each sample too.
//
// The plot must never slow the line: samples are appended as they come, but the plot
// is drawn at most once per screen frame, only while the page is shown, and the main
// page's live labels are due on the same beat (liveValuesDue).
#include "monitor/MonitorCsv.h"
#include "monitor/MonitorPlan.h"
#include "params/ReadBack.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <array>

class DriveSession;
class Prompts;
class QCPItemStraightLine;
class QCPGraph;
class QCheckBox;
class QComboBox;
class QCustomPlot;
class QLabel;
class QPushButton;
class Shape;

class MonitorPage : public QWidget {
    Q_OBJECT
public:
    // The periods MonitorPeriod offers, in its order; 0 is "最快".
    static constexpr std::array<int, 8> Periods = {0, 10, 20, 50, 100, 200, 500, 1000};
    // Points each channel's graph keeps: the plot shows the recent past, the ring
    // (and the export) holds the whole run.
    static constexpr int PlotPoints = 100000;
    // A frame needs about this long to draw 6 channels; it waits at most FrameHoldMs
    // for a moment when the line has that long ahead of it.
    static constexpr int FrameDrawMs = 4;
    static constexpr int FrameHoldMs = 50;
    // Numbers are read, not watched: the main page's live values and the lamps follow
    // the samples at most this often, the plot at the screen's pace.
    static constexpr int LiveValuesEveryMs = 100;
    // The width of the time axis when the monitor starts, in seconds.
    static constexpr double DefaultSpanSeconds = 10;

    // TabSheet3; its window title, "监视", is its tab's text.
    MonitorPage(DriveSession &session, Prompts &prompts, QWidget *parent = nullptr);
    ~MonitorPage() override;

    // ---- Handlers ----
    // The period picked in MonitorPeriod, also while the monitor runs.
    void MonitorPeriodSelect();
    void MonitorStartClick();
    void MonitorRecordClick();
    void MonitorExportClick();
    void MonitorPauseClick();
    void MonitorLatestClick();
    void MonitorClearMarkersClick();

    // The period chosen in MonitorPeriod, 0 for "最快".
    int periodMs() const;
    // Whether the time axis follows the newest sample.
    bool following() const { return following_; }
    // Places marker 0 or 1 at this time (seconds since the start).
    void setMarker(int which, double seconds);
    // What the run's CSV files say about it.
    CsvMeta csvMeta() const;
    // Plot replots asked for so far; the benchmark and the tests count them.
    quint64 replotsQueued() const { return replots_; }
    // Draws the next frame now, as the frame timer would.
    void paintFrame();

    // ---- Controls ----
    QPushButton *MonitorStart = nullptr;
    QComboBox *MonitorPeriod = nullptr;
    QPushButton *MonitorPause = nullptr;
    QPushButton *MonitorLatest = nullptr;
    QPushButton *MonitorClearMarkers = nullptr;
    QPushButton *MonitorRecord = nullptr;
    QPushButton *MonitorExport = nullptr;
    std::array<QCheckBox *, ChannelCount> MonitorChannel{};
    QCustomPlot *MonitorPlot = nullptr;
    std::array<Shape *, AlarmBits> MonitorAlarmLamp{}; // by RegAlarm bit
    std::array<Shape *, LevelBits.size()> MonitorLevelLamp{}; // by LevelBits row
    QLabel *MonitorHall = nullptr;
    QLabel *MonitorMarkers = nullptr;
    QLabel *MonitorStatus = nullptr;
    QLabel *MonitorRate = nullptr;

signals:
    // A frame is drawn and a sample came since the last: the main page's live values
    // are to be painted from the monitor's live image.
    void liveValuesDue();

protected:
    void showEvent(QShowEvent *event) override;
    // QEvent::LanguageChange: the texts that depend on the run's state, the period
    // list, the plot's axis and the title (the fixed captions re-translate by themselves).
    void changeEvent(QEvent *event) override;

private:
    void buildControls();
    void buildPlot();
    void connectMonitor();
    void sampleArrived(const Sample &sample);
    void monitorStarted();
    void monitorStopped(const QString &reason);
    void requestFrame();
    void frameDue();
    // The recording could not write: the page says so, and a box.
    void recordingEnded(const QString &failure);
    void paintStrip(const Sample &sample);
    void paintRate();
    void paintMarkers();
    void setFollowing(bool follow);
    void userMovedView();
    void resetPlot();
    void growValueRanges(const Sample &sample);
    QString periodText() const;
    // A CSV file to write, under this caption; empty when cancelled.
    QString csvFile(const QString &caption);

    DriveSession &session_;
    Prompts &prompts_;
    QTimer frame_;      // one shot: the next screen frame
    QTimer rateTimer_;  // the rate label while the monitor runs
    std::array<QCPGraph *, ChannelCount> graphs_{};
    std::array<QCPItemStraightLine *, 2> markers_{};
    std::array<double, 2> markerAt_{{-1, -1}};
    int nextMarker_ = 0;
    bool following_ = true;
    bool movingView_ = false;  // the page itself moves the axis; no user action
    bool plotDirty_ = false;   // samples since the last replot
    bool frameWaiting_ = false; // a frame due, held for the next poll to go out
    QElapsedTimer frameHeld_;   // since when
    bool mainDirty_ = false;   // a sample the main page has not shown yet
    QElapsedTimer mainPainted_; // since the main page's live values were last painted
    bool hasSample_ = false;
    Sample lastSample_;
    double spanSeconds_ = DefaultSpanSeconds;
    // The value axes grow to hold every value seen this run: cheaper than rescaling
    // over every point each frame.
    std::array<double, 2> low_{}, high_{}; // speeds, the rest
    std::array<bool, 2> axisSeen_{};
    bool runShown_ = false; // the page shows a run as running
    CsvRecorder recorder_;
    QDateTime runStart_;
    int runPeriodMs_ = 0;
    quint64 replots_ = 0;
};
