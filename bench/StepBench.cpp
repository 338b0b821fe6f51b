/*
 * Measures the program's step test and a libmodbus polling loop one after the other on the same
 * simulated drive, once per baud rate. For each rate a new model and server are started, the
 * control loop is put in a known state, the program's run is made and its port closed, and only
 * then does the peer open the same device. The measured rise is compared with the figures computed
 * from the model, and a failed run throws, which ends the whole bench.
 */
#include "StepBench.h"

#include "BenchLoop.h"
#include "BenchStats.h"
#include "DriveServer.h"
#include "ModelStep.h"
#include "PeerMaster.h"
#include "app/ProgramSetup.h"
#include "link/LineTiming.h"
#include "session/DriveSession.h"
#include "session/StepTest.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <modbus.h>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

// The drive at rest in the internal-setpoint mode with a loop that starts afresh, as
// the model's own response starts (a disabled bridge clears the integrator).
void freshLoop(DriveModel &model)
{
    // The order matters: the disable clears the integrator, the drive is set at rest while
    // disabled, and only then is it enabled and advanced.
    model.setWord(RegAlarm, AlarmSoftwareDisable);
    atRest(model, model.word(RegSpeedIntegral));
    model.setWord(RegAlarm, AlarmClearAndEnable);
    model.advance(0.5);
}

// One step test through the program's own session and serial port.
StepRun ourRun(const QString &device, int baud, int holdMs)
{
    std::unique_ptr<DriveSession> session = makeProgramSession();
    QStringList messages;
    QObject::connect(session.get(), &DriveSession::messageRequested, [&](const Notice &notice) { messages << notice.text; });
    session->openPort(device, QString::number(baud));
    if (!session->portIsOpen())
        throw std::runtime_error("cannot open " + device.toStdString());
    session->readAll();
    // Both conditions are needed: the values must have been read, and no exchange may still be on
    // the line when the test starts.
    if (!runUntil([&] { return session->displayValid() && session->link().lineIdle(); }, 5000))
        throw std::runtime_error("the drive was not read: " + messages.join(QLatin1Char('|')).toStdString());
    StepTest test(*session);
    if (!test.start(StepPlan{0, 1000, holdMs, 500}))
        throw std::runtime_error("the step test did not start: " + messages.join(QLatin1Char('|')).toStdString());
    // The allowance grows with twice the hold: holdMs 2000 gives up after 14,000 ms.
    if (!runUntil([&] { return !test.isRunning(); }, 2 * holdMs + 10000))
        throw std::runtime_error("the step test did not end");
    // A copy, because the test and its session end with this function. The check below also
    // guarantees that upFigures is set, which runStepBench relies on when it dereferences it.
    const StepRun run = test.runs().back();
    if (run.aborted || !run.upFigures)
        throw std::runtime_error("the step test ended early: " + run.note.toStdString());
    session->closePort();
    return run;
}

// A plain libmodbus master reading the step test's block back to back for as long.
double peerRate(const QString &device, int baud, int ms)
{
    PeerMaster peer;
    peer.open(device, baud);
    modbus_t *ctx = peer.context();
    quint16 words[StepTest::PollCount];
    quint64 samples = 0;
    const auto t0 = Clock::now();
    const auto until = t0 + std::chrono::milliseconds(ms);
    while (Clock::now() < until)
        if (modbus_read_registers(ctx, StepTest::PollAddress, StepTest::PollCount, words) == StepTest::PollCount)
            ++samples;
    // The deadline is tested only between reads, so the last one can overrun it; dividing by the
    // time really elapsed keeps the rate right. Failed reads cost time but add no sample: 100 good
    // reads in 2.5 s give 40 per second.
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    return double(samples) / seconds;
}

} // namespace

void runStepBench(int holdMs)
{
    std::printf("step test, 0 -> 1000 rpm held %d ms, the simulated drive keeping the line's pace\n", holdMs);
    std::printf("  %-7s %9s %9s %9s %12s %12s\n", "baud", "ours/s", "limit/s", "libmodbus", "rise ours", "rise model");
    for (int baud : {19200, 115200}) {
        DriveModel model;
        DriveServer server(model);
        ServerOptions options;
        options.lineRate = baud;
        if (!server.start(options))
            throw std::runtime_error("the simulated drive did not start: " + server.errorString().toStdString());
        freshLoop(model);
        const StepRun run = ourRun(server.path(), baud, holdMs);
        QThread::msleep(20);
        const double peer = peerRate(server.path(), baud, holdMs);
        server.stop();
        const StepFigures &up = *run.upFigures;
        const StepFigures own = modelFigures(run.vi, 1000, holdMs);
        // One exchange at this baud rate, request and reply, bounds the rate: if it took 8 ms, the
        // limit would be 125 samples per second.
        const double limit = 1000.0 / exchangeMs(quint32(baud), readLengths(StepTest::PollCount));
        // A rise time that could not be determined is printed as -1.0.
        std::printf("  %-7d %9.1f %9.1f %9.1f %9.1f ms %9.1f ms  (resolution %.1f ms)\n", baud, up.samplesPerSecond,
                    limit, peer, up.riseMs.value_or(-1), own.riseMs.value_or(-1), up.resolutionMs);
        const QByteArray tag = QByteArray::number(baud);
        printGoal(("  ours / line limit at " + tag).constData(), up.samplesPerSecond / limit, "", 0.95, true);
        printGoal(("  ours / libmodbus at " + tag).constData(), up.samplesPerSecond / peer, "", 0.98, true);
        // Without both rise times no verdict is printed, neither met nor missed.
        if (baud == 115200 && up.riseMs && own.riseMs) {
            // Sampling cannot place the rise more finely than its resolution: 41.0 ms against 38.5
            // ms is 2.5 ms off, which meets a resolution of 8 ms.
            const double off = std::abs(*up.riseMs - *own.riseMs);
            std::printf("  %-40s %8.2f ms (goal <= one sample period, %.2f ms)  %s\n", "  rise time ours - model's own",
                        off, up.resolutionMs, off <= up.resolutionMs ? "met" : "MISSED");
        }
    }
}
