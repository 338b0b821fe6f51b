// The automatic tuning on a real line: the window's serial port on a pseudo-terminal,
// the simulated drive served by libmodbus at the pace of 115200 baud, the tuning run by
// the session's own engine. The simulated drive at two inertias and with a Vp unit twice
// the one the rule assumes is tuned to the target within the runs and keeps its own
// gains until the result is applied; an aborted tuning's frames as the drive received
// them: the setpoint 0 next, then the drive's own gains and the remembered values.
#include "DriveOnPty.h"
#include "session/SpeedTuning.h"

#include <QtTest>
#include <cmath>

namespace {

// The drive as the engineer left it: the analog input at 0 V, a setpoint of 1000 rpm
// remembered, the factory's ramps and gains, no heartbeat.
constexpr quint16 ModeBefore = 12;
constexpr qint32 SetpointBefore = 66667;
constexpr quint16 AccelBefore = 100;
constexpr quint16 DecelBefore = 50;
constexpr quint16 VpBefore = 800;
constexpr quint16 ViBefore = 40;

} // namespace

class TunePtyTest : public QObject, DriveOnPty {
    Q_OBJECT

    std::unique_ptr<StepTest> test;
    std::unique_ptr<SpeedTuning> tuning;

    // The requests the drive received from the n-th on, as "06 8016 11", "10 8013 66667";
    // back-to-back polls as one "03 8006 8 ×".
    QStringList received(std::size_t from = 0) const
    {
        QStringList list;
        const std::vector<ServedRequest> requests = server->requests();
        for (std::size_t i = from; i < requests.size(); ++i) {
            const ServedRequest &r = requests[i];
            const QString address = QString::number(r.address, 16).toUpper();
            QString line;
            if (r.function == FnWriteMultiple && r.values.size() == 2)
                line = QStringLiteral("10 %1 %2").arg(address).arg(qint32(quint32(r.values[0]) | quint32(r.values[1]) << 16));
            else if (r.function == FnWriteSingle)
                line = QStringLiteral("06 %1 %2").arg(address).arg(r.values.empty() ? 0 : r.values[0]);
            else
                line = QStringLiteral("%1 %2 %3").arg(r.function, 2, 10, QLatin1Char('0')).arg(address).arg(r.count);
            if (line == QStringLiteral("03 8006 8")) {
                line += QStringLiteral(" ×");
                if (!list.isEmpty() && list.last() == line)
                    continue;
            }
            list << line;
        }
        return list;
    }

    bool begin(const DriveDynamics &d)
    {
        dynamics = d;
        baud = QStringLiteral("115200");
        ServerOptions options;
        options.lineRate = 115200;
        if (!start(options))
            return false;
        model->setAnalogInput(0);
        model->setWord(RegInputMode, ModeBefore);
        model->writeRegisters(RegInternalSpeed, {0x046B, 0x0001});
        model->setWord(RegAccelTime, AccelBefore);
        model->setWord(RegDecelTime, DecelBefore);
        model->setWord(RegHeartbeat, 0);
        model->setWord(RegSpeedGain, VpBefore);
        model->setWord(RegSpeedIntegral, ViBefore);
        form->Button12Click();
        if (!QTest::qWaitFor([&] { return form->gauge() == 100 && session().link().lineIdle(); }, 5000))
            return false;
        server->clearRequests();
        test = std::make_unique<StepTest>(session());
        tuning = std::make_unique<SpeedTuning>(session(), *test);
        return true;
    }

    void verifyOwnValues() const
    {
        QCOMPARE(model->word(RegSpeedGain), VpBefore);
        QCOMPARE(model->word(RegSpeedIntegral), ViBefore);
        QCOMPARE(model->word(RegInputMode), ModeBefore);
        QCOMPARE(model->word(RegHeartbeat), quint16(0));
        QCOMPARE(model->word(RegAccelTime), AccelBefore);
        QCOMPARE(model->word(RegDecelTime), DecelBefore);
        QCOMPARE(driveCount(RegInternalSpeed), SetpointBefore);
    }

private slots:
    void cleanup()
    {
        tuning.reset();
        test.reset();
        stop();
    }

    void tunesTheDrive_data()
    {
        QTest::addColumn<double>("inertia");
        QTest::addColumn<double>("vpUnit");
        QTest::newRow("inertia 1") << 1.0 << 1.0;
        QTest::newRow("inertia 4") << 4.0 << 1.0;
        QTest::newRow("inertia 1, Vp unit twice the rule's") << 1.0 << 2.0;
    }

