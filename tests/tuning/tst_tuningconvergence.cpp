// The tuning's arithmetic closed around the simulated drive, stepped in its own process
// (no line): identify from a step with the drive's present gains, design, prove by a
// step, correct from what was measured, until the target is met. Drives whose Vp unit
// is not the manual's, at four inertias, with and without load, from the factory gains
// and from gains four times too high: met within the runs allowed, and in few.
#include "DriveModel.h"
#include "tuning/GainCorrection.h"
#include "tuning/Identification.h"

#include <QTest>
#include <cmath>

namespace {

constexpr double CountsPerRpm = 200.0 / 3;
constexpr int MaxRuns = 8;      // the tuning's default
constexpr double WorkingRpm = 500;
constexpr double StepRpm = 200;

// The simulated drive as the step test sees it over a fast line: ramps at 0, samples
// of speed and current every 2..3 ms.
class Bench {
public:
    Bench(const DriveDynamics &dynamics, quint32 seed)
        : model_(QString(), seed, dynamics)
        , random_(seed)
    {
        model_.writeRegister(RegAccelTime, 0);
        model_.writeRegister(RegDecelTime, 0);
    }

    // A run: the gains written, steady at the working point, the step, its hold, back.
    StepResponse run(const SpeedGains &gains, double step, double holdMs)
    {
        model_.writeRegister(RegSpeedGain, quint16(gains.vp));
        model_.writeRegister(RegSpeedIntegral, quint16(gains.vi));
        setRpm(WorkingRpm);
        model_.advance(2.0);
        setRpm(WorkingRpm + step);
        StepResponse r;
        r.fromRpm = WorkingRpm;
        r.toRpm = WorkingRpm + step;
        r.holdMs = holdMs;
        for (double t = 0; t <= holdMs;) {
            const auto count = qint32(quint32(model_.word(RegSpeedActual)) | quint32(model_.word(RegSpeedActual + 1)) << 16);
            r.samples.push_back({t, r.toRpm, count / CountsPerRpm, qint16(model_.word(RegFeedbackCurrent)) / 100.0});
            const double dt = 2 + nextUniform();
            model_.advance(dt / 1000);
            t += dt;
        }
        setRpm(WorkingRpm);
        model_.advance(1.0);
        return r;
    }
    double peakAmps() const { return model_.word(RegPeakCurrent) / 100.0; }

private:
    void setRpm(double rpm)
    {
        const auto count = quint32(qint32(std::lround(rpm * CountsPerRpm)));
        model_.writeRegisters(RegInternalSpeed, {quint16(count & 0xFFFF), quint16(count >> 16)});
    }
    double nextUniform()
    {
        random_ ^= random_ << 13;
        random_ ^= random_ >> 17;
        random_ ^= random_ << 5;
        return (random_ % 100000u) / 100000.0;
    }

    DriveModel model_;
    quint32 random_;
};

struct Tuning {
    int runs = 0;
    bool met = false;
    QString stop;              // why it stopped without meeting the target
    double identified = 0;     // a, rpm/s per A
    bool identifiedFromStep = false;
    double identificationRiseMs = 0; // of the step it was identified from
    StepFigures last;
    SpeedGains gains;
};

// What the tuning does: identify (halving a step that sat at the limit, up to twice),
// design, prove, correct.
Tuning tune(Bench &bench, SpeedGains start, const ResponseTarget &target)
{
    Tuning t;
    const double holdMs = std::max(1000.0, 10 * target.riseMs);
    std::optional<MotorIdentification> id;
    double step = StepRpm;
    for (int attempt = 0; attempt < 3; ++attempt, step /= 2) {
        ++t.runs;
        const StepResponse response = bench.run(start, step, holdMs);
        id = identifyMotor(response, bench.peakAmps());
        if (const auto figures = stepFigures(response))
            t.identificationRiseMs = figures->riseMs.value_or(0);
        if (!id || !id->saturated())
            break;
    }
    if (!id || id->saturated()) {
        t.stop = QStringLiteral("no identification");
        return t;
    }
    t.identified = id->accelerationPerAmpere;
    t.identifiedFromStep = id->fromStep;
    SpeedGains gains = boundedGains(designGains(id->accelerationPerAmpere, target), start);
    while (t.runs < MaxRuns) {
        ++t.runs;
        const StepResponse response = bench.run(gains, StepRpm, holdMs);
        const auto figures = stepFigures(response);
        if (!figures) {
            t.stop = QStringLiteral("no figures");
            return t;
        }
        t.last = *figures;
        t.gains = gains;
        const RunVerdict verdict = runVerdict(response, *figures, target);
        if (!verdict.safe()) {
            t.stop = QStringLiteral("unsafe: %1 %, %2 crossings").arg(verdict.overshootPercent).arg(verdict.crossings);
            return t;
        }
        if (targetMet(*figures, target)) {
            t.met = true;
            return t;
        }
        gains = nextGains(gains, *figures, target);
    }
    t.stop = QStringLiteral("runs used up");
    return t;
}

} // namespace

