// The tuning in the session, over the simulated drive's model on a fake port answered on
// the drive's own clock: a step whose current sits at the peak limit is halved and
// identified again, and after two halvings the tuning stops; a proof whose loop
// overshoots far beyond the ceiling ends the tuning during its step, with the setpoint 0
// first and the drive's own gains and values back; refusals of a plan.
#include "TuneCase.h"

#include <QtTest>

namespace {

// What every tuning's way out writes after the gains: the remembered ramps, setpoint,
// heartbeat and mode of a drive at rest in the analog mode (as TuneCase leaves it).
const QStringList Remembered = {QStringLiteral("06 8019 100"), QStringLiteral("06 801A 50"),
                                QStringLiteral("10 8013 66667"), QStringLiteral("06 8024 0"),
                                QStringLiteral("06 8016 12")};

} // namespace

class TestTuneSession : public QObject {
    Q_OBJECT
private slots:
    void stepAtThePeakCurrentIsHalved();
    void stepTooLargeEvenHalved();
    void runawayProofStopsAtOnce();
    void silentDriveEndsAsSilent();
    void planRefusals_data();
    void planRefusals();
};

void TestTuneSession::stepAtThePeakCurrentIsHalved()
{
    // Ip 0.3 A: the factory Vp asks 1 A for a step of 200 rpm, and sits at the limit
    // for most of the rise; a quarter of the step asks 0.25 A.
    TuneCase c;
    c.dynamics.loadAmps = 0;
    const TuneOutcome out = runTuneCase(c, [](ModelLine &line) { line.model.setWord(RegPeakCurrent, 30); });
    QVERIFY(out.runs.size() >= 2);
    QCOMPARE(out.runs[0].stepRpm, 200);
    QVERIFY(out.runs[0].identification);
    QVERIFY(out.identified);
    QVERIFY(!out.identified->saturated());
    // Identified from a halved step, and proven with it.
    int identifiedWith = 0;
    for (const TuningRun &run : out.runs) {
        if (run.identification) {
            QVERIFY(run.stepRpm == 200 || run.stepRpm == 100 || run.stepRpm == 50);
            identifiedWith = run.stepRpm;
        } else {
            QCOMPARE(run.stepRpm, identifiedWith);
        }
    }
    QVERIFY(identifiedWith < 200);
    QVERIFY2(out.outcome == SpeedTuning::Outcome::Met, qPrintable(out.status));
}

void TestTuneSession::stepTooLargeEvenHalved()
{
    // Ip 0.1 A: even 50 rpm asks more than the limit for most of its rise.
    TuneCase c;
    c.dynamics.loadAmps = 0;
    const TuneOutcome out = runTuneCase(c, [](ModelLine &line) { line.model.setWord(RegPeakCurrent, 10); });
    QCOMPARE(out.outcome, SpeedTuning::Outcome::NotIdentified);
    QCOMPARE(out.status, QStringLiteral("阶跃过大：电流已达峰值，请减小阶跃"));
    QCOMPARE(out.runs.size(), std::size_t(3));
    QCOMPARE(out.runs[0].stepRpm, 200);
    QCOMPARE(out.runs[1].stepRpm, 100);
    QCOMPARE(out.runs[2].stepRpm, 50);
    QVERIFY(!out.identified);
    QVERIFY(!out.result);
    // Each identification run ends with the drive's own values; the gains never changed.
    QCOMPARE(out.frames.mid(out.frames.size() - 5), Remembered);
    for (const QString &frame : out.frames) {
        QVERIFY(!frame.startsWith(QStringLiteral("06 8008")));
        QVERIFY(!frame.startsWith(QStringLiteral("06 8009")));
    }
}

// The drive stops answering during the identification: the tuning ends as silent
// (no reply, for the command line's status), not as stopped for another reason.
void TestTuneSession::silentDriveEndsAsSilent()
{
    SessionFixture f;
    ModelLine line{*f.port, DriveDynamics{}};
    line.model.setWord(RegInputMode, 12);
    line.model.setAnalogInput(0);
    f->readAll();
    line.run();
    StepTest test(*f.session);
    test.setClock([&line] { return line.nowMs; });
    SpeedTuning tuning(*f.session, test);
    QVERIFY(tuning.start(TuningPlan{}));
    line.run([&] { return test.current() && test.current()->up.samples.size() >= 5; });
    line.silent = true;
    for (int n = 0; n < 20 && tuning.isRunning(); ++n) {
        line.run();
        f.watchdog->tick();
        QCoreApplication::processEvents();
    }
    QVERIFY(!tuning.isRunning());
    QCOMPARE(tuning.outcome(), SpeedTuning::Outcome::Silent);
    // Nothing could be put back: the heartbeat is the drive's guard, and it says so.
    QVERIFY2(tuning.status().contains(QStringLiteral("500 ms")), qPrintable(tuning.status()));
}

