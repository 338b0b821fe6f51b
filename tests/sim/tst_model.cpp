// The simulated drive's registers, commands and motor.
#include "DriveModel.h"
#include "DriveUnlockConstants.h"
#include "commands/Unlock.h"
#include "link/ModbusFrames.h"
#include "params/Conversions.h"

#include <QTemporaryDir>
#include <QtTest>
#include <complex>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

qint32 countOf(const DriveModel &model, quint16 reg)
{
    return qint32(quint32(model.word(reg)) | quint32(model.word(quint16(reg + 1))) << 16);
}

// Runs the model for a while in steps of the server's typical idle wait.
void run(DriveModel &model, double seconds, double step = 0.1)
{
    for (double t = 0; t < seconds - 1e-9; t += step)
        model.advance(std::min(step, seconds - t));
}

constexpr quint16 SoftwareDisableBit = 0x0040;

// The drive without its measurement delay and current lag: what is left of the loop's
// equations is the 1 kHz hold, and the continuous equations describe it closely.
const DriveDynamics NoDelays = [] {
    DriveDynamics d;
    d.measurementDelay = 0;
    d.currentLag = 0;
    return d;
}();

// The loop samples the ramp once a period, and holds its command for a period (half a
// period's delay on average): the continuous equations are about one tick of the
// fastest ramp (400000 counts/s · 1 ms) apart from the model.
constexpr double RampStepTolerance = 400;

// Speed counts per rad/s at the factory speed scale (K = 1000: 4K counts per rev/s).
constexpr double CountsPerRadian = 4000 / (2 * 3.14159265358979323846);

void writeCount(DriveModel &model, quint16 reg, qint32 count)
{
    const auto raw = quint32(count);
    QCOMPARE(model.writeRegisters(reg, {quint16(raw & 0xFFFF), quint16(raw >> 16)}), quint8(0));
}

// The speed loop as linear equations, without the current limit: the closed loop's
// characteristic polynomial is s² + a·s + b with a = Kt·Kp/J and b = Kt·Ki/J.
struct LoopEquations {
    std::complex<double> p1, p2; // its roots

    LoopEquations(quint16 vp, quint16 vi)
    {
        const double a = DriveModel::TorqueConstant * vp * DriveModel::AmperesPerVp / DriveModel::RotorInertia;
        const double b = DriveModel::TorqueConstant * vi * DriveModel::AmperesPerVi / DriveModel::RotorInertia;
        const std::complex<double> root = std::sqrt(std::complex<double>(a * a - 4 * b));
        p1 = (-a + root) / 2.0;
        p2 = (-a - root) / 2.0;
    }
    // The response to a unit step of the setpoint, (a·s + b) / (s² + a·s + b).
    double step(double t) const
    {
        return 1 - std::real((p1 * std::exp(p1 * t) - p2 * std::exp(p2 * t)) / (p1 - p2));
    }
    // How far the speed lags behind a setpoint whose acceleration steps by 1 at t = 0:
    // the impulse response of 1 / (s² + a·s + b). The load torque enters the same way.
    double lag(double t) const
    {
        return t <= 0 ? 0 : std::real((std::exp(p1 * t) - std::exp(p2 * t)) / (p1 - p2));
    }
};

// A ramped setpoint: its value at t = 0 and the steps of its acceleration (s, counts/s²).
struct Ramp {
    double start;
    std::vector<std::pair<double, double>> accelerations;

    double setpoint(double t) const
    {
        double value = start;
        for (const auto &[at, change] : accelerations)
            value += t > at ? change * (t - at) : 0;
        return value;
    }
    // The speed a motor without load follows it with, from rest in the loop.
    double speed(const LoopEquations &loop, double t) const
    {
        double lagging = 0;
        for (const auto &[at, change] : accelerations)
            lagging += change * loop.lag(t - at);
        return setpoint(t) - lagging;
    }
};

// Overshoot (%), rise 10..90 % and settling to within 2 % (s) of a response sampled at
// the times t, normalised so that it starts at 0 and ends at 1.
struct StepFigures {
    double overshoot = 0;
    double rise = 0;
    double settling = 0;
};

StepFigures figuresOf(const std::vector<double> &t, const std::vector<double> &y)
{
    StepFigures f;
    double t10 = -1;
    double t90 = -1;
    for (std::size_t i = 0; i < y.size(); ++i) {
        f.overshoot = std::max(f.overshoot, 100 * (y[i] - 1));
        if (t10 < 0 && y[i] >= 0.1)
            t10 = t[i];
        if (t90 < 0 && y[i] >= 0.9)
            t90 = t[i];
        if (std::abs(y[i] - 1) > 0.02)
            f.settling = i + 1 < t.size() ? t[i + 1] : t[i];
    }
    f.rise = t90 - t10;
    return f;
}

