#pragma once
// The live monitor: polls the drive's live registers as often as asked, or as fast as
// the line allows, whenever the line is free, and keeps the samples in a ring.
//
// It shares the one transaction slot with everything else: a poll goes out only when
// the session says the line is free (no request of the user's outstanding, no chain,
// no watched read), and the session holds a user's request back while a poll is
// outstanding. A poll that gets no reply in time is a missed sample, counted without a
// message; ten in a row stop the monitor.
#include "link/ModbusLink.h"
#include "monitor/MonitorPlan.h"
#include "monitor/SampleRing.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>

class LiveMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr int MissedInARowLimit = 10;
    // How often a busy line is looked at again.
    static constexpr int BusyRetryMs = 2;

    // lineFree: whether a poll may go out now.
    LiveMonitor(ModbusLink &link, std::function<bool()> lineFree, QObject *parent = nullptr);

    // Starts a run: a sample every periodMs, or back to back for 0. The ring is cleared.
    void start(int periodMs);
    // Ends the run; reason is shown on the page, empty when the user stopped it.
    void stop(const QString &reason = {});
    bool isRunning() const { return running_; }
    int periodMs() const { return periodMs_; }
    bool pollOutstanding() const { return outstanding_; }

    const MonitorPlan &plan() const { return plan_; }
    const SampleRing &ring() const { return ring_; }
    // The live registers as the last sample brought them, K at the tool's scale.
    const ParameterImage &live() const { return live_; }

    quint64 samples() const { return samples_; }
    quint64 missed() const { return missed_; }
    // Samples per second over the last few seconds.
    double rate() const;

    // How long at least the line stays busy with the poll in flight before its reply
    // can be back, from its wire time; 0 with none in flight.
    double lineBusyAheadMs() const;

    // The line has become free: a poll that is due goes out now.
    void lineFreed();

signals:
    void sampleArrived(const Sample &sample);
    // A poll ended, with a sample or without: whatever waited for the line may go.
    void pollEnded();
    // A sample's first request has gone out: the line is busy for at least its wire
    // time, and work done now delays no reply.
    void pollSent();
    void stopped(const QString &reason);

private:
    void tick();
    void sendBlock();
    void blockArrived();
    void pollMissed();
    void schedule(int ms);

    ModbusLink &link_;
    std::function<bool()> lineFree_;
    QTimer timer_;
    QElapsedTimer clock_;
    MonitorPlan plan_;
    SampleRing ring_;
    ParameterImage live_;
    bool running_ = false;
    bool outstanding_ = false;
    int periodMs_ = 0;
    std::size_t block_ = 0;      // the block of the plan in flight
    qint64 blockSentMs_ = 0;     // when it went out, on clock_
    qint64 nextDueMs_ = 0;       // when the next sample is due, on clock_
    qint64 startWallMs_ = 0;
    quint64 samples_ = 0;
    quint64 missed_ = 0;
    int missedInARow_ = 0;
    std::deque<qint64> recent_;  // arrival times of the last samples, for the rate
};
