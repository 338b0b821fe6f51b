// The step figures on responses whose figures are known in closed form, sampled
// densely, sparsely and with noise, stepping up and down.
#include "tuning/StepMetrics.h"

#include <QTest>
#include <cmath>
#include <functional>

namespace {

constexpr double Pi = 3.14159265358979323846;

// The unit step response of a first-order lag.
std::function<double(double)> firstOrder(double tauMs)
{
    return [tauMs](double t) { return 1 - std::exp(-t / tauMs); };
}

// The unit step response of s -> wn² / (s² + 2ζwn s + wn²), underdamped.
std::function<double(double)> secondOrder(double zeta, double wnPerMs)
{
    return [zeta, wnPerMs](double t) {
        const double root = std::sqrt(1 - zeta * zeta);
        const double wd = wnPerMs * root;
        return 1 - std::exp(-zeta * wnPerMs * t) * (std::cos(wd * t) + zeta / root * std::sin(wd * t));
    };
}

// The figures of a unit response found on a grid a thousand times finer than any
// sampling below: the first reaches of 10 % and 90 %, and the last exit from ±2 %.
struct Exact {
    std::optional<double> riseMs;
    std::optional<double> settlingMs;
};
Exact exactFigures(const std::function<double(double)> &y, double holdMs, double band = SettlingBand)
{
    constexpr double Step = 0.001;
    std::optional<double> low;
    std::optional<double> high;
    std::optional<double> settled = 0.0;
    for (double t = 0; t <= holdMs; t += Step) {
        const double v = y(t);
        if (!low && v >= RiseLow)
            low = t;
        if (!high && v >= RiseHigh)
            high = t;
        if (std::abs(v - 1) > band)
            settled = t + Step;
    }
    Exact exact;
    if (low && high)
        exact.riseMs = *high - *low;
    if (std::abs(y(holdMs) - 1) <= band)
        exact.settlingMs = settled;
    return exact;
}

// Repeatable noise, uniform in ±1.
double noiseAt(int i)
{
    quint32 x = quint32(i) * 2654435761u + 12345u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    return double(x % 20001u) / 10000.0 - 1;
}

StepResponse sampled(const std::function<double(double)> &y, double fromRpm, double toRpm, double holdMs,
                     double periodMs, double noise, double finalShare = 1)
{
    StepResponse response;
    response.fromRpm = fromRpm;
    response.toRpm = toRpm;
    response.holdMs = holdMs;
    const double step = toRpm - fromRpm;
    int i = 0;
    for (double t = 0; t <= holdMs + 1e-9; t += periodMs, ++i) {
        StepSample sample;
        sample.ms = t;
        sample.setpoint = toRpm;
        sample.actual = fromRpm + step * (finalShare * y(t) + noise * noiseAt(i));
        // The current the step draws: largest at the step, with the step's sign.
        sample.current = (step > 0 ? 1 : -1) * 8.0 * std::exp(-t / 30.0) + 0.5;
        response.samples.push_back(sample);
    }
    return response;
}

} // namespace

class TestStepMetrics : public QObject {
    Q_OBJECT
private slots:
    void closedForm_data();
    void closedForm();
    void steadyStateErrorAndCurrent();
    void notSettledWithinTheHold();
    void settledLateAfterAnExcursion();
    void degenerateResponses();
};

