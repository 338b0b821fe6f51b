// The group "频率响应" of the page "调试", offscreen, over the simulated drive's model on
// a fake port: its controls and their defaults, a run from the button to the plot, the
// table and the bandwidth, a spoiled point drawn hollow, eight runs kept, Esc, and the
// export's two files.
#include "MainWindowFixture.h"
#include "ModelLine.h"
#include "app/FrequencyGroup.h"
#include "app/StepPage.h"
#include "session/FrequencyTest.h"

#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QTableWidget>
#include <cmath>
#include <qcustomplot.h>

namespace {

// Drives the "频率响应" group with no real port and no real time. Each test builds its own bench, so
// no run, message or setting carries over from another. A test sets the group's controls, clicks a
// button, then lets line.run carry frames between the window and the drive's model until a
// condition holds, and finally reads widgets, kept runs or files. The members depend on their
// order: line needs w's port, group is looked up in w, and test comes out of group.
struct GroupBench {
    MainWindowFixture w;
    ModelLine line{*w.port};
    FrequencyGroup *group = w.control<FrequencyGroup>("FreqGroup");
    FrequencyTest *test = &group->test();

    GroupBench()
    {
        // The test takes its time from the line's nowMs, so its waits and sample times follow the
        // simulated frames and not the speed of the machine. The lambda keeps this bench's
        // address, so the bench must stay where it was built.
        test->setClock([this] { return line.nowMs; });
        w.control<QPushButton>("Button12")->click();
        line.run();
        // Drops whatever the first read reported, so a later messages.isEmpty() speaks for the
        // test's own actions alone.
        w.messages.clear();
    }
    template <typename T>
    T *c(const char *name) const { return w.control<T>(name); }
    // A short plan: three points the fake line's 180 samples a second carry.
    void shortPlan()
    {
        // From stands above the default upper end of 3 Hz until the next line raises To to 15.
        c<QDoubleSpinBox>("FreqFrom")->setValue(5);
        c<QDoubleSpinBox>("FreqTo")->setValue(15);
        c<QSpinBox>("FreqPoints")->setValue(3);
    }
    // One whole run from click to finish. The answer has to be in place before the click, because
    // the start asks its question from there; 0 picks the first choice. The settings are left as
    // the caller made them.
    void runOnce()
    {
        w.prompts.answer = [](const QString &, const QStringList &) { return 0; };
        c<QPushButton>("FreqStart")->click();
        line.run([this] { return !running(); });
    }
    // Read from the stop button and not from the test's phase, so a wait on it also covers the
    // group having put its controls back.
    bool running() const { return c<QPushButton>("FreqAbort")->isEnabled(); }
};

} // namespace

class TestFrequencyGroup : public QObject {
    Q_OBJECT
private slots:
    void controlsAndDefaults();
    void runDrawsTableAndResult();
    void spoiledPointIsHollow();
    void eightRunsKept();
    void escapeStops();
    void exportWritesCsvAndPicture_data();
    void exportWritesCsvAndPicture();
};

void TestFrequencyGroup::controlsAndDefaults()
{
    GroupBench b;
    QVERIFY(b.group);
    QCOMPARE(b.group->title(), QStringLiteral("频率响应"));
    QVERIFY(b.w.control<StepPage>("TabSheet5")->isAncestorOf(b.group));
    for (const char *name : {"FreqFrom", "FreqTo", "FreqPoints", "FreqMean", "FreqAmplitude", "FreqStart", "FreqAbort",
                             "FreqStatus", "FreqPlot", "FreqTable", "FreqResult", "FreqExport"})
        QVERIFY2(b.group->isAncestorOf(b.c<QWidget>(name)), name);
    QCOMPARE(b.c<QPushButton>("FreqStart")->text(), QStringLiteral("开始频率响应测试"));
    QCOMPARE(b.c<QPushButton>("FreqAbort")->text(), QStringLiteral("停止"));
    QCOMPARE(b.c<QPushButton>("FreqExport")->text(), QStringLiteral("导出…"));
    QCOMPARE(b.c<QDoubleSpinBox>("FreqFrom")->value(), 0.5);
    QCOMPARE(b.c<QSpinBox>("FreqPoints")->value(), 12);
    QCOMPARE(b.c<QSpinBox>("FreqPoints")->minimum(), 3);
    QCOMPARE(b.c<QSpinBox>("FreqPoints")->maximum(), 40);
    QCOMPARE(b.c<QSpinBox>("FreqMean")->value(), 1000);
    QCOMPARE(b.c<QSpinBox>("FreqAmplitude")->value(), 50);
    // The port is open at 9600 baud: 15 samples a second on the wire (66.7 ms each),
    // a fifth of them 3 Hz.
    QCOMPARE(b.c<QDoubleSpinBox>("FreqTo")->value(), 3.0);
    // The limit is a default and no cap: shortPlan puts 15 Hz into the same box, and the start's
    // question then repeats 15 Hz.
    QCOMPARE(b.c<QLabel>("FreqLineLimit")->text(), QStringLiteral("线路上限 3.0 Hz"));
    QVERIFY(!b.c<QPushButton>("FreqAbort")->isEnabled());
    QVERIFY(!b.c<QPushButton>("FreqExport")->isEnabled());
    QVERIFY(!b.c<QCustomPlot>("FreqPlot")->legend->visible());
    // The step test's controls stay where they were on the page's sheet.
    QCOMPARE(b.c<QWidget>("StepStart")->geometry(), QRect(12, 40, 140, 23));
}

