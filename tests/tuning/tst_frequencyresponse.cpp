// The frequency response from unevenly sampled sines whose gain and phase are known:
// clean, noisy, distorted, with a lost stretch; the skip rules; a first-order lag swept
// from its step-free start, whose -3 dB and -45° lie at 1/(2πτ).
#include "tuning/FrequencyResponse.h"

#include <QTest>
#include <cmath>
#include <complex>
#include <functional>

namespace {

constexpr double Pi = 3.14159265358979323846;

// Repeatable uniform numbers in [0, 1).
struct Uniform {
    quint32 state = 88172645u;
    double next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (state % 1000000u) / 1e6;
    }
};

// Samples at times from `interval` (which may look at the time), of a command and a
// response given as functions of time, from `from` to `to` seconds.
std::vector<SineSample> sample(const std::function<double(double)> &command, const std::function<double(double)> &actual,
                               double from, double to, const std::function<double(double)> &interval)
{
    std::vector<SineSample> s;
    for (double t = from; t <= to; t += interval(t))
        s.push_back({t, command(t), actual(t)});
    return s;
}

std::function<double(double)> uneven(double lowMs, double highMs)
{
    auto u = std::make_shared<Uniform>();
    return [u, lowMs, highMs](double) { return (lowMs + (highMs - lowMs) * u->next()) / 1000; };
}

} // namespace

class TestFrequencyResponse : public QObject {
    Q_OBJECT
private slots:
    void logSpaced();
    void knownSines_data();
    void knownSines();
    void noiseLowersTheCoherenceByItsShare();
    void skipped();
    void firstOrderLag();
    void bandwidthOutOfRange();
    void spoiledPointsDoNotCount();
    void phasesUnwrapped();
};

void TestFrequencyResponse::logSpaced()
{
    const std::vector<double> hz = logSpacedFrequencies(0.5, 50, 12);
    QCOMPARE(hz.size(), std::size_t(12));
    QCOMPARE(hz.front(), 0.5);
    QVERIFY(std::abs(hz.back() / 50 - 1) < 1e-12);
    for (std::size_t i = 1; i + 1 < hz.size(); ++i)
        QVERIFY(std::abs(hz[i] / hz[i - 1] - hz[i + 1] / hz[i]) < 1e-12);
    QCOMPARE(logSpacedFrequencies(2, 20, 1), std::vector<double>{2});
    QVERIFY(logSpacedFrequencies(0, 20, 5).empty());
}

void TestFrequencyResponse::knownSines_data()
{
    QTest::addColumn<double>("hz");
    QTest::addColumn<double>("gainDb");
    QTest::addColumn<double>("phaseDeg");
    QTest::addColumn<int>("kind"); // 0 clean, 1 a lost stretch, 2 distorted and sampled unevenly in step with it
    for (int kind = 0; kind < 3; ++kind) {
        const QByteArray k = kind == 0 ? "clean" : kind == 1 ? "a lost stretch" : "third harmonic, clustered samples";
        QTest::newRow(k + ", 2 Hz, -30°") << 2.0 << 0.0 << -30.0 << kind;
        QTest::newRow(k + ", 11 Hz, -6 dB, -135°") << 11.0 << -6.0 << -135.0 << kind;
        if (kind != 2) // its harmonic, 111 Hz, is past what samples 1.5..4.5 ms apart resolve
            QTest::newRow(k + ", 37 Hz, +3 dB, 170°") << 37.0 << 3.0 << 170.0 << kind;
        QTest::newRow(k + ", 0.7 Hz, -20 dB, -179°") << 0.7 << -20.0 << -179.0 << kind;
    }
}

