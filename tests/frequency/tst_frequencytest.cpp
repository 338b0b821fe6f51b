// The frequency-response run against the simulated drive's model on a fake port (the
// model's time moved by each exchange's time on a 115200-baud line): its plan's
// figures worked out by hand, the frames of a whole run, its gain and phase against
// the model's equations solved in the frequency domain, the frequencies the line is
// too slow for, every way out putting back what it changed, and the refusals made
// before anything is written.
#include "ModelLine.h"
#include "SessionFixture.h"
#include "SpeedLoopEquations.h"
#include "session/FrequencyPlan.h"
#include "session/FrequencyRunText.h"
#include "journal/Journal.h"
#include "params/Conversions.h"
#include "session/FrequencyTest.h"

#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <complex>

Q_DECLARE_METATYPE(FrequencyPlan)

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr quint16 ModeBefore = 12; // speed from the analog input, at 0 V: at rest
constexpr qint32 SetpointBefore = 66667; // 1000 rpm
constexpr quint16 AccelBefore = 100;
constexpr quint16 DecelBefore = 50;

// What every way out writes after the setpoint 0, and a whole run at its end.
const QStringList Restore = {QStringLiteral("06 8019 100"), QStringLiteral("06 801A 50"),
                             QStringLiteral("10 8013 66667"), QStringLiteral("06 8024 0"),
                             QStringLiteral("06 8016 12")};

// A session that has read the drive, the model answering it, and a run.
struct Bench {
    SessionFixture f;
    ModelLine line{*f.port};
    FrequencyTest test{*f.session};

    Bench()
    {
        DriveModel &m = line.model;
        m.setWord(RegInputMode, ModeBefore);
        m.setAnalogInput(0);
        m.writeRegisters(RegInternalSpeed, {quint16(SetpointBefore & 0xFFFF), quint16(SetpointBefore >> 16)});
        m.setWord(RegAccelTime, AccelBefore);
        m.setWord(RegDecelTime, DecelBefore);
        test.setClock([this] { return line.nowMs; });
        f->readAll();
        line.run();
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
    // The frames from the n-th on, each write of the setpoint followed by a read of
    // 0x8006..0x800D shown as "mean ×" before the ramps are set to 0 and as "sine ×"
    // after, back-to-back repeats as one.
    QStringList frames(int from = 0) const
    {
        const QStringList all = line.frames(from, false);
        QStringList list;
        bool sweeping = false;
        for (int i = 0; i < all.size(); ++i) {
            QString frame = all[i];
            if (frame == QStringLiteral("06 801A 0"))
                sweeping = true;
            if (frame.startsWith(QStringLiteral("10 8013 ")) && all.value(i + 1) == QStringLiteral("03 8006 8")) {
                frame = sweeping ? QStringLiteral("sine ×") : QStringLiteral("mean ×");
                ++i;
                if (!list.isEmpty() && list.last() == frame)
                    continue;
            }
            list << frame;
        }
        return list;
    }
};

// The model's own response at hz: its loop's equations, not the model run.
std::complex<double> modelResponse(double hz)
{
    return SpeedLoopEquations(DriveDynamics{}, 800, 40).closedLoop(hz);
}

} // namespace

class TestFrequencyTest : public QObject {
    Q_OBJECT
private slots:
    void plan_data();
    void plan();
    void wholeRunAgainstTheModel();
    void tooFastForTheLineIsSkipped();
    void abortWritesZeroFirst();
    void silentDriveIsLeftToTheHeartbeat();
    void giveBackPutsEverythingBack();
    void refusals_data();
    void refusals();
    void csvAndTexts();
    void sineIsNoJournalChange();
};

// The wire limit of one sample (a 16 of two registers, 13 + 8 bytes, and a read of
// eight, 8 + 21 bytes): at 19200 baud 50 bytes and four silences of 3.5 characters,
// 64 characters of 10/19200 s, 33.33 ms; at 115200 50 bytes of 86.8 µs and four
// silences of 1.75 ms, 11.34 ms.
void TestFrequencyTest::plan_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<double>("samplesPerSecond");
    QTest::newRow("19200") << 19200 << 30.0;
    QTest::newRow("115200") << 115200 << 1000 / (50 * 10000.0 / 115200 + 7);
}

