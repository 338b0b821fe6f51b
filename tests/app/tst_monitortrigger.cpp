// The trigger's row on the monitor page: which controls each source shows, arming
// (which starts the monitor when it can) and disarming, a capture saved with its plot
// and listed, shown frozen and left again, and a capture that cannot be saved.
#include "MainWindowFixture.h"
#include "app/CapturePicture.h"
#include "app/MonitorPage.h"

#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>
#include <qcustomplot.h>

using namespace Qt::StringLiterals;

namespace {

struct TriggerRig {
    MainWindowFixture f;
    MonitorPage *page = nullptr;
    int answered = 0;

    explicit TriggerRig(bool openPort = true)
        : f(openPort)
    {
        page = f.form->findChild<MonitorPage *>();
    }

    LiveMonitor &monitor() { return f.session().monitor(); }

    void readDrive()
    {
        f.control<QPushButton>("Button12")->click();
        f.deliverFullRead({});
        answered = int(f.port->written.size());
    }

    // Answers one sample's polls with this alarm word; false when no poll came.
    bool answerSample(quint16 alarms)
    {
        for (std::size_t b = 0; b < monitor().plan().blocks.size(); ++b) {
            QElapsedTimer clock;
            clock.start();
            while (f.port->written.size() <= answered) {
                if (clock.elapsed() > 3000)
                    return false;
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
            const QByteArray request = f.port->written.at(answered++);
            const quint16 address = quint16(quint8(request[2]) << 8 | quint8(request[3]));
            const quint16 count = quint16(quint8(request[4]) << 8 | quint8(request[5]));
            f.port->deliver(
                LinkFixture::readReply(1, count, [&](int i) { return address + i == RegAlarm ? alarms : quint16(0); }));
        }
        return true;
    }

    // Samples with this alarm word until the monitor has made one more capture. The
    // capture's window runs on the monitor's clock, so the bound is a time: however
    // fast the fakes answer, the window's seconds have to pass.
    bool sampleUntilCaptured(quint16 alarms)
    {
        const std::size_t before = monitor().captures().size();
        QElapsedTimer clock;
        clock.start();
        while (monitor().captures().size() == before && clock.elapsed() < 10000)
            if (!answerSample(alarms))
                return false;
        return monitor().captures().size() > before;
    }
};

} // namespace

class MonitorTriggerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Nothing of a test reaches the real data folder.
        qputenv("XDG_DATA_HOME", QDir::temp().filePath(u"espconfig-trigger-test"_s).toUtf8());
    }

    // The row's controls, their defaults and ranges.
    void controls()
    {
        TriggerRig rig(false);
        MonitorPage &p = *rig.page;
        QCOMPARE(controlOf<QComboBox>(p, "TriggerSource")->objectName(), u"TriggerSource"_s);
        QCOMPARE(controlOf<QComboBox>(p, "TriggerSource")->currentText(), u"任一报警"_s);
        QCOMPARE(controlOf<QComboBox>(p, "TriggerSource")->count(), 4);
        QCOMPARE(controlOf<QComboBox>(p, "TriggerMode")->currentText(), u"单次"_s);
        QCOMPARE(controlOf<QComboBox>(p, "TriggerMode")->itemText(1), u"连续"_s);
        QCOMPARE(controlOf<QDoubleSpinBox>(p, "TriggerPre")->value(), 2.0);
        QCOMPARE(controlOf<QDoubleSpinBox>(p, "TriggerPre")->minimum(), 0.0);
        QCOMPARE(controlOf<QDoubleSpinBox>(p, "TriggerPre")->maximum(), 30.0);
        QCOMPARE(controlOf<QDoubleSpinBox>(p, "TriggerPost")->value(), 3.0);
        QCOMPARE(controlOf<QDoubleSpinBox>(p, "TriggerPost")->minimum(), 0.1);
        QCOMPARE(controlOf<QDoubleSpinBox>(p, "TriggerPost")->maximum(), 60.0);
        QCOMPARE(controlOf<QPushButton>(p, "TriggerArm")->text(), u"准备触发"_s);
        QCOMPARE(controlOf<QPushButton>(p, "CaptureFolder")->text(), u"保存位置…"_s);
        QCOMPARE(controlOf<QComboBox>(p, "CaptureList")->count(), 0);
        QVERIFY(!controlOf<QPushButton>(p, "CaptureSaveAs")->isEnabled());
        for (const char *name : {"TriggerSource", "TriggerChannel", "TriggerEdge", "TriggerLevel", "TriggerPre",
                                 "TriggerPost", "TriggerMode", "TriggerArm", "TriggerStatus", "CaptureFolder",
                                 "CaptureList", "CaptureSaveAs"})
            QVERIFY2(p.findChild<QWidget *>(QString::fromLatin1(name)), name);
    }

    // Channel, edge and level only where they apply, with the items of the source.
    void controlsPerSource_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("channel");
        QTest::addColumn<bool>("edge");
        QTest::addColumn<bool>("level");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("items");
        QTest::newRow("任一报警") << 0 << false << false << false << QString() << 0;
        QTest::newRow("报警位…") << 1 << true << false << false << u"过流"_s << 7;
        QTest::newRow("输入变化…") << 2 << true << true << false << u"使能信号"_s << 3;
        QTest::newRow("通道越限…") << 3 << true << true << true << u"反馈电流"_s << ChannelCount;
    }
    void controlsPerSource()
    {
        QFETCH(int, source);
        QFETCH(bool, channel);
        QFETCH(bool, edge);
        QFETCH(bool, level);
        QFETCH(QString, chosen);
        QFETCH(int, items);
        TriggerRig rig(false);
        MonitorPage &p = *rig.page;
        rig.f.form->show();
        // From every other source, so that what one shows does not stay with the next.
        for (int from = 0; from < 4; ++from) {
            MainWindowFixture::userSelects(controlOf<QComboBox>(p, "TriggerSource"), from);
            MainWindowFixture::userSelects(controlOf<QComboBox>(p, "TriggerSource"), source);
            QCOMPARE(controlOf<QComboBox>(p, "TriggerChannel")->isVisibleTo(&p), channel);
            QCOMPARE(controlOf<QComboBox>(p, "TriggerEdge")->isVisibleTo(&p), edge);
            QCOMPARE(controlOf<QDoubleSpinBox>(p, "TriggerLevel")->isVisibleTo(&p), level);
            QCOMPARE(controlOf<QComboBox>(p, "TriggerChannel")->count(), items);
            if (channel)
                QCOMPARE(controlOf<QComboBox>(p, "TriggerChannel")->currentText(), chosen);
        }
        const TriggerSettings s = p.triggerSettings();
        QCOMPARE(int(s.source), source);
        if (level) {
            QCOMPARE(s.channel, int(Channel::FeedbackCurrent));
            QCOMPARE(controlOf<QDoubleSpinBox>(p, "TriggerLevel")->suffix(), u" A"_s);
            MainWindowFixture::userSelects(controlOf<QComboBox>(p, "TriggerChannel"), int(Channel::SpeedActual));
            QCOMPARE(controlOf<QDoubleSpinBox>(p, "TriggerLevel")->suffix(), u" rpm"_s);
            QCOMPARE(controlOf<QDoubleSpinBox>(p, "TriggerLevel")->decimals(), 0);
        } else if (source == 1) {
            QCOMPARE(s.bit, 3);
        }
    }

    // Arming needs the port open and a drive read; it then starts the monitor.
    void armingRefused()
    {
        {
            TriggerRig rig(false);
            controlOf<QPushButton>(*rig.page, "TriggerArm")->click();
            QCOMPARE(rig.f.messages.size(), 1);
            QVERIFY2(rig.f.messages.first().contains(u"串口"_s), qPrintable(rig.f.messages.first()));
            QVERIFY(!rig.monitor().isRunning());
        }
        TriggerRig rig;
        controlOf<QPushButton>(*rig.page, "TriggerArm")->click();
        QCOMPARE(rig.f.messages, QStringList{u"请先读取驱动器参数"_s});
        QVERIFY(!rig.monitor().isRunning());
        QVERIFY(!rig.monitor().trigger().armed());
    }

    void armAndDisarm()
    {
        TriggerRig rig;
        rig.readDrive();
        MonitorPage &p = *rig.page;
        MainWindowFixture::userSelects(controlOf<QComboBox>(p, "TriggerMode"), 1);
        controlOf<QPushButton>(p, "TriggerArm")->click();
        QVERIFY(rig.monitor().isRunning());
        QCOMPARE(controlOf<QPushButton>(p, "MonitorStart")->text(), u"停止监视"_s);
        QVERIFY(rig.monitor().trigger().armed());
        QCOMPARE(rig.monitor().trigger().settings().mode, TriggerMode::Continuous);
        QCOMPARE(controlOf<QPushButton>(p, "TriggerArm")->text(), u"取消触发"_s);
        QCOMPARE(controlOf<QLabel>(p, "TriggerStatus")->text(), u"等待触发…"_s);
        QVERIFY(!controlOf<QComboBox>(p, "TriggerSource")->isEnabled());
        QVERIFY(!controlOf<QDoubleSpinBox>(p, "TriggerPost")->isEnabled());
        controlOf<QPushButton>(p, "TriggerArm")->click();
        QVERIFY(!rig.monitor().trigger().armed());
        QVERIFY(rig.monitor().isRunning()); // the monitor goes on
        QCOMPARE(controlOf<QPushButton>(p, "TriggerArm")->text(), u"准备触发"_s);
        QVERIFY(controlOf<QComboBox>(p, "TriggerSource")->isEnabled());
        // Armed again, a stop disarms.
        controlOf<QPushButton>(p, "TriggerArm")->click();
        QVERIFY(rig.monitor().trigger().armed());
        controlOf<QPushButton>(p, "MonitorStart")->click();
        QVERIFY(!rig.monitor().trigger().armed());
        QCOMPARE(controlOf<QPushButton>(p, "TriggerArm")->text(), u"准备触发"_s);
    }

    // An over-current: the status names it, the capture is saved as CSV and PNG into
    // the folder, listed, shown frozen with time zero at 0 until "回到最新", and the
    // list outlives the run.
    void captureSavedListedAndShown()
    {
        TriggerRig rig;
        QTemporaryDir dir;
        MonitorPage &p = *rig.page;
        rig.f.prompts.chooseFolder = [&] { return dir.path(); };
        controlOf<QPushButton>(p, "CaptureFolder")->click();
        QCOMPARE(p.captureFolder(), dir.path());
        rig.readDrive();
        controlOf<QDoubleSpinBox>(p, "TriggerPre")->setValue(0.5);
        controlOf<QDoubleSpinBox>(p, "TriggerPost")->setValue(0.1);
        controlOf<QPushButton>(p, "TriggerArm")->click();
        QVERIFY(rig.answerSample(0));
        QVERIFY(rig.answerSample(0));
        QVERIFY(rig.answerSample(1u << 3));
        QVERIFY2(controlOf<QLabel>(p, "TriggerStatus")->text().startsWith(u"触发于 "_s), qPrintable(controlOf<QLabel>(p, "TriggerStatus")->text()));
        QVERIFY2(controlOf<QLabel>(p, "TriggerStatus")->text().contains(u"（报警：过流）"_s), qPrintable(controlOf<QLabel>(p, "TriggerStatus")->text()));
        QVERIFY(rig.sampleUntilCaptured(1u << 3));
        QVERIFY(!rig.monitor().trigger().armed()); // single
        QCOMPARE(controlOf<QPushButton>(p, "TriggerArm")->text(), u"准备触发"_s);
        QTRY_COMPARE(controlOf<QComboBox>(p, "CaptureList")->count(), 1);
        QVERIFY2(controlOf<QComboBox>(p, "CaptureList")->itemText(0).contains(u"报警：过流  前 2 / 后 "_s), qPrintable(controlOf<QComboBox>(p, "CaptureList")->itemText(0)));
        const QString csv = p.captureEntries().front().csvPath;
        QCOMPARE(QFileInfo(csv).absolutePath(), QDir(dir.path()).absolutePath());
        QVERIFY(QFileInfo::exists(csv));
        QString png = csv;
        png.replace(u".csv"_s, u".png"_s);
        QImage image(png);
        QVERIFY2(!image.isNull(), qPrintable(png));
        QCOMPARE(image.size(), controlOf<QCustomPlot>(p, "MonitorPlot")->size());

        MainWindowFixture::userSelects(controlOf<QComboBox>(p, "CaptureList"), 0);
        QVERIFY(p.frozenCapture());
        QCOMPARE(controlOf<QCustomPlot>(p, "MonitorPlot")->xAxis->range().lower, -0.5);
        QCOMPARE(controlOf<QCustomPlot>(p, "MonitorPlot")->xAxis->range().upper, 0.1);
        QVERIFY(controlOf<QPushButton>(p, "CaptureSaveAs")->isEnabled());
        QVERIFY(rig.answerSample(0)); // the live run goes on underneath
        QCOMPARE(controlOf<QCustomPlot>(p, "MonitorPlot")->xAxis->range().upper, 0.1);
        controlOf<QPushButton>(p, "MonitorLatest")->click();
        QVERIFY(!p.frozenCapture());
        QVERIFY(p.following());

        controlOf<QPushButton>(p, "MonitorStart")->click();
        QCOMPARE(controlOf<QComboBox>(p, "CaptureList")->count(), 1);
    }

    // A folder that cannot take the file: the page and a box say so, the capture is
    // listed as unsaved and "另存为…" writes it where the user says.
    void captureThatCannotBeSaved()
    {
        TriggerRig rig;
        QTemporaryDir dir;
        QFile blocker(dir.filePath(u"blocker"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        MonitorPage &p = *rig.page;
        p.setCaptureFolder(dir.filePath(u"blocker/captures"_s));
        rig.readDrive();
        controlOf<QDoubleSpinBox>(p, "TriggerPost")->setValue(0.1);
        controlOf<QPushButton>(p, "TriggerArm")->click();
        QVERIFY(rig.answerSample(0));
        QVERIFY(rig.answerSample(1u << 3));
        QVERIFY(rig.sampleUntilCaptured(1u << 3));
        QTRY_COMPARE(controlOf<QComboBox>(p, "CaptureList")->count(), 1);
        QVERIFY2(controlOf<QLabel>(p, "TriggerStatus")->text().contains(u"保存失败"_s), qPrintable(controlOf<QLabel>(p, "TriggerStatus")->text()));
        QVERIFY(controlOf<QComboBox>(p, "CaptureList")->itemText(0).endsWith(u"（未保存）"_s));
        QVERIFY(p.captureEntries().front().csvPath.isEmpty());

        const QString path = dir.filePath(u"elsewhere.csv"_s);
        rig.f.prompts.chooseSave = [&] { return path; };
        MainWindowFixture::userSelects(controlOf<QComboBox>(p, "CaptureList"), 0);
        controlOf<QPushButton>(p, "CaptureSaveAs")->click();
        QVERIFY(QFileInfo::exists(path));
        QVERIFY(QFileInfo::exists(dir.filePath(u"elsewhere.png"_s)));
        QVERIFY(!controlOf<QComboBox>(p, "CaptureList")->itemText(0).endsWith(u"（未保存）"_s));
        // The failure had its box, with the whole reason; the save elsewhere none.
        QCOMPARE(rig.f.messages.size(), 1);
        QVERIFY2(rig.f.messages.first().contains(u"保存失败："_s), qPrintable(rig.f.messages.first()));
    }

    // A capture's picture: its title (time zero and cause) lies above the axes, not
    // over the curves, which fill the axes from top to bottom.
    void captureTitleAboveTheCurves()
    {
        Capture capture;
        for (int i = 0; i < 20; ++i) {
            Sample sample;
            sample.seconds = 0.1 * i;
            sample.values.fill(float(i % 2 ? 1000 : 0));
            capture.samples.push_back(sample);
        }
        capture.zeroIndex = 10;
        capture.zeroSeconds = 1.0;
        capture.cause = u"报警：过流"_s;
        QCustomPlot plot;
        plot.resize(600, 324);
        std::array<bool, ChannelCount> shown;
        shown.fill(true);
        CapturePicture::draw(plot, capture, shown);
        plot.replot();
        QRectF title;
        for (int i = 0; i < plot.itemCount(); ++i)
            if (auto *text = qobject_cast<QCPItemText *>(plot.item(i)); text && text->text().contains(capture.cause))
                title = QRectF(text->position->pixelPosition(), QSizeF(1, 1));
        for (QCPLayoutElement *element : plot.plotLayout()->elements(true))
            if (auto *text = qobject_cast<QCPTextElement *>(element); text && text->text().contains(capture.cause))
                title = text->outerRect();
        QVERIFY(!title.isNull());
        QCOMPARE_LE(title.bottom(), double(plot.axisRect()->rect().top()));
    }
};

QTEST_MAIN(MonitorTriggerTest)
#include "tst_monitortrigger.moc"