void TestStepMetrics::closedForm_data()
{
    QTest::addColumn<int>("order");          // 1: lag, 2: second order
    QTest::addColumn<double>("parameter");   // τ (ms) or ζ
    QTest::addColumn<double>("fromRpm");
    QTest::addColumn<double>("toRpm");
    QTest::addColumn<double>("periodMs");
    QTest::addColumn<double>("noise");       // share of the step

    // ωn of the second-order rows: 0.05 rad/ms, a loop settling within a few hundred ms.
    QTest::newRow("lag dense") << 1 << 40.0 << 0.0 << 1000.0 << 1.0 << 0.0;
    QTest::newRow("lag step down") << 1 << 40.0 << 1500.0 << -500.0 << 1.0 << 0.0;
    QTest::newRow("lag sparse") << 1 << 40.0 << 0.0 << 1000.0 << 15.0 << 0.0;
    QTest::newRow("lag period not dividing the hold") << 1 << 25.0 << 200.0 << 1200.0 << 3.7 << 0.0;
    QTest::newRow("lag noisy") << 1 << 40.0 << 0.0 << 1000.0 << 2.0 << 0.003;
    QTest::newRow("zeta 0.2") << 2 << 0.2 << 0.0 << 1000.0 << 1.0 << 0.0;
    QTest::newRow("zeta 0.5") << 2 << 0.5 << 0.0 << 1000.0 << 1.0 << 0.0;
    QTest::newRow("zeta 0.7 step down") << 2 << 0.7 << 1000.0 << 0.0 << 2.0 << 0.0;
    QTest::newRow("zeta 0.5 sparse") << 2 << 0.5 << 0.0 << 1000.0 << 10.0 << 0.0;
    QTest::newRow("zeta 0.3 noisy") << 2 << 0.3 << 0.0 << 1000.0 << 2.0 << 0.003;
}

void TestStepMetrics::closedForm()
{
    QFETCH(int, order);
    QFETCH(double, parameter);
    QFETCH(double, fromRpm);
    QFETCH(double, toRpm);
    QFETCH(double, periodMs);
    QFETCH(double, noise);
    constexpr double HoldMs = 1000;
    constexpr double WnPerMs = 0.05;
    const auto y = order == 1 ? firstOrder(parameter) : secondOrder(parameter, WnPerMs);
    const auto figures = stepFigures(sampled(y, fromRpm, toRpm, HoldMs, periodMs, noise));
    QVERIFY(figures);

    QCOMPARE_LE(std::abs(figures->resolutionMs - periodMs), 1e-6);
    QCOMPARE_LE(std::abs(figures->samplesPerSecond - 1000 / periodMs), 1e-6);

    const Exact exact = exactFigures(y, HoldMs);
    if (order == 1) {
        // The lag's own figures: τ ln 9 and τ ln 50, and nothing beyond the setpoint.
        QCOMPARE_LE(std::abs(*exact.riseMs - parameter * std::log(9.0)), 0.01);
        QCOMPARE_LE(std::abs(*exact.settlingMs - parameter * std::log(50.0)), 0.01);
    }
    QVERIFY(figures->riseMs);
    QCOMPARE_LE(std::abs(*figures->riseMs - *exact.riseMs), periodMs + 1e-6);
    QVERIFY(figures->settlingMs);
    // Noise of ±n moves the band's edge for the response by as much: the settling
    // time lies between those of the bands ±(2 % + n) and ±(2 % - n), give or take a
    // sample period. Without noise, within one period of the exact one.
    const Exact wide = exactFigures(y, HoldMs, SettlingBand + noise);
    const Exact narrow = exactFigures(y, HoldMs, SettlingBand - noise);
    QCOMPARE_GE(*figures->settlingMs, *wide.settlingMs - periodMs - 1e-6);
    QCOMPARE_LE(*figures->settlingMs, *narrow.settlingMs + periodMs + 1e-6);

    const double overshoot = order == 1 ? 0.0 : 100 * std::exp(-parameter * Pi / std::sqrt(1 - parameter * parameter));
    // A sample falls within half a period of the peak, where the response is flat to
    // first order: its shortfall is at most ½·|y''|·(P/2)² ≤ ½·wn²·(P/2)², plus noise.
    const double overshootTolerance = 100 * (0.5 * WnPerMs * WnPerMs * periodMs * periodMs / 4 + noise) + 1e-6;
    QCOMPARE_LE(std::abs(figures->overshootPercent - overshoot), overshootTolerance);
}

