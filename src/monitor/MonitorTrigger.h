#pragma once
// The monitor's trigger: watches every sample as it enters the ring and, when its
// condition first holds, keeps the samples from a while before that moment to a while
// after it as one capture.
//
// The condition is an edge, never a level: an alarm bit that rises, an input that
// changes, a channel that crosses a level. A condition already true when the trigger
// is armed therefore fires only once it has been false again. The sample at which it
// first holds is the capture's time zero; the samples before come from the ring (a
// capture copies only its own window), those after are added as they arrive.
#include "monitor/SampleRing.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

enum class TriggerSource { AnyAlarm, AlarmBit, InputBit, ChannelLevel };
enum class TriggerEdge { Rising, Falling, Either };
enum class TriggerMode { Single, Continuous };

struct TriggerSettings {
    TriggerSource source = TriggerSource::AnyAlarm;
    int bit = 0;      // the alarm bit (AlarmBit) or the bit of RegInputState (InputBit)
    int channel = 0;  // ChannelLevel: index into Channels
    TriggerEdge edge = TriggerEdge::Rising; // InputBit and ChannelLevel
    double level = 0; // ChannelLevel, in the channel's unit
    double preSeconds = 2;
    double postSeconds = 3;
    TriggerMode mode = TriggerMode::Single;

    static constexpr double MaxPreSeconds = 30;
    static constexpr double MinPostSeconds = 0.1;
    static constexpr double MaxPostSeconds = 60;
    // Pre and post held within their ranges.
    TriggerSettings bounded() const;
    // What the trigger watches, for a capture's file and list ("报警位 过流 上升").
    QString describe() const;
};

// A user write the drive acknowledged while the monitor ran.
struct WriteMark {
    double seconds = 0; // on the run's clock
    quint16 address = 0;
};

struct Capture {
    std::vector<Sample> samples;  // oldest first, every channel and word
    std::size_t zeroIndex = 0;    // the sample at which the condition first held
    double zeroSeconds = 0;       // its time on the run's clock
    qint64 zeroWallMs = 0;
    TriggerSettings trigger;
    QString cause;                // "报警：过流"
    bool fewerBefore = false;     // the run had not been going for the whole pre window
    bool cutShort = false;        // the run ended before the post window was over
    std::vector<WriteMark> writes; // user writes within the window
    // The run: the monitor's request plan and its period (0: as fast as the line allows).
    std::vector<quint16> planBlocks; // address, count, address, count, ...
    double planSampleMs = 0;
    int periodMs = 0;

    std::size_t samplesBefore() const { return zeroIndex; }
    std::size_t samplesAfter() const { return samples.empty() ? 0 : samples.size() - zeroIndex - 1; }
};

class MonitorTrigger {
public:
    enum class State { Off, Waiting, Capturing };

    // Watches from the next sample on; the ring's newest sample is what the next one
    // is compared with, so a condition true now has to go false first.
    void arm(const TriggerSettings &settings, const SampleRing &ring);
    void disarm();
    State state() const { return state_; }
    bool armed() const { return state_ != State::Off; }
    const TriggerSettings &settings() const { return settings_; }

    // Called with the ring right after each sample went in. Returns the events this
    // sample brought, or 0: Completed when it ends a capture's window (takeCompleted()
    // then gives the capture), Triggered when it is a capture's time zero. The first
    // sample past a window can be both: it is not part of the window it ends.
    enum Event { Triggered = 1, Completed = 2 };
    int sampleAdded(const SampleRing &ring);
    // The run ends: a capture under way keeps what it has, marked cut short (Single
    // mode is then off, Continuous waits for the next run). Returns whether one was
    // completed so.
    bool runEnded();

    // The capture being filled, while Capturing.
    const Capture *pending() const { return pending_.get(); }
    std::unique_ptr<Capture> takeCompleted() { return std::move(completed_); }

    // A user write, on the run's clock; kept for the captures whose window holds it.
    void noteWrite(double seconds, quint16 address);

    // Whether the condition holds from the sample before to this one, and why.
    static bool holds(const TriggerSettings &settings, const Sample &before, const Sample &now, QString *cause);

private:
    void start(const SampleRing &ring);
    void complete(bool cutShort);

    TriggerSettings settings_;
    State state_ = State::Off;
    std::optional<Sample> previous_;
    std::unique_ptr<Capture> pending_;
    std::unique_ptr<Capture> completed_;
    std::vector<WriteMark> writes_; // recent writes, those older than a pre window dropped
};