void TestFrequencyTest::plan()
{
    QFETCH(int, baud);
    QFETCH(double, samplesPerSecond);
    QVERIFY(std::abs(frequencyWireLimit(quint32(baud)) - samplesPerSecond) < 1e-9);
    QVERIFY(std::abs(highestFrequency(quint32(baud)) - samplesPerSecond / 5) < 1e-9);
    // Four periods at least, a second at least, whole periods; two more to settle.
    const struct {
        double hz;
        int periods;
    } cases[] = {{0.5, 4}, {3.9, 4}, {4.0, 4}, {4.01, 5}, {7.3, 8}, {20, 20}};
    for (const auto &c : cases) {
        QCOMPARE(measuredPeriods(c.hz), c.periods);
        QVERIFY(std::abs(frequencySeconds(c.hz) - (c.periods + 2) / c.hz) < 1e-12);
    }
    FrequencyPlan p;
    p.meanRpm = 1000;
    p.amplitudeRpm = 50;
    QVERIFY(std::abs(sineSetpoint(p, 2, 0.125) - 1050) < 1e-9);
    QVERIFY(std::abs(sineSetpoint(p, 2, 0.375) - 950) < 1e-9);
}

// A whole run over the factory gains from 1 to 15 Hz (a tenth of the 180 samples a
// second this line gives): the frames in their order, each point within 0.5 dB and 5°
// of the model's equations, and the -3 dB frequency within 5 % of theirs.
void TestFrequencyTest::wholeRunAgainstTheModel()
{
    Bench b;
    const int mark = b.f.port->written.size();
    FrequencyPlan plan;
    plan.fromHz = 1;
    plan.toHz = 15;
    plan.points = 6;
    QVERIFY(b.test.start(plan));
    b.runToEnd();
    const QStringList expected = QStringList{QStringLiteral("03 8008 29"), QStringLiteral("06 8016 11"),
                                             QStringLiteral("06 8024 500"), QStringLiteral("mean ×"),
                                             QStringLiteral("06 8019 0"), QStringLiteral("06 801A 0"),
                                             QStringLiteral("sine ×")}
        + Restore;
    QCOMPARE(b.frames(mark), expected);
    QVERIFY(b.f.messages.isEmpty());
    b.verifyRestored();
    QVERIFY(!b.f->anythingBorrowed());

    const FrequencyRun &run = b.test.runs().back();
    QVERIFY(!run.aborted);
    QCOMPARE(run.vp, quint16(800));
    QCOMPARE(run.vi, quint16(40));
    QCOMPARE(run.measurements.size(), std::size_t(6));
    QCOMPARE(run.measured(), 6);
    QVERIFY2(run.sampleRate > 170 && run.sampleRate < 185, qPrintable(QString::number(run.sampleRate)));
    for (const FrequencyMeasurement &m : run.measurements) {
        const FrequencyPoint &p = m.point;
        const std::complex<double> own = modelResponse(p.hz);
        const QString text = QStringLiteral("%1 Hz: %2 dB %3° (model %4 dB %5°), coherence %6")
                                 .arg(p.hz)
                                 .arg(p.gainDb)
                                 .arg(p.phaseDeg)
                                 .arg(20 * std::log10(std::abs(own)))
                                 .arg(std::arg(own) * 180 / Pi)
                                 .arg(p.coherence);
        QCOMPARE(int(p.status), int(FrequencyPoint::Status::Measured));
        QVERIFY2(std::abs(p.gainDb - 20 * std::log10(std::abs(own))) < 0.5, qPrintable(text));
        QVERIFY2(std::abs(p.phaseDeg - std::arg(own) * 180 / Pi) < 5, qPrintable(text));
        QVERIFY2(p.coherence > 0.99, qPrintable(text));
        // Whole periods, no fewer than four, at least a second, the settling left out.
        QCOMPARE(p.periods, measuredPeriods(p.hz));
        QCOMPARE_GE(m.samples.front().seconds, 2 / p.hz);
    }
    // The model's own -3 dB frequency, by bisection on its equations.
    double low = 1, high = 15;
    for (int i = 0; i < 60; ++i) {
        const double mid = (low + high) / 2;
        (20 * std::log10(std::abs(modelResponse(mid))) > BandwidthLevelDb ? low : high) = mid;
    }
    QCOMPARE(int(run.bandwidth.kind), int(Bandwidth::Kind::Found));
    QVERIFY2(std::abs(run.bandwidth.hz / low - 1) < 0.05, qPrintable(QStringLiteral("%1 / %2").arg(run.bandwidth.hz).arg(low)));
    QCOMPARE(b.test.status(), QStringLiteral("测试完成，原值已写回：测得 6/6 点"));
}

// 180 samples a second carry 36 Hz at most: of 10, 28.3 and 80 Hz the last is skipped
// without a sine written for it, and the run says so.
void TestFrequencyTest::tooFastForTheLineIsSkipped()
{
    Bench b;
    FrequencyPlan plan;
    plan.fromHz = 10;
    plan.toHz = 80;
    plan.points = 3;
    QVERIFY(b.test.start(plan));
    b.runToEnd();
    const FrequencyRun &run = b.test.runs().back();
    QCOMPARE(run.measurements.size(), std::size_t(3));
    QCOMPARE(int(run.measurements[1].point.status), int(FrequencyPoint::Status::Measured));
    QCOMPARE(int(run.measurements[2].point.status), int(FrequencyPoint::Status::AboveSampleRate));
    QVERIFY(run.measurements[2].samples.empty());
    QCOMPARE(run.measured(), 2);
    QVERIFY2(run.note.startsWith(QStringLiteral("测得 2/3 点；1 点高于采样率 (1")), qPrintable(run.note));
    QVERIFY(!run.aborted);
    b.verifyRestored();
}

