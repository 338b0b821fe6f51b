// The group "自动整定" of the page "调试", offscreen, over the simulated drive's model on
// a fake port answered frame by frame on the drive's own clock: its controls, the
// question before anything is written, a tuning from the button to the table, the plot
// and the result, the result applied as two entries of the journal, Esc during a proof,
// and "取消".
#include "MainWindowFixture.h"
#include "ModelLine.h"
#include "app/StepPage.h"
#include "app/TuneGroup.h"
#include "session/StepRunText.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <qcustomplot.h>

namespace {

struct PageBench {
    MainWindowFixture w;
    ModelLine line{*w.port};
    StepPage *page = w.control<StepPage>("TabSheet5");
    TuneGroup *group = controlOf<TuneGroup>(*page, "TuneGroup");
    SpeedTuning &tuning = group->tuning();
    QStringList questions;

    PageBench()
    {
        page->test().setClock([this] { return line.nowMs; });
        line.model.setWord(RegInputMode, 12); // the analog input at 0 V: at rest
        line.model.setAnalogInput(0);
        w.control<QPushButton>("Button12")->click();
        line.run();
        w.messages.clear();
        w.prompts.answer = [this](const QString &question, const QStringList &) {
            questions << question;
            return 0;
        };
    }
    template <typename T>
    T *in(const char *name) const
    {
        return controlOf<T>(*page, name);
    }
};

} // namespace

class TestTunePage : public QObject {
    Q_OBJECT
private slots:
    void controls();
    void tuneFromTheButton();
    void escapeDuringAProof();
    void cancelWritesNothing();
};

void TestTunePage::controls()
{
    PageBench b;
    QCOMPARE(b.group->title(), QStringLiteral("自动整定"));
    const struct {
        const char *name;
        int value, low, high;
    } fields[] = {{"TuneSpeed", 500, -3000, 3000},
                  {"TuneStep", 200, -3000, 3000},
                  {"TuneRise", 100, 10, 2000},
                  {"TuneOvershoot", 5, 0, 30},
                  {"TuneRuns", 8, 2, 20}};
    for (const auto &f : fields) {
        auto *spin = b.in<QSpinBox>(f.name);
        QCOMPARE(spin->value(), f.value);
        QCOMPARE(spin->minimum(), f.low); // the speeds follow the drive's limit once read
        QCOMPARE(spin->maximum(), f.high);
    }
    QCOMPARE(b.in<QPushButton>("TuneStart")->text(), QStringLiteral("开始自动整定"));
    QCOMPARE(b.in<QPushButton>("TuneAbort")->text(), QStringLiteral("停止"));
    QCOMPARE(b.in<QPushButton>("TuneApply")->text(), QStringLiteral("应用整定结果"));
    for (const char *label : {"TuneStatus", "TuneIdentified", "TuneResult"})
        QVERIFY(b.in<QLabel>(label)->text().isEmpty());
    QVERIFY(b.in<QPushButton>("TuneStart")->isEnabled());
    QVERIFY(!b.in<QPushButton>("TuneAbort")->isEnabled());
    QVERIFY(!b.in<QPushButton>("TuneApply")->isEnabled());
    // Refused before anything is asked or sent: the monitor holds the line.
    QVERIFY(b.w.session().startMonitor(0));
    const int mark = b.w.port->written.size();
    b.in<QPushButton>("TuneStart")->click();
    QCOMPARE(b.w.messages, QStringList{QStringLiteral("请先停止监视：阶跃测试需要独占串口的后台通道")});
    QVERIFY(b.questions.isEmpty());
    b.w.session().stopMonitor();
    b.line.run();
    for (const QString &frame : b.line.frames(mark))
        QCOMPARE(frame.left(2), QStringLiteral("03"));
}

