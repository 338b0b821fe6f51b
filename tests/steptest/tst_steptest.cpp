// The step test's run against the simulated drive's model on a fake port: the frames
// of a whole run, the figures against the model's own response, every way out (the
// user, silence, a refusal, the port), the EEPROM mark and the preconditions.
#include "ModelLine.h"
#include "ModelStep.h"
#include "SessionFixture.h"
#include "params/Conversions.h"
#include "session/StepTest.h"

#include <QTest>

Q_DECLARE_METATYPE(StepPlan)

namespace {

constexpr quint16 ModeBefore = 12; // speed from the analog input, at 0 V: at rest
constexpr qint32 SetpointBefore = 66667; // 1000 rpm

// A session that has read the drive, the model answering it, and a step test.
struct Bench {
    SessionFixture f;
    ModelLine line{*f.port};
    StepTest test{*f.session};

    // inSpeedMode: the drive already at rest in the internal-setpoint mode, as
    // modelFigures() puts its own, instead of in the analog mode.
    explicit Bench(quint16 vi = 40, bool read = true, bool inSpeedMode = false)
    {
        DriveModel &m = line.model;
        if (inSpeedMode) {
            atRest(m, vi);
        } else {
            m.setWord(RegAccelTime, 0); // a true step
            m.setWord(RegDecelTime, 0);
            m.setWord(RegInputMode, ModeBefore);
            m.setAnalogInput(0);
            m.setWord(RegSpeedIntegral, vi);
        }
        test.setClock([this] { return line.nowMs; });
        if (read) {
            f->readAll();
            line.run();
        }
        f.messages.clear();
    }

    void runToEnd() { line.run([this] { return !test.isRunning(); }); }
    qint32 driveCount(quint16 reg) const
    {
        return qint32(quint32(line.model.word(reg)) | quint32(line.model.word(quint16(reg + 1))) << 16);
    }
    void verifyRestored() const
    {
        QCOMPARE(line.model.word(RegInputMode), ModeBefore);
        QCOMPARE(line.model.word(RegHeartbeat), quint16(0));
        QCOMPARE(driveCount(RegInternalSpeed), SetpointBefore);
    }
};

const StepPlan Plan{0, 1000, 300, 500};

} // namespace

class TestStepTest : public QObject {
    Q_OBJECT
private slots:
    void wholeRunFrames();
    void figuresMatchTheModel();
    void abortWritesZeroFirst();
    void silentDriveIsLeftToTheHeartbeat();
    void refusedStepRestores();
    void portClosedDuringRun();
    void destroyedDuringRun();
    void eepromMarkClearsAfterRestore();
    void speedThatWillNotSettle();
    void preconditions_data();
    void preconditions();
    void keepsEightRuns();
};

void TestStepTest::wholeRunFrames()
{
    Bench b;
    const int mark = b.f.port->written.size();
    QVERIFY(b.test.start(Plan));
    b.runToEnd();
    // Read, mode, heartbeat, first setpoint, polls until steady, step, polls for the
    // hold, step back, polls for the hold, and the remembered setpoint, heartbeat, mode.
    const QStringList expected = {
        QStringLiteral("03 8008 29"),   QStringLiteral("06 8016 11"),   QStringLiteral("06 8024 500"),
        QStringLiteral("10 8013 0"),    QStringLiteral("03 8006 8 ×"),  QStringLiteral("10 8013 66667"),
        QStringLiteral("03 8006 8 ×"),  QStringLiteral("10 8013 0"),    QStringLiteral("03 8006 8 ×"),
        QStringLiteral("10 8013 66667"), QStringLiteral("06 8024 0"),   QStringLiteral("06 8016 12"),
    };
    QCOMPARE(b.line.frames(mark), expected);
    QVERIFY(b.f.messages.isEmpty());
    b.verifyRestored();
    QCOMPARE(b.test.runs().size(), std::size_t(1));
    const StepRun &run = b.test.runs().back();
    QVERIFY(!run.aborted);
    QCOMPARE(run.vp, quint16(800));
    QCOMPARE(run.vi, quint16(40));
    // Each step held for the plan's time, sampled back to back from its own start.
    for (const StepResponse *response : {&run.up, &run.back}) {
        QVERIFY(response->samples.size() > 50);
        QCOMPARE_GE(response->samples.front().ms, 0.0);
        QCOMPARE_LT(response->samples.front().ms, 5.0);
        QCOMPARE_GE(response->samples.back().ms, double(Plan.holdMs));
    }
    QVERIFY(run.upFigures && run.backFigures);
    // The image shows what the drive holds again.
    QCOMPARE(b.f.image().word(RegInputMode), ModeBefore);
    QCOMPARE(b.f.image().count(RegInternalSpeed), SetpointBefore);
}

