// The simulated drive's speed loop with its delays, against its own equations: the
// frequency response they give, the gain at which they put the edge of stability, and
// the step figures the README quotes.
#include "DriveModel.h"
#include "SpeedLoopEquations.h"
#include "params/Conversions.h"
#include "tuning/FrequencyResponse.h"
#include "tuning/StepMetrics.h"

#include <QtTest>
#include <cmath>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double CountsPerRpm = 200.0 / 3; // K = 1000: 4K counts per rev/s

double rpmOf(const DriveModel &model, quint16 reg)
{
    return qint32(quint32(model.word(reg)) | quint32(model.word(quint16(reg + 1))) << 16) / CountsPerRpm;
}

void writeRpm(DriveModel &model, double rpm)
{
    const auto count = quint32(qint32(std::lround(rpm * CountsPerRpm)));
    QCOMPARE(model.writeRegisters(RegInternalSpeed, {quint16(count & 0xFFFF), quint16(count >> 16)}), quint8(0));
}

// Repeatable, uneven intervals: uniform in [low, high).
struct Intervals {
    quint32 state = 2463534242u;
    double next(double low, double high)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return low + (high - low) * (state % 1000000u) / 1e6;
    }
};

// A drive with no ramp and these gains, steady at rpm.
void steady(DriveModel &model, quint16 vp, quint16 vi, double rpm)
{
    model.writeRegister(RegAccelTime, 0);
    model.writeRegister(RegDecelTime, 0);
    model.writeRegister(RegSpeedGain, vp);
    model.writeRegister(RegSpeedIntegral, vi);
    writeRpm(model, rpm);
    model.advance(3.0);
}

// The step response sampled every millisecond for a second, ramps at 0, as the step
// test sees it with a fast line.
StepFigures stepOf(DriveModel &model, double fromRpm, double toRpm)
{
    model.writeRegister(RegAccelTime, 0);
    model.writeRegister(RegDecelTime, 0);
    writeRpm(model, fromRpm);
    model.advance(3.0);
    writeRpm(model, toRpm);
    StepResponse response;
    response.fromRpm = fromRpm;
    response.toRpm = toRpm;
    response.holdMs = 1000;
    for (int ms = 0; ms <= 1000; ++ms) {
        if (ms)
            model.advance(0.001);
        response.samples.push_back({double(ms), toRpm, rpmOf(model, RegSpeedActual),
                                    qint16(model.word(RegFeedbackCurrent)) / 100.0});
    }
    const auto figures = stepFigures(response);
    if (!figures || !figures->riseMs || !figures->settlingMs)
        qFatal("the step did not rise and settle");
    return *figures;
}

} // namespace