    void tunesTheDrive()
    {
        QFETCH(double, inertia);
        QFETCH(double, vpUnit);
        DriveDynamics d;
        d.inertiaFactor = inertia;
        d.loadAmps = 0.5;
        d.vpUnitScale = vpUnit;
        QVERIFY(begin(d));
        TuningPlan plan; // 500 rpm, a step of 200, rise 100 ms, overshoot 5 %, 8 runs
        QVERIFY(tuning->start(plan));
        QTRY_VERIFY_WITH_TIMEOUT(!tuning->isRunning(), 120000);
        for (const TuningRun &run : tuning->runs())
            qInfo("run: %s %d/%d rise %.1f overshoot %.1f", run.identification ? "id" : "proof", run.gains.vp, run.gains.vi,
                  run.figures ? run.figures->riseMs.value_or(-1) : -2, run.figures ? run.figures->overshootPercent : -2);
        QVERIFY2(tuning->outcome() == SpeedTuning::Outcome::Met, qPrintable(tuning->status()));
        QCOMPARE_LE(int(tuning->runs().size()), plan.maxRuns);
        // The constant found is the rotor's, Kt/J, within 10 %, when the identifying step
        // rose over some twenty samples of the line: a faster one places the current's
        // jump and the speed's lag too coarsely (Identification.h), and the proofs take
        // up what it missed.
        QVERIFY(tuning->identified());
        const TuningRun &identifying = tuning->runs().front();
        QVERIFY(identifying.identification && identifying.figures && identifying.figures->riseMs);
        if (*identifying.figures->riseMs >= 20 * identifying.figures->resolutionMs) {
            const double a = DriveModel::accelerationPerAmpere(d);
            QCOMPARE_LT(std::abs(tuning->identified()->accelerationPerAmpere / a - 1), 0.10);
        }
        // The run that met: its figures within the target.
        const TuningRun *met = tuning->result();
        QVERIFY(met && met->met && met->figures && met->figures->riseMs);
        QCOMPARE_LE(std::abs(*met->figures->riseMs - plan.target.riseMs), 0.2 * plan.target.riseMs);
        QCOMPARE_LE(met->figures->overshootPercent, plan.target.overshootPercent);
        QVERIFY(tuning->resultText().startsWith(QStringLiteral("建议增益 Vp=%1 Vi=%2：").arg(met->gains.vp).arg(met->gains.vi)));
        // Not applied: the drive holds its own values, gains included.
        QTRY_VERIFY_WITH_TIMEOUT(session().link().lineIdle(), 2000);
        verifyOwnValues();
        // Applied: two writes and the read back; nothing else changes.
        const std::size_t mark = server->requestCount();
        bool applied = false;
        QVERIFY(tuning->apply([&](bool ok) { applied = ok; }));
        QTRY_VERIFY_WITH_TIMEOUT(applied, 5000);
        QCOMPARE(received(mark), (QStringList{QStringLiteral("06 8008 %1").arg(met->gains.vp),
                                              QStringLiteral("06 8009 %1").arg(met->gains.vi),
                                              QStringLiteral("03 8008 2")}));
        QCOMPARE(int(model->word(RegSpeedGain)), met->gains.vp);
        QCOMPARE(int(model->word(RegSpeedIntegral)), met->gains.vi);
        QVERIFY(messages.isEmpty());
    }

    void abortPutsTheGainsBack()
    {
        QVERIFY(begin(DriveDynamics{}));
        TuningPlan plan;
        QVERIFY(tuning->start(plan));
        // Into the first proof, some way into its step up.
        QTRY_VERIFY_WITH_TIMEOUT(tuning->state() == SpeedTuning::State::Proving && test->current()
                                     && test->current()->up.samples.size() >= 10,
                                 60000);
        const quint16 vp = test->current()->vp;
        const quint16 vi = test->current()->vi;
        QCOMPARE(model->word(RegSpeedGain), vp); // the proof's gains are in the drive
        QVERIFY(vp != VpBefore || vi != ViBefore);
        const std::size_t mark = server->requestCount();
        tuning->abort();
        QTRY_VERIFY_WITH_TIMEOUT(!tuning->isRunning(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(session().link().lineIdle(), 2000);
        QStringList after = received(mark);
        // A poll already on its way may reach the drive first.
        if (after.value(0) == QStringLiteral("03 8006 8 ×"))
            after.removeFirst();
        const QStringList expected = {QStringLiteral("10 8013 0"),     QStringLiteral("06 8008 800"),
                                      QStringLiteral("06 8009 40"),    QStringLiteral("06 8019 100"),
                                      QStringLiteral("06 801A 50"),    QStringLiteral("10 8013 66667"),
                                      QStringLiteral("06 8024 0"),     QStringLiteral("06 8016 12")};
        QCOMPARE(after, expected);
        verifyOwnValues();
        QCOMPARE(tuning->outcome(), SpeedTuning::Outcome::Stopped);
        QCOMPARE(tuning->status(), QStringLiteral("已中止：用户停止"));
        QVERIFY(!tuning->apply()); // nothing proven, nothing to apply
        QVERIFY(messages.isEmpty());
    }
};

QTEST_MAIN(TunePtyTest)
#include "tst_tunepty.moc"
