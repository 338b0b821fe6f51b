#pragma once
// The monitor page: start and stop the live monitor, pick the period and the plotted
// channels, watch the trend, record it to a CSV file or export what was collected.
// While the monitor runs, the main page's live values follow each sample too.
//
// The plot must never slow the line: samples are appended as they come, but the plot
// is drawn at most once per screen frame, only while the page is shown, and the main
// page's live labels are due on the same beat (liveValuesDue).
#include "monitor/CaptureFiles.h"
#include "monitor/MonitorCsv.h"
#include "monitor/MonitorPlan.h"
#include "monitor/MonitorTrigger.h"
#include "params/ReadBack.h"
#include "session/Borrower.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <vector>

class DriveSession;
class Prompts;
class QCPAxis;
class QCPItemStraightLine;
class QCPItemText;
class QCPRange;
class QWheelEvent;
struct ReportInputs;
class QCPGraph;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QCustomPlot;
class QLabel;
class QPushButton;
class Shape;

class MonitorPage : public QWidget, private Borrower {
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
    // Fits every shown value axis to the visible window again, also one the user zoomed.
    void MonitorFitClick();
    // The trigger's row: the source picked (which of channel, edge and level apply),
    // arming and disarming, the folder the captures go to, a capture chosen to look at
    // (frozen on the plot until "回到最新"), and one saved where the user says.
    void TriggerSourceSelect();
    void TriggerArmClick();
    void CaptureFolderClick();
    void CaptureListSelect();
    void CaptureSaveAsClick();

    // The trigger as the row's controls set it.
    TriggerSettings triggerSettings() const;
    // The folder kept in the settings, empty for the default.
    void setCaptureFolder(const QString &folder);
    QString captureFolder() const { return saver_.chosenFolder(); }
    // The capture shown frozen on the plot, or null while the plot is live.
    const Capture *frozenCapture() const { return frozen_.get(); }
    // Where each of this program's captures went: its CSV, empty when it could not be
    // written; the PNG lies beside it. In the order of captures().
    struct CaptureEntry {
        std::shared_ptr<const Capture> capture;
        QString csvPath;
    };
    const std::vector<CaptureEntry> &captureEntries() const { return entries_; }
    // The plot of a capture, drawn as the page draws it, into a PNG file; the reason
    // when it cannot be written.
    QString saveCapturePng(const Capture &capture, const QString &path) const;
    // A capture's plot as PNG bytes, these channels shown; empty when it cannot be drawn.
    static QByteArray capturePng(const Capture &capture, QSize size, const std::array<bool, ChannelCount> &shown);
    // Draws a capture on a plot of its own, as capturePng does: the title (time zero
    // and cause) in a row above the axes, never over the curves.
    static void drawCapture(QCustomPlot &plot, const Capture &capture, const std::array<bool, ChannelCount> &shown);
    // Captures this program made that could not be written, still in memory.
    int unsavedCaptures() const;
    // Closing the window while captures are unsaved asks: "保存…" writes them into a
    // folder the user picks (true once every one is written), "直接关闭" leaves them,
    // "取消" keeps the window. True at once when none is unsaved.
    bool unsavedCapturesAllowClose();
    // The monitor's captures into a report: the list and the newest one's plot.
    static void addCapturesTo(ReportInputs &in, const LiveMonitor &monitor);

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
    // The flags of the writes acknowledged during the run whose time the plot still
    // holds, oldest first; each one's tooltip (the item's "toolTip" property) names the
    // time and what was written. Only those within the view are drawn.
    const std::vector<QCPItemText *> &writeFlags() const { return flags_; }
    // The value axis a channel is drawn against: one per unit.
    QCPAxis *valueAxis(int channel) const { return unitAxes_[std::size_t(axisOf_[std::size_t(channel)])]; }
    // The range a value axis gets for values from low to high: 5 % headroom either
    // side, and at least 1 % of the value or one unit either side of a steady one.
    static QCPRange fittedRange(double low, double high);