// command 1000 + 50·sin ωt, response 800 + g·50·sin(ωt + φ), sampled every 1.5..4 ms
// for 4.6 periods (at least 1.2 s): the whole periods count, the rest does not (it
// carries a disturbance here). A lost stretch of a third of the span changes nothing
// for a pure sine. A third harmonic of a fifth of the fundamental, sampled three times
// more densely in every other quarter period (where the harmonic beats with the
// fundamental), would pull a fit that counted samples by 0.2 dB and 5°; weighted by the
// time each stands for, it does not.
void TestFrequencyResponse::knownSines()
{
    QFETCH(double, hz);
    QFETCH(double, gainDb);
    QFETCH(double, phaseDeg);
    QFETCH(int, kind);
    const double w = 2 * Pi * hz;
    const double g = std::pow(10, gainDb / 20);
    const double span = std::max(4.6 / hz, 1.2);
    const double whole = std::floor(span * hz) / hz;
    const double t0 = 3.217; // the samples' clock has its own origin
    const auto command = [&](double t) { return 1000 + 50 * std::sin(w * (t - t0)); };
    const auto actual = [&](double t) {
        const double phase = w * (t - t0) + phaseDeg * Pi / 180;
        const double harmonic = kind == 2 ? 0.2 * g * 50 * std::sin(3 * phase) : 0;
        const double after = t - t0 > whole + 1e-3 ? 300 : 0; // beyond the whole periods
        return 800 + g * 50 * std::sin(phase) + harmonic + after;
    };
    auto interval = uneven(1.5, 4);
    if (kind == 2)
        interval = [&, base = uneven(0.5, 1.5)](double t) {
            const double dense = base(t);
            return std::sin(2 * (w * (t - t0) + phaseDeg * Pi / 180)) > 0 ? dense : 3 * dense;
        };
    std::vector<SineSample> samples = sample(command, actual, t0, t0 + span, interval);
    if (kind == 1)
        samples.erase(std::remove_if(samples.begin(), samples.end(),
                                     [&](const SineSample &s) { return s.seconds - t0 > 0.3 * span && s.seconds - t0 < 0.63 * span; }),
                      samples.end());
    const FrequencyPoint p = correlateAt(samples, hz);
    QCOMPARE(int(p.status), int(FrequencyPoint::Status::Measured));
    QCOMPARE(p.periods, int(std::floor(span * hz + 1e-9)));
    const QString text = QStringLiteral("%1 dB %2°, coherence %3").arg(p.gainDb).arg(p.phaseDeg).arg(p.coherence);
    const double gainTolerance = kind == 2 ? 0.02 : 1e-6;
    const double phaseTolerance = kind == 2 ? 0.2 : 1e-5;
    QVERIFY2(std::abs(p.gainDb - gainDb) < gainTolerance, qPrintable(text));
    QVERIFY2(std::abs(std::remainder(p.phaseDeg - phaseDeg, 360.0)) < phaseTolerance, qPrintable(text));
    // The harmonic holds 0.04 of the fundamental's power: the fundamental explains 1/1.04.
    const double coherence = kind == 2 ? 1 / 1.04 : 1;
    QVERIFY2(std::abs(p.coherence - coherence) < (kind == 2 ? 0.005 : 1e-9), qPrintable(text));
}

// Noise of variance σ² on the response: the fundamental (power g²A²/2) explains
// g²A²/2 / (g²A²/2 + σ²) of its variance; the gain and phase stay within the noise's
// reach over some thousand samples.
void TestFrequencyResponse::noiseLowersTheCoherenceByItsShare()
{
    const double hz = 5, w = 2 * Pi * hz;
    Uniform u;
    const double noise = 20; // ± rpm, uniform: σ² = noise²/3
    const auto actual = [&](double t) { return 0.5 * 50 * std::sin(w * t - 1) + noise * (2 * u.next() - 1); };
    const auto samples = sample([&](double t) { return 50 * std::sin(w * t); }, actual, 0, 4, uneven(1, 3));
    const FrequencyPoint p = correlateAt(samples, hz);
    QCOMPARE(int(p.status), int(FrequencyPoint::Status::Measured));
    const double signal = 25.0 * 25.0 / 2;
    const double expected = signal / (signal + noise * noise / 3);
    QVERIFY2(std::abs(p.coherence - expected) < 0.03, qPrintable(QString::number(p.coherence)));
    QVERIFY(p.coherence < MinCoherence); // a point this noisy is drawn hollow
    QVERIFY(std::abs(p.gainDb - 20 * std::log10(0.5)) < 0.3);
    QVERIFY(std::abs(p.phaseDeg + 180 / Pi) < 2);
}

void TestFrequencyResponse::skipped()
{
    const auto sine = [](double hz) { return [hz](double t) { return std::sin(2 * Pi * hz * t); }; };
    // 2 ms apart: 500 samples a second, so 100 Hz at most.
    const auto every2ms = [](double) { return 0.002; };
    QCOMPARE(int(correlateAt(sample(sine(99), sine(99), 0, 1, every2ms), 99).status), int(FrequencyPoint::Status::Measured));
    const FrequencyPoint tooFast = correlateAt(sample(sine(101), sine(101), 0, 1, every2ms), 101);
    QCOMPARE(int(tooFast.status), int(FrequencyPoint::Status::AboveSampleRate));
    QVERIFY(std::abs(tooFast.sampleRate - 500) < 1);
    // Less than a period.
    QCOMPARE(int(correlateAt(sample(sine(1), sine(1), 0, 0.9, every2ms), 1).status), int(FrequencyPoint::Status::TooShort));
    QCOMPARE(int(correlateAt({}, 1).status), int(FrequencyPoint::Status::TooShort));
    // A command that did not move.
    QCOMPARE(int(correlateAt(sample([](double) { return 1000.0; }, sine(5), 0, 1, every2ms), 5).status),
             int(FrequencyPoint::Status::NoCommand));
}

