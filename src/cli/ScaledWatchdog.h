#pragma once
// The reply watchdog on a timer, with every period the link asks for stretched by a
// factor: a USB-to-RS-485 converter with a long latency answers late without being
// silent. The link sees the periods it set.
#include "link/TimerWatchdog.h"

#include <cmath>

class ScaledWatchdog : public Watchdog {
public:
    explicit ScaledWatchdog(double scale) : scale_(scale)
    {
        inner_.onTick = [this] {
            if (onTick)
                onTick();
        };
        setPeriod(DefaultWatchdogPeriodMs);
    }
    void setPeriod(int ms) override
    {
        period_ = ms;
        inner_.setPeriod(std::max(1, int(std::lround(ms * scale_))));
    }
    int period() const override { return period_; }
    void arm() override { inner_.arm(); }
    void disarm() override { inner_.disarm(); }
    bool isArmed() const override { return inner_.isArmed(); }

private:
    double scale_;
    int period_ = DefaultWatchdogPeriodMs;
    TimerWatchdog inner_;
};