// A drive held steady at `from` counts, then the internal setpoint stepped to `to`
// without a ramp: the actual speed every millisecond after the step, and the feedback
// current (hundredths of an ampere) when asked for.
std::vector<double> stepResponse(quint16 vp, quint16 vi, quint16 load, qint32 from, qint32 to,
                                 double seconds, DriveModel &model, std::vector<int> *currents = nullptr)
{
    model.setLoadCurrent(load);
    model.writeRegister(RegAccelTime, 0);
    model.writeRegister(RegDecelTime, 0);
    model.writeRegister(RegSpeedGain, vp);
    model.writeRegister(RegSpeedIntegral, vi);
    writeCount(model, RegInternalSpeed, from);
    run(model, 3.0);
    std::vector<double> speeds{double(countOf(model, RegSpeedActual))};
    writeCount(model, RegInternalSpeed, to);
    for (int ms = 1; ms <= int(seconds * 1000); ++ms) {
        model.advance(0.001);
        speeds.push_back(countOf(model, RegSpeedActual));
        if (currents)
            currents->push_back(qint16(model.word(RegFeedbackCurrent)));
    }
    return speeds;
}

std::vector<double> milliseconds(std::size_t n)
{
    std::vector<double> t(n);
    for (std::size_t i = 0; i < n; ++i)
        t[i] = i / 1000.0;
    return t;
}

} // namespace

Q_DECLARE_METATYPE(std::function<quint16(quint16, quint16)>)

class ModelTest : public QObject {
    Q_OBJECT

private slots:
    void defaultsDescribeASupportedDrive()
    {
        DriveModel model;
        QVERIFY(isSupportedDriveType(model.word(RegDriveType)));
        const quint16 k = model.word(RegSpeedScale);
        QCOMPARE(k, quint16(1000));
        QCOMPARE(CountToRpm(countOf(model, RegSpeedLimit), k), qint64(3000));
        QCOMPARE(model.word(RegInputMode) & 0xFF, 11);
        // Pole-pair code and hall arrangement the tool offers.
        QVERIFY(std::count(PolePairCodes.begin(), PolePairCodes.end(), model.word(RegMotorConfig) & 0xFF));
        QVERIFY((model.word(RegMotorConfig) >> 8) <= 1);
    }

    // Default ramp: 1.00 s from standstill to the 200000-count limit, so 200000 counts/s,
    // toward the internal setpoint of 66667 counts (1000 rpm), reached after 0.333 s. The
    // speed loop follows the ramp with the lag its equations give (no load here, so the
    // loop is linear). Stepping must not matter.
    void speedRampsTowardCommand_data()
    {
        QTest::addColumn<double>("elapsed");
        QTest::addColumn<int>("setpoint");
        QTest::newRow("at rest") << 0.0 << 0;
        QTest::newRow("a tenth of a second") << 0.1 << 20000;
        QTest::newRow("quarter second") << 0.25 << 50000;
        QTest::newRow("past the ramp's end") << 0.34 << 66667;
        QTest::newRow("holds it") << 2.0 << 66667;
    }
    void speedRampsTowardCommand()
    {
        QFETCH(double, elapsed);
        QFETCH(int, setpoint);
        const Ramp ramp{0, {{0.0, 200000.0}, {66667 / 200000.0, -200000.0}}};
        QCOMPARE(qRound(ramp.setpoint(elapsed)), setpoint);
        const double expected = ramp.speed(LoopEquations(800, 40), elapsed);
        DriveModel oneStep(QString(), 1, NoDelays);
        oneStep.setLoadCurrent(0);
        oneStep.advance(elapsed);
        DriveModel manySteps(QString(), 1, NoDelays);
        manySteps.setLoadCurrent(0);
        run(manySteps, elapsed, 0.01);
        // The equations are continuous, the loop samples: about one tick of the ramp apart.
        QVERIFY2(std::abs(countOf(oneStep, RegSpeedActual) - expected) <= RampStepTolerance,
                 qPrintable(QStringLiteral("%1 against %2").arg(countOf(oneStep, RegSpeedActual)).arg(expected)));
        QCOMPARE(countOf(manySteps, RegSpeedActual), countOf(oneStep, RegSpeedActual));
    }

    // Reversing brakes to standstill at the decel rate (0.50 s for the full span: 400000
    // counts/s), then runs up the other way at the accel rate; the loop lags each change
    // of the ramp's slope by its equations.
    void reversalUsesDecelThenAccel()
    {
        DriveModel model(QString(), 1, NoDelays);
        model.setLoadCurrent(0);
        QCOMPARE(model.writeRegisters(RegInternalSpeed, {60000, 0}), quint8(0));
        run(model, 2.0);
        QCOMPARE(countOf(model, RegSpeedActual), 60000);
        model.setInputLevels(0b000111); // direction input high: reverse
        // Down at 400000 counts/s to standstill after 0.15 s, on at 200000 counts/s to
        // -60000 after 0.45 s.
        const Ramp ramp{60000, {{0.0, -400000.0}, {0.15, 200000.0}, {0.45, 200000.0}}};
        const LoopEquations loop(800, 40);
        model.advance(0.1);
        QCOMPARE(countOf(model, RegSpeedCommand), -60000);
        QVERIFY(std::abs(countOf(model, RegSpeedActual) - ramp.speed(loop, 0.1)) <= RampStepTolerance);
        model.advance(0.15);
        QVERIFY(std::abs(countOf(model, RegSpeedActual) - ramp.speed(loop, 0.25)) <= RampStepTolerance);
        run(model, 1.75);
        QCOMPARE(countOf(model, RegSpeedActual), -60000);
    }

