// The monitor's trigger: which sample is time zero for each source and edge, what a
// capture holds around it wherever the ring stands, re-arming, and the trigger inside
// the live monitor as samples arrive.
#include "SessionFixture.h"
#include "monitor/CaptureFiles.h"
#include "monitor/MonitorTrigger.h"

#include <QTemporaryDir>

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(TriggerSource)
Q_DECLARE_METATYPE(TriggerEdge)

namespace {

constexpr double Step = 0.1; // seconds between samples in the tables
constexpr int Current = int(Channel::FeedbackCurrent);

// Sample i of a run: every word and the current channel set to `value`.
Sample sampleAt(int i, double value)
{
    Sample s;
    s.seconds = i * Step;
    s.wallMs = 1000000 + qint64(i) * 100;
    s.alarms = quint16(value);
    s.inputs = quint16(value);
    s.values[std::size_t(Current)] = float(value);
    return s;
}

// Pushes the samples and returns the index of the first that triggered, -1 for none.
int firstTrigger(MonitorTrigger &trigger, SampleRing &ring, int from, const QList<double> &values)
{
    for (int i = from; i < values.size(); ++i) {
        ring.push(sampleAt(i, values[i]));
        if (trigger.sampleAdded(ring) & MonitorTrigger::Triggered)
            return i;
    }
    return -1;
}

// The drive's reply to the poll that went out last: alarms in RegAlarm, the rest 0.
void answerPoll(SessionFixture &f, quint16 alarms)
{
    const QByteArray poll = f.port->written.last();
    const auto address = quint16(quint8(poll[2]) << 8 | quint8(poll[3]));
    const auto count = quint16(quint8(poll[4]) << 8 | quint8(poll[5]));
    f.port->deliver(LinkFixture::readReply(1, count, [&](int i) { return address + i == RegAlarm ? alarms : quint16(0); }));
}

// One whole sample of the live monitor, its blocks answered in turn.
void answerSample(SessionFixture &f, quint16 alarms)
{
    const quint64 before = f->monitor().samples();
    for (std::size_t block = 0; block < f->monitor().plan().blocks.size(); ++block) {
        QTRY_VERIFY(f->monitor().pollOutstanding());
        answerPoll(f, alarms);
    }
    QCOMPARE(f->monitor().samples(), before + 1);
}

} // namespace