    // ---- Controls ----
    QPushButton *MonitorStart = nullptr;
    QComboBox *MonitorPeriod = nullptr;
    QPushButton *MonitorPause = nullptr;
    QPushButton *MonitorLatest = nullptr;
    QPushButton *MonitorClearMarkers = nullptr;
    QPushButton *MonitorRecord = nullptr;
    QPushButton *MonitorExport = nullptr;
    QPushButton *MonitorFit = nullptr;
    std::array<QCheckBox *, ChannelCount> MonitorChannel{};
    std::array<QLabel *, ChannelCount> MonitorValue{}; // the latest value, under its checkbox
    QCustomPlot *MonitorPlot = nullptr;
    std::array<Shape *, AlarmBits> MonitorAlarmLamp{}; // by RegAlarm bit
    std::array<Shape *, LevelBits.size()> MonitorLevelLamp{}; // by LevelBits row
    QLabel *MonitorHall = nullptr;
    QLabel *MonitorMarkers = nullptr;
    QLabel *MonitorStatus = nullptr;
    QLabel *MonitorRate = nullptr;
    QComboBox *TriggerSource = nullptr;
    QComboBox *TriggerChannel = nullptr;
    QComboBox *TriggerEdge = nullptr;
    QDoubleSpinBox *TriggerLevel = nullptr;
    QDoubleSpinBox *TriggerPre = nullptr;
    QDoubleSpinBox *TriggerPost = nullptr;
    QComboBox *TriggerMode = nullptr;
    QPushButton *TriggerArm = nullptr;
    QLabel *TriggerStatus = nullptr;
    QPushButton *CaptureFolder = nullptr;
    QComboBox *CaptureList = nullptr;
    QPushButton *CaptureSaveAs = nullptr;

signals:
    // A frame is drawn and a sample came since the last: the main page's live values
    // are to be painted from the monitor's live image.
    void liveValuesDue();

protected:
    void showEvent(QShowEvent *event) override;
    // The plot's tooltip events: a write flag under the mouse shows its text.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // QEvent::LanguageChange: the texts that depend on the run's state, the period
    // list, the plot's axis and the title (the fixed captions re-translate by themselves).
    void changeEvent(QEvent *event) override;

private:
    // Borrower: a capture under way or still to be written. A close cuts the capture
    // under way short and writes what is left at once.
    QString borrowedText() const override;
    bool holdsDriveRegisters() const override { return false; }
    void giveBack(const QString &why) override;
    // Registers with the session while a capture is under way or to be written.
    void noteCaptureWork();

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
    void paintValues(const Sample &sample);
    // A write the drive acknowledged: flagged on the time axis while the monitor runs.
    void flagWrite(quint16 address, const std::vector<quint16> &values, bool known);
    // Shows the flags within the time axis' range and hides the rest (and all of them
    // while a capture is shown).
    void showFlagsInView();
    // Whether a flag at this time on the live plot is drawn.
    bool flagShown(double seconds) const;
    // Drops the flags older than the plot's oldest point.
    void dropFlagsBefore(double seconds);
    // What the flag's tooltip says about it, one line a parameter.
    QStringList writtenLines(quint16 address, const std::vector<quint16> &values, bool known) const;
    void paintRate();
    void paintMarkers();
    void setFollowing(bool follow);
    void userMovedView();
    void resetPlot();
    // Shows the value axes that have a ticked channel, hides the others.
    void showValueAxes();
    // Scales the shown value axes the user has not zoomed to the visible window.
    void fitValueAxes();
    // Ctrl+wheel zooms the value axes, the plain wheel the time axis.
    void plotWheel(QWheelEvent *event);
    QString periodText() const;
    // ---- The trigger row ----
    void buildTriggerRow();
    void connectTrigger();
    void fillTriggerChannels();
    // The items of the row's combos in the window's language.
    void retranslateTrigger();
    void paintTrigger();
    void captureSaved(const std::shared_ptr<const Capture> &capture, const QString &csvPath);
    void captureFailed(const std::shared_ptr<const Capture> &capture, const QString &message);
    void addCaptureEntry(const std::shared_ptr<const Capture> &capture, const QString &csvPath);
    QString captureItemText(const CaptureEntry &entry) const;
    // Shows a capture on the plot, frozen, time zero at 0; null returns to the live plot.
    void freeze(std::shared_ptr<const Capture> capture);
    // The graphs the plot shows now: the live ones or the frozen capture's.
    const std::array<QCPGraph *, ChannelCount> &shownGraphs() const { return frozen_ ? captureGraphs_ : graphs_; }
    // A CSV file to write, under this caption; empty when cancelled.
    QString csvFile(const QString &caption);

    DriveSession &session_;
    Prompts &prompts_;
    QTimer frame_;      // one shot: the next screen frame
    QTimer rateTimer_;  // the rate label while the monitor runs
    std::array<QCPGraph *, ChannelCount> graphs_{};
    std::array<QCPItemStraightLine *, 2> markers_{};
    std::array<double, 2> markerAt_{{-1, -1}};
    std::vector<QCPItemText *> flags_;
    int flagsMade_ = 0; // this run's, numbering them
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
    // One value axis per unit, in the order the channels name them; rpm on the left.
    std::vector<QCPAxis *> unitAxes_;
    std::array<int, ChannelCount> axisOf_{}; // index into unitAxes_
    std::vector<bool> axisZoomed_;           // zoomed by the user: not fitted until MonitorFit
    bool runShown_ = false; // the page shows a run as running
    CsvRecorder recorder_;
    QDateTime runStart_;
    int runPeriodMs_ = 0;
    quint64 replots_ = 0;
    CaptureSaver saver_;
    std::vector<CaptureEntry> entries_;
    std::shared_ptr<const Capture> frozen_;
    std::array<QCPGraph *, ChannelCount> captureGraphs_{};
    QCPItemStraightLine *zeroLine_ = nullptr;
    QString triggerNote_; // what the status says after a capture (saved, or why not)
    bool saveFailureShown_ = false; // a box said why a capture could not be written
    bool lent_ = false;             // registered with the session
};