void TestStepTest::figuresMatchTheModel()
{
    // The model's loop at two integral gains: more Vi, more overshoot; the times the
    // test measures within one of its sample periods of the model's own.
    double overshoot[2] = {};
    int i = 0;
    for (quint16 vi : {quint16(40), quint16(80)}) {
        Bench b(vi, true, true);
        QVERIFY(b.test.start(Plan));
        b.runToEnd();
        const StepRun &run = b.test.runs().back();
        QVERIFY(run.upFigures);
        const StepFigures &up = *run.upFigures;
        const StepFigures own = modelFigures(vi, Plan.toRpm, Plan.holdMs);
        QVERIFY(up.riseMs && own.riseMs);
        QCOMPARE_LE(std::abs(*up.riseMs - *own.riseMs), up.resolutionMs);
        QVERIFY(up.settlingMs && own.settlingMs);
        QCOMPARE_LE(std::abs(*up.settlingMs - *own.settlingMs), up.resolutionMs);
        QCOMPARE_LE(std::abs(up.overshootPercent - own.overshootPercent), 0.5);
        QCOMPARE_GT(up.peakCurrentA, 1.0);
        overshoot[i++] = up.overshootPercent;
    }
    QCOMPARE_GT(overshoot[1], overshoot[0] + 2);
}

void TestStepTest::abortWritesZeroFirst()
{
    Bench b;
    QVERIFY(b.test.start(Plan));
    b.line.run([&] { return b.test.current() && b.test.current()->up.samples.size() >= 10; });
    QCOMPARE(b.test.phase(), StepTest::Phase::StepUp);
    const int mark = b.f.port->written.size();
    b.test.abort();
    QCOMPARE(b.line.frames(mark), QStringList{QStringLiteral("10 8013 0")}); // at once
    b.runToEnd();
    const QStringList expected = {QStringLiteral("10 8013 0"), QStringLiteral("10 8013 66667"),
                                  QStringLiteral("06 8024 0"), QStringLiteral("06 8016 12")};
    QCOMPARE(b.line.frames(mark), expected);
    b.verifyRestored();
    const StepRun &run = b.test.runs().back();
    QVERIFY(run.aborted);
    QCOMPARE(run.note, QStringLiteral("已中止"));
    QCOMPARE(run.up.samples.size(), std::size_t(10)); // the samples so far are kept
    QVERIFY(b.f.messages.isEmpty());
}

void TestStepTest::silentDriveIsLeftToTheHeartbeat()
{
    Bench b;
    QVERIFY(b.test.start(Plan));
    b.line.run([&] { return b.test.current() && b.test.current()->up.samples.size() >= 5; });
    const int mark = b.f.port->written.size();
    b.line.silent = true;
    for (int n = 0; n < 20 && b.test.isRunning(); ++n) {
        b.line.run();
        b.f.watchdog->tick();
        QCoreApplication::processEvents();
    }
    QVERIFY(!b.test.isRunning());
    // Polls go unanswered until the run gives up; the setpoint 0 is tried first, and
    // nothing after it answers either.
    QStringList frames = b.line.frames(mark);
    QCOMPARE(frames.last(), QStringLiteral("10 8013 0"));
    frames.removeLast();
    QCOMPARE(frames, QStringList{QStringLiteral("03 8006 8 ×")});
    const StepRun &run = b.test.runs().back();
    QVERIFY(run.aborted);
    QVERIFY2(run.note.contains(QStringLiteral("500 ms")), qPrintable(run.note));
    QCOMPARE(b.f.messages.size(), 1);
    QVERIFY(b.f.messages.first().startsWith(QStringLiteral("通信超时")));
    // The drive, left alone, stops itself once its heartbeat has passed.
    QVERIFY(b.driveCount(RegInternalSpeed) != 0);
    b.line.pass(600);
    QCOMPARE(b.driveCount(RegInternalSpeed), 0);
}

