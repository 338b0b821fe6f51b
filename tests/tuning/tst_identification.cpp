// The motor identified from synthetic steps whose motor is known: dω/dt = a·(i - L)
// with a current that jumps at the step and decays, integrated in closed form, sampled
// at uneven times, with noise, with the speed reported late, with the current at its
// limit.
#include "tuning/Identification.h"

#include <QTest>
#include <cmath>

namespace {

// A step of the loop, in closed form: the current leaves the load's L at stepMs by
// `excess` A and decays with tauMs; for the first limitMs it reads `limit` A (the drive
// at its peak) while only `excess` flows. The speed follows dω/dt = a·(i - L) and is
// reported lagMs late.
//
// Between the sample at the step and the next one, nothing says when the current
// jumped; the fit takes it as halfway (the trapezoid's straight line holds as much
// charge). A jump elsewhere moves the charge by up to half that interval's worth:
// a is known to within (interval/2)/τ of itself. The rows put the jump halfway, so
// that what they test is the rest; one row puts it at the step.
struct SyntheticStep {
    double a = 9549;       // rpm/s per A
    double load = 0.5;     // A
    double excess = 1;     // A beyond the load at the step
    double tauMs = 20;
    double stepMs = -1;    // when the current jumps; < 0: halfway to the second sample
    double limitMs = 0;    // how long the current reads at the limit
    double limit = 15;     // A
    double lagMs = 0;
    double fromRpm = 500;
    double holdMs = 400;
    double speedNoise = 0;   // ± rpm, uniform
    double currentNoise = 0; // ± A
    bool uneven = true;      // intervals 1..4 ms, else 1 ms

    // The charge beyond the load since the step, A·s.
    double excessCharge(double ms, double jumpMs) const
    {
        if (ms <= jumpMs)
            return 0;
        const double held = std::min(ms - jumpMs, limitMs);
        const double decaying = std::max(0.0, ms - jumpMs - limitMs);
        return excess * (held + tauMs * (1 - std::exp(-decaying / tauMs))) / 1000;
    }
    double current(double ms, double jumpMs) const
    {
        if (ms <= jumpMs)
            return load;
        if (ms - jumpMs < limitMs)
            return limit;
        return load + excess * std::exp(-(ms - jumpMs - limitMs) / tauMs);
    }
    double toRpm() const { return fromRpm + a * excess * (limitMs + tauMs) / 1000; }

    StepResponse sampled() const
    {
        quint32 state = 12345;
        const auto uniform = [&state] { // in [-1, 1]
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return (state % 20001u) / 10000.0 - 1;
        };
        StepResponse r;
        r.fromRpm = fromRpm;
        r.toRpm = toRpm();
        r.holdMs = holdMs;
        std::vector<double> times;
        for (double t = 0; t <= holdMs; t += uneven ? 2.5 + 1.5 * uniform() : 1.0)
            times.push_back(t);
        const double jumpMs = stepMs >= 0 ? stepMs : times[1] / 2;
        for (const double t : times) {
            const double speed = fromRpm + a * excessCharge(t - lagMs, jumpMs) + speedNoise * uniform();
            r.samples.push_back({t, r.toRpm, speed, current(t, jumpMs) + currentNoise * uniform()});
        }
        return r;
    }
};

} // namespace

// Before its first use in a test's data, or a Release build's instantiation comes first.
Q_DECLARE_METATYPE(SyntheticStep)

class TestIdentification : public QObject {
    Q_OBJECT
private slots:
    void knownMotors_data();
    void knownMotors();
    void stepMostlyAtTheLimitIsNoMeasure();
    void nothingToFit();
};

