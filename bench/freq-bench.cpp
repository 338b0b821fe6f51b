// The frequency response's figures: the session's run against drive-sim in a process of
// its own, on a pseudo-terminal paced as a real line at 115200 and at 19200 baud. Each
// point's gain and phase against the model's own response computed from its equations
// (sim/SpeedLoopEquations), the -3 dB frequency against the equations', and the samples
// a second the run achieved against the plan's wire limit (a write and a read a
// sample). Goals: within 0.5 dB and 5° up to a tenth of the sample rate, 1 dB and 10°
// up to a fifth; the -3 dB frequency within 5 %; samples at least 0.9 of the limit.
//
//   freq-bench [--points N]
#include "BenchStats.h"
#include "DriveSimProcess.h"
#include "SpeedLoopEquations.h"
#include "link/QtSerialPort.h"
#include "link/TimerWatchdog.h"
#include "params/WindowFields.h"
#include "session/DriveSession.h"
#include "session/FrequencyTest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cmath>
#include <functional>
#include <complex>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

constexpr double Pi = 3.14159265358979323846;

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

struct Case {
    int baud;
    quint16 vp;
    quint16 vi;
    double fromHz;
};

void runCase(const Case &c, int points)
{
    DriveSimProcess sim(QStringLiteral(ESP_DRIVE_SIM), c.baud);
    DriveSession session(std::make_unique<QtSerialPort>(), std::make_unique<TimerWatchdog>());
    QStringList messages;
    QObject::connect(&session, &DriveSession::messageRequested, [&](const Notice &notice) { messages << notice.text; });
    session.openPort(sim.path, QString::number(c.baud));
    if (!session.portIsOpen())
        throw std::runtime_error("the port did not open");
    session.readAll();
    if (!waitFor([&] { return session.displayValid() && session.link().lineIdle(); }, 10000))
        throw std::runtime_error("the drive was not read");
    // The gains of the case, as typed into their fields.
    session.enterField(windowField("Vp"), QString::number(c.vp));
    waitFor([&] { return session.link().lineIdle(); }, 5000);
    session.enterField(windowField("Vi"), QString::number(c.vi));
    waitFor([&] { return session.link().lineIdle(); }, 5000);

    FrequencyTest test(session);
    FrequencyPlan plan;
    plan.fromHz = c.fromHz;
    plan.toHz = defaultToHz(quint32(c.baud));
    plan.points = points;
    if (!test.start(plan))
        throw std::runtime_error("the run did not start: " + messages.join(QStringLiteral("; ")).toStdString());
    if (!waitFor([&] { return !test.isRunning(); }, 600000))
        throw std::runtime_error("the run did not end");
    const FrequencyRun &run = test.runs().back();
    std::printf("\n%d baud, Vp %u, Vi %u, %.2f..%.2f Hz, %d points: %s\n", c.baud, c.vp, c.vi, plan.fromHz, plan.toHz,
                points, qPrintable(run.note));
    if (run.aborted)
        throw std::runtime_error("the run was aborted: " + run.note.toStdString());

    const SpeedLoopEquations equations(DriveDynamics{}, c.vp, c.vi);
    std::printf("  %8s %9s %9s %8s %9s %9s %8s %9s %s\n", "Hz", "gain dB", "model dB", "error", "phase °", "model °",
                "error", "coherence", "share of rate");
    double worstTenthDb = 0, worstTenthDeg = 0, worstFifthDb = 0, worstFifthDeg = 0;
    for (const FrequencyMeasurement &m : run.measurements) {
        const FrequencyPoint &p = m.point;
        if (p.status != FrequencyPoint::Status::Measured) {
            std::printf("  %8.3f skipped\n", p.hz);
            continue;
        }
        const std::complex<double> own = equations.closedLoop(p.hz);
        const double ownDb = 20 * std::log10(std::abs(own));
        const double ownDeg = std::arg(own) * 180 / Pi;
        const double errDb = p.gainDb - ownDb;
        const double errDeg = std::remainder(p.phaseDeg - ownDeg, 360.0);
        const double share = p.hz / p.sampleRate;
        std::printf("  %8.3f %9.3f %9.3f %8.3f %9.2f %9.2f %8.2f %9.4f %.3f\n", p.hz, p.gainDb, ownDb, errDb, p.phaseDeg,
                    ownDeg, errDeg, p.coherence, share);
        double &db = share <= 0.1 ? worstTenthDb : worstFifthDb;
        double &deg = share <= 0.1 ? worstTenthDeg : worstFifthDeg;
        db = std::max(db, std::abs(errDb));
        deg = std::max(deg, std::abs(errDeg));
    }
    printGoal("  worst gain error up to a tenth of the rate", worstTenthDb, "dB", 0.5, false);
    printGoal("  worst phase error up to a tenth of the rate", worstTenthDeg, "deg", 5, false);
    printGoal("  worst gain error from a tenth to a fifth", worstFifthDb, "dB", 1, false);
    printGoal("  worst phase error from a tenth to a fifth", worstFifthDeg, "deg", 10, false);
    // The equations' own -3 dB frequency, by bisection over the band.
    double low = plan.fromHz, high = plan.toHz * 4;
    for (int i = 0; i < 80; ++i) {
        const double mid = std::sqrt(low * high);
        (20 * std::log10(std::abs(equations.closedLoop(mid))) > BandwidthLevelDb ? low : high) = mid;
    }
    if (run.bandwidth.kind == Bandwidth::Kind::Found) {
        std::printf("  -3 dB: measured %.3f Hz, model %.3f Hz\n", run.bandwidth.hz, low);
        printGoal("  -3 dB frequency error", 100 * std::abs(run.bandwidth.hz / low - 1), "%", 5, false);
    } else {
        std::printf("  -3 dB: not within the band (model %.3f Hz)\n", low);
    }
    std::printf("  samples a second: %.1f, the plan's wire limit %.1f\n", run.sampleRate, run.wireLimit);
    printGoal("  samples a second against the wire limit", run.sampleRate / run.wireLimit, "", 0.9, true);
    session.closePort();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int points = 10;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String("--points"))
            points = std::clamp(args[i + 1].toInt(), 3, 40);
    // At 115200 the factory gains (-3 dB near 9.8 Hz by the equations); at 19200, whose
    // band ends near 6 Hz, gains whose -3 dB lies near 3.8 Hz.
    const Case cases[] = {{115200, 800, 40, 1.0}, {19200, 300, 10, 0.5}};
    try {
        for (const Case &c : cases)
            runCase(c, points);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "freq-bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