void TestStepTest::refusedStepRestores()
{
    Bench b;
    bool refused = false;
    b.line.refuse = [&](const QByteArray &frame) {
        // The step up's setpoint, once.
        if (refused || frame.size() < 11 || quint8(frame[1]) != FnWriteMultiple || ModelLine::word(frame, 7) != (SetpointBefore & 0xFFFF))
            return false;
        refused = true;
        return true;
    };
    QVERIFY(b.test.start(Plan));
    b.runToEnd();
    QVERIFY(refused);
    QStringList frames = b.line.frames();
    const int step = frames.indexOf(QStringLiteral("10 8013 66667"));
    QVERIFY(step > 0);
    const QStringList expected = {QStringLiteral("10 8013 66667"), QStringLiteral("10 8013 0"),
                                  QStringLiteral("10 8013 66667"), QStringLiteral("06 8024 0"),
                                  QStringLiteral("06 8016 12")};
    QCOMPARE(frames.mid(step), expected);
    b.verifyRestored();
    QVERIFY(b.test.runs().back().aborted);
    QCOMPARE(b.f.messages.size(), 1); // the refusal, with the note that the test stopped
}

void TestStepTest::portClosedDuringRun()
{
    Bench b;
    QVERIFY(b.test.start(Plan));
    b.line.run([&] { return b.test.phase() == StepTest::Phase::StepBack; });
    b.f->closePort();
    QVERIFY(!b.test.isRunning());
    const StepRun &run = b.test.runs().back();
    QVERIFY(run.aborted);
    QVERIFY2(run.note.contains(QStringLiteral("500 ms")), qPrintable(run.note));
    QVERIFY(!run.up.samples.empty());
}

void TestStepTest::destroyedDuringRun()
{
    // The page goes with the window while the motor turns: the setpoint 0 and the
    // remembered values still go out, in that order, with nothing left to hear of them.
    Bench b;
    auto test = std::make_unique<StepTest>(*b.f.session);
    test->setClock([&] { return b.line.nowMs; });
    QVERIFY(test->start(Plan));
    b.line.run([&] { return test->phase() == StepTest::Phase::StepUp; });
    const int mark = b.f.port->written.size();
    test.reset();
    b.line.run();
    QStringList after = b.line.frames(mark);
    const QStringList expected = {QStringLiteral("10 8013 0"), QStringLiteral("10 8013 66667"),
                                  QStringLiteral("06 8024 0"), QStringLiteral("06 8016 12")};
    QCOMPARE(after, expected);
    b.verifyRestored();
}

void TestStepTest::eepromMarkClearsAfterRestore()
{
    // A clean drive: the mark shows the test's changes while it runs and clears
    // once they are back.
    {
        Bench b;
        QVERIFY(!b.f->eepromState().unsaved());
        QVERIFY(b.test.start(Plan));
        b.line.run([&] { return b.test.phase() == StepTest::Phase::Settling; });
        QVERIFY(b.f->eepromState().unsaved());
        b.runToEnd();
        QVERIFY(!b.f->eepromState().unsaved());
    }
    // A heartbeat the user changed before stays on the list; what only the test
    // changed leaves it.
    {
        Bench b;
        b.f->link().writeStaged(RegHeartbeat, 0);
        b.line.run();
        QVERIFY(b.f->eepromState().unsaved());
        const QStringList before = b.f->unsavedChanges();
        QVERIFY(b.test.start(Plan));
        b.runToEnd();
        QCOMPARE(b.f->unsavedChanges(), before);
    }
}