    // A step without a ramp from a steady speed, against the loop's linear equations: the
    // same figures from the model without its delays sampled every millisecond and from
    // the equations sampled at the same instants. The load is a constant torque while the motor turns
    // one way, which the integrator holds before the step; without an integrator it
    // leaves the speed short by L/Kp. The current stays below the limit throughout.
    void closedLoopStepMatchesItsEquations_data()
    {
        QTest::addColumn<int>("vp");
        QTest::addColumn<int>("vi");
        QTest::addColumn<int>("load");
        QTest::newRow("factory gains") << 800 << 40 << 150;
        QTest::newRow("factory gains, no load") << 800 << 40 << 0;
        QTest::newRow("integral doubled") << 800 << 80 << 150;
        QTest::newRow("proportional doubled") << 1600 << 40 << 150;
        QTest::newRow("proportional halved: oscillating") << 400 << 40 << 150;
        QTest::newRow("integral quadrupled") << 800 << 160 << 150;
        QTest::newRow("no integral: first order, short by the load") << 800 << 0 << 150;
    }
    void closedLoopStepMatchesItsEquations()
    {
        QFETCH(int, vp);
        QFETCH(int, vi);
        QFETCH(int, load);
        const qint32 from = 33333; // 500 rpm
        const qint32 to = 100000;  // 1500 rpm
        DriveModel model(QString(), 1, NoDelays);
        const std::vector<double> speeds = stepResponse(quint16(vp), quint16(vi), quint16(load), from, to, 0.8, model);
        const double droop = vi ? 0 : load / 100.0 / (vp * DriveModel::AmperesPerVp) * CountsPerRadian;
        QVERIFY(std::abs(speeds.front() - (from - droop)) <= 2);

        const LoopEquations loop{quint16(vp), quint16(vi)};
        const std::vector<double> t = milliseconds(speeds.size());
        std::vector<double> simulated;
        std::vector<double> equations;
        for (std::size_t i = 0; i < t.size(); ++i) {
            simulated.push_back((speeds[i] - (from - droop)) / (to - from));
            equations.push_back(loop.step(t[i]));
        }
        const StepFigures model_ = figuresOf(t, simulated);
        const StepFigures expected = figuresOf(t, equations);
        // A command held for 1 ms against time constants of 25 ms and more: the figures
        // agree to about a percent of their size, and a sample either way.
        const QString both = QStringLiteral("model %1 %, %2 ms, %3 ms; equations %4 %, %5 ms, %6 ms")
                                 .arg(model_.overshoot).arg(model_.rise * 1000).arg(model_.settling * 1000)
                                 .arg(expected.overshoot).arg(expected.rise * 1000).arg(expected.settling * 1000);
        QVERIFY2(std::abs(model_.overshoot - expected.overshoot) <= 0.5, qPrintable(both));
        QVERIFY2(std::abs(model_.rise - expected.rise) <= 0.002, qPrintable(both));
        QVERIFY2(std::abs(model_.settling - expected.settling) <= 0.004, qPrintable(both));
        run(model, 5.0);
        QVERIFY(std::abs(countOf(model, RegSpeedActual) - (to - droop)) <= 2);
        // The current never reached the limit: the equations held.
        QVERIFY(DriveModel::defaults()[RegPeakCurrent - RegFirst] / 100.0
                > load / 100.0 + vp * DriveModel::AmperesPerVp * (to - from) / CountsPerRadian);
    }

