// The trigger against the simulated drive on a pseudo-terminal, through the window's
// real serial port: the drive trips on a schedule, and the captures the monitor page
// makes of it are checked, samples and files.
#include "DriveOnPty.h"
#include "app/Gauge.h"
#include "app/MonitorPage.h"

#include <QDoubleSpinBox>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int ReadWaitMs = 5000;
constexpr int Current = int(Channel::FeedbackCurrent);

// The drive on the pty at 115200 baud, read, and the page's captures going to folder.
bool startDrive(DriveOnPty &drive, const QString &folder, MonitorPage *&page)
{
    drive.baud = u"115200"_s;
    ServerOptions line;
    line.lineRate = 115200;
    if (!drive.start(line))
        return false;
    Gauge *gauge = drive.control<Gauge>("Gauge1");
    gauge->setValue(0);
    drive.control<QPushButton>("Button12")->click();
    if (!QTest::qWaitFor([&] { return gauge->value() == 100; }, ReadWaitMs))
        return false;
    page = drive.form->findChild<MonitorPage *>();
    page->setCaptureFolder(folder);
    return drive.session().displayValid();
}

// The window a capture holds around its time zero, and what the drive showed there.
void checkCapture(const Capture &c, double pre, double post, double sampleMs)
{
    QCOMPARE(c.cause, u"报警：过流"_s);
    QVERIFY(!c.fewerBefore);
    QVERIFY(!c.cutShort);
    const Sample &zero = c.samples.at(c.zeroIndex);
    QVERIFY(zero.alarms & DriveModel::OverCurrentBit);
    QVERIFY(c.zeroIndex > 0);
    QVERIFY(!(c.samples[c.zeroIndex - 1].alarms & DriveModel::OverCurrentBit));
    QVERIFY2(zero.values[std::size_t(Current)] > DriveModel::OverCurrentSpike - 2,
             qPrintable(QString::number(zero.values[std::size_t(Current)])));
    // From pre before to post after, to within a sample at either end (a loaded
    // machine may leave a gap of a few samples between two).
    const double slack = 2 * sampleMs / 1000 + 0.15;
    const double first = c.samples.front().seconds - c.zeroSeconds;
    const double last = c.samples.back().seconds - c.zeroSeconds;
    QVERIFY2(first >= -pre - 1e-6 && first <= -pre + slack, qPrintable(QString::number(first)));
    QVERIFY2(last <= post + 1e-6 && last >= post - slack, qPrintable(QString::number(last)));
    for (std::size_t i = 1; i < c.samples.size(); ++i)
        QVERIFY(c.samples[i].seconds > c.samples[i - 1].seconds);
}

} // namespace

class TriggerPtyTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("XDG_DATA_HOME", QDir::temp().filePath(u"espconfig-trigger-pty"_s).toUtf8());
    }

    // "单次": one scheduled over-current, one capture spanning the window, its CSV and
    // PNG in the folder, and the trigger off afterwards.
    void singleCapture()
    {
        DriveOnPty drive;
        QTemporaryDir folder;
        MonitorPage *page = nullptr;
        QVERIFY(startDrive(drive, folder.path(), page));
        const LiveMonitor &monitor = drive.session().monitor();
        controlOf<QDoubleSpinBox>(*page, "TriggerPre")->setValue(0.5);
        controlOf<QDoubleSpinBox>(*page, "TriggerPost")->setValue(0.5);
        controlOf<QPushButton>(*page, "TriggerArm")->click();
        QVERIFY(monitor.isRunning());
        QVERIFY(monitor.trigger().armed());
        // Once the pre window is filled.
        drive.model->scheduleAlarm({drive.model->modelSeconds() + 1.0, DriveModel::OverCurrentBit, 0.3});
        QTRY_COMPARE_WITH_TIMEOUT(int(monitor.captures().size()), 1, 10000);
        QVERIFY(!monitor.trigger().armed());
        checkCapture(*monitor.captures().front(), 0.5, 0.5, monitor.plan().sampleMs);
        // No second capture from the same trip, nor when it clears.
        QTest::qWait(600);
        QCOMPARE(int(monitor.captures().size()), 1);
        QVERIFY2(drive.messages.isEmpty(), qPrintable(drive.messages.join(u'|')));
        const QStringList files = QDir(folder.path()).entryList(QDir::Files, QDir::Name);
        QCOMPARE(files.size(), 2);
        QVERIFY2(files[0].endsWith(u"_报警-过流.csv"_s), qPrintable(files[0]));
        QCOMPARE(files[1], files[0].chopped(4) + u".png"_s);
        QVERIFY(!QImage(folder.filePath(files[1])).isNull());
        QFile csv(folder.filePath(files[0]));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QByteArray bytes = csv.readAll();
        QVERIFY(bytes.contains("\r\n# trigger: "));
        QVERIFY(bytes.contains("\r\n# time zero: "));
        QCOMPARE(int(bytes.count("\r\n")) - int(bytes.left(bytes.indexOf("time,seconds")).count("\r\n")) - 1,
                 int(monitor.captures().front()->samples.size()));
        controlOf<QPushButton>(*page, "MonitorStart")->click();
        drive.stop();
    }

    // "连续": two trips, two captures, the trigger armed throughout.
    void continuousCaptures()
    {
        DriveOnPty drive;
        QTemporaryDir folder;
        MonitorPage *page = nullptr;
        QVERIFY(startDrive(drive, folder.path(), page));
        const LiveMonitor &monitor = drive.session().monitor();
        controlOf<QDoubleSpinBox>(*page, "TriggerPre")->setValue(0.3);
        controlOf<QDoubleSpinBox>(*page, "TriggerPost")->setValue(0.4);
        controlOf<QComboBox>(*page, "TriggerMode")->setCurrentIndex(1);
        controlOf<QPushButton>(*page, "TriggerArm")->click();
        QCOMPARE(monitor.trigger().settings().mode, TriggerMode::Continuous);
        const double now = drive.model->modelSeconds();
        drive.model->scheduleAlarm({now + 0.8, DriveModel::OverCurrentBit, 0.2});
        drive.model->scheduleAlarm({now + 2.0, DriveModel::OverCurrentBit, 0.2});
        QTRY_COMPARE_WITH_TIMEOUT(int(monitor.captures().size()), 2, 10000);
        QTRY_COMPARE(controlOf<QComboBox>(*page, "CaptureList")->count(), 2);
        QVERIFY(monitor.trigger().armed());
        for (const auto &capture : monitor.captures())
            checkCapture(*capture, 0.3, 0.4, monitor.plan().sampleMs);
        const double apart = monitor.captures()[1]->zeroSeconds - monitor.captures()[0]->zeroSeconds;
        QVERIFY2(apart > 0.8 && apart < 1.6, qPrintable(QString::number(apart)));
        QTest::qWait(500);
        QCOMPARE(int(monitor.captures().size()), 2);
        QCOMPARE(QDir(folder.path()).entryList({u"*.csv"_s}, QDir::Files).size(), 2);
        QCOMPARE(QDir(folder.path()).entryList({u"*.png"_s}, QDir::Files).size(), 2);
        QCOMPARE(controlOf<QComboBox>(*page, "CaptureList")->count(), 2);
        controlOf<QPushButton>(*page, "MonitorStart")->click();
        QVERIFY(!monitor.trigger().armed());
        drive.stop();
    }
};

QTEST_MAIN(TriggerPtyTest)
#include "tst_trigger_pty.moc"
