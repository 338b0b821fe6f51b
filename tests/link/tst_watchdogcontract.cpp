// The rules every watchdog keeps, run against each implementation: the one on a
// QTimer, the command line's that stretches every period, and the hand-driven one
// the other tests use. Times are in units of the implementation's choosing, so the
// real timers run the same script with margins their event loop can keep.
#include "cli/ScaledWatchdog.h"
#include "link/TimerWatchdog.h"
#include "link/Watchdog.h"

#include <QtTest>
#include <memory>

class WatchdogContract : public QObject {
    Q_OBJECT

protected:
    virtual std::unique_ptr<Watchdog> make() = 0;
    // units of time pass; returns the ticks meanwhile.
    virtual int advance(Watchdog &watchdog, int units) = 0;
    // How many milliseconds of the periods the link sets a unit is.
    virtual int unitMs() const = 0;

    int ticks_ = 0;

    std::unique_ptr<Watchdog> armedAt(int periodUnits)
    {
        auto watchdog = make();
        ticks_ = 0;
        watchdog->onTick = [this] { ++ticks_; };
        watchdog->setPeriod(periodUnits * unitMs());
        watchdog->arm();
        return watchdog;
    }

private slots:
    void armingAnArmedWatchdogKeepsItsPeriodRunning()
    {
        auto watchdog = armedAt(10);
        QCOMPARE(advance(*watchdog, 6), 0);
        watchdog->arm();
        QCOMPARE(advance(*watchdog, 6), 1); // due at 10, not at 16
    }

    void settingTheSamePeriodChangesNothing()
    {
        auto watchdog = armedAt(10);
        QCOMPARE(advance(*watchdog, 6), 0);
        watchdog->setPeriod(10 * unitMs());
        QCOMPARE(advance(*watchdog, 6), 1);
        QCOMPARE(watchdog->period(), 10 * unitMs());
    }

    void anotherPeriodRestartsIt()
    {
        auto watchdog = armedAt(10);
        QCOMPARE(advance(*watchdog, 6), 0);
        watchdog->setPeriod(8 * unitMs());
        QCOMPARE(advance(*watchdog, 6), 0); // the old period would have ended at 10
        QCOMPARE(advance(*watchdog, 4), 1); // the new one ends at 6 + 8
    }

    void periodicUntilDisarmed()
    {
        auto watchdog = armedAt(10);
        QCOMPARE(advance(*watchdog, 25), 2);
        QVERIFY(watchdog->isArmed());
        watchdog->disarm();
        QVERIFY(!watchdog->isArmed());
        QCOMPARE(advance(*watchdog, 20), 0);
    }
};

class ManualWatchdogContract : public WatchdogContract {
    Q_OBJECT
protected:
    std::unique_ptr<Watchdog> make() override { return std::make_unique<ManualWatchdog>(); }
    int advance(Watchdog &watchdog, int units) override
    {
        return static_cast<ManualWatchdog &>(watchdog).advance(units * unitMs());
    }
    int unitMs() const override { return 1; }
};

class TimerWatchdogContract : public WatchdogContract {
    Q_OBJECT
protected:
    std::unique_ptr<Watchdog> make() override { return std::make_unique<TimerWatchdog>(); }
    int advance(Watchdog &, int units) override
    {
        const int before = ticks_;
        QTest::qWait(units * unitMs());
        return ticks_ - before;
    }
    // Two units of margin either side of every due time: 200 ms.
    int unitMs() const override { return 100; }
};

// Periods stretched threefold: a unit of the link's periods is three on the clock,
// and the link still reads back the periods it set.
class ScaledWatchdogContract : public WatchdogContract {
    Q_OBJECT
    static constexpr int Scale = 3;

protected:
    std::unique_ptr<Watchdog> make() override { return std::make_unique<ScaledWatchdog>(Scale); }
    int advance(Watchdog &, int units) override
    {
        const int before = ticks_;
        QTest::qWait(units * unitMs() * Scale);
        return ticks_ - before;
    }
    // Two units of margin either side of every due time: 240 ms on the clock.
    int unitMs() const override { return 40; }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    ManualWatchdogContract manual;
    TimerWatchdogContract timer;
    ScaledWatchdogContract scaled;
    return QTest::qExec(&manual, argc, argv) | QTest::qExec(&timer, argc, argv) | QTest::qExec(&scaled, argc, argv);
}

#include "tst_watchdogcontract.moc"
