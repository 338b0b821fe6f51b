// The frequency-response run on a real line: the session's QSerialPort on a
// pseudo-terminal, the simulated drive served by libmodbus at the pace of 115200 baud.
// The drive is made a first-order lag of known τ (no measurement delay, no current
// lag, no load, a proportional loop alone: J·dω/dt = Kt·Kp·(r - ω), τ = J/(Kt·Kp)); the
// run finds its -3 dB point and its -45° at 1/(2πτ). An aborted run's last frames are
// the setpoint 0 and the remembered values.
#include "DriveModel.h"
#include "DriveServer.h"
#include "SpeedLoopEquations.h"
#include "link/QtSerialPort.h"
#include "link/TimerWatchdog.h"
#include "session/DriveSession.h"
#include "session/FrequencyTest.h"

#include <QtTest>
#include <cmath>
#include <memory>

namespace {

constexpr double Pi = 3.14159265358979323846;
// Vp 210 with the model's units: Kp = 210/160000 A per 1000 rpm of error, a = 1000
// rad/s² per A, so τ = 1/(a·Kp) = 79.8 ms and the corner at 1.995 Hz: low enough for
// the samples a second a loaded machine's debug build achieves.
constexpr quint16 Vp = 210;

DriveDynamics firstOrder()
{
    DriveDynamics d;
    d.loadAmps = 0;
    d.measurementDelay = 0;
    d.currentLag = 0;
    return d;
}

double cornerHz()
{
    const double kp = Vp * DriveModel::AmperesPerVp;
    const double a = DriveModel::TorqueConstant / DriveModel::RotorInertia;
    return a * kp / (2 * Pi);
}

// The measured quantity at hz, interpolated on a log frequency axis between the
// points around it.
double at(const std::vector<FrequencyPoint> &points, double hz, bool phase)
{
    for (std::size_t i = 1; i < points.size(); ++i) {
        const FrequencyPoint &a = points[i - 1], &b = points[i];
        if (a.hz <= hz && hz <= b.hz) {
            const double share = std::log(hz / a.hz) / std::log(b.hz / a.hz);
            return phase ? a.phaseDeg + share * (b.phaseDeg - a.phaseDeg) : a.gainDb + share * (b.gainDb - a.gainDb);
        }
    }
    return NAN;
}

} // namespace

class FrequencyPtyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DriveModel> model;
    std::unique_ptr<DriveServer> server;
    std::unique_ptr<DriveSession> session;
    QStringList messages;

    qint32 driveCount(quint16 reg) const
    {
        return qint32(quint32(model->word(reg)) | quint32(model->word(quint16(reg + 1))) << 16);
    }

    // The requests the drive received from the n-th on, as "06 8016 11", "10 8013 0".
    QStringList received(std::size_t from) const
    {
        QStringList list;
        const std::vector<ServedRequest> requests = server->requests();
        for (std::size_t i = from; i < requests.size(); ++i) {
            const ServedRequest &r = requests[i];
            const QString address = QString::number(r.address, 16).toUpper();
            if (r.function == FnWriteMultiple && r.values.size() == 2)
                list << QStringLiteral("10 %1 %2").arg(address).arg(qint32(quint32(r.values[0]) | quint32(r.values[1]) << 16));
            else if (r.function == FnWriteSingle)
                list << QStringLiteral("06 %1 %2").arg(address).arg(r.values.empty() ? 0 : r.values[0]);
            else
                list << QStringLiteral("%1 %2 %3").arg(r.function, 2, 10, QLatin1Char('0')).arg(address).arg(r.count);
        }
        return list;
    }