    // Vp = Vi = 0: no current, and the motor coasts from its speed, braked only by its
    // load at L·Kt/J, while the drive still commands the setpoint. The loop sees the new
    // gains at its next tick (1 ms), the current then falls from the load's L to 0 with
    // the lag τ, and the speed the drive reports is the one it measured D ago: t after
    // the write the reported speed is, with t' = t - D - T,
    //     ω0 - L·Kt/J·(t' - τ·(1 - e^(-t'/τ))),   and never below 0.
    // So the load, the inertia, the loop period, the lag and the measurement delay each
    // show in this line.
    void zeroGainsLeaveTheMotorCoasting_data()
    {
        QTest::addColumn<double>("load");    // A
        QTest::addColumn<double>("inertia"); // factor
        QTest::addColumn<double>("delay");   // s
        QTest::addColumn<double>("lag");     // s
        QTest::newRow("with load: runs down and stays") << 1.5 << 1.0 << 0.001 << 0.0005;
        QTest::newRow("without load: keeps turning") << 0.0 << 1.0 << 0.001 << 0.0005;
        QTest::newRow("four times the inertia: a quarter of the braking") << 1.5 << 4.0 << 0.001 << 0.0005;
        QTest::newRow("half an ampere on a tenth of the inertia") << 0.5 << 0.1 << 0.001 << 0.0005;
        QTest::newRow("no delay, no lag") << 1.5 << 1.0 << 0.0 << 0.0;
        QTest::newRow("3 ms late, 2 ms lag") << 1.5 << 1.0 << 0.003 << 0.002;
    }
    void zeroGainsLeaveTheMotorCoasting()
    {
        QFETCH(double, load);
        QFETCH(double, inertia);
        QFETCH(double, delay);
        QFETCH(double, lag);
        DriveDynamics dynamics;
        dynamics.loadAmps = load;
        dynamics.inertiaFactor = inertia;
        dynamics.measurementDelay = delay;
        dynamics.currentLag = lag;
        DriveModel model(QString(), 1, dynamics);
        run(model, 3.0);
        QCOMPARE(countOf(model, RegSpeedActual), 66667);
        QVERIFY(std::abs(qint16(model.word(RegFeedbackCurrent)) - load * 100) <= 2); // holding the load
        model.writeRegister(RegSpeedGain, 0);
        model.writeRegister(RegSpeedIntegral, 0);
        const double braking = load * DriveModel::TorqueConstant / (DriveModel::RotorInertia * inertia) * CountsPerRadian;
        for (int ms = 10; ms <= 1000; ms += 10) {
            model.advance(0.01);
            const double since = ms / 1000.0 - delay - DriveModel::LoopPeriod; // t'
            const double braked = since - (lag > 0 ? lag * (1 - std::exp(-since / lag)) : 0);
            const double expected = std::max(0.0, 66667 - braking * braked);
            QVERIFY2(std::abs(countOf(model, RegSpeedActual) - expected) <= 2,
                     qPrintable(QStringLiteral("%1 ms: %2 against %3").arg(ms).arg(countOf(model, RegSpeedActual)).arg(expected)));
            QVERIFY(std::abs(qint16(model.word(RegFeedbackCurrent))) <= 2); // the measurement's noise
            QCOMPARE(countOf(model, RegSpeedCommand), 66667);
        }
    }

    // The current follows its command with a first-order lag: a motor too heavy to move
    // in a few milliseconds, P only, the setpoint stepped by 1000 rpm: the loop asks
    // Kp·1000 rpm (10 A at Vp 1600) from its next tick on, and the current is
    //     u·(1 - e^(-t/τ))   t after that tick,
    // sampled here every inner step; without a lag it is u at once.
    void currentFollowsItsCommandWithItsLag_data()
    {
        QTest::addColumn<double>("lag"); // s
        QTest::newRow("the drive's 0.5 ms") << 0.0005;
        QTest::newRow("2 ms") << 0.002;
        QTest::newRow("none") << 0.0;
    }
    void currentFollowsItsCommandWithItsLag()
    {
        QFETCH(double, lag);
        DriveDynamics dynamics;
        dynamics.inertiaFactor = DriveModel::MaxInertiaFactor; // 1 rad/s² per A: still
        dynamics.loadAmps = 0;
        dynamics.currentLag = lag;
        DriveModel model(QString(), 1, dynamics);
        model.writeRegister(RegAccelTime, 0);
        model.writeRegister(RegSpeedGain, 1600);
        model.writeRegister(RegSpeedIntegral, 0);
        writeCount(model, RegInternalSpeed, 0);
        run(model, 0.5);
        writeCount(model, RegInternalSpeed, 66667); // at a tick: the loop sees it at the next
        const double demand = 1600 * DriveModel::AmperesPerVp * 66667 / CountsPerRadian;
        QVERIFY(std::abs(demand - 10.0) < 0.01);
        model.advance(DriveModel::LoopPeriod);
        QVERIFY(std::abs(qint16(model.word(RegFeedbackCurrent))) <= 2); // not yet
        for (int step = 1; step <= 20; ++step) {
            model.advance(DriveModel::InnerStep);
            const double t = step * DriveModel::InnerStep;
            const double expected = lag > 0 ? demand * (1 - std::exp(-t / lag)) : demand;
            // The reading's noise (±0.02 A) and rounding, and what the speed has
            // taken off the error by then (under 0.01 A).
            const double read = qint16(model.word(RegFeedbackCurrent)) / 100.0;
            QVERIFY2(std::abs(read - expected) <= 0.035,
                     qPrintable(QStringLiteral("%1 ms: %2 A against %3 A").arg(t * 1000).arg(read).arg(expected)));
        }
    }