// Starts the run by hand instead of through runOnce, because the locked controls and the status of
// point 1 can be seen only between the click and the end.
void TestFrequencyGroup::runDrawsTableAndResult()
{
    GroupBench b;
    b.shortPlan();
    b.w.prompts.answer = [](const QString &, const QStringList &) { return 0; };
    b.c<QPushButton>("FreqStart")->click();
    QVERIFY(b.running());
    QVERIFY(!b.c<QPushButton>("FreqStart")->isEnabled());
    QVERIFY(!b.c<QSpinBox>("FreqAmplitude")->isEnabled());
    b.line.run([&] { return b.c<QLabel>("FreqStatus")->text().startsWith(QStringLiteral("第 1/3 点")); });
    QCOMPARE(b.c<QLabel>("FreqStatus")->text(), QStringLiteral("第 1/3 点 5 Hz"));
    b.line.run([&] { return !b.running(); });
    QVERIFY(b.w.messages.isEmpty());
    // value(0) yields an empty string if no question was asked, so the check below fails with a
    // message instead of reading past the list.
    const QString question = b.w.prompts.questions.value(0);
    QVERIFY2(question.contains(QStringLiteral("1000 ± 50 rpm 的正弦，5 Hz 到 15 Hz，3 个频率点")), qPrintable(question));

    QTableWidget *table = b.c<QTableWidget>("FreqTable");
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("频率 (Hz)"));
    QCOMPARE(table->horizontalHeaderItem(3)->text(), QStringLiteral("相干"));
    // Three significant digits: 5 Hz reads 5.00 and 15 Hz reads 15.0.
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("5.00"));
    QCOMPARE(table->item(2, 0)->text(), QStringLiteral("15.0"));
    // The factory gains' -3 dB lies near 10 Hz (the model's equations).
    const QString result = b.c<QLabel>("FreqResult")->text();
    QVERIFY2(result.startsWith(QStringLiteral("带宽 ")) && result.contains(QStringLiteral(" dB @ ")), qPrintable(result));
    auto *plot = b.c<QCustomPlot>("FreqPlot");
    // Gain and phase, each through its points and with its hollow ones, then the key.
    QCOMPARE(plot->graphCount(), 6);
    QVERIFY(plot->legend->visible());
    // One entry for the run and two for the key; the run's other three graphs stay out of the
    // legend.
    QCOMPARE(plot->legend->itemCount(), 3);
    QVERIFY(plot->graph(0)->name().startsWith(QStringLiteral("Vp=800  Vi=40  (")));
    // All three points are coherent, so the line holds them all and its hollow companion is empty.
    QCOMPARE(plot->graph(0)->data()->size(), 3);
    QCOMPARE(plot->graph(1)->data()->size(), 0);
    QCOMPARE(plot->graph(2)->valueAxis(), plot->yAxis2);
    QCOMPARE(plot->xAxis->scaleType(), QCPAxis::stLogarithmic);
    QVERIFY(b.c<QPushButton>("FreqExport")->isEnabled());
}

