#pragma once
// The live monitor: polls the drive's live registers as often as asked, or as fast as
// the line allows, and keeps the samples in a ring.
//
// Its polls are background requests: the link sends them only while the line is idle
// and no request of the user's waits, and holds the user's requests while one is out.
// A poll that gets no reply in time, or a refusal, is a missed sample, counted
// without a message; ten in a row stop the monitor, named by the last one's reason. The polls are not frame-log lines
// of their own: the log gets a summary every ten seconds and one at the stop.
#include "link/ModbusLink.h"
#include "monitor/MonitorPlan.h"
#include "monitor/MonitorTrigger.h"
#include "monitor/SampleRing.h"
#include "params/ParameterImage.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <deque>
#include <memory>
#include <vector>

class LiveMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr int MissedInARowLimit = 10;
    static constexpr int SummaryPeriodMs = 10000;

    explicit LiveMonitor(ModbusLink &link, QObject *parent = nullptr);

    // Starts a run: a sample every periodMs, or back to back for 0. The ring is cleared.
    void start(int periodMs);
    // Ends the run; reason is shown on the page, empty when the user stopped it.
    void stop(const QString &reason = {});
    bool isRunning() const { return running_; }
    // Seconds since the run started, on the clock of the samples' times.
    double runSeconds() const { return double(clock_.elapsed()) / 1000.0; }
    int periodMs() const { return periodMs_; }
    // A new period for the run: the next sample is due one new period after the last
    // one was (0: as soon as the line allows), not earlier than now.
    void setPeriod(int periodMs);
    // A sample is under way: its poll waits for the line or is out.
    bool pollOutstanding() const { return outstanding_; }

    const MonitorPlan &plan() const { return plan_; }
    const SampleRing &ring() const { return ring_; }
    // The live registers as the last sample brought them, K at the tool's scale.
    const ParameterImage &live() const { return live_; }

    quint64 samples() const { return samples_; }
    quint64 missed() const { return missed_; }
    // Missed polls that the drive refused or garbled, rather than left unanswered.
    quint64 errors() const { return errors_; }
    // Samples per second over the last few seconds.
    double rate() const;

    // How long at least the line stays busy with the poll in flight before its reply
    // can be back, from its wire time; 0 with none in flight.
    double lineBusyAheadMs() const;

    // ---- Trigger ----
    // Captures kept in memory; the oldest goes when one more comes (each is saved as
    // it completes).
    static constexpr std::size_t CapturesKept = 50;
    // Arms the trigger from the next sample on; only while the monitor runs. A stop
    // disarms it (a capture under way keeps what it has).
    bool armTrigger(const TriggerSettings &settings);
    void disarmTrigger();
    const MonitorTrigger &trigger() const { return trigger_; }
    // A user write the drive acknowledged: flagged in the captures whose window holds it.
    void noteWrite(quint16 address);
    // This program's captures, oldest first; kept across runs.
    const std::vector<std::shared_ptr<const Capture>> &captures() const { return captures_; }

signals:
    void started();
    void sampleArrived(const Sample &sample);
    // A sample's first request has gone out: the line is busy for at least its wire
    // time, and work done now delays no reply.
    void pollSent();
    void stopped(const QString &reason);
    // The trigger's condition held: the capture (trigger().pending()) is being filled.
    void triggered(const Capture &capture);
    // A capture is complete, the newest of captures().
    void captureCompleted(const std::shared_ptr<const Capture> &capture);
    // Armed, disarmed, or off after a single capture.
    void triggerStateChanged();

private:
    void tick();
    void sendBlock();
    void blockArrived(const Reply &reply);
    void pollFailed(const LinkFailure &failure);
    // What the page says when misses in a row stop the run: the last one's reason.
    static QString stopReason(const LinkFailure &failure);
    void pollDropped();
    void schedule(int ms);
    void logSummary();
    void triggerEvents(int events);
    void keepCompleted();

    ModbusLink &link_;
    QTimer timer_;
    QTimer summaryTimer_;
    QElapsedTimer clock_;
    MonitorPlan plan_;
    SampleRing ring_;
    ParameterImage live_;
    bool running_ = false;
    bool outstanding_ = false;
    bool blockOut_ = false;      // the block of the plan in flight is on the wire
    int periodMs_ = 0;
    std::size_t block_ = 0;      // the block of the plan in flight
    qint64 blockSentMs_ = 0;     // when it went out, on clock_
    qint64 nextDueMs_ = 0;       // when the next sample is due, on clock_
    qint64 lastDueMs_ = 0;       // when the last sample was due
    qint64 startWallMs_ = 0;
    quint64 run_ = 0;            // which run a poll belongs to
    quint64 ticket_ = 0;         // the link's ticket of the poll under way
    quint64 samples_ = 0;
    quint64 missed_ = 0;
    quint64 errors_ = 0;
    QString lastError_;
    int missedInARow_ = 0;
    MonitorTrigger trigger_;
    std::vector<std::shared_ptr<const Capture>> captures_;
    std::deque<qint64> recent_;  // arrival times of the last samples, for the rate
};