    // A step the loop asks more than the peak current for: the current sits at Ip and
    // the speed rises at (Ip - L)·Kt/J until the error is small enough, then settles.
    void largeStepSlewsAtTheCurrentLimit_data()
    {
        QTest::addColumn<int>("peak");
        QTest::addColumn<int>("load");
        QTest::newRow("5 A, no load") << 500 << 0;
        QTest::newRow("5 A, factory load") << 500 << 150;
        QTest::newRow("8 A, factory load") << 800 << 150;
    }
    void largeStepSlewsAtTheCurrentLimit()
    {
        QFETCH(int, peak);
        QFETCH(int, load);
        DriveModel model;
        model.writeRegister(RegPeakCurrent, quint16(peak));
        const qint32 to = 200000; // 3000 rpm from rest, no ramp
        std::vector<int> currents;
        const std::vector<double> speeds = stepResponse(800, 40, quint16(load), 0, to, 1.5, model, &currents);
        const double slope = (peak - load) / 100.0 * DriveModel::TorqueConstant / DriveModel::RotorInertia
            * CountsPerRadian; // counts/s²
        // Clipped while Kp·e > Ip (the integrator held at 0): from the start up to
        // to - Ip/Kp. Measured between 10 % and 90 % of that stretch.
        const double clippedUpTo = to - peak / 100.0 / (800 * DriveModel::AmperesPerVp) * CountsPerRadian;
        std::size_t a = 0;
        while (speeds[a] < 0.1 * clippedUpTo)
            ++a;
        std::size_t b = a;
        while (speeds[b] < 0.9 * clippedUpTo)
            ++b;
        const double measured = (speeds[b] - speeds[a]) / ((b - a) / 1000.0);
        QVERIFY2(std::abs(measured / slope - 1) <= 0.01, qPrintable(QStringLiteral("%1 against %2").arg(measured).arg(slope)));
        for (std::size_t i = a; i < b; ++i)
            QVERIFY(std::abs(currents[i - 1] - peak) <= 2); // sample i is after i ms, current i - 1
        // Afterwards it settles on the setpoint and the current on the load.
        QVERIFY(std::abs(speeds.back() - to) <= 0.02 * to);
        run(model, 5.0);
        QCOMPARE(countOf(model, RegSpeedActual), to);
        QVERIFY(std::abs(qint16(model.word(RegFeedbackCurrent)) - load) <= 2);
    }

    // The state moves in fixed inner steps: the drive looks the same at the same instants
    // whatever intervals the time came in (a step clipped at the current limit, the
    // heartbeat running out and the ramp down, the measurement noise included).
    void advanceIntervalDoesNotMatter_data()
    {
        QTest::addColumn<double>("interval");
        QTest::newRow("7 ms") << 0.007;
        QTest::newRow("50 ms") << 0.05;
        QTest::newRow("0.3 ms: remainders carried") << 0.0003;
        QTest::newRow("13.7 ms") << 0.0137;
    }
    void advanceIntervalDoesNotMatter()
    {
        QFETCH(double, interval);
        auto started = [] {
            auto model = std::make_unique<DriveModel>(QString(), 5);
            model->writeRegister(RegPeakCurrent, 600);
            model->writeRegister(RegAccelTime, 0);
            model->writeRegister(RegHeartbeat, 700);
            writeCount(*model, RegInternalSpeed, 150000);
            return model;
        };
        const auto reference = started();
        const auto other = started();
        for (int sample = 1; sample <= 15; ++sample) {
            run(*reference, 0.1, 0.001);
            run(*other, 0.1, interval);
            QCOMPARE(other->snapshot(), reference->snapshot());
        }
        QCOMPARE(countOf(*reference, RegInternalSpeed), 0); // the heartbeat ran out on the way
        QVERIFY(countOf(*reference, RegSpeedActual) < 150000);
    }

    // In the internal speed mode a heartbeat of n ms sets the internal setpoint to 0 once
    // no request has been served for n ms; the motor then ramps down. 0 is no heartbeat,
    // and the other modes keep their setpoint.
    void heartbeatStopsTheInternalSetpoint_data()
    {
        QTest::addColumn<int>("heartbeat");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("readEvery"); // ms, 0: no requests
        QTest::addColumn<bool>("stops");
        QTest::newRow("runs out") << 200 << 11 << 0 << true;
        QTest::newRow("reads slower than the heartbeat") << 200 << 11 << 250 << true;
        QTest::newRow("kept alive by reads") << 200 << 11 << 150 << false;
        QTest::newRow("no heartbeat") << 0 << 11 << 0 << false;
        QTest::newRow("analog speed mode") << 200 << 12 << 0 << false;
    }
    void heartbeatStopsTheInternalSetpoint()
    {
        QFETCH(int, heartbeat);
        QFETCH(int, mode);
        QFETCH(int, readEvery);
        QFETCH(bool, stops);
        DriveModel model;
        model.writeRegister(RegInputMode, quint16(mode));
        model.writeRegister(RegHeartbeat, quint16(heartbeat)); // the last request for now
        std::vector<quint16> values;
        int zeroedAt = -1;
        for (int ms = 1; ms <= 3000; ++ms) {
            model.advance(0.001);
            if (zeroedAt < 0 && countOf(model, RegInternalSpeed) == 0)
                zeroedAt = ms;
            if (readEvery && ms % readEvery == 0)
                QCOMPARE(model.readRegisters(RegFeedbackCurrent, 8, values), quint8(0));
        }
        QCOMPARE(zeroedAt, stops ? heartbeat : -1);
        if (stops) {
            QCOMPARE(countOf(model, RegSpeedCommand), 0);
            QCOMPARE(countOf(model, RegSpeedActual), 0);
            // A new setpoint is a request: the motor runs again until the next lapse.
            writeCount(model, RegInternalSpeed, 66667);
            run(model, 0.1);
            QCOMPARE(countOf(model, RegInternalSpeed), 66667);
            QVERIFY(countOf(model, RegSpeedActual) > 0);
        } else {
            QCOMPARE(countOf(model, RegInternalSpeed), 66667);
        }
    }

