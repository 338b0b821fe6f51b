#pragma once
// The reply watchdog: a periodic timer whose tick runs the timeout continuation.
// Its rules follow the drive link's needs, not a particular timer class:
//  - arming an armed watchdog does not restart its running period;
//  - setting the period it already has changes nothing;
//  - setting another period while armed restarts it with the new period.
#include <functional>

// The watchdog's period until the first watched read: a reply the drive does not
// start within it counts as lost.
constexpr int DefaultWatchdogPeriodMs = 150;

class Watchdog {
public:
    virtual ~Watchdog() = default;
    virtual void setPeriod(int ms) = 0;
    virtual int period() const = 0;
    virtual void arm() = 0;
    virtual void disarm() = 0;
    virtual bool isArmed() const = 0;

    std::function<void()> onTick;
};

// A watchdog on a clock that moves only when told to: tests and fuzzers drive time
// by hand, by whole periods (tick) or by milliseconds (advance).
class ManualWatchdog : public Watchdog {
public:
    void setPeriod(int ms) override
    {
        if (ms == period_)
            return;
        period_ = ms;
        elapsed_ = 0; // restarted, armed or not
    }
    int period() const override { return period_; }
    void arm() override
    {
        if (armed_)
            return;
        armed_ = true;
        elapsed_ = 0;
    }
    void disarm() override { armed_ = false; }
    bool isArmed() const override { return armed_; }

    // The running period ends now: runs the tick if armed. Returns whether it ticked.
    bool tick()
    {
        if (!armed_)
            return false;
        elapsed_ = 0;
        if (onTick)
            onTick();
        return true;
    }

    // ms pass: a tick at the end of every period that ends meanwhile. Returns the ticks.
    int advance(int ms)
    {
        int ticks = 0;
        while (armed_ && elapsed_ + ms >= period_) {
            ms -= period_ - elapsed_;
            tick();
            ++ticks;
        }
        if (armed_)
            elapsed_ += ms;
        return ticks;
    }

private:
    int period_ = DefaultWatchdogPeriodMs;
    int elapsed_ = 0; // of the running period
    bool armed_ = false;
};
