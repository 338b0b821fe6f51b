#pragma once
// The group "频率响应" of the page "调试": the plan of a frequency-response run, its
// start and stop, the gain and phase of the runs kept against frequency, the latest
// run's table and bandwidth, and its export. The run itself is the session's
// FrequencyTest; the group asks, forwards and paints.
#include "app/PageControls.h"
#include "session/FrequencyTest.h"

#include <QGroupBox>

class DriveSession;
class Prompts;
class QCustomPlot;
class QCPGraph;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

class FrequencyGroup : public QGroupBox {
    Q_OBJECT
public:
    FrequencyGroup(DriveSession &session, Prompts &prompts, QWidget *parent = nullptr);

    FrequencyTest &test() { return test_; }

    void FreqStartClick();
    void FreqAbortClick();
    void FreqExportClick();

protected:
    void changeEvent(QEvent *event) override;
    // The page leaves the screen (another tab, the window closing): a run stops.
    void hideEvent(QHideEvent *event) override;

private:
    FrequencyPlan plan() const;
    // FreqTo's default and the limit beside it: a fifth of what the line carries at
    // the rate chosen.
    void followLineRate();
    void limitSpeeds();
    void paintState();
    void showRuns();
    // The graphs of one run: gain and phase through the points that count, filled;
    // the spoiled points hollow.
    void addRunGraphs(const FrequencyRun &run, const QColor &colour);
    void addStyleKey();
    void showTable(const FrequencyRun &run);

    DriveSession &session_;
    Prompts &prompts_;
    FrequencyTest test_;
    RunColours colours_; // of each run kept, as test_.runs()

    QDoubleSpinBox *FreqFrom = nullptr;
    QDoubleSpinBox *FreqTo = nullptr;
    QLabel *FreqLineLimit = nullptr;
    QSpinBox *FreqPoints = nullptr;
    QSpinBox *FreqMean = nullptr;
    QSpinBox *FreqAmplitude = nullptr;
    QPushButton *FreqStart = nullptr;
    QPushButton *FreqAbort = nullptr;
    QLabel *FreqStatus = nullptr;
    QCustomPlot *FreqPlot = nullptr;
    QTableWidget *FreqTable = nullptr;
    QLabel *FreqResult = nullptr;
    QPushButton *FreqExport = nullptr;
};