void TestTunePage::tuneFromTheButton()
{
    PageBench b;
    Journal journal;
    QTemporaryDir dir;
    QVERIFY(journal.open(dir.filePath(QStringLiteral("journal.sqlite"))));
    b.w.session().setJournal(&journal);
    b.in<QPushButton>("TuneStart")->click();
    QVERIFY(!b.in<QPushButton>("TuneStart")->isEnabled());
    QVERIFY(!b.in<QPushButton>("StepStart")->isEnabled());
    b.line.run([&] { return !b.tuning.isRunning(); });
    // Asked once, after the read, naming what the tuning writes and what comes back.
    QCOMPARE(b.questions.size(), 1);
    QVERIFY(b.questions[0].contains(QStringLiteral("Vp、Vi 将被改写为整定计算的值")));
    QVERIFY(b.questions[0].contains(QStringLiteral("输入模式 → 速度内部给定 (11)")));
    QVERIFY2(b.tuning.outcome() == SpeedTuning::Outcome::Met, qPrintable(b.tuning.status()));
    QVERIFY(b.in<QLabel>("TuneStatus")->text().startsWith(QStringLiteral("达到目标：Vp=")));
    // The constant with one decimal at most, against the bench's own Kt/J.
    const QRegularExpression identified(QStringLiteral("^加速度常数 (\\d+(\\.\\d)?) rpm/s/A，负载电流 -?\\d+\\.\\d\\d A$"));
    const auto match = identified.match(b.in<QLabel>("TuneIdentified")->text());
    QVERIFY2(match.hasMatch(), qPrintable(b.in<QLabel>("TuneIdentified")->text()));
    QCOMPARE_LT(std::abs(match.captured(1).toDouble() / DriveModel::accelerationPerAmpere({}) - 1), 0.10);
    const TuningRun *result = b.tuning.result();
    QVERIFY(result && result->met);
    QVERIFY(b.in<QLabel>("TuneResult")->text().startsWith(
        QStringLiteral("建议增益 Vp=%1 Vi=%2：上升 ").arg(result->gains.vp).arg(result->gains.vi)));
    // Every run a run of the step test: in the table and the plot, with its gains.
    const std::size_t runs = b.tuning.runs().size();
    QCOMPARE(b.page->test().runs().size(), std::min<std::size_t>(runs, StepTest::MaxRuns));
    QCOMPARE(b.in<QTableWidget>("StepRuns")->rowCount(), int(b.page->test().runs().size()) * StepRunRows);
    QCOMPARE_GE(b.in<QCustomPlot>("StepPlot")->graphCount(), int(b.page->test().runs().size()) * 3);
    QCOMPARE(b.page->test().runs().back().vp, quint16(result->gains.vp));
    // Not applied: the drive's own gains.
    QCOMPARE(b.line.model.word(RegSpeedGain), quint16(800));
    QCOMPARE(b.line.model.word(RegSpeedIntegral), quint16(40));
    QVERIFY(b.in<QPushButton>("TuneApply")->isEnabled());
    QVERIFY(b.in<QPushButton>("StepStart")->isEnabled());

    const int mark = b.w.port->written.size();
    b.in<QPushButton>("TuneApply")->click();
    b.line.run();
    QCOMPARE(b.line.frames(mark), (QStringList{QStringLiteral("06 8008 %1").arg(result->gains.vp),
                                                QStringLiteral("06 8009 %1").arg(result->gains.vi),
                                                QStringLiteral("03 8008 2"), QStringLiteral("03 8000 55")}));
    QCOMPARE(int(b.line.model.word(RegSpeedGain)), result->gains.vp);
    QCOMPARE(b.w.control<QLineEdit>("Vp")->text(), QString::number(result->gains.vp));
    QCOMPARE(b.w.control<QLineEdit>("Vi")->text(), QString::number(result->gains.vi));
    QCOMPARE(b.in<QLabel>("TuneStatus")->text(),
             QStringLiteral("已应用 Vp=%1 Vi=%2（未保存到 EEPROM）").arg(result->gains.vp).arg(result->gains.vi));
    // Two entries of the journal, from the tuning, newest first.
    const QList<JournalChange> changes = b.w.session().connectionChanges();
    QCOMPARE_GE(changes.size(), 2);
    QCOMPARE(changes[0].reg, RegSpeedIntegral);
    QCOMPARE(changes[1].reg, RegSpeedGain);
    QCOMPARE(changes[0].source, QStringLiteral("自动整定"));
    QCOMPARE(changes[1].source, QStringLiteral("自动整定"));
    QCOMPARE(changes[1].afterRaw, qint64(result->gains.vp));
    // Nothing saved: the gains wait in the EEPROM list.
    QVERIFY(b.w.session().eepromState().noted(RegSpeedGain));
    QVERIFY(b.w.messages.isEmpty());
    b.w.session().setJournal(nullptr);
}

void TestTunePage::escapeDuringAProof()
{
    PageBench b;
    b.w.form->show();
    b.w.control<QTabWidget>("PageControl1")->setCurrentWidget(b.page);
    QApplication::setActiveWindow(b.w.form.get());
    QVERIFY(QTest::qWaitForWindowActive(b.w.form.get()));
    b.in<QPushButton>("TuneStart")->click();
    b.line.run([&] {
        return b.tuning.state() == SpeedTuning::State::Proving && b.page->test().current()
            && b.page->test().current()->up.samples.size() >= 10;
    });
    QVERIFY(b.in<QPushButton>("TuneAbort")->isEnabled());
    QVERIFY(b.line.model.word(RegSpeedGain) != 800); // the proof's gains are in
    b.in<QTableWidget>("StepRuns")->setFocus();
    const int mark = b.w.port->written.size();
    QTest::keyClick(b.in<QTableWidget>("StepRuns"), Qt::Key_Escape);
    b.line.run([&] { return !b.tuning.isRunning(); });
    b.line.run();
    // The setpoint 0 first, then the drive's own gains, then the remembered values.
    const QStringList expected = {QStringLiteral("10 8013 0"),     QStringLiteral("06 8008 800"),
                                  QStringLiteral("06 8009 40"),    QStringLiteral("06 8019 100"),
                                  QStringLiteral("06 801A 50"),    QStringLiteral("10 8013 66667"),
                                  QStringLiteral("06 8024 0"),     QStringLiteral("06 8016 12")};
    QCOMPARE(b.line.frames(mark), expected);
    QCOMPARE(b.in<QLabel>("TuneStatus")->text(), QStringLiteral("已中止：用户停止"));
    QVERIFY(b.in<QPushButton>("TuneStart")->isEnabled());
    QVERIFY(!b.in<QPushButton>("TuneAbort")->isEnabled());
    QVERIFY(!b.in<QPushButton>("TuneApply")->isEnabled()); // nothing proven
    QCOMPARE(b.line.model.word(RegSpeedGain), quint16(800));
    QCOMPARE(b.line.model.word(RegInputMode), quint16(12));
}

void TestTunePage::cancelWritesNothing()
{
    PageBench b;
    b.w.prompts.answer = [](const QString &, const QStringList &) { return 1; };
    const int mark = b.w.port->written.size();
    b.in<QPushButton>("TuneStart")->click();
    b.line.run([&] { return !b.tuning.isRunning(); });
    QCOMPARE(b.line.frames(mark), QStringList{QStringLiteral("03 8008 29")});
    QCOMPARE(b.in<QLabel>("TuneStatus")->text(), QStringLiteral("已取消，未写入任何值"));
    QVERIFY(b.in<QPushButton>("TuneStart")->isEnabled());
}

QTEST_MAIN(TestTunePage)
#include "tst_tunepage.moc"