class TriggerTest : public QObject {
    Q_OBJECT

private slots:
    // Each source and edge: the value at arming (the first of the row, already in the
    // ring), then one value a sample. A value is the alarm word, the input word or the
    // current, as the source reads it.
    void timeZero_data()
    {
        QTest::addColumn<TriggerSource>("source");
        QTest::addColumn<int>("bit");
        QTest::addColumn<TriggerEdge>("edge");
        QTest::addColumn<double>("level");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<int>("zero");
        const auto any = TriggerSource::AnyAlarm;
        const auto alarm = TriggerSource::AlarmBit;
        const auto input = TriggerSource::InputBit;
        const auto level = TriggerSource::ChannelLevel;
        const auto up = TriggerEdge::Rising;
        const auto down = TriggerEdge::Falling;
        const auto either = TriggerEdge::Either;
        QTest::newRow("any alarm rises") << any << 0 << up << 0.0 << QList<double>{0, 0, 8, 8} << 2;
        QTest::newRow("any alarm: set when armed") << any << 0 << up << 0.0 << QList<double>{8, 8, 8} << -1;
        QTest::newRow("any alarm: set when armed, cleared, set") << any << 0 << up << 0.0 << QList<double>{8, 0, 8} << 2;
        QTest::newRow("any alarm: a second bit beside one set") << any << 0 << up << 0.0 << QList<double>{8, 8, 9} << 2;
        QTest::newRow("any alarm: clearing is no alarm") << any << 0 << up << 0.0 << QList<double>{8, 0, 0} << -1;
        QTest::newRow("alarm bit: other bits ignored") << alarm << 3 << up << 0.0 << QList<double>{0, 1, 9} << 2;
        QTest::newRow("alarm bit: set when armed") << alarm << 3 << up << 0.0 << QList<double>{8, 9, 0, 8} << 3;
        QTest::newRow("input rising") << input << 1 << up << 0.0 << QList<double>{0, 1, 2} << 2;
        QTest::newRow("input rising: high when armed") << input << 1 << up << 0.0 << QList<double>{2, 2, 0, 2} << 3;
        QTest::newRow("input falling") << input << 1 << down << 0.0 << QList<double>{0, 2, 2, 0} << 3;
        QTest::newRow("input falling: rising is not") << input << 1 << down << 0.0 << QList<double>{0, 2, 2} << -1;
        QTest::newRow("input either: rising") << input << 1 << either << 0.0 << QList<double>{0, 0, 2} << 2;
        QTest::newRow("input either: falling") << input << 1 << either << 0.0 << QList<double>{2, 2, 0} << 2;
        QTest::newRow("input: other bits ignored") << input << 1 << either << 0.0 << QList<double>{0, 1, 4, 1} << -1;
        QTest::newRow("level rising") << level << 0 << up << 5.0 << QList<double>{0, 3, 6} << 2;
        QTest::newRow("level rising: reaching the level") << level << 0 << up << 5.0 << QList<double>{0, 5, 6} << 1;
        QTest::newRow("level rising: falling is not") << level << 0 << up << 5.0 << QList<double>{6, 4, 3} << -1;
        QTest::newRow("level rising: above when armed") << level << 0 << up << 5.0 << QList<double>{6, 7, 4, 6} << 3;
        QTest::newRow("level falling") << level << 0 << down << 5.0 << QList<double>{6, 5.5, 4} << 2;
        QTest::newRow("level falling: rising is not") << level << 0 << down << 5.0 << QList<double>{0, 6, 7} << -1;
        QTest::newRow("level falling: below when armed") << level << 0 << down << 5.0 << QList<double>{1, 2, 6, 1} << 3;
        QTest::newRow("level either: up") << level << 0 << either << 5.0 << QList<double>{0, 6} << 1;
        QTest::newRow("level either: down") << level << 0 << either << 5.0 << QList<double>{6, 6, 0} << 2;
        QTest::newRow("level: noise below it") << level << 0 << either << 5.0 << QList<double>{4, 4.9, 4.5, 4.99} << -1;
        QTest::newRow("level: negative") << level << 0 << down << -2.0 << QList<double>{0, -1, -3} << 2;
    }
    void timeZero()
    {
        QFETCH(TriggerSource, source);
        QFETCH(int, bit);
        QFETCH(TriggerEdge, edge);
        QFETCH(double, level);
        QFETCH(QList<double>, values);
        QFETCH(int, zero);
        TriggerSettings settings;
        settings.source = source;
        settings.bit = bit;
        settings.channel = Current;
        settings.edge = edge;
        settings.level = level;
        SampleRing ring(16);
        ring.push(sampleAt(0, values[0]));
        MonitorTrigger trigger;
        trigger.arm(settings, ring);
        QCOMPARE(firstTrigger(trigger, ring, 1, values), zero);
        if (zero >= 0) {
            QCOMPARE(trigger.state(), MonitorTrigger::State::Capturing);
            QCOMPARE(trigger.pending()->zeroSeconds, zero * Step);
            QCOMPARE(trigger.pending()->samples.back().seconds, zero * Step);
        } else {
            QCOMPARE(trigger.state(), MonitorTrigger::State::Waiting);
        }
    }

    // Armed before the run's first sample: that sample is what the next is compared
    // with, so an alarm already on does not fire.
    void armedBeforeAnySample()
    {
        SampleRing ring(8);
        MonitorTrigger trigger;
        trigger.arm(TriggerSettings{}, ring);
        QCOMPARE(firstTrigger(trigger, ring, 0, {8, 8, 0, 8}), 3);
    }

