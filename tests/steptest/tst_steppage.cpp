// The page "调试" in the main window, offscreen, over the simulated drive's model on
// a fake port: what it refuses, what it asks, a run from the button to the table and
// the plot, Esc, the gains written back, and the export.
#include "MainWindowFixture.h"
#include "ModelLine.h"
#include "app/StepPage.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <qcustomplot.h>

namespace {

struct PageBench {
    MainWindowFixture w;
    ModelLine line{*w.port};
    StepPage *page = w.control<StepPage>("TabSheet5");
    int defaultHold = 0;

    explicit PageBench(bool read = true)
    {
        line.model.setWord(RegAccelTime, 0);
        line.model.setWord(RegDecelTime, 0);
        page->test().setClock([this] { return line.nowMs; });
        defaultHold = page->StepHold->value();
        page->StepHold->setValue(200);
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
        page->StepStart->click();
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
    void exportWritesCsvAndPicture();
};

void TestStepPage::pageAfterTools()
{
    PageBench b(false);
    auto *tabs = b.w.control<QTabWidget>("PageControl1");
    const int tools = tabs->indexOf(b.w.control<QWidget>("TabSheet4"));
    QCOMPARE(tabs->indexOf(b.page), tools + 1);
    QCOMPARE(tabs->tabText(tools + 1), QStringLiteral("调试"));
    QCOMPARE(b.page->StepStart->text(), QStringLiteral("开始阶跃测试"));
    QCOMPARE(b.page->StepAbort->text(), QStringLiteral("停止"));
    QCOMPARE(b.page->StepApply->text(), QStringLiteral("应用此组增益"));
    QCOMPARE(b.page->StepExport->text(), QStringLiteral("导出…"));
    QCOMPARE(b.defaultHold, 1000);
    QCOMPARE(b.page->StepHold->minimum(), 100);
    QCOMPARE(b.page->StepHold->maximum(), 10000);
    QCOMPARE(b.page->StepHeartbeat->value(), 500);
    QVERIFY(!b.page->StepAbort->isEnabled());
    QVERIFY(!b.page->StepApply->isEnabled());
    QVERIFY(!b.page->StepExport->isEnabled());
}

void TestStepPage::refusedWithoutAsking()
{
    // No question is set: one would fail the test.
    {
        PageBench b(false);
        b.page->StepStart->click();
        QCOMPARE(b.w.messages, QStringList{QStringLiteral("请先读取驱动器参数")});
    }
    {
        PageBench b;
        b.w.control<QPushButton>("Button13")->click(); // close
        b.w.messages.clear();
        b.page->StepStart->click();
        QCOMPARE(b.w.messages, QStringList{QStringLiteral("请连接伺服驱动器，并选择与之相连的串口打开!")});
    }
    {
        PageBench b;
        // The speed fields follow the drive's limit once it is read.
        QCOMPARE(b.page->StepTo->maximum(), 3000);
        QCOMPARE(b.page->StepFrom->minimum(), -3000);
        QVERIFY(b.w.session().startMonitor(0));
        b.page->StepStart->click();
        QCOMPARE(b.w.messages, QStringList{QStringLiteral("请先停止监视：阶跃测试需要独占串口的后台通道")});
        b.w.session().stopMonitor();
    }
}

void TestStepPage::askFirstAndCancel()
{
    PageBench b;
    b.page->StepFrom->setValue(100);
    b.page->StepTo->setValue(900);
    b.page->StepHeartbeat->setValue(300);
    QStringList buttons;
    b.w.prompts.answer = [&](const QString &, const QStringList &offered) {
        buttons = offered;
        return 1; // "取消"
    };
    const int mark = b.w.port->written.size();
    b.page->StepStart->click();
    QCOMPARE(buttons, (QStringList{QStringLiteral("开始"), QStringLiteral("取消")}));
    const QString question = b.w.prompts.questions.value(0);
    for (const char *part : {"速度内部给定 (11)", "心跳时间 → 300 ms", "100 rpm，然后 900 rpm，保持 200 ms，再回到 100 rpm",
                             "不保存到 EEPROM", "电机将会转动"})
        QVERIFY2(question.contains(QString::fromUtf8(part)), part);
    QCOMPARE(b.w.port->written.size(), mark); // nothing sent
    QVERIFY(!b.page->test().isRunning());
}

void TestStepPage::runFillsTableAndPlot()
{
    PageBench b;
    b.w.prompts.answer = [](const QString &, const QStringList &) { return 0; };
    b.page->StepStart->click();
    QVERIFY(b.page->test().isRunning());
    QVERIFY(b.page->StepAbort->isEnabled());
    QVERIFY(!b.page->StepStart->isEnabled());
    QVERIFY(!b.page->StepTo->isEnabled());
    b.line.run([&] { return !b.page->test().isRunning(); });
    QVERIFY(b.w.messages.isEmpty());
    QCOMPARE(b.page->StepRuns->rowCount(), 1);
    QCOMPARE(b.page->StepRuns->item(0, 1)->text(), QStringLiteral("800"));
    QCOMPARE(b.page->StepRuns->item(0, 2)->text(), QStringLiteral("40"));
    QCOMPARE(b.page->StepRuns->item(0, 3)->text(), QStringLiteral("完成"));
    QVERIFY(b.page->StepRuns->item(0, 4)->text().contains(QStringLiteral(" ±")));
    // Speed, setpoint and current of the run; only the speed in the legend.
    QCOMPARE(b.page->StepPlot->graphCount(), 3);
    QCOMPARE(b.page->StepPlot->legend->itemCount(), 1);
    QVERIFY(b.page->StepPlot->graph(0)->name().startsWith(QStringLiteral("Vp=800  Vi=40  (")));
    QCOMPARE(b.page->StepPlot->graph(2)->valueAxis(), b.page->StepPlot->yAxis2);
    QVERIFY(b.page->StepApply->isEnabled());
    QVERIFY(b.page->StepExport->isEnabled());

    // A second run beside the first, in another colour.
    b.line.model.setWord(RegSpeedIntegral, 80);
    b.runOnce();
    QCOMPARE(b.page->StepRuns->rowCount(), 2);
    QCOMPARE(b.page->StepPlot->legend->itemCount(), 2);
    QVERIFY(b.page->StepPlot->graph(3)->name().startsWith(QStringLiteral("Vp=800  Vi=80  (")));
    QVERIFY(b.page->StepPlot->graph(0)->pen().color() != b.page->StepPlot->graph(3)->pen().color());
}

void TestStepPage::escapeStops()
{
    PageBench b;
    b.w.form->show();
    b.w.control<QTabWidget>("PageControl1")->setCurrentWidget(b.page);
    QApplication::setActiveWindow(b.w.form.get());
    QVERIFY(QTest::qWaitForWindowActive(b.w.form.get()));
    b.w.prompts.answer = [](const QString &, const QStringList &) { return 0; };
    b.page->StepStart->click();
    b.line.run([&] { return b.page->test().phase() == StepTest::Phase::StepUp; });
    b.page->StepRuns->setFocus();
    const int mark = b.w.port->written.size();
    QTest::keyClick(b.page->StepRuns, Qt::Key_Escape);
    b.line.run([&] { return !b.page->test().isRunning(); });
    QCOMPARE(b.line.frames(mark).value(0), QStringLiteral("10 8013 0"));
    QCOMPARE(b.page->StepRuns->item(0, 3)->text(), QStringLiteral("已中止"));
    QVERIFY(b.page->StepStatus->text().startsWith(QStringLiteral("已中止")));
}

void TestStepPage::leavingThePageStops()
{
    PageBench b;
    auto *tabs = b.w.control<QTabWidget>("PageControl1");
    tabs->setCurrentWidget(b.page);
    b.w.form->show();
    b.w.prompts.answer = [](const QString &, const QStringList &) { return 0; };
    b.page->StepStart->click();
    b.line.run([&] { return b.page->test().phase() == StepTest::Phase::StepUp; });
    const int mark = b.w.port->written.size();
    tabs->setCurrentIndex(0); // the main page: nobody watches the run any more
    QCOMPARE(b.line.frames(mark), QStringList{QStringLiteral("10 8013 0")});
    b.line.run([&] { return !b.page->test().isRunning(); });
    QVERIFY(b.page->test().runs().back().aborted);
}

void TestStepPage::applyWritesTheGainsAsEntries()
{
    PageBench b;
    b.runOnce();
    b.line.model.setWord(RegSpeedGain, 900);
    b.line.model.setWord(RegSpeedIntegral, 70);
    b.runOnce();
    b.page->StepRuns->selectRow(0);
    const int mark = b.w.port->written.size();
    b.page->StepApply->click();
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

void TestStepPage::exportWritesCsvAndPicture()
{
    PageBench b;
    b.runOnce();
    const QString csv = b.w.dir.filePath(QStringLiteral("steps.csv"));
    b.w.prompts.chooseSave = [&] { return csv; };
    b.page->StepExport->click();
    QVERIFY(b.w.messages.isEmpty());
    QFile file(csv);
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
}

QTEST_MAIN(TestStepPage)
#include "tst_steppage.moc"
