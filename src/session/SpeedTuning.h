#pragma once
// The automatic tuning of the speed loop, run as a series of step tests: one step with
// the drive's present gains identifies the motor (dω/dt = a·(i − i_load)), the PI rule
// computes Vp and Vi for the response asked, and every proposal is proven by a step of
// its own, corrected from what that step measured until it meets the target or the runs
// allowed are used. The arithmetic is src/tuning's (docs/tuning.md).
//
// Each run is a run of the step test (StepTest): it reads what it changes, writes the
// mode, the heartbeat and, for a proof, the run's gains, steps, and puts everything
// back at its end, the drive's own gains first. Between runs the drive holds its own
// values again, so that whatever ends the tuning (停止, a close, a timeout, a proof that
// shows the loop near instability) leaves the drive as it was: a way out during a run
// is the step test's (setpoint 0, then the gains and the remembered values). The rules
// of instability judge the gains the tuning computed; the identifying step runs with the
// drive's own, however lively. Only
// apply() changes the drive for good, with two writes of the result's gains, as
// entries of the journal's source "自动整定", read back. Nothing is saved to EEPROM.
//
// A drive that stops answering keeps what was last written: the run's gains, and the
// setpoint its heartbeat sets to 0.
#include "session/StepTest.h"
#include "tuning/GainCorrection.h"
#include "tuning/Identification.h"
#include "tuning/PiDesign.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class DriveSession;

struct TuningPlan {
    int speedRpm = 500;   // the working point
    int stepRpm = 200;    // the step above it
    ResponseTarget target{100, 5};
    int maxRuns = 8;      // the identification included
    int heartbeatMs = 500;
};

// One run of a tuning.
struct TuningRun {
    bool identification = false;
    int stepRpm = 0;
    SpeedGains gains;
    std::optional<StepFigures> figures; // of the step up
    bool met = false;
};

class SpeedTuning : public QObject {
    Q_OBJECT
public:
    static constexpr int MinRiseMs = 10;
    static constexpr int MaxRiseMs = 2000;
    static constexpr int MaxOvershootPercent = 30;
    static constexpr int MinRuns = 2;
    static constexpr int MaxRuns = 20;
    // A step that sat at the peak current is halved this often before the tuning gives up.
    static constexpr int MaxHalvings = 2;
    // The working point may take this many target rise times to become steady (at least
    // the step test's own wait): under load, a loop with the integral the rule asks
    // creeps into place with its slowest pole.
    static constexpr double SteadyRises = 100;

    enum class State { Idle, Identifying, Proving, Applying };
    // How the last tuning ended.
    // NotIdentified: the identification measured nothing usable (a step at the peak
    // current even when halved, or too little change). Silent: stopped because the
    // drive stopped answering a run's polls; Stopped: for any other reason.
    enum class Outcome { None, Met, NotMet, NotIdentified, Unsafe, Stopped, Silent, Cancelled };

    SpeedTuning(DriveSession &session, StepTest &test, QObject *parent = nullptr);

    // Why a tuning with this plan cannot start now; empty when it can.
    QString refusal(const TuningPlan &plan) const;
    // Who asks before anything is written, as for the step test: called once, with the
    // step test's question and what the tuning adds to it. None: unasked.
    void setConfirmation(std::function<bool(const QString &question)> ask) { ask_ = std::move(ask); }
    bool start(const TuningPlan &plan);
    // 停止: the run under way ends as the step test's does; the drive keeps its own gains.
    void abort(const QString &why = {});

    bool isRunning() const { return state_ == State::Identifying || state_ == State::Proving; }
    State state() const { return state_; }
    Outcome outcome() const { return outcome_; }
    QString status() const { return status_; }
    const std::vector<TuningRun> &runs() const { return runs_; }
    const std::optional<MotorIdentification> &identified() const { return identified_; }
    // "加速度常数 %1 rpm/s/A，负载电流 %2 A"; empty before an identification.
    QString identifiedText() const;
    // The run the result names: the one that met the target, or else the closest.
    const TuningRun *result() const;
    QString resultText() const;
    // The drive's own gains, read by the identification run.
    SpeedGains gainsBefore() const { return gainsBefore_; }

    // Writes the result's Vp and Vi (journal source "自动整定") and reads them back; done
    // with true when the drive holds them. False when there is nothing to apply now.
    bool apply(std::function<void(bool ok)> done = {});

    // The hold of each run for a target rise: long enough for a slow loop to settle.
    static int holdFor(const ResponseTarget &target);

signals:
    void stateChanged();
    // A tuning ended (outcome() says how); apply() may follow.
    void finished();
    // apply() is done: the drive holds the result's gains (ok) or not.
    void applied(bool ok);

private:
    void runStep(int stepRpm, const std::optional<SpeedGains> &gains);
    // The step test's run has ended: its own question goes back.
    void releaseTest();
    void sample(bool back, const StepSample &sample);
    void runFinished();
    void identify(const StepRun &run);
    void prove(const StepRun &run);
    void next(const SpeedGains &gains);
    void end(Outcome outcome, const QString &status);
    void setStatus(const QString &text);
    QString runFigures(const TuningRun &run) const;
    QString tuningQuestion(const QString &stepQuestion) const;
    void applyStep();

    DriveSession &session_;
    StepTest &test_;
    DriveLoan applier_;
    std::function<bool(const QString &)> ask_;
    std::function<bool(const QString &)> ownConfirmation_; // the step test's, while a run is the tuning's
    TuningPlan plan_;
    State state_ = State::Idle;
    Outcome outcome_ = Outcome::None;
    QString status_;
    std::vector<TuningRun> runs_;
    std::optional<MotorIdentification> identified_;
    SpeedGains gainsBefore_;
    int stepRpm_ = 0;
    int halvings_ = 0;
    bool asked_ = false;
    bool ours_ = false;        // the step test's run under way is the tuning's
    QString unsafe_;           // set when a sample showed the loop near instability
    SpeedGains applying_;
    std::function<void(bool)> applyDone_;
};