void TestFrequencyTest::abortWritesZeroFirst()
{
    Bench b;
    FrequencyPlan plan;
    plan.fromHz = 2;
    plan.toHz = 10;
    plan.points = 3;
    QVERIFY(b.test.start(plan));
    b.line.run([&] { return b.test.current() && b.test.current()->measurements.size() == 1; });
    QCOMPARE(b.test.phase(), FrequencyTest::Phase::Sweeping);
    QVERIFY(b.test.status().startsWith(QStringLiteral("第 2/3 点 4.47 Hz")));
    // The sine's write under way gets its echo; then the setpoint 0 and the rest.
    const int mark = b.f.port->written.size();
    b.test.abort();
    b.runToEnd();
    QCOMPARE(b.frames(mark), QStringList{QStringLiteral("10 8013 0")} + Restore);
    b.verifyRestored();
    const FrequencyRun &run = b.test.runs().back();
    QVERIFY(run.aborted);
    QCOMPARE(run.note, QStringLiteral("用户停止；测得 1/3 点"));
    QCOMPARE(run.measurements.size(), std::size_t(1)); // the point measured is kept
    QVERIFY(b.f.messages.isEmpty());
}

// The drive goes silent in the sweep: the poll is missed three times, the setpoint 0
// is refused by silence, and the run ends saying the heartbeat stops the motor.
void TestFrequencyTest::silentDriveIsLeftToTheHeartbeat()
{
    Bench b;
    FrequencyPlan plan;
    plan.fromHz = 2;
    plan.toHz = 10;
    plan.points = 3;
    QVERIFY(b.test.start(plan));
    b.line.run([&] { return b.test.phase() == FrequencyTest::Phase::Sweeping; });
    b.line.silent = true;
    for (int i = 0; i < 20 && b.test.isRunning(); ++i) {
        b.line.run();
        b.f.watchdog->tick();
        QCoreApplication::processEvents();
    }
    QVERIFY(!b.test.isRunning());
    QCOMPARE(b.line.frames().last(), QStringLiteral("10 8013 0"));
    const FrequencyRun &run = b.test.runs().back();
    QVERIFY(run.aborted);
    QVERIFY2(run.note.contains(QStringLiteral("驱动器收不到请求 500 ms 后由心跳把内部给定置 0")), qPrintable(run.note));
    QVERIFY(!b.f->anythingBorrowed());
}

// A close asks for everything back: setpoint 0, then the remembered values.
void TestFrequencyTest::giveBackPutsEverythingBack()
{
    Bench b;
    FrequencyPlan plan;
    plan.fromHz = 2;
    plan.toHz = 10;
    plan.points = 3;
    QVERIFY(b.test.start(plan));
    b.line.run([&] { return b.test.phase() == FrequencyTest::Phase::Sweeping; });
    std::optional<DriveSession::GivenBack> given;
    const int mark = b.f.port->written.size();
    b.f->giveBackAll(QStringLiteral("关闭"), [&](const DriveSession::GivenBack &g) { given = g; });
    b.line.run([&] { return given.has_value(); });
    QVERIFY(given);
    // The sine's write under way when the close came gets its echo first.
    QCOMPARE(b.frames(mark), QStringList{QStringLiteral("10 8013 0")} + Restore);
    QCOMPARE(given->restored, QStringList{QStringLiteral("频率响应测试（输入模式、心跳时间、加减速时间、内部给定速度）")});
    QVERIFY(given->notRestored.isEmpty());
    b.verifyRestored();
}

void TestFrequencyTest::refusals_data()
{
    QTest::addColumn<FrequencyPlan>("plan");
    QTest::addColumn<QString>("refusal");
    const auto plan = [](int mean, int amplitude, double from = 1, double to = 10, int points = 5) {
        FrequencyPlan p;
        p.meanRpm = mean;
        p.amplitudeRpm = amplitude;
        p.fromHz = from;
        p.toHz = to;
        p.points = points;
        return p;
    };
    const QString limit = QStringLiteral("平均速度 ± 幅值须在 ±3000 rpm（最高转速）之内");
    QTest::newRow("above the limit") << plan(2960, 50) << limit;
    QTest::newRow("below minus the limit") << plan(-2960, 50) << limit;
    QTest::newRow("at the limit") << plan(2950, 50) << QString();
    QTest::newRow("no amplitude") << plan(1000, 0) << QStringLiteral("幅值须大于 0 rpm");
    QTest::newRow("two points") << plan(1000, 50, 1, 10, 2) << QStringLiteral("点数须在 3..40 之间");
    QTest::newRow("41 points") << plan(1000, 50, 1, 10, 41) << QStringLiteral("点数须在 3..40 之间");
    QTest::newRow("band upside down") << plan(1000, 50, 10, 1)
                                      << QStringLiteral("频率范围须从大于 0 的起始频率到更高的终止频率");
}