    // The drive's own rule, checked from the other side: the answer A it takes for seed S
    // is the one with ((A XOR mask) + offset) mod 65536 = S. Formulas that get the order
    // or a sign wrong are refused, and the seed is spent either way.
    void unlockRuleIsTheDrivesOwn_data()
    {
        using Rule = std::function<quint16(quint16 seed, quint16 right)>;
        QTest::addColumn<Rule>("rule");
        const auto offset = quint16(DriveUnlockOffset);
        const auto mask = quint16(DriveUnlockMask);
        QTest::newRow("the right answer") << Rule([](quint16, quint16 right) { return right; });
        QTest::newRow("offset added") << Rule([=](quint16 s, quint16) { return quint16((s + offset) ^ mask); });
        QTest::newRow("mask first") << Rule([=](quint16 s, quint16) { return quint16((s ^ mask) - offset); });
        QTest::newRow("no mask") << Rule([=](quint16 s, quint16) { return quint16(s - offset); });
        QTest::newRow("the seed itself") << Rule([](quint16 s, quint16) { return s; });
        QTest::newRow("one bit off") << Rule([](quint16, quint16 right) { return quint16(right ^ 0x8000); });
    }
    void unlockRuleIsTheDrivesOwn()
    {
        using Rule = std::function<quint16(quint16 seed, quint16 right)>;
        QFETCH(Rule, rule);
        for (quint32 noiseSeed = 1; noiseSeed <= 8; ++noiseSeed) {
            DriveModel model(QString(), noiseSeed);
            const quint16 seed = model.word(RegUnlockSeed);
            int right = -1;
            for (int a = 0; a <= 0xFFFF && right < 0; ++a)
                if (quint16((a ^ DriveUnlockMask) + DriveUnlockOffset) == seed)
                    right = a;
            QVERIFY(right >= 0);
            const quint16 answer = rule(seed, quint16(right));
            QCOMPARE(model.writeRegister(RegCommand, answer), quint8(0));
            QCOMPARE(model.lastUnlockAccepted(), std::optional<bool>(answer == right));
            QVERIFY(model.word(RegUnlockSeed) != seed);
        }
    }

    void softwareDisableStopsAndClearRestarts()
    {
        DriveModel model;
        run(model, 1.0);
        QCOMPARE(model.writeRegister(RegAlarm, AlarmSoftwareDisable), quint8(0));
        QCOMPARE(model.word(RegAlarm), SoftwareDisableBit);
        run(model, 0.5);
        QCOMPARE(countOf(model, RegSpeedCommand), 0);
        QCOMPARE(countOf(model, RegSpeedActual), 0);
        QCOMPARE(model.word(RegFeedbackCurrent), quint16(0));

        model.raiseAlarm(0x0008); // over-current latched on top of the disable
        QCOMPARE(model.word(RegAlarm), quint16(0x0048));
        QCOMPARE(model.writeRegister(RegAlarm, AlarmClearAndEnable), quint8(0));
        QCOMPARE(model.word(RegAlarm), quint16(0));
        run(model, 2.0); // the ramp, then the loop's settling to the last count
        QCOMPARE(countOf(model, RegSpeedActual), 66667);
    }

    void measuredValuesFollowTheBench()
    {
        DriveModel model;
        model.setLoadCurrent(300);
        model.setAnalogInput(321);
        model.setPwmInput(8192);
        run(model, 2.0);
        QVERIFY(std::abs(qint16(model.word(RegFeedbackCurrent)) - 300) <= 3);
        QVERIFY(std::abs(model.word(RegBusVoltage) - 2400) <= 10);
        QVERIFY(std::abs(model.word(RegAnalogInputVoltage) - 321) <= 1);
        QCOMPARE(model.word(RegPwmDuty), quint16(8192));
    }

    // At 1000 rpm with 4 pole pairs the hall code steps every 2.5 ms; sampled at 0.7 ms
    // steps, every sample is a valid 120-degree code and successive codes differ in one bit.
    void hallAndInputsMoveWithTheMotor()
    {
        DriveModel model;
        run(model, 1.0);
        QSet<quint16> halls;
        QSet<quint16> inputs;
        quint16 previous = model.word(RegHallState);
        for (int i = 0; i < 3000; ++i) {
            model.advance(0.0007);
            const quint16 hall = model.word(RegHallState);
            QVERIFY2(hall != 0 && hall != 7, qPrintable(QString::number(hall)));
            QVERIFY(qPopulationCount(quint16(hall ^ previous)) <= 1);
            previous = hall;
            halls.insert(hall);
            inputs.insert(model.word(RegInputState));
        }
        QCOMPARE(halls.size(), 6);
        QVERIFY(inputs.size() > 1);

        model.writeRegister(RegAlarm, AlarmSoftwareDisable);
        run(model, 1.0);
        const auto stopped = model.word(RegHallState);
        run(model, 1.0);
        QCOMPARE(model.word(RegHallState), stopped);
    }

