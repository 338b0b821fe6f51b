#pragma once
// The watchdog on a QTimer. QTimer::start() and setInterval() both restart an
// active timer, so arming and setting an unchanged period are guarded here.
#include "link/Watchdog.h"

#include <QTimer>

class TimerWatchdog : public Watchdog {
public:
    explicit TimerWatchdog(int periodMs = DefaultWatchdogPeriodMs)
    {
        timer_.setInterval(periodMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (onTick)
                onTick();
        });
    }
    void setPeriod(int ms) override
    {
        if (ms != timer_.interval())
            timer_.setInterval(ms); // restarts an armed timer, as wanted
    }
    int period() const override { return timer_.interval(); }
    void arm() override
    {
        if (!timer_.isActive())
            timer_.start();
    }
    void disarm() override { timer_.stop(); }
    bool isArmed() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};