class LoopTest : public QObject {
    Q_OBJECT
private slots:
    // A sine through the setpoint, measured as a tool would: the speed the drive
    // reports read at uneven times, correlated with the sine the setpoint follows. The
    // sine is written ahead at every inner step, so the loop's ticks sample it exactly;
    // what comes back must be the equations' response, hold of the report included.
    void frequencyResponseIsTheEquations_data()
    {
        QTest::addColumn<int>("vp");
        QTest::addColumn<int>("vi");
        QTest::addColumn<double>("inertia");
        QTest::addColumn<double>("hz");
        for (const double hz : {1.0, 8.0, 40.0, 120.0}) {
            const QByteArray f = QByteArray::number(hz) + " Hz";
            QTest::newRow("factory gains, " + f) << 800 << 40 << 1.0 << hz;
            QTest::newRow("high gains that ring, " + f) << 7000 << 400 << 1.0 << hz;
            QTest::newRow("four times the inertia, " + f) << 3000 << 160 << 4.0 << hz;
        }
    }
    void frequencyResponseIsTheEquations()
    {
        QFETCH(int, vp);
        QFETCH(int, vi);
        QFETCH(double, inertia);
        QFETCH(double, hz);
        DriveDynamics dynamics;
        dynamics.inertiaFactor = inertia;
        DriveModel model(QString(), 1, dynamics);
        constexpr double Mean = 1000, Amplitude = 20;
        steady(model, quint16(vp), quint16(vi), Mean);
        const auto sine = [&](double t) { return Mean + Amplitude * std::sin(2 * Pi * hz * t); };

        // Settle through two periods and at least a second, measure four and at least two.
        const double settle = std::max(2 / hz, 1.0);
        const double end = settle + std::max(4 / hz, 2.0);
        // Times in whole nanoseconds, as the model counts them, so that every inner step
        // runs after the write meant for it and no rounding carries one past it.
        constexpr qint64 InnerNs = 500000;
        std::vector<SineSample> samples;
        Intervals intervals;
        qint64 now = 0;
        qint64 nextRead = qint64(settle * 1e9);
        for (qint64 boundary = InnerNs; now < qint64(end * 1e9); boundary += InnerNs) {
            writeRpm(model, sine(boundary / 1e9)); // for the tick at the step's end
            while (nextRead < boundary) {
                model.advance((nextRead - now) / 1e9);
                now = nextRead;
                samples.push_back({now / 1e9, sine(now / 1e9), rpmOf(model, RegSpeedActual)});
                nextRead += qint64(intervals.next(0.1e6, 1.0e6));
            }
            model.advance((boundary - now) / 1e9);
            now = boundary;
        }
        const FrequencyPoint measured = correlateAt(samples, hz);
        QCOMPARE(int(measured.status), int(FrequencyPoint::Status::Measured));
        const std::complex<double> expected = SpeedLoopEquations(dynamics, quint16(vp), quint16(vi)).closedLoop(hz);
        const double gainDb = 20 * std::log10(std::abs(expected));
        const double phaseDeg = std::arg(expected) * 180 / Pi;
        const QString both = QStringLiteral("measured %1 dB %2°, equations %3 dB %4°")
                                 .arg(measured.gainDb).arg(measured.phaseDeg).arg(gainDb).arg(phaseDeg);
        // What is left: the setpoint's and the speed's rounding to whole counts, and the
        // images of the report's 1 kHz steps, which random read times turn into noise (the
        // incoherent share): four standard errors of the fit.
        const double spread = 1e-3 + 4 * std::sqrt((1 - measured.coherence) / measured.samples);
        QVERIFY2(std::abs(measured.gainDb - gainDb) <= 20 * std::log10(1 + spread), qPrintable(both));
        QVERIFY2(std::abs(std::remainder(measured.phaseDeg - phaseDeg, 360.0)) <= spread * 180 / Pi, qPrintable(both));
        QVERIFY2(measured.coherence > 0.95, qPrintable(QString::number(measured.coherence)));
    }

