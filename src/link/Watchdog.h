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

// A watchdog that ticks only when told to: tests and fuzzers drive time by hand.
class ManualWatchdog : public Watchdog {
public:
    void setPeriod(int ms) override { period_ = ms; }
    int period() const override { return period_; }
    void arm() override { armed_ = true; }
    void disarm() override { armed_ = false; }
    bool isArmed() const override { return armed_; }

    // One period has passed: runs the tick if armed. Returns whether it ticked.
    bool tick()
    {
        if (!armed_)
            return false;
        if (onTick)
            onTick();
        return true;
    }

private:
    int period_ = DefaultWatchdogPeriodMs;
    bool armed_ = false;
};
