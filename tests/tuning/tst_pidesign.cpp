// The PI rule for an integrator plant: its closed-form step response against the loop
// integrated finely, the gains it designs measured on that loop against the target,
// and the bounds on whole gains.
#include "IdealLoop.h"
#include "tuning/PiDesign.h"

#include <QTest>
#include <cmath>

namespace {

// Gains (unrounded, drive units) that give the ideal loop this ζ and ωn (rad/s).
ExactGains gainsFor(double a, double damping, double natural)
{
    return {2 * damping * natural / a / AmperesPerRpmPerVp, natural * natural / a / AmperesPerSecondPerRpmPerVi};
}

} // namespace

class TestPiDesign : public QObject {
    Q_OBJECT
private slots:
    void closedFormIsTheLoop_data();
    void closedFormIsTheLoop();
    void overshootAndDampingInvert();
    void designMeetsItsTarget_data();
    void designMeetsItsTarget();
    void boundedGains_data();
    void boundedGains();
};

void TestPiDesign::closedFormIsTheLoop_data()
{
    QTest::addColumn<double>("damping");
    for (const double z : {0.4, 0.7, 1 - 1e-7, 1.0, 1 + 1e-7, 1.5, 3.0, 6.0})
        QTest::newRow(QByteArray::number(z, 'g', 8).constData()) << z;
}

// The response, its peak and its rise from the closed form are those of the loop
// integrated step by step (ωn = 10 rad/s, sampled every 0.1 ms), on both sides of
// critical damping and at it.
void TestPiDesign::closedFormIsTheLoop()
{
    QFETCH(double, damping);
    constexpr double Natural = 10;
    const double a = 1000;
    const ExactGains g = gainsFor(a, damping, Natural);
    const StepResponse loop = IdealLoop{a}.step(g.vp, g.vi, 0, 1, 3000);
    double worst = 0, peak = 0;
    for (const StepSample &s : loop.samples) {
        worst = std::max(worst, std::abs(s.actual - piStepResponse(damping, Natural * s.ms / 1000)));
        peak = std::max(peak, s.actual);
    }
    QVERIFY2(worst < 1e-7, qPrintable(QString::number(worst)));
    // A sample falls within 0.05 ms of the peak, where the response is flat.
    QVERIFY(std::abs(100 * (peak - 1) - piOvershootPercent(damping)) < 1e-4);
    const auto figures = stepFigures(loop);
    QVERIFY(figures && figures->riseMs);
    QVERIFY(std::abs(*figures->riseMs * Natural / 1000 - piNormalisedRise(damping)) < 1e-4);
}

void TestPiDesign::overshootAndDampingInvert()
{
    // Critically damped, the zero lifts the response to 1 + e^-2 at ωn·t = 2.
    QVERIFY(std::abs(piOvershootPercent(1) - 100 * std::exp(-2.0)) < 1e-9);
    for (const double percent : {1.0, 4.8, 13.0, 30.0})
        QVERIFY(std::abs(piOvershootPercent(dampingForOvershoot(percent)) - percent) < 1e-9);
    // What no damping within the range gives is given the nearest one.
    QCOMPARE(dampingForOvershoot(0), MaxDamping);
    QCOMPARE(dampingForOvershoot(60), MinDamping);
}

void TestPiDesign::designMeetsItsTarget_data()
{
    QTest::addColumn<double>("a"); // rpm/s per A
    QTest::addColumn<double>("riseMs");
    QTest::addColumn<double>("ceiling");
    QTest::newRow("the bench's rotor, the defaults") << 9549.3 << 100.0 << 5.0;
    QTest::newRow("forty times heavier") << 238.7 << 100.0 << 5.0;
    QTest::newRow("fast and lively") << 9549.3 << 20.0 << 25.0;
    QTest::newRow("slow and firm") << 2000.0 << 500.0 << 2.0;
    QTest::newRow("a ceiling of 0: the firmest the rule goes") << 9549.3 << 100.0 << 0.0;
    QTest::newRow("light rotor") << 50000.0 << 50.0 << 10.0;
}