    // The cause names the bits that rose, as the lamps do, and the trigger itself.
    void causeAndDescription()
    {
        TriggerSettings settings;
        QString cause;
        Sample before, now;
        now.alarms = 1 << 3;
        QVERIFY(MonitorTrigger::holds(settings, before, now, &cause));
        QCOMPARE(cause, u"报警：过流"_s);
        now.alarms = 1 << 3 | 1 << 1;
        QVERIFY(MonitorTrigger::holds(settings, before, now, &cause));
        QCOMPARE(cause, u"报警：霍尔值异常、过流"_s);
        settings.source = TriggerSource::ChannelLevel;
        settings.channel = Current;
        settings.level = 5;
        now.values[std::size_t(Current)] = 7;
        QVERIFY(MonitorTrigger::holds(settings, before, now, &cause));
        QCOMPARE(cause, u"越限：反馈电流 上升 5.00 A"_s);
        QCOMPARE(settings.describe(), u"通道越限 反馈电流 上升 5.00 A"_s);
        settings.source = TriggerSource::InputBit;
        settings.edge = TriggerEdge::Either;
        QCOMPARE(settings.describe(), u"输入变化 使能信号 任一"_s);
    }

    // Wherever the ring's wrap falls, time zero is the sample at which the alarm rose,
    // the window holds the samples pre before and post after it, in order, and only
    // the first captures of a run say they have fewer before.
    void windowAtEveryRingPosition()
    {
        constexpr int Capacity = 8;
        constexpr int Before = 3, After = 2;
        for (int rise = 1; rise <= 3 * Capacity; ++rise) {
            SampleRing ring(Capacity);
            ring.push(sampleAt(0, 0));
            TriggerSettings settings;
            settings.preSeconds = Before * Step;
            settings.postSeconds = After * Step;
            MonitorTrigger trigger;
            trigger.arm(settings, ring);
            std::unique_ptr<Capture> capture;
            for (int i = 1; i <= rise + After && !capture; ++i) {
                ring.push(sampleAt(i, i >= rise ? 8 : 0));
                const int events = trigger.sampleAdded(ring);
                QCOMPARE(bool(events & MonitorTrigger::Triggered), i == rise);
                if (events & MonitorTrigger::Completed)
                    capture = trigger.takeCompleted();
            }
            QVERIFY2(capture, qPrintable(u"rise at %1"_s.arg(rise)));
            const int before = std::min(rise, Before);
            QCOMPARE(capture->zeroSeconds, rise * Step);
            QCOMPARE(capture->samplesBefore(), std::size_t(before));
            QCOMPARE(capture->samplesAfter(), std::size_t(After));
            QCOMPARE(capture->samples[capture->zeroIndex].alarms, quint16(8));
            QCOMPARE(capture->samples[capture->zeroIndex - 1].alarms, quint16(0));
            for (std::size_t k = 0; k < capture->samples.size(); ++k)
                QCOMPARE(capture->samples[k].seconds, (rise - before + int(k)) * Step);
            QCOMPARE(capture->fewerBefore, rise < Before);
            QVERIFY(!capture->cutShort);
            QCOMPARE(trigger.state(), MonitorTrigger::State::Off); // single
        }
    }

    // Continuous: re-armed after each window, at most one capture per window; an alarm
    // still on after a window fires again only once it has cleared. The first sample
    // past a window may begin the next.
    void continuousRearms()
    {
        TriggerSettings settings;
        settings.mode = TriggerMode::Continuous;
        settings.preSeconds = 0.2;
        settings.postSeconds = 0.3;
        // Samples 0..: rise at 2; a second bit inside its window (4); still on after
        // the window (6..7), cleared at 8, on again at 9; then one window whose end
        // (sample 12) is followed at once by a new rise (13).
        const QList<double> values{0, 0, 8, 8, 9, 9, 9, 9, 0, 8, 8, 0, 0, 8, 8, 8, 8};
        SampleRing ring(6);
        ring.push(sampleAt(0, values[0]));
        MonitorTrigger trigger;
        trigger.arm(settings, ring);
        QList<int> zeros;
        QList<double> completedZeros;
        for (int i = 1; i < values.size(); ++i) {
            ring.push(sampleAt(i, values[i]));
            const int events = trigger.sampleAdded(ring);
            if (events & MonitorTrigger::Completed)
                completedZeros << trigger.takeCompleted()->zeroSeconds;
            if (events & MonitorTrigger::Triggered)
                zeros << i;
        }
        QCOMPARE(zeros, (QList<int>{2, 9, 13}));
        QCOMPARE(completedZeros, (QList<double>{2 * Step, 9 * Step, 13 * Step}));
        QCOMPARE(trigger.state(), MonitorTrigger::State::Waiting);

        // Single: one capture, then off.
        settings.mode = TriggerMode::Single;
        ring.clear();
        ring.push(sampleAt(0, values[0]));
        trigger.arm(settings, ring);
        zeros.clear();
        for (int i = 1; i < values.size(); ++i) {
            ring.push(sampleAt(i, values[i]));
            if (trigger.sampleAdded(ring) & MonitorTrigger::Triggered)
                zeros << i;
        }
        QCOMPARE(zeros, QList<int>{2});
        QCOMPARE(trigger.state(), MonitorTrigger::State::Off);
    }

