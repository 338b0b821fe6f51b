// The page "调试" in the main window, offscreen, over the simulated drive's model on
// a fake port: what it refuses, what it asks, a run from the button to the table and
// the plot, Esc, the gains written back, the export, and the table's fit.
#include "MainWindowFixture.h"
#include "ModelLine.h"
#include "session/Language.h"
#include "app/StepPage.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <qcustomplot.h>

namespace {

struct PageBench {
    MainWindowFixture w;
    ModelLine line{*w.port};
    StepPage *page = w.control<StepPage>("TabSheet5");
    int defaultHold = 0;

    template <typename T>
    T *in(const char *name) const
    {
        return controlOf<T>(*page, name);
    }

    explicit PageBench(bool read = true)
    {
        page->test().setClock([this] { return line.nowMs; });
        defaultHold = in<QSpinBox>("StepHold")->value();
        in<QSpinBox>("StepHold")->setValue(200);
        if (read) {
            w.control<QPushButton>("Button12")->click();
            line.run();
        }
        w.messages.clear();
    }
    // The user answers the question with "开始" and the run goes to its end.
    void runOnce()
    {
        w.prompts.answer = [](const QString &, const QStringList &) { return 0; };
        in<QPushButton>("StepStart")->click();
        line.run([this] { return !page->test().isRunning(); });
    }
};

} // namespace

class TestStepPage : public QObject {
    Q_OBJECT
private slots:
    void pageAfterTools();
    void refusedWithoutAsking();
    void askFirstAndCancel();
    void runFillsTableAndPlot();
    void escapeStops();
    void leavingThePageStops();
    void applyWritesTheGainsAsEntries();
    void exportWritesCsvAndPicture_data();
    void exportWritesCsvAndPicture();
    void tableFitsThePage();
    void closeWaitsForTheRestore_data();
    void closeWaitsForTheRestore();
    void saveAtCloseComesAfterTheRestore();
    void windowDestroyedDuringRun();
};

void TestStepPage::pageAfterTools()
{
    PageBench b(false);
    auto *tabs = b.w.control<QTabWidget>("PageControl1");
    const int tools = tabs->indexOf(b.w.control<QWidget>("TabSheet4"));
    QCOMPARE(tabs->indexOf(b.page), tools + 1);
    QCOMPARE(tabs->tabText(tools + 1), QStringLiteral("调试"));
    QCOMPARE(b.in<QPushButton>("StepStart")->text(), QStringLiteral("开始阶跃测试"));
    QCOMPARE(b.in<QPushButton>("StepAbort")->text(), QStringLiteral("停止"));
    QCOMPARE(b.in<QPushButton>("StepApply")->text(), QStringLiteral("应用此组增益"));
    QCOMPARE(b.in<QPushButton>("StepExport")->text(), QStringLiteral("导出…"));
    QCOMPARE(b.defaultHold, 1000);
    QCOMPARE(b.in<QSpinBox>("StepHold")->minimum(), 100);
    QCOMPARE(b.in<QSpinBox>("StepHold")->maximum(), 10000);
    QCOMPARE(b.in<QSpinBox>("StepHeartbeat")->value(), 500);
    QVERIFY(!b.in<QPushButton>("StepAbort")->isEnabled());
    QVERIFY(!b.in<QPushButton>("StepApply")->isEnabled());
    QVERIFY(!b.in<QPushButton>("StepExport")->isEnabled());
    // No run yet: no legend, not even an empty box.
    QVERIFY(!b.in<QCustomPlot>("StepPlot")->legend->visible());
}

void TestStepPage::refusedWithoutAsking()
{
    // No question is set: one would fail the test.
    {
        PageBench b(false);
        b.in<QPushButton>("StepStart")->click();
        QCOMPARE(b.w.messages, QStringList{QStringLiteral("请先读取驱动器参数")});
    }
    {
        PageBench b;
        b.w.control<QPushButton>("Button13")->click(); // close
        b.w.messages.clear();
        b.in<QPushButton>("StepStart")->click();
        QCOMPARE(b.w.messages, QStringList{QStringLiteral("请连接伺服驱动器，并选择与之相连的串口打开!")});
    }
    {
        PageBench b;
        // The speed fields follow the drive's limit once it is read.
        QCOMPARE(b.in<QSpinBox>("StepTo")->maximum(), 3000);
        QCOMPARE(b.in<QSpinBox>("StepFrom")->minimum(), -3000);
        QVERIFY(b.w.session().startMonitor(0));
        b.in<QPushButton>("StepStart")->click();
        QCOMPARE(b.w.messages, QStringList{QStringLiteral("请先停止监视：阶跃测试需要独占串口的后台通道")});
        b.w.session().stopMonitor();
    }
}

