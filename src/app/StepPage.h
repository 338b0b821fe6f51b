#pragma once
// The page "调试" of the main window: the step test of the speed loop. The engineer
// steps the internal setpoint, sees the response against the earlier runs with the
// gains that made them, reads their figures side by side, and writes the gains of
// the run that suits with one click. The run itself is the session's StepTest. The group
// "自动整定" below (TuneGroup) tunes the gains automatically with the same runs.
#include "app/PageControls.h"
#include "session/StepRunText.h"
#include "session/StepTest.h"

#include <QWidget>

class DriveSession;
class FrequencyGroup;
class Prompts;
class QCustomPlot;
class QCPGraph;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;
class TuneGroup;

class StepPage : public QWidget {
    Q_OBJECT
public:
    // TabSheet5; its window title, "调试", is its tab's text.
    StepPage(DriveSession &session, Prompts &prompts, QWidget *parent = nullptr);
    ~StepPage() override;

    StepTest &test() { return test_; }

    void StepStartClick();
    void StepAbortClick();
    void StepApplyClick();
    void StepExportClick();

protected:
    void changeEvent(QEvent *event) override;
    // The page leaves the screen (another tab, the window closing): a run stops.
    void hideEvent(QHideEvent *event) override;

private:
    // The sheet's width: the page's, less a vertical scroll bar.
    static constexpr int SheetWidth = 750;
    void stackGroups();
    StepPlan plan() const;
    // The speed fields' range: ±the drive's speed limit, once one is read.
    void limitSpeeds();
    void paintState();
    void runFinished();
    // The plot and the table again from the runs kept.
    void showRuns();
    // The graphs of one run: actual speed (in the legend), the speed command the drive
    // reports, current.
    struct RunGraphs {
        QCPGraph *actual = nullptr;
        QCPGraph *command = nullptr;
        QCPGraph *current = nullptr;
    };
    RunGraphs addRunGraphs(const StepRun &run, const QColor &colour);
    // The legend's key to the line styles, after the runs; the legend shows only
    // while there is a run to name.
    void addStyleKey();
    // The graphs of the run under way, once its question is answered.
    void startLiveGraphs();
    void addSample(bool back, const StepSample &sample);
    void sendApplyStep();
    // The run a row of the table shows.
    int runOfRow(int row) const { return row < 0 ? -1 : row / StepRunRows; }

    DriveSession &session_;
    Prompts &prompts_;
    StepTest test_;
    TuneGroup *tune_ = nullptr;
    FrequencyGroup *frequency_ = nullptr;
    RunColours colours_; // of each run kept, as test_.runs()
    RunGraphs live_;
    // StepApply: the gains still to write and acknowledge, then the read back.
    std::vector<std::pair<const char *, quint16>> applyPending_;

    QSpinBox *StepFrom = nullptr;
    QSpinBox *StepTo = nullptr;
    QSpinBox *StepHold = nullptr;
    QSpinBox *StepHeartbeat = nullptr;
    QPushButton *StepStart = nullptr;
    QPushButton *StepAbort = nullptr;
    QPushButton *StepApply = nullptr;
    QPushButton *StepExport = nullptr;
    QLabel *StepStatus = nullptr;
    QCustomPlot *StepPlot = nullptr;
    QTableWidget *StepRuns = nullptr;
};