    void sameSeedSameDrive()
    {
        DriveModel a(QString(), 7);
        DriveModel b(QString(), 7);
        DriveModel c(QString(), 8);
        QCOMPARE(a.word(RegUnlockSeed), b.word(RegUnlockSeed));
        QVERIFY(a.word(RegUnlockSeed) != c.word(RegUnlockSeed));
        for (int i = 0; i < 50; ++i) {
            a.advance(0.05);
            b.advance(0.05);
            QCOMPARE(a.snapshot(), b.snapshot());
        }
    }

    void unlockAnswerIsChecked_data()
    {
        QTest::addColumn<bool>("rightAnswer");
        QTest::newRow("right answer") << true;
        QTest::newRow("wrong answer") << false;
    }
    void unlockAnswerIsChecked()
    {
        QFETCH(bool, rightAnswer);
        DriveModel model;
        QVERIFY(!model.lastUnlockAccepted().has_value());
        const quint16 seed = model.word(RegUnlockSeed);
        const quint16 identity = model.word(RegCommand);
        const quint16 answer = unlockAnswer(seed) ^ (rightAnswer ? 0 : 0x0100);
        QCOMPARE(model.writeRegister(RegCommand, answer), quint8(0));
        QCOMPARE(model.lastUnlockAccepted(), std::optional<bool>(rightAnswer));
        QVERIFY(model.word(RegUnlockSeed) != seed);
        QCOMPARE(model.word(RegCommand), identity);

        // The spent seed's answer no longer works.
        QCOMPARE(model.writeRegister(RegCommand, unlockAnswer(seed)), quint8(0));
        QCOMPARE(model.lastUnlockAccepted(), std::optional<bool>(false));
    }

    // The store keeps parameters across power cycles; restoring defaults leaves it alone.
    void saveAndRestoreDefaults_data()
    {
        QTest::addColumn<bool>("onFile");
        QTest::newRow("store in memory") << false;
        QTest::newRow("store on file") << true;
    }
    void saveAndRestoreDefaults()
    {
        QFETCH(bool, onFile);
        QTemporaryDir dir;
        const QString path = onFile ? dir.filePath(QStringLiteral("eeprom.bin")) : QString();
        const auto factory = DriveModel::defaults();
        const quint16 gainIndex = RegCurrentGain - RegFirst;
        {
            DriveModel model(path);
            model.writeRegister(RegCurrentGain, 999);
            model.writeRegisters(RegSpeedLimit, {0x0D40, 0x0003});
            QCOMPARE(model.writeRegister(RegCommand, CmdSaveEeprom), quint8(0));
            QCOMPARE(model.storedWords()[gainIndex], quint16(999));

            model.writeRegister(RegCurrentGain, 111);
            model.setWord(RegDriveType, 0x0304);
            QCOMPARE(model.writeRegister(RegCommand, CmdRestoreDefaults), quint8(0));
            QCOMPARE(model.word(RegCurrentGain), factory[gainIndex]);
            QCOMPARE(countOf(model, RegSpeedLimit), 200000);
            QCOMPARE(model.word(RegDriveType), quint16(0x0304)); // identity is no parameter
            QCOMPARE(model.storedWords()[gainIndex], quint16(999));
        }
        DriveModel powerCycled(path);
        QCOMPARE(powerCycled.word(RegCurrentGain), onFile ? quint16(999) : factory[gainIndex]);
        QCOMPARE(powerCycled.word(RegDriveType), factory[RegDriveType - RegFirst]);
    }

    void requestsAreCheckedAsTheDriveDoes_data()
    {
        QTest::addColumn<int>("function");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("exception");
        QTest::newRow("full read") << 3 << 0x8000 << 55 << 0;
        QTest::newRow("read the whole map") << 3 << 0x8000 << 118 << 0;
        QTest::newRow("read below the map") << 3 << 0x7FFF << 2 << 2;
        QTest::newRow("read past the map") << 3 << 0x8070 << 7 << 2;
        QTest::newRow("read nothing") << 3 << 0x8000 << 0 << 3;
        QTest::newRow("write bus voltage") << 6 << 0x8007 << 1 << 2;
        QTest::newRow("write unlock seed") << 6 << 0x802C << 1 << 2;
        QTest::newRow("write speed command pair") << 16 << 0x800A << 2 << 2;
        QTest::newRow("write run over a drive register") << 16 << 0x8005 << 3 << 2;
        QTest::newRow("write past the map") << 16 << 0x8075 << 2 << 2;
        QTest::newRow("write speed limit pair") << 16 << 0x8017 << 2 << 0;
        QTest::newRow("write an unused word") << 6 << 0x8023 << 1 << 0;
        QTest::newRow("read input registers") << 4 << 0x8000 << 1 << 1;
        QTest::newRow("diagnostics") << 8 << 0x0000 << 1 << 1;
    }
    void requestsAreCheckedAsTheDriveDoes()
    {
        QFETCH(int, function);
        QFETCH(int, address);
        QFETCH(int, count);
        QFETCH(int, exception);
        QCOMPARE(DriveModel::check(quint8(function), quint16(address), quint16(count)), quint8(exception));

        // A refused write leaves every register as it was.
        DriveModel model;
        const auto before = model.snapshot();
        const std::vector<quint16> values(std::size_t(count), 0x1234);
        quint8 result = 0;
        if (function == FnWriteSingle)
            result = model.writeRegister(quint16(address), values.front());
        else if (function == FnWriteMultiple)
            result = model.writeRegisters(quint16(address), values);
        else
            return;
        QCOMPARE(result, quint8(exception));
        if (exception)
            QCOMPARE(model.snapshot(), before);
    }