void TestStepPage::askFirstAndCancel()
{
    // The drive is read first; the question then says what the drive returns to.
    PageBench b;
    b.in<QSpinBox>("StepFrom")->setValue(100);
    b.in<QSpinBox>("StepTo")->setValue(900);
    b.in<QSpinBox>("StepHeartbeat")->setValue(300);
    QStringList buttons;
    QStringList sentBefore;
    const int mark = b.w.port->written.size();
    b.w.prompts.answer = [&](const QString &, const QStringList &offered) {
        buttons = offered;
        sentBefore = b.line.frames(mark);
        return 1; // "取消"
    };
    b.in<QPushButton>("StepStart")->click();
    b.line.run();
    QCoreApplication::processEvents();
    QCOMPARE(buttons, (QStringList{QStringLiteral("开始"), QStringLiteral("取消")}));
    QCOMPARE(sentBefore, QStringList{QStringLiteral("03 8008 29")});
    const QString question = b.w.prompts.questions.value(0);
    for (const char *part : {"速度内部给定 (11)", "心跳时间 → 300 ms", "加速时间 → 0，减速时间 → 0",
                             "100 rpm，然后 900 rpm，保持 200 ms，再回到 100 rpm", "结束后恢复：速度内部给定 1000 rpm",
                             "加速时间 1.00 s，减速时间 0.50 s；不保存到 EEPROM", "电机将会转动"})
        QVERIFY2(question.contains(QString::fromUtf8(part)), part);
    QCOMPARE(b.line.frames(mark), QStringList{QStringLiteral("03 8008 29")}); // nothing written
    QVERIFY(!b.page->test().isRunning());
    QVERIFY(b.page->test().runs().empty());
    QCOMPARE(b.in<QTableWidget>("StepRuns")->rowCount(), 0);
    QVERIFY(!b.in<QCustomPlot>("StepPlot")->legend->visible());
    QVERIFY(b.in<QPushButton>("StepStart")->isEnabled());
}

void TestStepPage::runFillsTableAndPlot()
{
    PageBench b;
    b.w.prompts.answer = [](const QString &, const QStringList &) { return 0; };
    b.in<QPushButton>("StepStart")->click();
    QVERIFY(b.page->test().isRunning());
    QVERIFY(b.in<QPushButton>("StepAbort")->isEnabled());
    QVERIFY(!b.in<QPushButton>("StepStart")->isEnabled());
    QVERIFY(!b.in<QSpinBox>("StepTo")->isEnabled());
    b.line.run([&] { return !b.page->test().isRunning(); });
    QVERIFY(b.w.messages.isEmpty());
    // Two rows a run: the step up and the step back, the run's time, gains and state
    // on the first.
    QTableWidget *table = b.in<QTableWidget>("StepRuns");
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("800"));
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("40"));
    QCOMPARE(table->item(0, 3)->text(), QStringLiteral("完成"));
    QCOMPARE(table->item(1, 3)->text(), QString());
    QCOMPARE(table->item(0, 4)->text(), QStringLiteral("↑ 0→1000"));
    QCOMPARE(table->item(1, 4)->text(), QStringLiteral("↓ 1000→0"));
    for (int row : {0, 1})
        QVERIFY2(table->item(row, 5)->text().contains(QStringLiteral(" ±")), qPrintable(table->item(row, 5)->text()));
    QCOMPARE(table->horizontalHeaderItem(9)->text(), QStringLiteral("采样最大\n电流 (A)"));
    // Speed, the drive's speed command and current of the run; the speed in the
    // legend, and after it the key to the dashed and dotted lines.
    QCOMPARE(b.in<QCustomPlot>("StepPlot")->graphCount(), 5);
    QVERIFY(b.in<QCustomPlot>("StepPlot")->legend->visible());
    QCOMPARE(b.in<QCustomPlot>("StepPlot")->legend->itemCount(), 3);
    QVERIFY(b.in<QCustomPlot>("StepPlot")->graph(0)->name().startsWith(QStringLiteral("Vp=800  Vi=40  (")));
    QCOMPARE(b.in<QCustomPlot>("StepPlot")->graph(1)->pen().style(), Qt::DashLine);
    QCOMPARE(b.in<QCustomPlot>("StepPlot")->graph(3)->name(), QStringLiteral("虚线：驱动器报告的速度指令 (0x800A)"));
    QCOMPARE(b.in<QCustomPlot>("StepPlot")->graph(2)->valueAxis(), b.in<QCustomPlot>("StepPlot")->yAxis2);
    QVERIFY(b.in<QPushButton>("StepApply")->isEnabled());
    QVERIFY(b.in<QPushButton>("StepExport")->isEnabled());

    // A second run beside the first, in another colour, the key last.
    b.line.model.setWord(RegSpeedIntegral, 80);
    b.runOnce();
    QCOMPARE(table->rowCount(), 4);
    QCOMPARE(b.in<QCustomPlot>("StepPlot")->legend->itemCount(), 4);
    QVERIFY(b.in<QCustomPlot>("StepPlot")->graph(3)->name().startsWith(QStringLiteral("Vp=800  Vi=80  (")));
    QVERIFY(b.in<QCustomPlot>("StepPlot")->graph(0)->pen().color() != b.in<QCustomPlot>("StepPlot")->graph(3)->pen().color());
}

