// The step test's run against the simulated drive's model on a fake port: the frames
// of a whole run, the figures against the model's own response, the question after
// the first read, every way out (the user, silence, a refusal, the port, a close that
// has everything given back), the steady wait, the EEPROM mark, the preconditions and
// how the figures read.
#include "ModelLine.h"
#include "ModelStep.h"
#include "SessionFixture.h"
#include "params/Conversions.h"
#include "session/StepRunText.h"
#include "session/StepTest.h"

#include <QTest>

Q_DECLARE_METATYPE(StepPlan)

namespace {

constexpr quint16 ModeBefore = 12; // speed from the analog input, at 0 V: at rest
constexpr qint32 SetpointBefore = 66667; // 1000 rpm
constexpr quint16 AccelBefore = 100; // 1.00 s, as the drive comes from the factory
constexpr quint16 DecelBefore = 50;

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
            m.setWord(RegInputMode, ModeBefore);
            m.setAnalogInput(0);
            m.setWord(RegSpeedIntegral, vi);
        }
        // The factory's ramps, which the test sets to 0 for its run and puts back.
        m.setWord(RegAccelTime, AccelBefore);
        m.setWord(RegDecelTime, DecelBefore);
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
        QCOMPARE(line.model.word(RegAccelTime), AccelBefore);
        QCOMPARE(line.model.word(RegDecelTime), DecelBefore);
        QCOMPARE(driveCount(RegInternalSpeed), SetpointBefore);
    }
};

const StepPlan Plan{0, 1000, 300, 500};

// What every way out writes after the setpoint 0: the remembered ramps, setpoint,
// heartbeat and mode.
const QStringList Restore = {QStringLiteral("06 8019 100"), QStringLiteral("06 801A 50"),
                             QStringLiteral("10 8013 66667"), QStringLiteral("06 8024 0"),
                             QStringLiteral("06 8016 12")};

// A borrower of the session's that never gives back: the close's bound.
struct Stubborn final : Borrower {
    QString borrowedText() const override { return QStringLiteral("stubborn"); }
    bool holdsDriveRegisters() const override { return true; }
    void giveBack(const QString &) override { ++asked; }
    int asked = 0;
};

} // namespace

class TestStepTest : public QObject {
    Q_OBJECT
private slots:
    void wholeRunFrames();
    void figuresMatchTheModel();
    void rampingDriveIsSeen();
    void questionAfterTheRead_data();
    void questionAfterTheRead();
    void abortWritesZeroFirst();
    void runWithItsOwnGains();
    void abortedRunHasFiguresOfWhatItCompleted();
    void giveBackPutsEverythingBack();
    void giveBackOfASilentDrive();
    void giveBackIsBounded();
    void steadyWaitNeedsEveryReadingInTheBand();
    void silentDriveIsLeftToTheHeartbeat();
    void refusedStepRestores();
    void portClosedDuringRun();
    void destroyedDuringRun();
    void eepromMarkClearsAfterRestore();
    void speedThatWillNotSettle();
    void preconditions_data();
    void preconditions();
    void keepsEightRuns();
    void figureTexts_data();
    void figureTexts();
};

void TestStepTest::wholeRunFrames()
{
    Bench b;
    const int mark = b.f.port->written.size();
    QVERIFY(b.test.start(Plan));
    b.runToEnd();
    // Read, mode, heartbeat, first setpoint, polls until steady, ramps 0, step, polls
    // for the hold, step back, polls for the hold, and the remembered ramps, setpoint,
    // heartbeat, mode.
    const QStringList expected = QStringList{
        QStringLiteral("03 8008 29"),  QStringLiteral("06 8016 11"),   QStringLiteral("06 8024 500"),
        QStringLiteral("10 8013 0"),   QStringLiteral("03 8006 8 ×"),  QStringLiteral("06 8019 0"),
        QStringLiteral("06 801A 0"),   QStringLiteral("10 8013 66667"), QStringLiteral("03 8006 8 ×"),
        QStringLiteral("10 8013 0"),   QStringLiteral("03 8006 8 ×"),
    } + Restore;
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
    QCOMPARE(b.f.image().word(RegAccelTime), AccelBefore);
    QCOMPARE(b.f.image().count(RegInternalSpeed), SetpointBefore);
    QVERIFY(!b.f->anythingBorrowed());
}