void TestIdentification::knownMotors_data()
{
    QTest::addColumn<SyntheticStep>("motor");
    QTest::addColumn<double>("tolerance"); // share of a
    QTest::addColumn<bool>("fromStep");
    SyntheticStep even;
    even.uneven = false;
    QTest::newRow("every millisecond") << even << 0.005 << true;
    QTest::newRow("uneven times") << SyntheticStep{} << 0.01 << true;
    SyntheticStep atOnce;
    atOnce.stepMs = 0;
    QTest::newRow("the current jumps at the step itself") << atOnce << 0.01 << true;
    SyntheticStep unloaded;
    unloaded.load = 0;
    QTest::newRow("no load") << unloaded << 0.01 << true;
    SyntheticStep down;
    down.excess = -2;
    down.load = 3;
    down.fromRpm = 1500;
    QTest::newRow("a step down against 3 A of load") << down << 0.01 << true;
    SyntheticStep heavy;
    heavy.a = 239;
    heavy.tauMs = 150;
    heavy.excess = 4;
    heavy.holdMs = 1500;
    QTest::newRow("forty times the inertia, slow") << heavy << 0.01 << true;
    SyntheticStep late;
    late.lagMs = 1.5;
    QTest::newRow("speed reported 1.5 ms late") << late << 0.01 << true;
    SyntheticStep fastAndLate;
    fastAndLate.lagMs = 2;
    fastAndLate.tauMs = 10;
    fastAndLate.excess = 2;
    // The lag is fitted to first order: (lag/τ)²/2 of a is left over.
    QTest::newRow("2 ms late on a 10 ms decay") << fastAndLate << 0.03 << true;
    SyntheticStep noisy;
    noisy.speedNoise = 1;
    noisy.currentNoise = 0.02;
    noisy.lagMs = 1;
    noisy.holdMs = 1000;
    QTest::newRow("noisy, a long hold") << noisy << 0.03 << true;
    // 10 ms at the 5 A limit reading 5 A while 4 A flow: counted, they would read a
    // a fifth low over that stretch.
    SyntheticStep limited;
    limited.limit = 5;
    limited.excess = 3.5;
    limited.limitMs = 10;
    QTest::newRow("at the limit for a fifth of the rise") << limited << 0.01 << false;
}

void TestIdentification::knownMotors()
{
    QFETCH(SyntheticStep, motor);
    QFETCH(double, tolerance);
    QFETCH(bool, fromStep);
    const StepResponse response = motor.sampled();
    if (motor.stepMs >= 0) // not halfway: half the first interval over τ more
        tolerance += response.samples[1].ms / 2 / motor.tauMs;
    const auto id = identifyMotor(response, motor.limit);
    QVERIFY(id);
    const QString text = QStringLiteral("a %1 rpm/s/A, load %2 A, lag %3 ms, fit %4")
                             .arg(id->accelerationPerAmpere).arg(id->loadAmps).arg(id->speedLagMs).arg(id->fit);
    QVERIFY2(std::abs(id->accelerationPerAmpere / motor.a - 1) <= tolerance, qPrintable(text));
    QVERIFY2(std::abs(id->loadAmps - motor.load) <= 0.02 + std::abs(motor.excess) * tolerance, qPrintable(text));
    QCOMPARE(id->fromStep, fromStep);
    if (fromStep && motor.speedNoise == 0 && motor.stepMs < 0) // a jump elsewhere reads as a lag
        QVERIFY2(std::abs(id->speedLagMs - motor.lagMs) <= 0.3, qPrintable(text));
    QVERIFY2(id->fit > (motor.speedNoise > 0 ? 0.99 : 0.9999), qPrintable(text));
    QVERIFY(!id->saturated());
    QVERIFY(id->saturatedShare < 0.5);
}

void TestIdentification::stepMostlyAtTheLimitIsNoMeasure()
{
    // At the limit for 60 ms, 75 % of the step; the decay after it covers the rest up to
    // 90 % when 1 - e^(-t/τ) is 0.6: t90 = 60 ms + τ·ln 2.5, and the samples are spread
    // evenly enough that their share at the limit is the time's, give or take a few.
    SyntheticStep motor;
    motor.limit = 5;
    motor.excess = 3.5;
    motor.limitMs = 60;
    const double reachesNinety = motor.limitMs + motor.tauMs * std::log(2.5);
    const auto id = identifyMotor(motor.sampled(), motor.limit);
    QVERIFY(id);
    QVERIFY2(id->saturated(), qPrintable(QString::number(id->saturatedShare)));
    QVERIFY2(std::abs(id->saturatedShare - motor.limitMs / reachesNinety) < 0.05, qPrintable(QString::number(id->saturatedShare)));
    QVERIFY(!id->fromStep);
}

void TestIdentification::nothingToFit()
{
    // A current that never moved: a and the load cannot be told apart.
    SyntheticStep flat;
    flat.excess = 0;
    QVERIFY(!identifyMotor(flat.sampled(), flat.limit));
    // Too few samples.
    StepResponse few = SyntheticStep{}.sampled();
    few.samples.resize(5);
    QVERIFY(!identifyMotor(few, 15));
    // A current that turns the rotor the other way: no motor.
    StepResponse backwards = SyntheticStep{}.sampled();
    for (StepSample &s : backwards.samples)
        s.current = 1 - s.current;
    QVERIFY(!identifyMotor(backwards, 15));
    QVERIFY(!identifyMotor(StepResponse{}, 15));
}

QTEST_GUILESS_MAIN(TestIdentification)
#include "tst_identification.moc"
