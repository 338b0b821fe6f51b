#pragma once
// The step test of the speed loop: the drive is put in the internal-setpoint mode,
// its setpoint stepped from one speed to another and back, and the speed and current
// sampled as fast as the line allows, so that the loop's gains can be judged by the
// figures of the response instead of by eye.
//
// A run, frame by frame: one read of 0x8008..0x8024 (the gains, and the mode, the
// internal setpoint, the accel and decel times and the heartbeat it will change,
// remembered); the question, which names the values the drive returns to; the mode,
// the heartbeat and the first setpoint written; polls of 0x8006..0x800D until the
// speed is steady; accel and decel time 0 (the steps are steps, not the drive's
// ramp); the second setpoint, polls for the hold; the first setpoint again, polls for
// the hold; then the remembered accel and decel times, setpoint, heartbeat and mode
// written back. The writes are the user's requests, the polls background ones: the test
// wants the line's background lane to itself, so the monitor must be stopped.
//
// Whatever ends a run early (the user, a timeout or refusal, a speed that will not
// settle, a close of the port or the program) writes the internal setpoint 0 first
// and then the remembered values. A drive that no longer answers is left to its
// heartbeat, which stops it. Nothing is saved to EEPROM; once the remembered values
// are back, the registers the test wrote leave the EEPROM mark again. From its start
// to its end a run is registered with the session as borrowing the drive, so that a
// close puts everything back before it goes on.
#include "link/Request.h"
#include "params/Registers.h"
#include "session/DriveLoan.h"
#include "tuning/StepMetrics.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class DriveSession;

struct StepPlan {
    int fromRpm = 0;
    int toRpm = 1000;
    int holdMs = 1000;
    int heartbeatMs = 500;
};

// One run: the gains it ran with, its two responses and their figures.
struct StepRun {
    StepPlan plan;
    quint16 vp = 0; // the gains it ran with
    quint16 vi = 0;
    QDateTime started;
    StepResponse up;   // from fromRpm to toRpm
    StepResponse back; // and back
    // The figures of each step that held its whole time; none for a part an aborted
    // run did not complete.
    std::optional<StepFigures> upFigures;
    std::optional<StepFigures> backFigures;
    bool aborted = false;
    // The drive holds what it held before the run again (or never held anything of it).
    bool restored = true;
    QString note; // why it ended early, and what the drive was left with
    // It ended early because the drive stopped answering its polls.
    bool driveSilent = false;
};

class StepTest : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 InternalSpeedMode = 11;
    static constexpr int MinHoldMs = 100;
    static constexpr int MaxHoldMs = 10000;
    static constexpr int MaxHeartbeatMs = 65535;
    // Steady: within 2 % of the step around the first setpoint for 200 ms.
    static constexpr double SteadyShare = 0.02;
    static constexpr int SteadyForMs = 200;
    static constexpr int SteadyGiveUpMs = 5000;
    static constexpr std::size_t MaxRuns = 8;
    // Polls that fail in a row before the run is given up.
    static constexpr int MissedPollLimit = 3;
    // The sample: feedback current .. actual speed.
    static constexpr quint16 PollAddress = RegFeedbackCurrent;
    static constexpr quint16 PollCount = RegSpeedActual + 2 - RegFeedbackCurrent;
    // The first read: the gains up to the heartbeat, the remembered registers within.
    static constexpr quint16 RememberAddress = RegSpeedGain;
    static constexpr quint16 RememberCount = RegHeartbeat + 1 - RegSpeedGain;

    // Confirming: the drive has been read and the question is out.
    enum class Phase { Idle, Reading, Confirming, Preparing, Settling, StepUp, StepBack, Restoring };

    explicit StepTest(DriveSession &session, QObject *parent = nullptr);
    ~StepTest() override;

    // Why a run with this plan cannot start now, as the user is told; empty when it can.
    QString refusal(const StepPlan &plan) const;
    // Who asks the user before anything is written: called with the question (rich
    // text) once the drive's values are read; true goes on, false ends the run with
    // nothing written and nothing kept. None set: the run goes on unasked (a program
    // without a window, whose user has asked for the run already).
    void setConfirmation(std::function<bool(const QString &question)> ask) { ask_ = std::move(ask); }
    const std::function<bool(const QString &question)> &confirmation() const { return ask_; }
    // What the run under way will write and what the drive returns to at its end,
    // from the values read: the question before anything is written.
    QString question() const;
    // Starts a run: reads the drive, asks, then writes; false, with the refusal shown
    // through the session, when it cannot start. gains: the Vp and Vi the run steps
    // with, written after the heartbeat and put back first at its end; none: the
    // drive's own, untouched.
    bool start(const StepPlan &plan, const std::optional<std::pair<quint16, quint16>> &gains = std::nullopt);
    // The user stops the run: setpoint 0, then the remembered values. why: the note
    // the run keeps ("用户停止" when empty).
    void abort(const QString &why = {});

    bool isRunning() const { return phase_ != Phase::Idle; }
    Phase phase() const { return phase_; }
    // Finished runs, the oldest first; the oldest is dropped beyond MaxRuns.
    const std::deque<StepRun> &runs() const { return runs_; }
    // The run under way; nullptr when none is.
    const StepRun *current() const { return isRunning() ? &run_ : nullptr; }
    // What the page shows about the test: the phase, or how the last run ended.
    QString status() const { return status_; }
    // The clock, in ms, that the run's times and waits are taken on: a steady clock
    // unless set (a test gives the simulated drive's own time).
    void setClock(std::function<double()> nowMs) { now_ = std::move(nowMs); }
    // How long the first speed may take to become steady before the run gives up
    // (SteadyGiveUpMs unless set): a loop with a small integral gain takes up a load
    // slowly, and a tuning that tries one waits as long as its target's response asks.
    void setSteadyGiveUpMs(int ms) { steadyGiveUpMs_ = ms; }

