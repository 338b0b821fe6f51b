// From a measured run to the next: the target test, the correction on loops whose gain
// units or plant differ from what the rule assumed, the bounds, and the safety verdict
// on responses whose crossings and overshoot are known in closed form.
#include "IdealLoop.h"
#include "tuning/GainCorrection.h"

#include <QTest>
#include <cmath>
#include <functional>

namespace {

constexpr double Pi = 3.14159265358979323846;

StepFigures figures(std::optional<double> riseMs, double overshootPercent)
{
    StepFigures f;
    f.riseMs = riseMs;
    f.overshootPercent = overshootPercent;
    return f;
}

// A response y(t) of a step from 0 to 1000 rpm sampled every ms for holdMs.
StepResponse sampled(const std::function<double(double)> &y, double holdMs = 1000)
{
    StepResponse r;
    r.fromRpm = 0;
    r.toRpm = 1000;
    r.holdMs = holdMs;
    for (double t = 0; t <= holdMs; t += 1)
        r.samples.push_back({t, 1000, 1000 * y(t), 0});
    return r;
}

} // namespace

class TestGainCorrection : public QObject {
    Q_OBJECT
private slots:
    void targetMet_data();
    void targetMet();
    void correctionFromMeasurement_data();
    void correctionFromMeasurement();
    void correctionWithoutARise();
    void nextGainsAreBounded();
    void crossingsOfARingingLoop_data();
    void crossingsOfARingingLoop();
    void verdict_data();
    void verdict();
};

void TestGainCorrection::targetMet_data()
{
    QTest::addColumn<double>("riseMs"); // < 0: never reached 90 %
    QTest::addColumn<double>("overshoot");
    QTest::addColumn<bool>("met");
    // Target 100 ms, 5 %.
    QTest::newRow("on target") << 100.0 << 3.0 << true;
    QTest::newRow("20 % fast") << 80.0 << 3.0 << true;
    QTest::newRow("20 % slow") << 120.0 << 5.0 << true;
    QTest::newRow("too fast") << 79.0 << 3.0 << false;
    QTest::newRow("too slow") << 121.0 << 3.0 << false;
    QTest::newRow("over the ceiling") << 100.0 << 5.1 << false;
    QTest::newRow("never reached 90 %") << -1.0 << 0.0 << false;
}

void TestGainCorrection::targetMet()
{
    QFETCH(double, riseMs);
    QFETCH(double, overshoot);
    QFETCH(bool, met);
    const auto f = figures(riseMs < 0 ? std::nullopt : std::optional<double>(riseMs), overshoot);
    QCOMPARE(::targetMet(f, {100, 5}), met);
}

void TestGainCorrection::correctionFromMeasurement_data()
{
    QTest::addColumn<double>("vpUnit");  // what Vp 1 is worth on the drive
    QTest::addColumn<double>("viUnit");
    QTest::addColumn<double>("misread"); // identified a over the true one
    QTest::addColumn<double>("riseMs");
    QTest::addColumn<double>("ceiling");
    QTest::newRow("Vp unit twice the manual's") << 2.0 << 1.0 << 1.0 << 100.0 << 5.0;
    QTest::newRow("Vp unit half") << 0.5 << 1.0 << 1.0 << 100.0 << 5.0;
    QTest::newRow("Vp unit four times") << 4.0 << 1.0 << 1.0 << 100.0 << 5.0;
    QTest::newRow("Vi unit three times") << 1.0 << 3.0 << 1.0 << 50.0 << 10.0;
    QTest::newRow("both off, the other way") << 0.5 << 2.0 << 1.0 << 200.0 << 2.0;
    QTest::newRow("a identified 30 % high") << 1.0 << 1.0 << 1.3 << 100.0 << 5.0;
    QTest::newRow("a identified 40 % low, a lively target") << 1.0 << 1.0 << 0.6 << 30.0 << 25.0;
}

// The loop the rule assumes, with gain units other than the manual's or a misread
// motor: the designed gains miss, and one correction from what their run measured
// lands on the target, since the run's own overshoot and rise say what each unit
// bought.
void TestGainCorrection::correctionFromMeasurement()
{
    QFETCH(double, vpUnit);
    QFETCH(double, viUnit);
    QFETCH(double, misread);
    QFETCH(double, riseMs);
    QFETCH(double, ceiling);
    const double a = 2000;
    const IdealLoop drive{a, vpUnit, viUnit};
    const ResponseTarget target{riseMs, ceiling};
    const auto measure = [&](const ExactGains &g) {
        return *stepFigures(drive.step(g.vp, g.vi, 500, 700, 20 * riseMs, riseMs / 1000));
    };
    const ExactGains designed = designGains(a * misread, target);
    const StepFigures first = measure(designed);
    QVERIFY(!::targetMet(first, target) || (vpUnit == 1 && viUnit == 1));
    // Fed whole gains, as a run is.
    const SpeedGains ran{int(std::lround(designed.vp)), int(std::lround(designed.vi))};
    const StepFigures run = measure({double(ran.vp), double(ran.vi)});
    const ExactGains corrected = correctedGains(ran, run, target);
    const StepFigures second = measure(corrected);
    const QString text = QStringLiteral("first %1 ms %2 %, corrected %3 ms %4 %")
                             .arg(*first.riseMs).arg(first.overshootPercent).arg(*second.riseMs).arg(second.overshootPercent);
    QVERIFY2(std::abs(*second.riseMs / riseMs - 1) < 0.005, qPrintable(text));
    QVERIFY2(std::abs(second.overshootPercent - OvershootAim * ceiling) < 0.02, qPrintable(text));
}