    // Writes inside the window are flagged in the capture, those outside are not; a
    // run that ends mid-window keeps what it has.
    void writesAndCutShort()
    {
        TriggerSettings settings;
        settings.preSeconds = 0.3;
        settings.postSeconds = 1;
        SampleRing ring(64);
        MonitorTrigger trigger;
        trigger.noteWrite(0.05, 0x8001); // before the window
        for (int i = 0; i < 5; ++i) {
            ring.push(sampleAt(i, 0));
            trigger.sampleAdded(ring);
            if (i == 0)
                trigger.arm(settings, ring);
        }
        trigger.noteWrite(0.35, 0x8002);
        ring.push(sampleAt(5, 8));
        QCOMPARE(trigger.sampleAdded(ring), int(MonitorTrigger::Triggered));
        ring.push(sampleAt(6, 8));
        QCOMPARE(trigger.sampleAdded(ring), 0);
        trigger.noteWrite(0.65, 0x8003);
        ring.push(sampleAt(7, 8));
        QCOMPARE(trigger.sampleAdded(ring), 0);
        trigger.noteWrite(0.75, 0x8004); // after the last sample the window got
        QVERIFY(trigger.runEnded());
        const std::unique_ptr<Capture> capture = trigger.takeCompleted();
        QVERIFY(capture);
        QVERIFY(capture->cutShort);
        QCOMPARE(capture->samplesBefore(), std::size_t(3));
        QCOMPARE(capture->samplesAfter(), std::size_t(2));
        QCOMPARE(int(capture->writes.size()), 2);
        QCOMPARE(capture->writes[0].address, quint16(0x8002));
        QCOMPARE(capture->writes[1].address, quint16(0x8003));
        QCOMPARE(trigger.state(), MonitorTrigger::State::Off);
    }