void TestStepMetrics::steadyStateErrorAndCurrent()
{
    // A loop that settles 3 % short of its setpoint, upward and downward.
    const auto up = stepFigures(sampled(firstOrder(20), 0, 1000, 1000, 1, 0, 0.97));
    QVERIFY(up);
    QVERIFY(up->steadyStateErrorRpm);
    QCOMPARE_LE(std::abs(*up->steadyStateErrorRpm - 30), 0.01);
    QVERIFY(!up->settlingMs); // 3 % away is outside ±2 %
    QVERIFY(up->riseMs);
    const auto down = stepFigures(sampled(firstOrder(20), 1000, 0, 1000, 1, 0, 0.97));
    QVERIFY(down);
    QVERIFY(down->steadyStateErrorRpm);
    QCOMPARE_LE(std::abs(*down->steadyStateErrorRpm + 30), 0.01);
    // The peak current is the largest magnitude, whatever its sign.
    QCOMPARE_LE(std::abs(up->peakCurrentA - 8.5), 1e-9);
    QCOMPARE_LE(std::abs(down->peakCurrentA - 7.5), 1e-9);

    // Only the last fifth of the hold counts: an error earlier does not.
    StepResponse late = sampled(firstOrder(20), 0, 1000, 1000, 1, 0);
    for (StepSample &sample : late.samples)
        if (sample.ms >= 300 && sample.ms < 790)
            sample.actual = 500;
    const auto lateFigures = stepFigures(late);
    QVERIFY(lateFigures);
    QVERIFY(lateFigures->steadyStateErrorRpm);
    QCOMPARE_LE(std::abs(*lateFigures->steadyStateErrorRpm), 0.01);

    // A mean needs samples: five in the last fifth give one, four none (a line too
    // slow for the hold), however well the speed held.
    for (const auto &[periodMs, hasError] : {std::pair{50.0, true}, std::pair{51.0, false}}) {
        const StepResponse sparse = sampled(firstOrder(20), 0, 1000, 1000, periodMs, 0);
        const auto figures = stepFigures(sparse);
        QVERIFY(figures);
        QCOMPARE(figures->steadyStateErrorRpm.has_value(), hasError);
    }
}

void TestStepMetrics::notSettledWithinTheHold()
{
    // τ of half the hold: 86 % at its end, so neither 90 % nor the band is reached.
    const auto figures = stepFigures(sampled(firstOrder(500), 0, 1000, 1000, 5, 0));
    QVERIFY(figures);
    QVERIFY(!figures->riseMs);
    QVERIFY(!figures->settlingMs);
    QCOMPARE(figures->overshootPercent, 0.0);
    // 1000 rpm times the mean of exp(-t/500) over 800..1000 ms.
    QVERIFY(figures->steadyStateErrorRpm);
    QCOMPARE_LE(std::abs(*figures->steadyStateErrorRpm - 2500 * (std::exp(-1.6) - std::exp(-2.0))), 0.5);
}

void TestStepMetrics::settledLateAfterAnExcursion()
{
    // Settled early, then knocked out of the band by a load: the settling time is the
    // return into the band, not the first entry.
    StepResponse response = sampled(firstOrder(20), 0, 1000, 1000, 1, 0);
    for (StepSample &sample : response.samples)
        if (sample.ms >= 500 && sample.ms <= 600)
            sample.actual = 950;
    const auto figures = stepFigures(response);
    QVERIFY(figures);
    QVERIFY(figures->settlingMs);
    QVERIFY(*figures->settlingMs > 600 && *figures->settlingMs <= 601);
}

void TestStepMetrics::degenerateResponses()
{
    StepResponse none;
    none.fromRpm = 0;
    none.toRpm = 1000;
    none.holdMs = 1000;
    QVERIFY(!stepFigures(none));
    none.samples.push_back({0, 1000, 0, 0});
    QVERIFY(!stepFigures(none)); // one sample gives no period
    StepResponse flat = sampled(firstOrder(20), 500, 500, 1000, 1, 0);
    QVERIFY(!stepFigures(flat)); // no step to measure against
}

QTEST_GUILESS_MAIN(TestStepMetrics)
#include "tst_stepmetrics.moc"