// Refused before anything goes out: not even the first read.
void TestFrequencyTest::refusals()
{
    QFETCH(FrequencyPlan, plan);
    QFETCH(QString, refusal);
    Bench b;
    QCOMPARE(b.test.refusal(plan), refusal);
    if (refusal.isEmpty())
        return;
    const int mark = b.f.port->written.size();
    QVERIFY(!b.test.start(plan));
    QCOMPARE(b.f.port->written.size(), mark);
    QCOMPARE(b.f.messages, QStringList{refusal});
    QVERIFY(!b.f->anythingBorrowed());
}

void TestFrequencyTest::csvAndTexts()
{
    FrequencyRun run;
    run.vp = 800;
    run.vi = 40;
    run.started = QDateTime(QDate(2026, 12, 18), QTime(14, 3, 12));
    FrequencyMeasurement m;
    m.point.hz = 2;
    m.point.gainDb = -0.25;
    m.point.phaseDeg = -12.5;
    m.point.coherence = 0.9987;
    m.samples = {{0.5, 1000, 999.5}, {0.51, 1010.25, 1003}};
    m.currents = {1.5, 1.75};
    FrequencyMeasurement skipped;
    skipped.point.hz = 40;
    skipped.point.status = FrequencyPoint::Status::AboveSampleRate;
    run.measurements = {m, skipped};
    QCOMPARE(frequencyRunLegend(run), QStringLiteral("Vp=800  Vi=40  (14:03:12)"));
    const QByteArray expected = QByteArrayLiteral("\xEF\xBB\xBF")
        + QStringLiteral("频率 (Hz),增益 (dB),相位 (°),相干\r\n"
                         "2.0000,-0.250,-12.50,0.9987\r\n"
                         "40.0000,,,\r\n"
                         "\r\n"
                         "频率 (Hz),时间 (s),给定速度 (rpm),实际速度 (rpm),电流 (A)\r\n"
                         "2.0000,0.5000,1000.00,999.50,1.50\r\n"
                         "2.0000,0.5100,1010.25,1003.00,1.75\r\n")
              .toUtf8();
    QCOMPARE(frequencyRunCsv(run), expected);

    Bandwidth b;
    b.kind = Bandwidth::Kind::Found;
    b.hz = 9.87;
    b.peakDb = 0.96;
    b.peakHz = 2.1;
    QCOMPARE(bandwidthText(b), QStringLiteral("带宽 9.87 Hz，峰值 1.0 dB @ 2.10 Hz"));
    b.kind = Bandwidth::Kind::AboveRange;
    QCOMPARE(bandwidthText(b), QStringLiteral("带宽超出测量范围"));
}

QTEST_GUILESS_MAIN(TestFrequencyTest)
// The journal gets the run's setpoint twice, the mean and the putting back, not one
// change for each of the sine's hundreds of writes.
void TestFrequencyTest::sineIsNoJournalChange()
{
    // The journal outlives the session, which writes what is left when it goes.
    QTemporaryDir dir;
    Journal journal;
    QVERIFY(journal.open(dir.filePath(QStringLiteral("journal.sqlite"))));
    Bench b;
    b.f->setJournal(&journal);
    FrequencyPlan plan;
    plan.fromHz = 1;
    plan.toHz = 15;
    plan.points = 6;
    const int mark = b.f.port->written.size();
    QVERIFY(b.test.start(plan));
    b.runToEnd();
    b.verifyRestored();
    int setpointWrites = 0;
    for (const QString &frame : b.line.frames(mark, false))
        setpointWrites += frame.startsWith(QStringLiteral("10 8013 "));
    QVERIFY2(setpointWrites > 50, qPrintable(QString::number(setpointWrites)));
    QList<JournalChange> setpoint;
    for (const JournalChange &c : b.f->connectionChanges())
        if (c.reg == RegInternalSpeed)
            setpoint << c;
    QCOMPARE(setpoint.size(), 2);
    QCOMPARE(setpoint[0].afterRaw, qint64(RpmToCount(plan.meanRpm, b.f->image().speedScale())));
    QCOMPARE(setpoint[1].afterRaw, qint64(SetpointBefore));
}

#include "tst_frequencytest.moc"
