#pragma once
// The monitor page: start and stop the live monitor, pick the period and the plotted
// channels, watch the trend, record it to a CSV file or export what was collected,
// trigger captures and look at them. While the monitor runs, the main page's live
// values follow each sample too.
//
// What the page shows and its rules live in a MonitorTool; the plot, the trigger row,
// the capture list, the channels' column and the lamps are views of it or beside it
// (MonitorPlotView, MonitorTriggerRow, CaptureListView, MonitorReadouts), and a
// capture's picture is a CapturePicture. The page keeps the buttons, the run, its
// recording and the pace of the drawing.
//
// The plot must never slow the line: samples are appended as they come, but the plot
// is drawn at most once per screen frame, only while the page is shown, and the main
// page's live labels are due on the same beat (liveValuesDue).
#include "app/MonitorPlotView.h"
#include "monitor/CaptureFiles.h"
#include "monitor/MonitorCsv.h"
#include "monitor/MonitorTool.h"
#include "params/WindowFields.h"
#include "session/Borrower.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <vector>

class CaptureListView;
class DriveSession;
class MonitorChannelColumn;
class MonitorLampStrip;
class MonitorTriggerRow;
class Prompts;
class QCPAxis;
class QCPItemText;
class QComboBox;
class QLabel;
class QPushButton;

class MonitorPage : public QWidget, private Borrower {
    Q_OBJECT
public:
    // The periods MonitorPeriod offers, in its order; 0 is "最快".
    static constexpr std::array<int, 8> Periods = {0, 10, 20, 50, 100, 200, 500, 1000};
    static constexpr int PlotPoints = MonitorPlotView::PlotPoints;
    // A frame needs about this long to draw 6 channels; it waits at most FrameHoldMs
    // for a moment when the line has that long ahead of it.
    static constexpr int FrameDrawMs = 4;
    static constexpr int FrameHoldMs = 50;
    // Numbers are read, not watched: the main page's live values and the lamps follow
    // the samples at most this often, the plot at the screen's pace.
    static constexpr int LiveValuesEveryMs = 100;
    static constexpr double DefaultSpanSeconds = MonitorTool::DefaultSpanSeconds;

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
    // Arming starts the monitor when it is not running (the port open and a drive read).
    void TriggerArmClick();

    const MonitorTool &tool() const { return tool_; }
    // The trigger as the row's controls set it.
    TriggerSettings triggerSettings() const;
    // The folder kept in the settings, empty for the default.
    void setCaptureFolder(const QString &folder);
    QString captureFolder() const { return saver_.chosenFolder(); }
    // The capture shown frozen on the plot, or null while the plot is live.
    const Capture *frozenCapture() const { return tool_.frozen().get(); }
    // Where each of this program's captures went: its CSV, empty when it could not be
    // written; the PNG lies beside it.
    const std::vector<MonitorTool::CaptureEntry> &captureEntries() const { return tool_.captureEntries(); }
    // Captures this program made that could not be written, still in memory.
    int unsavedCaptures() const { return tool_.unsavedCaptures(); }
    // Closing the window while captures are unsaved asks (CaptureListView); true when
    // the window may close.
    bool unsavedCapturesAllowClose();

    // The period chosen in MonitorPeriod, 0 for "最快".
    int periodMs() const;
    // Whether the time axis follows the newest sample.
    bool following() const { return tool_.following(); }
    // Places marker 0 or 1 at this time (seconds since the start).
    void setMarker(int which, double seconds) { tool_.setMarker(which, seconds); }
    // What the run's CSV files say about it.
    CsvMeta csvMeta() const;
    // Plot replots asked for so far; the benchmark and the tests count them.
    quint64 replotsQueued() const { return plot_->replots(); }
    // Draws the next frame now, as the frame timer would.
    void paintFrame();
    // The flags of the writes acknowledged during the run whose time the plot still
    // holds, oldest first; each one's tooltip (the item's "toolTip" property) names the
    // time and what was written. Only those within the view are drawn.
    const std::vector<QCPItemText *> &writeFlags() const { return plot_->flags(); }
    // The value axis a channel is drawn against: one per unit.
    QCPAxis *valueAxis(int channel) const { return plot_->valueAxis(channel); }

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
    // Borrower: a capture under way or still to be written. A close cuts the capture
    // under way short and writes what is left at once.
    QString borrowedText() const override;
    bool holdsDriveRegisters() const override { return false; }
    void giveBack(const QString &why) override;
    // Registers with the session while a capture is under way or to be written.
    void noteCaptureWork();

    void buildControls();
    void buildStrip();
    void connectMonitor();
    void sampleArrived(const Sample &sample);
    void monitorStarted();
    void monitorStopped(const QString &reason);
    void followingChanged(bool follow);
    void requestFrame();
    void frameDue();
    // The recording could not write: the page says so, and a box.
    void recordingEnded(const QString &failure);
    // A write the drive acknowledged: flagged on the time axis while the monitor runs.
    void flagWrite(quint16 address, const std::vector<quint16> &values, bool known);
    void paintRate();
    void paintMarkers();
    void paintTrigger();
    QString periodText() const;
    // A CSV file to write, under this caption; empty when cancelled.
    QString csvFile(const QString &caption);

    DriveSession &session_;
    Prompts &prompts_;
    MonitorTool tool_;
    CaptureSaver saver_;
    MonitorPlotView *plot_ = nullptr;
    MonitorTriggerRow *triggerRow_ = nullptr;
    CaptureListView *captures_ = nullptr;

    QPushButton *start_ = nullptr;
    QComboBox *period_ = nullptr;
    QPushButton *pause_ = nullptr;
    QPushButton *record_ = nullptr;
    MonitorChannelColumn *channels_ = nullptr;
    MonitorLampStrip *strip_ = nullptr;
    QLabel *markers_ = nullptr;
    QLabel *status_ = nullptr;
    QLabel *rate_ = nullptr;

    QTimer frame_;      // one shot: the next screen frame
    QTimer rateTimer_;  // the rate label while the monitor runs
    bool plotDirty_ = false;    // samples since the last replot
    bool frameWaiting_ = false; // a frame due, held for the next poll to go out
    QElapsedTimer frameHeld_;   // since when
    bool mainDirty_ = false;    // a sample the main page has not shown yet
    QElapsedTimer mainPainted_; // since the main page's live values were last painted
    Sample lastSample_;
    bool runShown_ = false; // the page shows a run as running
    CsvRecorder recorder_;
    QDateTime runStart_;
    int runPeriodMs_ = 0;
    bool lent_ = false; // registered with the session
};