// Noise on the drive's speed for the second point only: its coherence falls under 0.8,
// it is drawn hollow off the line, and greyed in the table.
void TestFrequencyGroup::spoiledPointIsHollow()
{
    GroupBench b;
    b.shortPlan();
    // A fixed start value: the same sequence of noise comes on every execution.
    quint32 noise = 12345;
    b.line.tamper = [&](const QByteArray &frame, QByteArray &body) {
        // The number of finished measurements tells which point is under way: 0 during the first,
        // 1 during the second, 2 during the third. With no current run, or for another request,
        // the reply passes unchanged.
        const FrequencyRun *run = b.test ? b.test->current() : nullptr;
        if (!run || run->measurements.size() != 1 || quint8(frame[1]) != FnReadHolding || ModelLine::word(frame, 2) != 0x8006)
            return;
        noise = noise * 1103515245u + 12345u;
        const double rpm = ((noise >> 8) % 2001 - 1000) / 10.0; // ±100 rpm
        // Three bytes precede the registers in a read reply (slave, function, byte count), then
        // two per register: 3 + 2 * 6 = 15. The reply must reach byte 18, as the value fills two
        // registers.
        const int at = 3 + 2 * (0x800C - 0x8006);
        // The low word comes first, each word high byte first: 00 64 FF FF is 0xFFFF0064, or
        // -65436. The quint8 casts keep a byte above 0x7F from being sign-extended into the higher
        // bits.
        const auto count = qint32(quint32(quint8(body[at + 2]) << 8 | quint8(body[at + 3])) << 16
                                  | quint32(quint8(body[at]) << 8 | quint8(body[at + 1])));
        const auto noisy = quint32(count + qint32(std::lround(rpm * 4000 / 60)));
        // Written back in the order it was read: low word at 15 and 16, high word at 17 and 18.
        body[at] = char(noisy >> 8 & 0xFF);
        body[at + 1] = char(noisy & 0xFF);
        body[at + 2] = char(noisy >> 24);
        body[at + 3] = char(noisy >> 16 & 0xFF);
    };
    QVERIFY(b.test);
    b.runOnce();
    const FrequencyRun &run = b.test->runs().back();
    QCOMPARE(run.measurements.size(), std::size_t(3));
    QVERIFY2(run.measurements[1].point.coherence < MinCoherence, qPrintable(QString::number(run.measurements[1].point.coherence)));
    // Both neighbours still count, so the noise stayed within its own point.
    QVERIFY(run.measurements[0].point.counts() && run.measurements[2].point.counts());
    auto *plot = b.c<QCustomPlot>("FreqPlot");
    // Each curve is a pair: graph g has the points that count, g + 1 the hollow ones. Two and one
    // make up the three measured.
    for (int g : {0, 2}) { // gain, phase
        QCOMPARE(plot->graph(g)->data()->size(), 2);
        QCOMPARE(plot->graph(g + 1)->data()->size(), 1);
        QCOMPARE(plot->graph(g + 1)->data()->at(0)->key, run.measurements[1].point.hz);
        QCOMPARE(plot->graph(g + 1)->scatterStyle().shape(), QCPScatterStyle::ssCircle);
        QCOMPARE(plot->graph(g + 1)->scatterStyle().brush().style(), Qt::NoBrush);
        QCOMPARE(plot->graph(g + 1)->lineStyle(), QCPGraph::lsNone);
        QCOMPARE(plot->graph(g)->scatterStyle().shape(), QCPScatterStyle::ssDisc);
    }
    QTableWidget *table = b.c<QTableWidget>("FreqTable");
    QCOMPARE(table->item(1, 1)->foreground().color(), QColor(Qt::gray));
    QVERIFY(table->item(0, 1)->foreground().color() != QColor(Qt::gray));
}

void TestFrequencyGroup::eightRunsKept()
{
    GroupBench b;
    b.shortPlan();
    b.c<QDoubleSpinBox>("FreqFrom")->setValue(12);
    for (int i = 0; i < 9; ++i) {
        // Set in the model behind the window's back, so the Vp in a run's label has to be read
        // from the drive for that run. Values go from 700 to 780, one per run, which makes the
        // labels tell the runs apart.
        b.line.model.setWord(RegSpeedGain, quint16(700 + 10 * i));
        b.runOnce();
    }
    auto *plot = b.c<QCustomPlot>("FreqPlot");
    // Eight runs with one entry each, plus the two of the key.
    QCOMPARE(plot->legend->itemCount(), 8 + 2);
    // The first run went; the second is the oldest kept.
    QVERIFY(plot->graph(0)->name().startsWith(QStringLiteral("Vp=710  Vi=40  (")));
    // Four graphs belong to a run, so the eighth kept run begins at graph 28; it is the ninth
    // made, 700 + 10 * 8.
    QVERIFY(plot->graph(4 * 7)->name().startsWith(QStringLiteral("Vp=780  Vi=40  (")));
}