private slots:
    void init()
    {
        model = std::make_unique<DriveModel>(QString(), 1, firstOrder());
        // A proportional loop at rest in the analog mode (0 V), a setpoint of 1000 rpm
        // and the factory's ramps remembered.
        model->setWord(RegSpeedGain, Vp);
        model->setWord(RegSpeedIntegral, 0);
        model->setWord(RegInputMode, 12);
        model->setAnalogInput(0);
        model->writeRegisters(RegInternalSpeed, {0x046B, 0x0001});
        model->setWord(RegAccelTime, 100);
        model->setWord(RegDecelTime, 50);
        model->setWord(RegHeartbeat, 0);
        server = std::make_unique<DriveServer>(*model);
        ServerOptions options;
        options.lineRate = 115200;
        QVERIFY2(server->start(options), qPrintable(server->errorString()));
        session = std::make_unique<DriveSession>(std::make_unique<QtSerialPort>(), std::make_unique<TimerWatchdog>());
        messages.clear();
        connect(session.get(), &DriveSession::messageRequested, this, [this](const Notice &notice) { messages << notice.text; });
        session->openPort(server->path(), QStringLiteral("115200"));
        QVERIFY(session->portIsOpen());
        session->readAll();
        QTRY_VERIFY_WITH_TIMEOUT(session->displayValid() && session->link().lineIdle(), 5000);
        server->clearRequests();
    }

    void cleanup()
    {
        session.reset();
        server->stop();
        server.reset();
        model.reset();
    }

    // From 1 to 5 Hz, six points: each within 0.5 dB and 5° of the lag's 1/(1 + jf/fc)
    // up to a tenth of the sample rate achieved, 1 dB and 10° up to a fifth; the -3 dB
    // frequency within 5 % of fc and the phase there within 5° of -45°. A point the
    // line was too slow for may be skipped, not one around the corner.
    void firstOrderCorner()
    {
        FrequencyTest test(*session);
        FrequencyPlan plan;
        plan.fromHz = 1;
        plan.toHz = 5;
        plan.points = 6;
        plan.meanRpm = 1000;
        plan.amplitudeRpm = 50;
        QVERIFY(test.start(plan));
        QTRY_VERIFY_WITH_TIMEOUT(!test.isRunning(), 60000);
        const FrequencyRun &run = test.runs().back();
        QVERIFY2(!run.aborted, qPrintable(run.note));
        QCOMPARE(run.vp, Vp);
        const double fc = cornerHz();
        QVERIFY(std::abs(fc - 1.995) < 0.001);
        const SpeedLoopEquations equations(firstOrder(), Vp, 0);
        for (const FrequencyMeasurement &m : run.measurements) {
            const FrequencyPoint &p = m.point;
            const double lagDb = -10 * std::log10(1 + (p.hz / fc) * (p.hz / fc));
            const double lagDeg = -std::atan(p.hz / fc) * 180 / Pi;
            const std::complex<double> own = equations.closedLoop(p.hz);
            const QString text = QStringLiteral("%1 Hz: %2 dB %3° (lag %4 dB %5°, loop %6 dB %7°), coherence %8, %9/s")
                                     .arg(p.hz)
                                     .arg(p.gainDb)
                                     .arg(p.phaseDeg)
                                     .arg(lagDb)
                                     .arg(lagDeg)
                                     .arg(20 * std::log10(std::abs(own)))
                                     .arg(std::arg(own) * 180 / Pi)
                                     .arg(p.coherence)
                                     .arg(p.sampleRate);
            if (p.status == FrequencyPoint::Status::AboveSampleRate && p.hz > 1.5 * fc)
                continue;
            QVERIFY2(p.counts(), qPrintable(text + QStringLiteral("; ") + run.note));
            const bool tenth = p.hz <= p.sampleRate / 10;
            QVERIFY2(std::abs(p.gainDb - lagDb) < (tenth ? 0.5 : 1), qPrintable(text));
            QVERIFY2(std::abs(p.phaseDeg - lagDeg) < (tenth ? 5 : 10), qPrintable(text));
        }
        QCOMPARE(int(run.bandwidth.kind), int(Bandwidth::Kind::Found));
        QVERIFY2(std::abs(run.bandwidth.hz / fc - 1) < 0.05, qPrintable(QString::number(run.bandwidth.hz)));
        const double phase = at(run.points(), fc, true);
        QVERIFY2(std::abs(phase + 45) < 5, qPrintable(QString::number(phase)));
        QVERIFY2(std::abs(at(run.points(), fc, false) + 3.01) < 0.5, qPrintable(QString::number(at(run.points(), fc, false))));
        // The drive holds its own values again.
        QCOMPARE(model->word(RegInputMode), quint16(12));
        QCOMPARE(model->word(RegAccelTime), quint16(100));
        QCOMPARE(driveCount(RegInternalSpeed), 66667);
        QVERIFY(messages.isEmpty());
    }

    // Stopped in the sweep: the write under way, then the setpoint 0, then the
    // remembered ramps, setpoint, heartbeat and mode, and nothing after them.
    void abortEndsWithZeroAndTheRememberedValues()
    {
        FrequencyTest test(*session);
        FrequencyPlan plan;
        plan.fromHz = 2;
        plan.toHz = 10;
        plan.points = 3;
        QVERIFY(test.start(plan));
        QTRY_VERIFY_WITH_TIMEOUT(test.phase() == FrequencyTest::Phase::Sweeping, 10000);
        QTest::qWait(300);
        const std::size_t mark = server->requestCount();
        test.abort();
        QTRY_VERIFY_WITH_TIMEOUT(!test.isRunning(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(session->link().lineIdle(), 2000);
        QStringList after = received(mark);
        // What was on its way when the button was pressed (a write of the sine, a read)
        // may reach the drive first.
        while (!after.isEmpty() && after.first() != QStringLiteral("10 8013 0"))
            after.removeFirst();
        const QStringList expected = {QStringLiteral("10 8013 0"), QStringLiteral("06 8019 100"),
                                      QStringLiteral("06 801A 50"), QStringLiteral("10 8013 66667"),
                                      QStringLiteral("06 8024 0"), QStringLiteral("06 8016 12")};
        QCOMPARE(after, expected);
        QVERIFY(received(mark).size() <= expected.size() + 2);
        QCOMPARE(driveCount(RegInternalSpeed), 66667);
        QCOMPARE(model->word(RegInputMode), quint16(12));
        QVERIFY(test.runs().back().aborted);
        QVERIFY(messages.isEmpty());
    }
};

QTEST_GUILESS_MAIN(FrequencyPtyTest)
#include "tst_frequencypty.moc"