class TestTuningConvergence : public QObject {
    Q_OBJECT
private slots:
    void convergesFromMeasurement_data();
    void convergesFromMeasurement();
};

void TestTuningConvergence::convergesFromMeasurement_data()
{
    QTest::addColumn<double>("vpUnit");
    QTest::newRow("Vp unit as the manual says") << 1.0;
    QTest::newRow("Vp unit twice the manual's") << 2.0;
    QTest::newRow("Vp unit half") << 0.5;
    QTest::newRow("Vp unit four times") << 4.0;
}

void TestTuningConvergence::convergesFromMeasurement()
{
    QFETCH(double, vpUnit);
    const ResponseTarget target{100, 5}; // the tuning's defaults
    int total = 0, cases = 0;
    qInfo("inertia load start      runs  a (model)  a (found)  (rise ms)  Vp/Vi         rise ms  overshoot %%");
    for (const double inertia : {1.0, 4.0, 10.0, 40.0}) {
        for (const double load : {0.0, 0.5}) {
            for (const bool tooHigh : {false, true}) {
                DriveDynamics dynamics;
                dynamics.inertiaFactor = inertia;
                dynamics.loadAmps = load;
                dynamics.vpUnitScale = vpUnit;
                const double a = DriveModel::accelerationPerAmpere(dynamics);
                // Four times the gains that meet the target on this drive.
                const ExactGains right = designGains(a, target);
                const SpeedGains start = tooHigh ? boundedGains({4 * right.vp / vpUnit, 4 * right.vi}) : SpeedGains{800, 40};
                Bench bench(dynamics, quint32(1 + cases));
                const Tuning t = tune(bench, start, target);
                qInfo("%7g %4g %-9s %4d %10.0f %10.0f %9.1f  %5d/%-6d %8.1f %8.1f %s", inertia, load,
                      tooHigh ? "4x high" : "factory", t.runs, a, t.identified, t.identificationRiseMs, t.gains.vp, t.gains.vi,
                      t.last.riseMs.value_or(-1), t.last.overshootPercent, qPrintable(t.stop));
                QVERIFY2(t.met, qPrintable(t.stop));
                QVERIFY(t.runs <= MaxRuns);
                // Identified from the step on, the constant is the model's within 5 %, when
                // the step rose over some ten samples: a faster one leaves the current's
                // jump and the speed's lag too coarsely placed (see Identification.h).
                if (t.identifiedFromStep && t.identificationRiseMs >= 25)
                    QVERIFY2(std::abs(t.identified / a - 1) < 0.05, qPrintable(QString::number(t.identified)));
                total += t.runs;
                ++cases;
            }
        }
    }
    const double average = double(total) / cases;
    qInfo("runs on average: %.2f", average);
    QVERIFY2(average <= 4, qPrintable(QString::number(average)));
}

QTEST_GUILESS_MAIN(TestTuningConvergence)
#include "tst_tuningconvergence.moc"