void TestFrequencyGroup::escapeStops()
{
    GroupBench b;
    b.shortPlan();
    auto *tabs = b.w.control<QTabWidget>("PageControl1");
    b.w.form->show();
    // The page must be in front before the start, since leaving it ends a run.
    tabs->setCurrentWidget(b.w.control<StepPage>("TabSheet5"));
    QApplication::setActiveWindow(b.w.form.get());
    QVERIFY(QTest::qWaitForWindowActive(b.w.form.get()));
    b.w.prompts.answer = [](const QString &, const QStringList &) { return 0; };
    b.c<QPushButton>("FreqStart")->click();
    // Waits for the sweep itself, so that Esc meets a run already measuring and not one still
    // preparing.
    b.line.run([&] { return b.test->phase() == FrequencyTest::Phase::Sweeping; });
    auto *table = b.c<QTableWidget>("FreqTable");
    table->setFocus();
    // Bytes written so far. Only frames after this mark are searched, so an earlier write of the
    // same value cannot satisfy the check.
    const int mark = b.w.port->written.size();
    QTest::keyClick(table, Qt::Key_Escape);
    // The key alone does not finish the run; the line has to carry the closing frames first.
    b.line.run([&] { return !b.running(); });
    QVERIFY(b.line.frames(mark).contains(QStringLiteral("10 8013 0")));
    // A stopped run is kept with the others, marked as aborted.
    QVERIFY(b.test->runs().back().aborted);
    QVERIFY2(b.c<QLabel>("FreqStatus")->text().startsWith(QStringLiteral("已中止：用户停止")),
             qPrintable(b.c<QLabel>("FreqStatus")->text()));
    // Leaving the page stops a run too.
    b.c<QPushButton>("FreqStart")->click();
    b.line.run([&] { return b.test->phase() == FrequencyTest::Phase::Sweeping; });
    tabs->setCurrentIndex(0);
    b.line.run([&] { return !b.running(); });
    QVERIFY(b.test->runs().back().note.startsWith(QStringLiteral("离开了页面")));
}

// All three names must lead to the same two files: a known ending is exchanged as needed, a
// missing one added.
void TestFrequencyGroup::exportWritesCsvAndPicture_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("csv") << QStringLiteral("loop.csv");
    QTest::newRow("png") << QStringLiteral("loop.png");
    QTest::newRow("no ending") << QStringLiteral("loop");
}

// The CSV: UTF-8 with its mark, CRLF, the header, one row per frequency, an empty
// line, the samples; the plot beside it as PNG under the same name.
void TestFrequencyGroup::exportWritesCsvAndPicture()
{
    QFETCH(QString, typed);
    GroupBench b;
    b.shortPlan();
    b.runOnce();
    b.w.prompts.chooseSave = [&] { return b.w.dir.filePath(typed); };
    b.c<QPushButton>("FreqExport")->click();
    QVERIFY(b.w.messages.isEmpty());
    QFile file(b.w.dir.filePath(QStringLiteral("loop.csv")));
    // Opened without the Text flag, so the line ends arrive as they were written.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    // A single bare LF would make the first count larger than the second.
    QVERIFY(bytes.count('\n') == bytes.count("\r\n"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    QCOMPARE(lines[0], QStringLiteral("频率 (Hz),增益 (dB),相位 (°),相干"));
    QVERIFY(lines[1].startsWith(QStringLiteral("5.0000,")));
    QCOMPARE(lines[4], QString());
    QCOMPARE(lines[5], QStringLiteral("频率 (Hz),时间 (s),给定速度 (rpm),实际速度 (rpm),电流 (A)"));
    std::size_t samples = 0;
    for (const FrequencyMeasurement &m : b.test->runs().back().measurements)
        samples += m.samples.size();
    // Six lines come before the samples; the last 1 is the empty string that split leaves after
    // the final CRLF.
    QCOMPARE(lines.size(), 6 + int(samples) + 1);
    QFile picture(b.w.dir.filePath(QStringLiteral("loop.png")));
    QVERIFY(picture.open(QIODevice::ReadOnly));
    QVERIFY(picture.read(8).startsWith("\x89PNG"));
    // The pattern would also catch a stray file such as a bare "loop", so this proves that nothing
    // else was written.
    QCOMPARE(QDir(b.w.dir.path()).entryList({QStringLiteral("loop*")}, QDir::Files),
             (QStringList{QStringLiteral("loop.csv"), QStringLiteral("loop.png")}));
}

QTEST_MAIN(TestFrequencyGroup)
#include "tst_frequencygroup.moc"