    // Delay, lag and hold make a loop unstable at a finite gain: with P alone, where the
    // equations' loop gain has turned half a turn and has a magnitude of one. Below that
    // gain a disturbance rings down, above it rings up, at the frequency of that turn; the
    // same gains without the delays stay calm.
    void ringsWhereTheEquationsSay_data()
    {
        QTest::addColumn<double>("inertia");
        QTest::newRow("inertia 1") << 1.0;
        QTest::newRow("inertia 2") << 2.0;
    }
    void ringsWhereTheEquationsSay()
    {
        QFETCH(double, inertia);
        DriveDynamics dynamics;
        dynamics.inertiaFactor = inertia;
        dynamics.loadAmps = 0;
        // Half a turn: arg of the loop gain at Vp 1 falls through -180° once below half
        // the loop rate.
        const SpeedLoopEquations unit(dynamics, 1, 0);
        double low = 1, high = 499;
        for (int i = 0; i < 60; ++i) {
            const double mid = (low + high) / 2;
            (std::arg(unit.openLoop(mid)) < 0 ? low : high) = mid;
        }
        const double turnHz = (low + high) / 2;
        const double criticalVp = 1 / std::abs(unit.openLoop(turnHz));
        QVERIFY2(criticalVp > 2000 && criticalVp < 65535 / 2, qPrintable(QString::number(criticalVp)));

        // The swing of the speed over windows of time after a 5 rpm kick, with a current
        // limit far out of the way; the gain is set once the speed is steady.
        struct Swings {
            double early = 0; // 10..30 ms after the kick
            double late = 0;  // 60..80 ms
            int crossings = 0; // of the mean, 10..60 ms
        };
        const auto swings = [&](double share, const DriveDynamics &d) {
            DriveModel model(QString(), 1, d);
            model.writeRegister(RegPeakCurrent, 60000);
            steady(model, quint16(std::lround(criticalVp / 4)), 0, 1000);
            model.writeRegister(RegSpeedGain, quint16(std::lround(share * criticalVp)));
            writeRpm(model, 1005);
            std::vector<double> speed;
            for (int ms = 0; ms < 80; ++ms) {
                model.advance(DriveModel::LoopPeriod);
                speed.push_back(rpmOf(model, RegSpeedActual));
            }
            const auto swing = [&](int from, int to) {
                const auto [lo, hi] = std::minmax_element(speed.begin() + from, speed.begin() + to);
                return *hi - *lo;
            };
            Swings result;
            result.early = swing(10, 30);
            result.late = swing(60, 80);
            const double mean = std::accumulate(speed.begin() + 10, speed.begin() + 60, 0.0) / 50;
            for (int ms = 11; ms < 60; ++ms)
                result.crossings += (speed[ms - 1] - mean) * (speed[ms] - mean) < 0;
            return result;
        };
        const Swings below = swings(0.85, dynamics);
        QVERIFY2(below.late < 0.25 * below.early, qPrintable(QStringLiteral("%1 → %2").arg(below.early).arg(below.late)));
        const Swings above = swings(1.15, dynamics);
        QVERIFY2(above.late > 4 * above.early, qPrintable(QStringLiteral("%1 → %2").arg(above.early).arg(above.late)));
        // Two crossings a period: over 50 ms, a tenth of the frequency.
        QVERIFY2(std::abs(above.crossings - 0.1 * turnHz) <= 2,
                 qPrintable(QStringLiteral("%1 at %2 Hz").arg(above.crossings).arg(turnHz)));
        DriveDynamics calm = dynamics;
        calm.measurementDelay = 0;
        calm.currentLag = 0;
        const Swings without = swings(1.15, calm);
        QVERIFY2(without.late < 0.01, qPrintable(QString::number(without.late)));
    }

    // The README's figures for the simulated drive as shipped (factory gains, load
    // 1.5 A), ramps at 0, the step test's own figures on samples taken every millisecond.
    // A step from rest: the load holds the rotor until the integral has taken it up, so
    // the speed creeps into place without overshoot; a step of a running motor
    // overshoots through the PI's zero. Doubling Vi raises the overshoot, doubling Vp
    // shortens the rise.
    void theFiguresTheReadmeQuotes()
    {
        struct Quoted {
            double fromRpm, toRpm, riseMs, overshootPercent, settlingMs;
        };
        // Within a millisecond (the sampling) and a tenth of a percent.
        const Quoted quoted[] = {{0, 1000, 75.5, 0.0, 206}, {500, 1500, 30.0, 10.8, 285}};
        for (const Quoted &q : quoted) {
            DriveModel model;
            const StepFigures f = stepOf(model, q.fromRpm, q.toRpm);
            const QString text = QStringLiteral("%1 → %2 rpm: rise %3 ms, overshoot %4 %, settled %5 ms")
                                     .arg(q.fromRpm).arg(q.toRpm).arg(*f.riseMs).arg(f.overshootPercent).arg(*f.settlingMs);
            qInfo("%s", qPrintable(text));
            QVERIFY2(std::abs(*f.riseMs - q.riseMs) <= 1, qPrintable(text));
            QVERIFY2(std::abs(f.overshootPercent - q.overshootPercent) <= 0.1, qPrintable(text));
            QVERIFY2(std::abs(*f.settlingMs - q.settlingMs) <= 1, qPrintable(text));
        }
        const auto withGains = [](quint16 vp, quint16 vi) {
            DriveModel model;
            model.writeRegister(RegSpeedGain, vp);
            model.writeRegister(RegSpeedIntegral, vi);
            return stepOf(model, 500, 1500);
        };
        const StepFigures factory = withGains(800, 40);
        QVERIFY(withGains(800, 80).overshootPercent >= factory.overshootPercent + 3);
        QVERIFY(*withGains(1600, 40).riseMs <= 0.8 * *factory.riseMs);
    }