void TestStepPage::escapeStops()
{
    PageBench b;
    b.w.form->show();
    b.w.control<QTabWidget>("PageControl1")->setCurrentWidget(b.page);
    QApplication::setActiveWindow(b.w.form.get());
    QVERIFY(QTest::qWaitForWindowActive(b.w.form.get()));
    b.w.prompts.answer = [](const QString &, const QStringList &) { return 0; };
    b.in<QPushButton>("StepStart")->click();
    b.line.run([&] { return b.page->test().phase() == StepTest::Phase::StepUp; });
    b.in<QTableWidget>("StepRuns")->setFocus();
    const int mark = b.w.port->written.size();
    QTest::keyClick(b.in<QTableWidget>("StepRuns"), Qt::Key_Escape);
    b.line.run([&] { return !b.page->test().isRunning(); });
    QCOMPARE(b.line.frames(mark).value(0), QStringLiteral("10 8013 0"));
    QCOMPARE(b.in<QTableWidget>("StepRuns")->item(0, 3)->text(), QStringLiteral("已中止"));
    QCOMPARE(b.in<QLabel>("StepStatus")->text(), QStringLiteral("已中止：用户停止"));
}

void TestStepPage::leavingThePageStops()
{
    PageBench b;
    auto *tabs = b.w.control<QTabWidget>("PageControl1");
    tabs->setCurrentWidget(b.page);
    b.w.form->show();
    b.w.prompts.answer = [](const QString &, const QStringList &) { return 0; };
    b.in<QPushButton>("StepStart")->click();
    b.line.run([&] { return b.page->test().phase() == StepTest::Phase::StepUp; });
    const int mark = b.w.port->written.size();
    tabs->setCurrentIndex(0); // the main page: nobody watches the run any more
    QCOMPARE(b.line.frames(mark), QStringList{QStringLiteral("10 8013 0")});
    b.line.run([&] { return !b.page->test().isRunning(); });
    QVERIFY(b.page->test().runs().back().aborted);
    QCOMPARE(b.page->test().runs().back().note, QStringLiteral("离开了页面"));
}

void TestStepPage::applyWritesTheGainsAsEntries()
{
    PageBench b;
    b.runOnce();
    b.line.model.setWord(RegSpeedGain, 900);
    b.line.model.setWord(RegSpeedIntegral, 70);
    b.runOnce();
    b.in<QTableWidget>("StepRuns")->selectRow(1); // the step back of the first run
    const int mark = b.w.port->written.size();
    b.in<QPushButton>("StepApply")->click();
    b.line.run();
    // Vp, then Vi once the drive has taken Vp, then the read back.
    QCOMPARE(b.line.frames(mark), (QStringList{QStringLiteral("06 8008 800"), QStringLiteral("06 8009 40"),
                                                QStringLiteral("03 8000 55")}));
    QCOMPARE(b.line.model.word(RegSpeedGain), quint16(800));
    QCOMPARE(b.line.model.word(RegSpeedIntegral), quint16(40));
    QCOMPARE(b.w.control<QLineEdit>("Vp")->text(), QStringLiteral("800"));
    QCOMPARE(b.w.control<QLineEdit>("Vi")->text(), QStringLiteral("40"));
    QVERIFY(b.w.messages.isEmpty());
}

void TestStepPage::exportWritesCsvAndPicture_data()
{
    // Whatever the name typed ends in, the two files are <base>.csv and <base>.png.
    QTest::addColumn<QString>("typed");
    QTest::newRow("csv") << QStringLiteral("steps.csv");
    QTest::newRow("png") << QStringLiteral("steps.png");
    QTest::newRow("upper case") << QStringLiteral("steps.PNG");
}