// The gains in the drive's units (Vp 1 = 1/160 A per 1000 rpm, Vi 1 = 1 A/s per 1000
// rpm), on the loop integrated in rpm and A: the rise is the target's, the overshoot
// the share of the ceiling the rule aims at.
void TestPiDesign::designMeetsItsTarget()
{
    QFETCH(double, a);
    QFETCH(double, riseMs);
    QFETCH(double, ceiling);
    const ExactGains g = designGains(a, {riseMs, ceiling});
    const auto figures = stepFigures(IdealLoop{a}.step(g.vp, g.vi, 500, 700, 20 * riseMs, riseMs / 1000));
    QVERIFY(figures && figures->riseMs);
    const double aimed = std::max(OvershootAim * ceiling, piOvershootPercent(MaxDamping));
    const QString text = QStringLiteral("Vp %1 Vi %2: rise %3 ms, overshoot %4 %")
                             .arg(g.vp).arg(g.vi).arg(*figures->riseMs).arg(figures->overshootPercent);
    QVERIFY2(std::abs(*figures->riseMs / riseMs - 1) < 0.002, qPrintable(text));
    QVERIFY2(std::abs(figures->overshootPercent - aimed) < 0.01, qPrintable(text));
}

void TestPiDesign::boundedGains_data()
{
    QTest::addColumn<double>("vp");
    QTest::addColumn<double>("vi");
    QTest::addColumn<int>("previousVp"); // -1: no previous run
    QTest::addColumn<int>("previousVi");
    QTest::addColumn<int>("expectedVp");
    QTest::addColumn<int>("expectedVi");
    QTest::newRow("rounded") << 327.4 << 3.5 << -1 << -1 << 327 << 4;
    QTest::newRow("no number or none: the least, each") << std::nan("") << 0.0 << -1 << -1 << 1 << 1;
    QTest::newRow("within the bounds: as asked") << 1000.0 << 100.0 << 800 << 40 << 1000 << 100;
    // Vp would go 8 times, Vi 16 times (ωn 4 times): held back to ωn twice, Vp and Vi
    // 4 times each.
    QTest::newRow("too fast a rise: both held back together") << 6400.0 << 640.0 << 800 << 40 << 3200 << 160;
    QTest::newRow("too fast a fall: both held back together") << 100.0 << 0.625 << 800 << 40 << 400 << 10;
    // Vp wants 36 times, Vi 3: no scale fits both; Vp sets the bandwidth (4 times),
    // Vi follows as far as its quarter.
    QTest::newRow("no scale fits both: Vp leads") << 28800.0 << 127.0 << 800 << 40 << 3200 << 10;
    // 65535 over 10⁶: Vi by that squared.
    QTest::newRow("16 bits at most, the damping kept") << 1e6 << 70000.0 << -1 << -1 << 65535 << 301;
    // A Vi of 0.25 would be 0: 1 instead, ωn doubled, Vp with it.
    QTest::newRow("a Vi under 1: faster, not livelier") << 50.0 << 0.25 << -1 << -1 << 100 << 1;
    // 801 / 4 = 200.25: Vp may fall to 201, not 200; Vi follows to its own bound.
    QTest::newRow("a quarter of an odd gain rounds inward") << 150.0 << 100.0 << 801 << 41 << 201 << 164;
    QTest::newRow("a previous 0 counts as 1") << 10.0 << 10.0 << 0 << 0 << 4 << 2;
    QTest::newRow("near the top") << 70000.0 << 65535.0 << 60000 << 60000 << 65535 << 57441;
}

void TestPiDesign::boundedGains()
{
    QFETCH(double, vp);
    QFETCH(double, vi);
    QFETCH(int, previousVp);
    QFETCH(int, previousVi);
    QFETCH(int, expectedVp);
    QFETCH(int, expectedVi);
    const std::optional<SpeedGains> previous =
        previousVp < 0 ? std::nullopt : std::optional<SpeedGains>(SpeedGains{previousVp, previousVi});
    const SpeedGains bounded = ::boundedGains({vp, vi}, previous);
    QCOMPARE(bounded.vp, expectedVp);
    QCOMPARE(bounded.vi, expectedVi);
}

QTEST_GUILESS_MAIN(TestPiDesign)
#include "tst_pidesign.moc"