// τẏ + y = u with u = A·sin ωt from rest: y = A·G·(sin(ωt + φ) - sin φ·e^(-t/τ)),
// G = 1/√(1 + ω²τ²), φ = -atan ωτ. Each point settles two periods, measures four and
// at least one second, sampled every 1..4 ms (about 400 a second: up to 80 Hz).
void TestFrequencyResponse::firstOrderLag()
{
    const double corner = 8; // Hz
    const double tau = 1 / (2 * Pi * corner);
    std::vector<FrequencyPoint> points;
    for (const double hz : logSpacedFrequencies(0.5, 50, 12)) {
        const double w = 2 * Pi * hz;
        const double gain = 1 / std::sqrt(1 + w * w * tau * tau);
        const double phase = -std::atan(w * tau);
        const auto command = [&](double t) { return 1000 + 50 * std::sin(w * t); };
        const auto actual = [&](double t) {
            return 1000 + 50 * gain * (std::sin(w * t + phase) - std::sin(phase) * std::exp(-t / tau));
        };
        const double settle = 2 / hz;
        auto samples = sample(command, actual, 0, settle + std::max(4 / hz, 1.0), uneven(1, 4));
        samples.erase(samples.begin(), std::find_if(samples.begin(), samples.end(),
                                                    [&](const SineSample &s) { return s.seconds >= settle; }));
        FrequencyPoint p = correlateAt(samples, hz);
        QCOMPARE(int(p.status), int(FrequencyPoint::Status::Measured));
        // What is left of the start after two periods: e^(-2/(f·τ)), at most e^(-2π·... ) small.
        QVERIFY2(std::abs(p.gainDb - 20 * std::log10(gain)) < 0.01, qPrintable(QString::number(hz)));
        QVERIFY2(std::abs(p.phaseDeg - phase * 180 / Pi) < 0.1, qPrintable(QString::number(hz)));
        points.push_back(p);
    }
    unwrapPhases(points);
    const Bandwidth b = bandwidthOf(points);
    QCOMPARE(int(b.kind), int(Bandwidth::Kind::Found));
    // Straight lines between log-spaced points 1.5 times apart bend the curve a little.
    QVERIFY2(std::abs(b.hz / corner - 1) < 0.05, qPrintable(QString::number(b.hz)));
    const auto at45 = frequencyWhere(points, ResponseQuantity::PhaseDeg, -45);
    QVERIFY(at45);
    QVERIFY2(std::abs(*at45 / corner - 1) < 0.05, qPrintable(QString::number(*at45)));
    // A lag's largest gain is at the band's lowest frequency, close to 0 dB.
    QCOMPARE(b.peakHz, 0.5);
    QVERIFY(std::abs(b.peakDb) < 0.02);
}

void TestFrequencyResponse::bandwidthOutOfRange()
{
    // Made-up points, measured and coherent: the band sees the gain fall only past its end.
    std::vector<FrequencyPoint> points;
    for (const double hz : logSpacedFrequencies(1, 50, 8)) {
        FrequencyPoint p;
        p.hz = hz;
        p.gainDb = -2.9 * hz / 50;
        p.coherence = 1;
        points.push_back(p);
    }
    QCOMPARE(int(bandwidthOf(points).kind), int(Bandwidth::Kind::AboveRange));
    QVERIFY(!frequencyWhere(points, ResponseQuantity::GainDb, BandwidthLevelDb));
    // Below -3 dB from the first point on.
    for (FrequencyPoint &p : points)
        p.gainDb -= 10;
    QCOMPARE(int(bandwidthOf(points).kind), int(Bandwidth::Kind::BelowRange));
    QCOMPARE(int(bandwidthOf({}).kind), int(Bandwidth::Kind::NoPoints));
}

void TestFrequencyResponse::spoiledPointsDoNotCount()
{
    // 0 dB at 10 Hz, -6 dB at 40 Hz: -3 dB halfway on the log axis, 20 Hz. A point
    // between them below -3 dB but spoiled, and one skipped, change nothing; a spoiled
    // peak is no peak.
    const auto point = [](double hz, double db, double coherence, FrequencyPoint::Status status) {
        FrequencyPoint p;
        p.hz = hz;
        p.gainDb = db;
        p.coherence = coherence;
        p.status = status;
        return p;
    };
    const auto measured = FrequencyPoint::Status::Measured;
    const std::vector<FrequencyPoint> points = {
        point(5, 12, 0.5, measured), point(10, 0, 0.95, measured), point(14, -20, 0.79, measured),
        point(16, -20, 1, FrequencyPoint::Status::AboveSampleRate), point(40, -6, 0.9, measured)};
    const Bandwidth b = bandwidthOf(points);
    QCOMPARE(int(b.kind), int(Bandwidth::Kind::Found));
    QVERIFY(std::abs(b.hz - 20) < 1e-9);
    QCOMPARE(b.peakHz, 10.0);
    QCOMPARE(b.peakDb, 0.0);
}

void TestFrequencyResponse::phasesUnwrapped()
{
    // A loop lagging past -180°: the measured phases wrap to +170°, +150°.
    std::vector<FrequencyPoint> points(4);
    const double wrapped[] = {-150, 170, 150, -20};
    for (int i = 0; i < 4; ++i)
        points[i].phaseDeg = wrapped[i];
    points[3].status = FrequencyPoint::Status::AboveSampleRate; // skipped: left alone
    unwrapPhases(points);
    QCOMPARE(points[0].phaseDeg, -150.0);
    QCOMPARE(points[1].phaseDeg, -190.0);
    QCOMPARE(points[2].phaseDeg, -210.0);
    QCOMPARE(points[3].phaseDeg, -20.0);
}

QTEST_GUILESS_MAIN(TestFrequencyResponse)
#include "tst_frequencyresponse.moc"