    // A drive whose gain unit is s times the manual's is the manual's drive with its gain
    // times s: the same live values at every instant, noise and all.
    void aGainUnitScalesItsGain()
    {
        DriveDynamics doubled;
        doubled.vpUnitScale = 2;
        doubled.viUnitScale = 0.5;
        DriveModel scaled(QString(), 3, doubled);
        DriveModel plain(QString(), 3);
        scaled.writeRegister(RegSpeedGain, 700);
        scaled.writeRegister(RegSpeedIntegral, 80);
        plain.writeRegister(RegSpeedGain, 1400);
        plain.writeRegister(RegSpeedIntegral, 40);
        for (int i = 0; i < 40; ++i) {
            if (i == 20)
                for (DriveModel *m : {&scaled, &plain})
                    writeRpm(*m, 2500);
            scaled.advance(0.05);
            plain.advance(0.05);
            for (const quint16 reg : {RegSpeedActual, quint16(RegSpeedActual + 1), RegFeedbackCurrent, RegHallState})
                QCOMPARE(scaled.word(reg), plain.word(reg));
        }
        QVERIFY(rpmOf(plain, RegSpeedActual) > 2000);
    }

    // The bench's options as drive-sim and the program take them.
    void benchOptionsAreParsed_data()
    {
        QTest::addColumn<int>("option"); // 0 inertia, 1 load, 2 gain unit
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("inertia 4") << 0 << u"4"_s << true << 4.0;
        QTest::newRow("inertia 0.25") << 0 << u"0.25"_s << true << 0.25;
        QTest::newRow("inertia 0") << 0 << u"0"_s << false << 0.0;
        QTest::newRow("inertia negative") << 0 << u"-2"_s << false << 0.0;
        QTest::newRow("inertia too large") << 0 << u"1001"_s << false << 0.0;
        QTest::newRow("inertia nan") << 0 << u"nan"_s << false << 0.0;
        QTest::newRow("inertia words") << 0 << u"heavy"_s << false << 0.0;
        QTest::newRow("load 0") << 1 << u"0"_s << true << 0.0;
        QTest::newRow("load 0.5") << 1 << u"0.5"_s << true << 0.5;
        QTest::newRow("load negative") << 1 << u"-0.5"_s << false << 0.0;
        QTest::newRow("load inf") << 1 << u"inf"_s << false << 0.0;
        QTest::newRow("gain unit 2") << 2 << u"2"_s << true << 2.0;
        QTest::newRow("gain unit 0.25") << 2 << u"0.25"_s << true << 0.25;
        QTest::newRow("gain unit 0") << 2 << u"0"_s << false << 0.0;
        QTest::newRow("gain unit 1000") << 2 << u"1000"_s << false << 0.0;
    }
    void benchOptionsAreParsed()
    {
        QFETCH(int, option);
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        double parsed = -1;
        const bool accepted = option == 0 ? DriveModel::parseInertiaFactor(text, parsed)
            : option == 1               ? DriveModel::parseLoadAmps(text, parsed)
                                        : DriveModel::parseGainUnitScale(text, parsed);
        QCOMPARE(accepted, ok);
        QCOMPARE(parsed, ok ? value : -1.0); // untouched when refused
    }
};

QTEST_GUILESS_MAIN(LoopTest)
#include "tst_loop.moc"