void TestTuneSession::runawayProofStopsAtOnce()
{
    // A drive whose Vp is worth a tenth of the unit the rule assumes, run with a Vp ten
    // times the factory's: the identification sees the factory loop, and the first
    // proof, held to a quarter of the drive's Vp, rings far beyond the ceiling.
    TuneCase c;
    c.dynamics.loadAmps = 0;
    c.dynamics.vpUnitScale = 0.1;
    c.start = {8000, 40};
    const TuneOutcome out = runTuneCase(c);
    QCOMPARE(out.outcome, SpeedTuning::Outcome::Unsafe);
    QVERIFY2(out.status.startsWith(QStringLiteral("已停止：超调 ")), qPrintable(out.status));
    QVERIFY(out.status.endsWith(QStringLiteral("超过 30 %，内部给定已置 0，增益已写回")));
    QCOMPARE(out.runs.size(), std::size_t(2));
    const TuningRun &proof = out.runs.back();
    QVERIFY(!proof.identification);
    QVERIFY(proof.figures && proof.figures->overshootPercent > 30);
    QCOMPARE(proof.gains.vp, 2000); // a quarter of the drive's 8000, Vi with it
    // Stopped during the step up: no step back; the setpoint 0 right after the last
    // sample, then the drive's own gains, then the remembered values.
    const int last = int(out.frames.lastIndexOf(QStringLiteral("03 8006 8 ×")));
    QCOMPARE(out.frames.mid(last + 1),
             QStringList({QStringLiteral("10 8013 0"), QStringLiteral("06 8008 8000"), QStringLiteral("06 8009 40")})
                 + Remembered);
    QCOMPARE(out.frames.count(QStringLiteral("10 8013 0")), 1); // the only early way out
}

void TestTuneSession::planRefusals_data()
{
    QTest::addColumn<int>("rise");
    QTest::addColumn<int>("overshoot");
    QTest::addColumn<int>("runs");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("rise below 10 ms") << 9 << 5 << 8 << 200 << QStringLiteral("目标上升时间须在 10..2000 ms 之间");
    QTest::newRow("rise above 2 s") << 2001 << 5 << 8 << 200 << QStringLiteral("目标上升时间须在 10..2000 ms 之间");
    QTest::newRow("overshoot above 30 %") << 100 << 31 << 8 << 200 << QStringLiteral("超调上限须在 0..30 % 之间");
    QTest::newRow("one run") << 100 << 5 << 1 << 200 << QStringLiteral("最多运行次数须在 2..20 之间");
    QTest::newRow("21 runs") << 100 << 5 << 21 << 200 << QStringLiteral("最多运行次数须在 2..20 之间");
    QTest::newRow("no step") << 100 << 5 << 8 << 0 << QStringLiteral("阶跃不能为 0");
    QTest::newRow("beyond the speed limit") << 100 << 5 << 8 << 2600 << QStringLiteral("阶跃速度须在 ±3000 rpm（最高转速）之内");
}

void TestTuneSession::planRefusals()
{
    QFETCH(int, rise);
    QFETCH(int, overshoot);
    QFETCH(int, runs);
    QFETCH(int, step);
    QFETCH(QString, refusal);
    TuneCase c;
    c.plan.target = {double(rise), double(overshoot)};
    c.plan.maxRuns = runs;
    c.plan.stepRpm = step;
    const TuneOutcome out = runTuneCase(c);
    QCOMPARE(out.outcome, SpeedTuning::Outcome::None);
    QVERIFY(out.frames.isEmpty()); // nothing read, nothing written
    SessionFixture f;
    StepTest test(*f.session);
    SpeedTuning tuning(*f.session, test);
    ModelLine line{*f.port};
    f->readAll();
    line.run();
    QCOMPARE(tuning.refusal(c.plan), refusal);
}

QTEST_GUILESS_MAIN(TestTuneSession)
#include "tst_tunesession.moc"