    // The CSV: the monitor's format with the trigger, the cause, time zero and the writes
    // among the "#" lines; written whole into its folder, or a message and no file.
    void savedCsv()
    {
        Capture capture;
        for (int i = 0; i < 4; ++i)
            capture.samples.push_back(sampleAt(i, i >= 2 ? 8 : 0));
        capture.zeroIndex = 2;
        capture.zeroSeconds = 2 * Step;
        capture.zeroWallMs = capture.samples[2].wallMs;
        capture.cause = u"报警：过流"_s;
        capture.fewerBefore = true;
        capture.writes.push_back({0.15, 0x8001});
        capture.planBlocks = {0x8006, 41};
        CsvMeta meta;
        meta.period = u"最快"_s;
        QTemporaryDir dir;
        const QString path = dir.filePath(captureBaseName(capture) + u".csv"_s);
        QVERIFY(!captureBaseName(capture).contains(u'：'));
        QCOMPARE(saveCaptureCsv(capture, meta, path), QString());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF# program:"));
        QCOMPARE(bytes.count("\r\n"), bytes.count('\n'));
        const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(u"\r\n"_s, Qt::SkipEmptyParts);
        const auto line = [&](const QString &start) {
            for (const QString &l : lines)
                if (l.startsWith(start))
                    return l;
            return QString();
        };
        QCOMPARE(line(u"# trigger:"_s), u"# trigger: 任一报警; pre 2 s; post 3 s; 单次"_s);
        QCOMPARE(line(u"# cause:"_s), u"# cause: 报警：过流"_s);
        QVERIFY2(line(u"# time zero:"_s).endsWith(u"(0.200 s; row 3 of 4)"_s), qPrintable(line(u"# time zero:"_s)));
        // Whole: a count that slipped by one, or the two counts swapped, shows here.
        QCOMPARE(line(u"# samples before:"_s), u"# samples before: 2, after: 1 (fewer before: the monitor started later)"_s);
        QCOMPARE(line(u"# write:"_s), u"# write: 0.150 s, register 0x8001"_s);
        QCOMPARE(line(u"# plan:"_s).left(20), u"# plan: 0x8006+41; 0"_s);
        QCOMPARE(lines.size() - lines.indexOf(line(u"time,seconds"_s)) - 1, 4); // the rows

        // A folder that cannot be made: a file stands where it would be.
        QFile blocker(dir.filePath(u"blocker"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString failed = saveCaptureCsv(capture, meta, dir.filePath(u"blocker/x.csv"_s));
        QVERIFY2(failed.startsWith(u"触发记录 "_s) && failed.contains(u"保存失败："_s), qPrintable(failed));
        QVERIFY(!QFileInfo::exists(dir.filePath(u"blocker/x.csv"_s)));
    }

    // Inside the live monitor: the trigger sees every sample as it arrives; a stop ends
    // the capture under way, keeps it in the list (which outlives the run) and disarms.
    void inTheLiveMonitor()
    {
        SessionFixture f;
        f.deliverFullRead({});
        LiveMonitor &monitor = f->monitor();
        QVERIFY(!monitor.armTrigger(TriggerSettings{})); // not while stopped
        QVERIFY(f->startMonitor(0));
        answerSample(f, 8); // an alarm on before arming
        QTemporaryDir dir;
        CaptureSaver saver(monitor, [] { return CsvMeta{}; });
        saver.setFolder(dir.filePath(u"new/captures"_s));
        QSignalSpy saved(&saver, &CaptureSaver::saved);
        QSignalSpy triggered(&monitor, &LiveMonitor::triggered);
        QSignalSpy completed(&monitor, &LiveMonitor::captureCompleted);
        TriggerSettings settings;
        settings.postSeconds = 60;
        QVERIFY(monitor.armTrigger(settings));
        answerSample(f, 8);
        answerSample(f, 0);
        QCOMPARE(triggered.count(), 0);
        answerSample(f, 8);
        QCOMPARE(triggered.count(), 1);
        QCOMPARE(monitor.trigger().pending()->cause, u"报警：过流"_s);
        QCOMPARE(monitor.trigger().pending()->zeroSeconds, monitor.ring().last().seconds);
        answerSample(f, 8);
        f->stopMonitor();
        QCOMPARE(completed.count(), 1);
        QVERIFY(!monitor.trigger().armed());
        QCOMPARE(int(monitor.captures().size()), 1);
        const Capture &capture = *monitor.captures().front();
        QVERIFY(capture.cutShort);
        QCOMPARE(int(capture.samples.size()), 5); // the whole run is within the pre window
        QCOMPARE(capture.zeroIndex, std::size_t(3));
        QVERIFY(capture.fewerBefore);
        QCOMPARE(capture.planBlocks.size(), monitor.plan().blocks.size() * 2);
        // Saved at once, into a folder made for it.
        QTRY_COMPARE(saved.count(), 1);
        const QString path = saved.first().at(1).toString();
        QVERIFY(path.startsWith(saver.folder()));
        QVERIFY(QFileInfo(path).fileName().endsWith(u"_报警-过流.csv"_s));
        QVERIFY(QFileInfo::exists(path));
        QVERIFY(f->startMonitor(0));
        QCOMPARE(int(monitor.captures().size()), 1);
        f->stopMonitor();
    }
};

QTEST_GUILESS_MAIN(TriggerTest)
#include "tst_trigger.moc"
