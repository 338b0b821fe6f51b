#pragma once
// The frequency response of the speed loop: the drive is put in the internal-setpoint
// mode, settled at a mean speed, and at each frequency of the plan its setpoint is
// written as a sine as often as the line allows, each write followed by a read of the
// speed command, the actual speed and the current. The gain and phase of the actual
// speed against the command the drive reports, by correlation over whole periods at
// the samples' own times (tuning/FrequencyResponse.h), give the loop's bandwidth in
// one number, which is how the gains of two runs are compared.
//
// A run, frame by frame: one read of 0x8008..0x8024 (the gains, and the mode, the
// internal setpoint, the ramps and the heartbeat it will change, remembered); the
// question; the mode, the heartbeat and the mean written; writes of the mean and reads
// of 0x8006..0x800D until the speed is steady; accel and decel time 0 (the sine is the
// loop's, not the ramp's); for each frequency the sine's writes and the reads, the
// first SettlePeriods periods left out, whole periods measured; then the remembered
// values written back. The drive is borrowed as the step test borrows it (DriveLoan):
// whatever ends a run early writes the internal setpoint 0 first, then the remembered
// values; a drive that no longer answers is left to its heartbeat.
#include "session/DriveLoan.h"
#include "session/FrequencyPlan.h"
#include "tuning/FrequencyResponse.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

class DriveSession;

// One frequency of a run: its point, and the samples it was measured on.
struct FrequencyMeasurement {
    FrequencyPoint point;
    std::vector<SineSample> samples; // the measured periods' (seconds from the sine's start)
    std::vector<double> currents;    // A, beside each sample
};

struct FrequencyRun {
    FrequencyPlan plan;
    quint16 vp = 0;
    quint16 vi = 0;
    QDateTime started;
    std::vector<FrequencyMeasurement> measurements; // the plan's frequencies reached, ascending
    Bandwidth bandwidth;
    double sampleRate = 0; // achieved over the run, samples per second
    double wireLimit = 0;  // what the line carries at its rate, samples per second
    bool aborted = false;
    QString note; // why it ended early, what was skipped
    int measured() const;
    std::vector<FrequencyPoint> points() const;
};

class FrequencyTest : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 InternalSpeedMode = 11;
    static constexpr std::size_t MaxRuns = 8;
    // Steady at the mean: within SteadyShare of the amplitude for SteadyForMs.
    static constexpr double SteadyShare = 0.2;
    static constexpr int SteadyForMs = 200;
    static constexpr int SteadyGiveUpMs = 5000;
    static constexpr int MissedPollLimit = 3;
    static constexpr quint16 PollAddress = 0x8006;
    static constexpr quint16 PollCount = 8;

    enum class Phase { Idle, Reading, Confirming, Preparing, Settling, Sweeping, Restoring };

    explicit FrequencyTest(DriveSession &session, QObject *parent = nullptr);
    ~FrequencyTest() override;

    // Why a run with this plan cannot start now; empty when it can. An amplitude that
    // would take the speed outside ±the speed limit is refused here, before anything
    // is written.
    QString refusal(const FrequencyPlan &plan) const;
    void setConfirmation(std::function<bool(const QString &question)> ask) { ask_ = std::move(ask); }
    QString question() const;
    bool start(const FrequencyPlan &plan);
    void abort(const QString &why = {});

    bool isRunning() const { return phase_ != Phase::Idle; }
    Phase phase() const { return phase_; }
    const std::deque<FrequencyRun> &runs() const { return runs_; }
    const FrequencyRun *current() const { return isRunning() ? &run_ : nullptr; }
    QString status() const { return status_; }
    void setClock(std::function<double()> nowMs) { now_ = std::move(nowMs); }
    // The wire limit at the line's present rate.
    double wireLimit() const;

signals:
    void phaseChanged();
    // A frequency was measured or skipped: it is current()->measurements.back().
    void pointFinished();
    void runFinished();
    void runCancelled();

private:
    void remembered(const Reply &reply);
    void confirmed(bool go);
    void prepare();
    void beginPhase(Phase phase);
    // One sample: the setpoint now, then the read.
    void cycle();
    void poll();
    void pollArrived(const Reply &reply);
    void pollFailed(const LinkFailure &failure);
    void settled();
    // The next frequency of the plan, skipped when the line is too slow for it.
    void nextFrequency();
    void frequencyMeasured();
    QString brokenOff();
    void stopEarly(const QString &reason);
    void restore(bool zeroFirst);
    void putBack();
    void gaveUp(const QString &why);
    void finish();
    void setStatus(const QString &text);
    QString leftToHeartbeat(const QString &why) const;
    qint32 countOf(double rpm) const;
    double countsPerRpm() const;
    double nowMs() const { return now_(); }

    DriveSession &session_;
    DriveLoan loan_;
    Phase phase_ = Phase::Idle;
    FrequencyRun run_;
    std::deque<FrequencyRun> runs_;
    QString status_;
    std::function<bool(const QString &)> ask_;
    std::function<double()> now_;
    QElapsedTimer clock_;
    bool stopping_ = false;
    bool writeOut_ = false;   // a write of the sine is on its way
    bool putBackDue_ = false; // the restore waits for it
    bool zeroFirst_ = false;
    int missedInARow_ = 0;
    double pollSentMs_ = 0;
    // Settling.
    double settleStartMs_ = 0;
    double steadySinceMs_ = -1;
    int settleSamples_ = 0;
    double settleFirstMs_ = -1;
    double settleRate_ = 0; // samples per second while settling
    // The frequency under way.
    std::vector<double> frequencies_;
    std::size_t index_ = 0;
    double sineStartMs_ = 0;
    FrequencyMeasurement measuring_;
    // Samples and time of the whole sweep, for the achieved rate.
    int sweepSamples_ = 0;
    double sweepSeconds_ = 0;
    int skipped_ = 0;
    // What the drive held before the run.
    quint16 modeBefore_ = 0;
    quint16 heartbeatBefore_ = 0;
    quint16 accelBefore_ = 0;
    quint16 decelBefore_ = 0;
    qint32 setpointBefore_ = 0;
};
