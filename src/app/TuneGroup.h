#pragma once
// The group "自动整定" of the page "调试": the automatic tuning of the speed loop asked
// for in rise time and overshoot, its state and result, and the result written to the
// drive on request. The tuning itself is the session's SpeedTuning, run on the page's
// step test, so that each of its runs is drawn and listed as the page's own.
#include "session/SpeedTuning.h"

#include <QGroupBox>

class DriveSession;
class Prompts;
class QLabel;
class QPushButton;
class QSpinBox;

class TuneGroup : public QGroupBox {
    Q_OBJECT
public:
    TuneGroup(DriveSession &session, StepTest &test, Prompts &prompts, QWidget *parent = nullptr);

    SpeedTuning &tuning() { return tuning_; }

    void TuneStartClick();
    void TuneAbortClick(const QString &why = {});
    void TuneApplyClick();

    // The plan as the fields give it.
    TuningPlan plan() const;
    // The speed fields' range: ±the drive's speed limit.
    void limitSpeeds(int limit);

protected:
    void changeEvent(QEvent *event) override;

private:
    void paintState();

    DriveSession &session_;
    StepTest &test_;
    Prompts &prompts_;
    SpeedTuning tuning_;

    QSpinBox *TuneSpeed = nullptr;
    QSpinBox *TuneStep = nullptr;
    QSpinBox *TuneRise = nullptr;
    QSpinBox *TuneOvershoot = nullptr;
    QSpinBox *TuneRuns = nullptr;
    QPushButton *TuneStart = nullptr;
    QPushButton *TuneAbort = nullptr;
    QPushButton *TuneApply = nullptr;
    QLabel *TuneStatus = nullptr;
    QLabel *TuneIdentified = nullptr;
    QLabel *TuneResult = nullptr;
};