    // The download writes every register marked for it, RegCommand with the unlock answer
    // and RegSignalPolarity twice: the drive takes all of them.
    void everyDownloadedRegisterIsAccepted()
    {
        DriveModel model;
        const auto image = DriveModel::defaults();
        for (const RegisterInfo &row : RegisterMap) {
            if (!row.download)
                continue;
            for (int r = row.address; r < row.address + row.count; ++r) {
                const auto reg = quint16(r);
                const quint16 value = reg == RegCommand ? unlockAnswer(model.word(RegUnlockSeed))
                                                        : image[reg - RegFirst];
                const int times = reg == RegSignalPolarity ? 2 : 1;
                for (int t = 0; t < times; ++t)
                    QVERIFY2(model.writeRegister(reg, value) == 0, qPrintable(HexForm(reg)));
            }
        }
        QCOMPARE(model.lastUnlockAccepted(), std::optional<bool>(true));
    }

    // "--alarm-at SECONDS:BITS[:DURATION]": the options drive-sim and the program take.
    void alarmAtIsParsed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("at");
        QTest::addColumn<int>("bits");
        QTest::addColumn<double>("duration");
        QTest::newRow("latched") << u"20:8"_s << true << 20.0 << 8 << 0.0;
        QTest::newRow("hex, for a while") << u"1.5:0x9:0.25"_s << true << 1.5 << 9 << 0.25;
        QTest::newRow("no bits") << u"5:0"_s << false << 0.0 << 0 << 0.0;
        QTest::newRow("the disable bit is no fault") << u"5:64"_s << false << 0.0 << 0 << 0.0;
        QTest::newRow("no time") << u"8"_s << false << 0.0 << 0 << 0.0;
        QTest::newRow("negative time") << u"-1:8"_s << false << 0.0 << 0 << 0.0;
        QTest::newRow("zero duration") << u"1:8:0"_s << false << 0.0 << 0 << 0.0;
        QTest::newRow("too many parts") << u"1:8:1:1"_s << false << 0.0 << 0 << 0.0;
        QTest::newRow("words") << u"soon:8"_s << false << 0.0 << 0 << 0.0;
    }
    void alarmAtIsParsed()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        DriveModel::ScheduledAlarm alarm;
        QCOMPARE(DriveModel::parseAlarmAt(text, alarm), ok);
        if (!ok)
            return;
        QFETCH(double, at);
        QFETCH(int, bits);
        QFETCH(double, duration);
        QCOMPARE(alarm.atSeconds, at);
        QCOMPARE(int(alarm.bits), bits);
        QCOMPARE(alarm.durationSeconds, duration);
    }

    // A scheduled over-current rises on time on the model's clock, shows as a current
    // spike while it lasts, and clears after its duration; a latched one stays until the
    // master clears it.
    void scheduledAlarms()
    {
        DriveModel model;
        model.scheduleAlarm({1.0, DriveModel::OverCurrentBit, 0.5});
        model.scheduleAlarm({3.0, 0x0002, 0});
        run(model, 0.9);
        QCOMPARE(model.word(RegAlarm), quint16(0));
        const double quiet = qint16(model.word(RegFeedbackCurrent)) / 100.0;
        QVERIFY(quiet < 5);
        run(model, 0.2);
        QCOMPARE(model.word(RegAlarm), DriveModel::OverCurrentBit);
        QVERIFY(qint16(model.word(RegFeedbackCurrent)) / 100.0 >= DriveModel::OverCurrentSpike - 1);
        run(model, 0.5);
        QCOMPARE(model.word(RegAlarm), quint16(0));
        QVERIFY(qint16(model.word(RegFeedbackCurrent)) / 100.0 < 5);
        run(model, 1.5);
        QCOMPARE(model.word(RegAlarm), quint16(0x0002));
        run(model, 5);
        QCOMPARE(model.word(RegAlarm), quint16(0x0002)); // latched
        QCOMPARE(model.writeRegister(RegAlarm, 0), quint8(0));
        QCOMPARE(model.word(RegAlarm), quint16(0));
        QVERIFY(qAbs(model.modelSeconds() - 8.1) < 0.001);
    }
};

QTEST_GUILESS_MAIN(ModelTest)
#include "tst_model.moc"