void TestGainCorrection::correctionWithoutARise()
{
    // A run that never reached 90 %: twice the bandwidth at the same damping.
    const ExactGains next = correctedGains({300, 20}, figures(std::nullopt, 0), {100, 5});
    QCOMPARE(next.vp, 600.0);
    QCOMPARE(next.vi, 80.0);
}

void TestGainCorrection::nextGainsAreBounded()
{
    // A run ten times too slow asks a hundred times Vi: a quarter to four times of the
    // run's gains at most, whole.
    const SpeedGains ran{400, 30};
    const auto f = figures(1000, OvershootAim * 5);
    const ExactGains wanted = correctedGains(ran, f, {100, 5});
    QVERIFY(wanted.vi > 50 * ran.vi);
    const SpeedGains next = nextGains(ran, f, {100, 5});
    QVERIFY(next.vp >= 100 && next.vp <= 1600);
    QVERIFY(next.vi >= 8 && next.vi <= 120);
    QCOMPARE(next.vi, 120);
}

void TestGainCorrection::crossingsOfARingingLoop_data()
{
    QTest::addColumn<double>("damping");
    QTest::addColumn<double>("noise"); // share of the step, after the ringing has died
    for (const double z : {0.05, 0.1, 0.2, 0.3, 0.5, 0.9})
        QTest::newRow(QByteArray("ζ ") + QByteArray::number(z)) << z << 0.0;
    QTest::newRow("ζ 0.2, settled speed noisy by ±1.4 %") << 0.2 << 0.014;
}

// w/r = ωn² / (s² + 2ζωn·s + ωn²): its n-th extreme lies e^(-nπζ/β) beyond the setpoint,
// on alternate sides, so the speed passes from one side of the ±2 % band to the other
// as many times as the extremes beyond it: n < ln(50)·β/(πζ). Noise inside the band
// after the ringing does not count.
void TestGainCorrection::crossingsOfARingingLoop()
{
    QFETCH(double, damping);
    QFETCH(double, noise);
    const double beta = std::sqrt(1 - damping * damping);
    const double wn = 0.1; // rad/ms: the last extreme of ζ 0.05 (n = 24) at 750 ms
    const auto y = [&](double t) {
        const double ring = std::exp(-damping * wn * t) * (std::cos(beta * wn * t) + damping / beta * std::sin(beta * wn * t));
        const double jitter = std::abs(ring) < 0.005 ? noise * std::sin(1.7 * t) : 0; // within the band
        return 1 - ring + jitter;
    };
    const int expected = int(std::ceil(std::log(50.0) * beta / (Pi * damping))) - 1;
    QCOMPARE(setpointCrossings(sampled(y)), expected);
}

void TestGainCorrection::verdict_data()
{
    QTest::addColumn<double>("ceiling");
    QTest::addColumn<double>("overshoot"); // % of the first peak
    QTest::addColumn<int>("rings");        // how many half-periods the ringing lasts
    QTest::addColumn<int>("kind");
    const int safe = int(RunVerdict::Kind::Safe);
    const int high = int(RunVerdict::Kind::Overshoot);
    const int ringing = int(RunVerdict::Kind::Ringing);
    // The threshold is 3 times the ceiling, and 30 % at least.
    QTest::newRow("5 %: 29 % is no runaway") << 5.0 << 29.0 << 1 << safe;
    QTest::newRow("5 %: 31 % is") << 5.0 << 31.0 << 1 << high;
    QTest::newRow("15 %: 44 % is not") << 15.0 << 44.0 << 1 << safe;
    QTest::newRow("15 %: 46 % is") << 15.0 << 46.0 << 1 << high;
    QTest::newRow("four crossings") << 5.0 << 10.0 << 4 << safe;
    QTest::newRow("five crossings") << 5.0 << 10.0 << 5 << ringing;
    QTest::newRow("runaway and ringing: the overshoot says it") << 5.0 << 40.0 << 9 << high;
}

void TestGainCorrection::verdict()
{
    QFETCH(double, ceiling);
    QFETCH(double, overshoot);
    QFETCH(int, rings);
    QFETCH(int, kind);
    // A ramp to the setpoint in 50 ms, then a ringing of constant amplitude for `rings`
    // half-periods of 40 ms, then still.
    const auto y = [&](double t) {
        if (t < 50)
            return t / 50;
        const double phase = (t - 50) / 40 * Pi;
        return phase < rings * Pi ? 1 + overshoot / 100 * std::sin(phase) : 1.0;
    };
    const StepResponse response = sampled(y);
    const auto f = stepFigures(response);
    QVERIFY(f);
    QVERIFY(std::abs(f->overshootPercent - overshoot) < 0.01);
    const RunVerdict v = runVerdict(response, *f, {100, ceiling});
    QCOMPARE(v.crossings, rings);
    QCOMPARE(int(v.kind), kind);
    QCOMPARE(v.safe(), kind == int(RunVerdict::Kind::Safe));
}

QTEST_GUILESS_MAIN(TestGainCorrection)
#include "tst_gaincorrection.moc"