void TestStepPage::exportWritesCsvAndPicture()
{
    QFETCH(QString, typed);
    PageBench b;
    b.runOnce();
    b.w.prompts.chooseSave = [&] { return b.w.dir.filePath(typed); };
    b.in<QPushButton>("StepExport")->click();
    QVERIFY(b.w.messages.isEmpty());
    QFile file(b.w.dir.filePath(QStringLiteral("steps.csv")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(!bytes.contains("\r\r") && bytes.count('\n') == bytes.count("\r\n"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    // The figures' header and one run, an empty line, the samples' header and every sample.
    const StepRun &run = b.page->test().runs().back();
    QCOMPARE(lines.size(), 2 + 1 + 1 + int(run.up.samples.size() + run.back.samples.size()) + 1);
    QVERIFY(lines[1].startsWith(QStringLiteral("1,")));
    QVERIFY(lines[1].contains(QStringLiteral(",800,40,0,1000,200,完成,")));
    QCOMPARE(lines[2], QString());
    QVERIFY(lines[4].startsWith(QStringLiteral("1,上,")));
    QFile picture(b.w.dir.filePath(QStringLiteral("steps.png")));
    QVERIFY(picture.open(QIODevice::ReadOnly));
    QVERIFY(picture.read(8).startsWith("\x89PNG"));
    QCOMPARE(QDir(b.w.dir.path()).entryList({QStringLiteral("steps*")}, QDir::Files),
             (QStringList{QStringLiteral("steps.csv"), QStringLiteral("steps.png")}));
}

void TestStepPage::tableFitsThePage()
{
    // Both steps' figures of a finished and an aborted run, in both languages, without
    // scrolling sideways.
    PageBench b;
    b.w.form->show();
    b.w.control<QTabWidget>("PageControl1")->setCurrentWidget(b.page);
    b.runOnce();
    b.w.prompts.answer = [](const QString &, const QStringList &) { return 0; };
    b.in<QPushButton>("StepStart")->click();
    b.line.run([&] { return b.page->test().phase() == StepTest::Phase::StepBack; });
    b.page->StepAbortClick();
    b.line.run([&] { return !b.page->test().isRunning(); });
    QCOMPARE(b.in<QTableWidget>("StepRuns")->rowCount(), 4);
    for (const Language language : {Language::Chinese, Language::English}) {
        applyLanguage(language);
        QCoreApplication::processEvents();
        QCOMPARE(b.in<QTableWidget>("StepRuns")->horizontalHeaderItem(5)->text(),
                 language == Language::English ? QStringLiteral("rise time\n(ms)") : QStringLiteral("上升时间\n(ms)"));
        QScrollBar *sideways = b.in<QTableWidget>("StepRuns")->horizontalScrollBar();
        QVERIFY2(sideways->maximum() == 0,
                 qPrintable(QStringLiteral("%1 pixels to scroll").arg(sideways->maximum())));
    }
    applyLanguage(Language::Chinese);
}

void TestStepPage::closeWaitsForTheRestore_data()
{
    QTest::addColumn<bool>("onSignal");
    QTest::newRow("close button") << false;
    QTest::newRow("SIGTERM") << true;
}

void TestStepPage::closeWaitsForTheRestore()
{
    // The window is closed during the step up: the test writes the setpoint 0 and the
    // remembered values, and the window closes only once the drive has echoed the
    // last of them; nothing is asked (the drive holds nothing unsaved again).
    QFETCH(bool, onSignal);
    PageBench b;
    const quint16 accel = b.line.model.word(RegAccelTime);
    b.w.form->show();
    b.w.control<QTabWidget>("PageControl1")->setCurrentWidget(b.page);
    b.w.prompts.answer = [](const QString &, const QStringList &) { return 0; };
    b.in<QPushButton>("StepStart")->click();
    b.line.run([&] { return b.page->test().current() && b.page->test().current()->up.samples.size() >= 5; });
    const int mark = b.w.port->written.size();
    bool shownAtLastEcho = false;
    b.line.onServed = [&](const QByteArray &frame, const QByteArray &, double) {
        if (quint8(frame[1]) == FnWriteSingle && ModelLine::word(frame, 2) == RegInputMode)
            shownAtLastEcho = b.w.form->isVisible();
    };
    int closedCalls = 0;
    b.w.prompts.answer = nullptr; // a question would fail the test
    if (onSignal)
        b.w.form->closeOnSignal([&] { ++closedCalls; });
    else
        b.w.form->close();
    QVERIFY(b.w.form->isVisible());
    QCOMPARE(b.line.frames(mark), QStringList{QStringLiteral("10 8013 0")});
    b.line.run([&] { return !b.w.form->isVisible(); });
    QTRY_VERIFY(!b.w.form->isVisible());
    QVERIFY(shownAtLastEcho);
    QCOMPARE(closedCalls, onSignal ? 1 : 0);
    const QStringList expected = {QStringLiteral("10 8013 0"),   QStringLiteral("06 8019 %1").arg(accel),
                                  QStringLiteral("06 801A 50"),  QStringLiteral("10 8013 66667"),
                                  QStringLiteral("06 8024 0"),   QStringLiteral("06 8016 11")};
    QCOMPARE(b.line.frames(mark), expected);
    QCOMPARE(b.line.model.word(RegHeartbeat), quint16(0));
    QCOMPARE(b.line.model.word(RegInternalSpeed), quint16(66667 & 0xFFFF));
    QVERIFY(b.w.prompts.questions.size() == 1); // the step test's own, before the run
    QVERIFY(b.w.messages.isEmpty());
    // The window goes as the program ends: nothing more is written.
    b.w.form.reset();
    QCOMPARE(b.line.frames(mark), expected);
}

void TestStepPage::saveAtCloseComesAfterTheRestore()
{
    // A gain typed before the run is unsaved. "保存后关闭" during the run saves only
    // once the test's values are back: the drive's EEPROM gets the gain and its own
    // mode, heartbeat, ramps and setpoint, never the test's.
    PageBench b;
    auto *vp = b.w.control<QLineEdit>("Vp");
    vp->setText(QStringLiteral("900"));
    QTest::keyClick(vp, Qt::Key_Return);
    b.line.run();
    QVERIFY(b.w.session().eepromState().unsaved());
    b.w.form->show();
    b.w.control<QTabWidget>("PageControl1")->setCurrentWidget(b.page);
    b.w.prompts.answer = [](const QString &, const QStringList &) { return 0; };
    b.in<QPushButton>("StepStart")->click();
    b.line.run([&] { return b.page->test().current() && b.page->test().current()->up.samples.size() >= 5; });
    QString question;
    quint16 heartbeatWhenAsked = 0;
    quint16 accelWhenAsked = 0;
    b.w.prompts.answer = [&](const QString &text, const QStringList &buttons) {
        question = text;
        heartbeatWhenAsked = b.line.model.word(RegHeartbeat);
        accelWhenAsked = b.line.model.word(RegAccelTime);
        return buttons.indexOf(QStringLiteral("保存后关闭"));
    };
    const int mark = b.w.port->written.size();
    b.w.form->close();
    b.line.run([&] { return !b.w.form->isVisible(); });
    QTRY_VERIFY(!b.w.form->isVisible());
    QVERIFY2(question.startsWith(QStringLiteral("有参数尚未保存到EEPROM，断电后将丢失。\n已先结束并写回原值："
                                                "阶跃测试（输入模式、心跳时间、加减速时间、内部给定速度）。")),
             qPrintable(question));
    // The drive's own heartbeat and ramp were back before the question.
    QCOMPARE(heartbeatWhenAsked, quint16(0));
    QCOMPARE(accelWhenAsked, quint16(100));
    const QStringList frames = b.line.frames(mark);
    QCOMPARE(frames.first(), QStringLiteral("10 8013 0"));
    QCOMPARE(frames.last(), QStringLiteral("06 8000 %1").arg(CmdSaveEeprom));
    const DriveModel::Words stored = b.line.model.storedWords();
    const auto at = [&](quint16 reg) { return stored[std::size_t(reg - RegFirst)]; };
    QCOMPARE(at(RegSpeedGain), quint16(900));
    QCOMPARE(at(RegHeartbeat), quint16(0));
    QCOMPARE(at(RegAccelTime), b.line.model.word(RegAccelTime));
    QCOMPARE(at(RegInternalSpeed), quint16(66667 & 0xFFFF));
    QVERIFY(b.w.messages.isEmpty());
}

void TestStepPage::windowDestroyedDuringRun()
{
    // The window goes without a close while the motor turns (a program torn down):
    // the test's restore still goes out as plain writes, and nothing of the window
    // already gone hears of them.
    PageBench b;
    b.w.prompts.answer = [](const QString &, const QStringList &) { return 0; };
    b.in<QPushButton>("StepStart")->click();
    b.line.run([&] { return b.page->test().phase() == StepTest::Phase::StepUp; });
    const int mark = b.w.port->written.size();
    b.w.form.reset();
    QCOMPARE(b.line.frames(mark).value(0), QStringLiteral("10 8013 0"));
    QCOMPARE(b.line.frames(mark).last(), QStringLiteral("06 8016 11"));
    QVERIFY(!b.w.session().anythingBorrowed());
}

QTEST_MAIN(TestStepPage)
#include "tst_steppage.moc"