signals:
    void phaseChanged();
    // A sample of the step up (back false) or the step back, in the run under way.
    void sampleArrived(bool back, const StepSample &sample);
    // A run ended, finished or aborted: it is runs().back().
    void runFinished();
    // The question was answered "取消": the run ended with nothing written or kept.
    void runCancelled();

private:
    // What the loan holds: the drive's mode, heartbeat, ramps and setpoint (and gains),
    // from the start of a run to its end.
    QString borrowedText() const;

    // A write of one word (06) or of the internal setpoint's count (16) through the
    // loan, committed to the image as an entry is; next runs on its echo. A timeout,
    // refusal or garbled reply breaks the run off (brokenOff).
    void write(quint16 reg, quint16 value, std::function<void()> next);
    void writeCount(qint32 count, std::function<void()> next, std::function<void()> onSent = {});
    qint32 countOf(int rpm) const;
    void remembered(const Reply &reply);
    // After the question: the test's settings written, or nothing and the run gone.
    void confirmed(bool go);
    void prepare();
    void beginPhase(Phase phase);
    // The setpoint of the step up or back; the phase's time starts as its frame goes.
    void step(Phase phase);
    void poll();
    void pollArrived(const Reply &reply);
    void pollFailed(const LinkFailure &failure);
    // A request of the test broke off (timeout, refusal, garbled reply): the text added
    // to the link's message.
    QString brokenOff();
    // Ends the run early: setpoint 0 and the remembered values, unless nothing was
    // written yet.
    void stopEarly(const QString &reason);
    void restore(bool zeroFirst);
    // What the restore writes after the setpoint 0, in order.
    std::vector<LoanWord> restoreWords() const;
    // Nothing more can be sent or put back: the run ends where it is.
    void gaveUp(const QString &why);
    // The run ends here, restored or not.
    void finish();
    void portClosed(bool open);
    void setStatus(const QString &text);
    QString leftToHeartbeat(const QString &why) const;

    DriveSession &session_;
    Phase phase_ = Phase::Idle;
    StepRun run_;
    std::deque<StepRun> runs_;
    QString status_;
    std::function<bool(const QString &)> ask_;
    // The drive borrowed for the run; its serial says which run a request belongs to.
    DriveLoan loan_;
    int missedInARow_ = 0;
    bool stopping_ = false;    // ending early: the restore is under way or done
    QElapsedTimer steady_;
    std::function<double()> now_;
    double zeroMs_ = 0;        // the phase's start: the step, or the first setpoint's echo
    double elapsed() const { return now_() - zeroMs_; }
    void restartClock() { zeroMs_ = now_(); }
    double pollSentMs_ = 0;    // when the poll in flight went out, since zeroMs_
    double steadySinceMs_ = -1;
    int steadyGiveUpMs_ = SteadyGiveUpMs;
    // What the drive held before the run.
    quint16 modeBefore_ = 0;
    quint16 heartbeatBefore_ = 0;
    quint16 accelBefore_ = 0;
    quint16 decelBefore_ = 0;
    qint32 setpointBefore_ = 0;
    std::pair<quint16, quint16> gainsBefore_;
    std::optional<std::pair<quint16, quint16>> gains_; // the run's own gains
};