void TestStepTest::figuresMatchTheModel()
{
    // The model's loop at two integral gains: more Vi, more overshoot; the times the
    // test measures within one of its sample periods of the model's own, stepped
    // without a ramp, though the drive's own ramp is the factory's 1.00 s.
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
    QCOMPARE(b.line.frames(mark), QStringList{QStringLiteral("10 8013 0")} + Restore);
    b.verifyRestored();
    const StepRun &run = b.test.runs().back();
    QVERIFY(run.aborted);
    QCOMPARE(run.note, QStringLiteral("用户停止"));
    QCOMPARE(b.test.status(), QStringLiteral("已中止：用户停止"));
    QCOMPARE(run.up.samples.size(), std::size_t(10)); // the samples so far are kept
    QVERIFY(b.f.messages.isEmpty());
}

void TestStepTest::runWithItsOwnGains()
{
    // A run with gains of its own writes them after the heartbeat and puts the drive's own back
    // first, on the whole run's end and right after the setpoint 0 of an early one.
    const auto gains = std::make_pair(quint16(1600), quint16(90));
    const QStringList gainsBack = {QStringLiteral("06 8008 800"), QStringLiteral("06 8009 40")};
    for (const bool abort : {false, true}) {
        Bench b;
        QVERIFY(!b.f.session->eepromState().noted(RegSpeedGain));
        const int mark = b.f.port->written.size();
        QVERIFY(b.test.start(Plan, gains));
        b.line.run([&] { return b.test.current() && b.test.current()->up.samples.size() >= 10; });
        QCOMPARE(b.line.model.word(RegSpeedGain), quint16(1600));
        QCOMPARE(b.line.model.word(RegSpeedIntegral), quint16(90));
        const QStringList head = {QStringLiteral("03 8008 29"), QStringLiteral("06 8016 11"),
                                  QStringLiteral("06 8024 500"), QStringLiteral("06 8008 1600"),
                                  QStringLiteral("06 8009 90"),  QStringLiteral("10 8013 0")};
        QCOMPARE(b.line.frames(mark).mid(0, head.size()), head);
        const int stepped = b.f.port->written.size();
        if (abort)
            b.test.abort();
        b.runToEnd();
        // Aborted: the setpoint 0 at once; whole: the last poll of the hold back.
        const QStringList frames = b.line.frames(stepped);
        const QString before = abort ? QStringLiteral("10 8013 0") : QStringLiteral("03 8006 8 ×");
        QCOMPARE(frames.mid(frames.size() - 8), QStringList{before} + gainsBack + Restore);
        if (abort)
            QCOMPARE(frames.size(), 8);
        b.verifyRestored();
        QCOMPARE(b.line.model.word(RegSpeedGain), quint16(800));
        QCOMPARE(b.line.model.word(RegSpeedIntegral), quint16(40));
        // The gains back, they leave the EEPROM list with the rest.
        QVERIFY(!b.f.session->eepromState().noted(RegSpeedGain));
        QVERIFY(!b.f.session->eepromState().noted(RegSpeedIntegral));
        const StepRun &run = b.test.runs().back();
        QCOMPARE(run.aborted, abort);
        QCOMPARE(run.vp, quint16(1600));
        QCOMPARE(run.vi, quint16(90));
    }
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
    QVERIFY(run.driveSilent);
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
    QCOMPARE(frames.mid(step), QStringList({QStringLiteral("10 8013 66667"), QStringLiteral("10 8013 0")}) + Restore);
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
    QVERIFY(!run.driveSilent); // the port went: no silence of the drive's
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
    QCOMPARE(b.line.frames(mark), QStringList{QStringLiteral("10 8013 0")} + Restore);
    b.verifyRestored();
    QVERIFY(!b.f->anythingBorrowed());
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
        b.f->stagedWrites().writeStaged(RegHeartbeat, 0);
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

void TestStepTest::rampingDriveIsSeen()
{
    // A drive that takes the ramp time 0 and ramps all the same: the speed command it
    // reports (0x800A) is what the run keeps as its setpoint, and the plot draws.
    Bench b;
    const quint16 k = b.f.image().speedScale();
    std::optional<double> stepAt;
    double nowMs = 0;
    b.line.onServed = [&](const QByteArray &frame, const QByteArray &, double sentMs) {
        nowMs = sentMs;
        if (!stepAt && quint8(frame[1]) == FnWriteMultiple && ModelLine::word(frame, 7) == (SetpointBefore & 0xFFFF))
            stepAt = sentMs;
    };
    // Its command climbs 1000 rpm in 300 ms from the step on.
    const auto reported = [&] { return stepAt ? std::min(1000.0, (nowMs - *stepAt) * 1000 / 300) : 0.0; };
    b.line.tamper = [&](const QByteArray &frame, QByteArray &body) {
        if (quint8(frame[1]) != FnReadHolding || ModelLine::word(frame, 2) != StepTest::PollAddress)
            return;
        const auto count = quint32(RpmToCount(int(reported()), k));
        const int at = 3 + 2 * (RegSpeedCommand - StepTest::PollAddress);
        for (int i = 0; i < 2; ++i) {
            const quint16 half = quint16(count >> (16 * i));
            body[at + 2 * i] = char(half >> 8);
            body[at + 2 * i + 1] = char(half & 0xFF);
        }
    };
    QVERIFY(b.test.start(StepPlan{0, 1000, 600, 500}));
    b.line.run([&] { return b.test.phase() == StepTest::Phase::StepBack; });
    const StepResponse &up = b.test.current()->up;
    const auto ramping = std::count_if(up.samples.begin(), up.samples.end(),
                                       [](const StepSample &s) { return s.setpoint > 100 && s.setpoint < 900; });
    QCOMPARE_GT(ramping, 10);
    b.line.tamper = nullptr;
    b.runToEnd();
}

void TestStepTest::questionAfterTheRead_data()
{
    QTest::addColumn<quint16>("mode");
    QTest::addColumn<int>("heartbeat");
    QTest::addColumn<QString>("back");
    QTest::addColumn<bool>("warned");
    // "停止" and the end put the drive back into its mode: in the internal-setpoint
    // mode the motor runs up to the remembered speed again.
    QTest::newRow("internal setpoint, heartbeat 0") << quint16(11) << 0
                                                    << QStringLiteral("结束后恢复：速度内部给定 1000 rpm") << true;
    QTest::newRow("analog input, heartbeat 500")
        << ModeBefore << 500 << QStringLiteral("结束后恢复：速度模拟输入 (12)，内部给定速度 1000 rpm") << false;
}

void TestStepTest::questionAfterTheRead()
{
    QFETCH(quint16, mode);
    QFETCH(int, heartbeat);
    QFETCH(QString, back);
    QFETCH(bool, warned);
    Bench b;
    b.line.model.setWord(RegInputMode, mode);
    QStringList asked;
    QStringList sentBefore;
    const int mark = b.f.port->written.size();
    b.test.setConfirmation([&](const QString &question) {
        asked << question;
        sentBefore = b.line.frames(mark);
        return false; // "取消"
    });
    QVERIFY(b.test.start(StepPlan{0, 1000, 300, heartbeat}));
    b.line.run();
    QCoreApplication::processEvents();
    // Asked once the remembered values are read, before anything is written.
    QCOMPARE(asked.size(), 1);
    QCOMPARE(sentBefore, QStringList{QStringLiteral("03 8008 29")});
    const QString &question = asked.first();
    for (const QString &part : {QStringLiteral("速度内部给定 (11)"), QStringLiteral("心跳时间 → %1 ms").arg(heartbeat),
                                QStringLiteral("加速时间 → 0，减速时间 → 0"), back,
                                QStringLiteral("心跳时间 0 ms，加速时间 1.00 s，减速时间 0.50 s；不保存到 EEPROM。")})
        QVERIFY2(question.contains(part), qPrintable(part + QStringLiteral(" in ") + question));
    const QString warning = QStringLiteral("<span style=\"color:#c00000\"><b>心跳为 0：通信中断时电机不会停止</b></span>");
    QCOMPARE(question.contains(warning), warned);
    // "取消": nothing written, no run kept, nothing borrowed.
    QCOMPARE(b.line.frames(mark), QStringList{QStringLiteral("03 8008 29")});
    QVERIFY(!b.test.isRunning());
    QVERIFY(b.test.runs().empty());
    QCOMPARE(b.test.status(), QStringLiteral("已取消，未写入任何值"));
    QVERIFY(!b.f->anythingBorrowed());
    QVERIFY(!b.f->eepromState().unsaved());
}

void TestStepTest::abortedRunHasFiguresOfWhatItCompleted()
{
    for (const StepTest::Phase phase : {StepTest::Phase::StepUp, StepTest::Phase::StepBack}) {
        Bench b;
        QVERIFY(b.test.start(Plan));
        b.line.run([&] {
            const StepRun *run = b.test.current();
            return run && b.test.phase() == phase && (phase == StepTest::Phase::StepUp ? run->up : run->back).samples.size() >= 10;
        });
        b.test.abort();
        b.runToEnd();
        const StepRun &run = b.test.runs().back();
        QVERIFY(run.aborted);
        // The step up held its whole time only when the run got to the step back.
        QCOMPARE(run.upFigures.has_value(), phase == StepTest::Phase::StepBack);
        QVERIFY(!run.backFigures);
        QCOMPARE(stepRunRows(run).at(phase == StepTest::Phase::StepBack ? 1 : 0).at(5), QStringLiteral("-"));
    }
}

void TestStepTest::giveBackPutsEverythingBack()
{
    // A close during the step up: the session asks the test to give back; it writes the
    // setpoint 0 and the remembered values, and the close hears only once the drive
    // has echoed the last of them.
    Bench b;
    QVERIFY(b.test.start(Plan));
    b.line.run([&] { return b.test.current() && b.test.current()->up.samples.size() >= 5; });
    QVERIFY(b.f->anythingBorrowed());
    QCOMPARE(b.f->borrowedTexts(), QStringList{QStringLiteral("阶跃测试（输入模式、心跳时间、加减速时间、内部给定速度）")});
    const int mark = b.f.port->written.size();
    std::optional<DriveSession::GivenBack> given;
    b.f->giveBackAll(QStringLiteral("窗口关闭"), [&](const DriveSession::GivenBack &back) { given = back; });
    QVERIFY(!given);
    QCOMPARE(b.line.frames(mark), QStringList{QStringLiteral("10 8013 0")});
    b.line.run([&] { return given.has_value(); });
    QVERIFY(given);
    QCOMPARE(b.line.frames(mark), QStringList{QStringLiteral("10 8013 0")} + Restore);
    b.verifyRestored();
    QCOMPARE(given->restored, QStringList{QStringLiteral("阶跃测试（输入模式、心跳时间、加减速时间、内部给定速度）")});
    QVERIFY(given->notRestored.isEmpty());
    QVERIFY(!b.f->anythingBorrowed());
    QCOMPARE(b.test.runs().back().note, QStringLiteral("窗口关闭"));
    QVERIFY(!b.f->eepromState().unsaved());
}

void TestStepTest::giveBackOfASilentDrive()
{
    // The drive stops answering: the setpoint 0 goes out, its timeout ends the
    // give-back, and the close hears that the test's values are still in the drive.
    Bench b;
    QVERIFY(b.test.start(Plan));
    b.line.run([&] { return b.test.current() && b.test.current()->up.samples.size() >= 5; });
    b.line.silent = true;
    const int mark = b.f.port->written.size();
    std::optional<DriveSession::GivenBack> given;
    b.f->giveBackAll(QStringLiteral("窗口关闭"), [&](const DriveSession::GivenBack &back) { given = back; });
    for (int n = 0; n < 10 && !given; ++n) {
        b.line.run();
        b.f.watchdog->tick();
        QCoreApplication::processEvents();
    }
    QVERIFY(given);
    QCOMPARE(b.line.frames(mark), QStringList{QStringLiteral("10 8013 0")});
    QVERIFY(given->restored.isEmpty());
    QCOMPARE(given->notRestored, QStringList{QStringLiteral("阶跃测试（输入模式、心跳时间、加减速时间、内部给定速度）")});
    QVERIFY(!b.f->anythingBorrowed());
    QVERIFY(b.f->eepromState().unsaved());
}

void TestStepTest::giveBackIsBounded()
{
    DriveSession session(std::make_unique<FakeSerialPort>(), std::make_unique<ManualWatchdog>(),
                         DriveSession::Options{[](int) {}, 50});
    // Nothing borrowed: answered at once.
    int answers = 0;
    session.giveBackAll(QStringLiteral("窗口关闭"), [&](const DriveSession::GivenBack &back) {
        ++answers;
        QVERIFY(back.restored.isEmpty() && back.notRestored.isEmpty());
    });
    QCOMPARE(answers, 1);
    // A borrower that never says it is done holds the close no longer than the bound.
    Stubborn stubborn;
    session.lend(stubborn);
    std::optional<DriveSession::GivenBack> given;
    session.giveBackAll(QStringLiteral("窗口关闭"), [&](const DriveSession::GivenBack &back) { given = back; });
    QCOMPARE(stubborn.asked, 1);
    QVERIFY(!given);
    QTRY_VERIFY_WITH_TIMEOUT(given.has_value(), 5000);
    QCOMPARE(given->notRestored, QStringList{QStringLiteral("stubborn")});
    // Its late word changes nothing.
    session.returned(stubborn, true);
    QVERIFY(!session.anythingBorrowed());
}

void TestStepTest::steadyWaitNeedsEveryReadingInTheBand()
{
    // A loop that rings: Vi 500 on the factory Vp, stepped from rest to the first
    // setpoint. The band is 2 % of the step, ±2 rpm around 500; the speed passes
    // through it again and again before it stays.
    Bench b(500);
    const StepPlan plan{500, 600, 200, 500};
    const quint16 k = b.f.image().speedScale();
    struct Reading {
        double ms;
        double rpm;
    };
    std::vector<Reading> readings; // every poll's speed until the step
    std::optional<double> stepAt;  // when the step's frame went out
    const qint32 stepCount = RpmToCount(plan.toRpm, k);
    b.line.onServed = [&](const QByteArray &frame, const QByteArray &reply, double sentMs) {
        if (stepAt)
            return;
        const quint8 function = quint8(frame[1]);
        if (function == FnReadHolding && ModelLine::word(frame, 2) == StepTest::PollAddress) {
            const int at = 3 + 2 * (RegSpeedActual - StepTest::PollAddress);
            const qint32 count = qint32(quint32(ModelLine::word(reply, at)) | quint32(ModelLine::word(reply, at + 2)) << 16);
            readings.push_back({sentMs, double(CountToRpm(count, k))});
        } else if (function == FnWriteMultiple
                   && qint32(quint32(ModelLine::word(frame, 7)) | quint32(ModelLine::word(frame, 9)) << 16) == stepCount) {
            stepAt = sentMs;
        }
    };
    QVERIFY(b.test.start(plan));
    b.runToEnd();
    QVERIFY2(!b.test.runs().back().aborted, qPrintable(b.test.runs().back().note));
    QVERIFY(stepAt);
    const double band = StepTest::SteadyShare * (plan.toRpm - plan.fromRpm);
    const auto inBand = [&](const Reading &r) { return std::abs(r.rpm - plan.fromRpm) <= band; };
    // The speed rang: it was in the band and left it again before it stayed.
    const auto firstIn = std::find_if(readings.begin(), readings.end(), inBand);
    QVERIFY(firstIn != readings.end());
    QVERIFY(std::any_of(firstIn, readings.end(), [&](const Reading &r) { return !inBand(r); }));
    // Every reading of the 200 ms before the step lay within the band.
    int inWindow = 0;
    for (const Reading &r : readings) {
        if (r.ms < *stepAt - StepTest::SteadyForMs)
            continue;
        ++inWindow;
        QVERIFY2(inBand(r), qPrintable(QStringLiteral("%1 rpm at %2 ms, the step at %3 ms").arg(r.rpm).arg(r.ms).arg(*stepAt)));
    }
    QCOMPARE_GT(inWindow, 10);
}

void TestStepTest::figureTexts_data()
{
    QTest::addColumn<double>("ms"); // below 0: never reached
    QTest::addColumn<double>("resolution");
    QTest::addColumn<QString>("text");
    QTest::newRow("never reached") << -1.0 << 5.0 << QStringLiteral("未稳定");
    // A rise of 0 at 9600 baud: below one sample period, and said so.
    QTest::newRow("zero") << 0.0 << 38.9 << QStringLiteral("< 38.9");
    QTest::newRow("below one period") << 38.8 << 38.9 << QStringLiteral("< 38.9");
    QTest::newRow("one period") << 38.9 << 38.9 << QStringLiteral("分辨率不足");
    QTest::newRow("below three periods") << 116.6 << 38.9 << QStringLiteral("分辨率不足");
    QTest::newRow("three periods") << 116.7 << 38.9 << QStringLiteral("116.7 ±38.9");
    QTest::newRow("well resolved") << 72.5 << 3.1 << QStringLiteral("72.5 ±3.1");
}

void TestStepTest::figureTexts()
{
    QFETCH(double, ms);
    QFETCH(double, resolution);
    QFETCH(QString, text);
    QCOMPARE(stepTimeText(ms < 0 ? std::nullopt : std::optional<double>(ms), resolution), text);
}

QTEST_GUILESS_MAIN(TestStepTest)
#include "tst_steptest.moc"