void TestStepTest::speedThatWillNotSettle()
{
    // Enabled only in name: a peak current of 0 leaves the motor where the load holds
    // it, short of the first setpoint.
    Bench b;
    b.line.model.setWord(RegPeakCurrent, 0);
    QVERIFY(b.test.start(StepPlan{500, 1000, 300, 500}));
    b.runToEnd();
    const StepRun &run = b.test.runs().back();
    QVERIFY(run.aborted);
    QCOMPARE(run.note, QStringLiteral("速度未能稳定"));
    QVERIFY(run.up.samples.empty());
    b.verifyRestored();
    // It gave up after five seconds of the drive's time, not before.
    QCOMPARE_GE(b.line.nowMs, double(StepTest::SteadyGiveUpMs));
}

void TestStepTest::preconditions_data()
{
    QTest::addColumn<int>("condition");
    QTest::addColumn<StepPlan>("plan");
    QTest::addColumn<QString>("message");
    enum { None, Closed, NotRead, Monitoring };
    QTest::newRow("port closed") << int(Closed) << Plan << QStringLiteral("请连接伺服驱动器，并选择与之相连的串口打开!");
    QTest::newRow("not read") << int(NotRead) << Plan << QStringLiteral("请先读取驱动器参数");
    QTest::newRow("monitor running") << int(Monitoring) << Plan << QStringLiteral("请先停止监视：阶跃测试需要独占串口的后台通道");
    QTest::newRow("beyond the limit") << int(None) << StepPlan{0, 3001, 1000, 500}
                                      << QStringLiteral("阶跃速度须在 ±3000 rpm（最高转速）之内");
    QTest::newRow("below minus the limit") << int(None) << StepPlan{-3001, 0, 1000, 500}
                                           << QStringLiteral("阶跃速度须在 ±3000 rpm（最高转速）之内");
    QTest::newRow("no step") << int(None) << StepPlan{500, 500, 1000, 500}
                             << QStringLiteral("起始速度与目标速度相同，没有阶跃可测");
    QTest::newRow("hold too short") << int(None) << StepPlan{0, 1000, 99, 500}
                                    << QStringLiteral("保持时间须在 100..10000 ms 之间");
    QTest::newRow("hold too long") << int(None) << StepPlan{0, 1000, 10001, 500}
                                   << QStringLiteral("保持时间须在 100..10000 ms 之间");
    QTest::newRow("at the limits") << int(None) << StepPlan{-3000, 3000, 10000, 500} << QString();
}

void TestStepTest::preconditions()
{
    QFETCH(int, condition);
    QFETCH(StepPlan, plan);
    QFETCH(QString, message);
    Bench b(40, condition != 2);
    if (condition == 1)
        b.f->closePort();
    if (condition == 3)
        QVERIFY(b.f->startMonitor(0));
    b.f.messages.clear();
    QCOMPARE(b.test.refusal(plan), message);
    if (message.isEmpty())
        return;
    const int mark = b.f.port->written.size();
    QVERIFY(!b.test.start(plan));
    QCOMPARE(b.f.messages, QStringList{message});
    QVERIFY(!b.test.isRunning());
    // Nothing of the test's went out: at most the monitor's polls.
    for (const QString &frame : b.line.frames(mark))
        QVERIFY2(frame.startsWith(QStringLiteral("03 8006")), qPrintable(frame));
    if (condition == 3)
        b.f->stopMonitor();
}

void TestStepTest::keepsEightRuns()
{
    Bench b;
    for (int n = 0; n < 9; ++n) {
        b.line.model.setWord(RegSpeedGain, quint16(800 + n));
        QVERIFY(b.test.start(StepPlan{0, 500, 100, 500}));
        b.runToEnd();
    }
    QCOMPARE(b.test.runs().size(), StepTest::MaxRuns);
    QCOMPARE(b.test.runs().front().vp, quint16(801));
    QCOMPARE(b.test.runs().back().vp, quint16(808));
}

QTEST_GUILESS_MAIN(TestStepTest)
#include "tst_steptest.moc"
