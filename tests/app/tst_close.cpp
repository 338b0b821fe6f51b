// Closing the window while something is borrowed or unsaved: a bus scan's read out is
// taken back and a capture under way is cut short and written before the window
// closes; captures that could not be written get a box at the first failure, are
// marked in the list and are asked about at the close ("保存…", "直接关闭", "取消").
#include "MainWindowFixture.h"
#include "app/MonitorPage.h"
#include "app/ToolsPage.h"

#include <QDialog>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

struct Rig {
    MainWindowFixture f;
    MonitorPage *monitorPage = f.form->findChild<MonitorPage *>();
    int answered = 0;

    Rig()
    {
        f.form->show();
        f.control<QPushButton>("Button12")->click();
        f.deliverFullRead({});
        answered = int(f.port->written.size());
    }

    LiveMonitor &monitor() { return f.session().monitor(); }

    // Answers one sample's polls with this alarm word.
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

    // An over-current seen by the trigger, armed with these windows: a capture under way.
    void trip(double postSeconds, TriggerMode mode = TriggerMode::Single)
    {
        controlOf<QDoubleSpinBox>(*monitorPage, "TriggerPre")->setValue(0.5);
        controlOf<QDoubleSpinBox>(*monitorPage, "TriggerPost")->setValue(postSeconds);
        MainWindowFixture::userSelects(controlOf<QComboBox>(*monitorPage, "TriggerMode"), mode == TriggerMode::Single ? 0 : 1);
        controlOf<QPushButton>(*monitorPage, "TriggerArm")->click();
        QVERIFY(answerSample(0));
        QVERIFY(answerSample(0));
        QVERIFY(answerSample(1u << 3));
        QVERIFY(monitor().trigger().pending());
    }

    // Samples with the alarm on until the capture under way is complete.
    void completeCapture()
    {
        const std::size_t before = monitor().captures().size();
        QElapsedTimer clock;
        clock.start();
        while (monitor().captures().size() == before && clock.elapsed() < 10000)
            QVERIFY(answerSample(1u << 3));
        QCOMPARE(monitor().captures().size(), before + 1);
    }

    // A folder that cannot be made: a file stands where it would be.
    void blockCaptureFolder(const QTemporaryDir &dir)
    {
        QFile blocker(dir.filePath(u"blocker"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        monitorPage->setCaptureFolder(dir.filePath(u"blocker/captures"_s));
    }
};

} // namespace

class CloseTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("XDG_DATA_HOME", QDir::temp().filePath(u"espconfig-close-test"_s).toUtf8());
    }

    // A scan with its read out: the close takes the read back, the scan ends there and
    // the window closes; the read's late reply runs nothing.
    void closeTakesTheScanReadBack()
    {
        Rig rig;
        auto *tools = rig.f.form->findChild<ToolsPage *>(u"TabSheet4"_s);
        controlOf<QPushButton>(*tools, "BusScan")->click();
        auto *dialog = rig.f.form->findChild<QDialog *>(u"BusScanDialog"_s);
        QVERIFY(dialog);
        dialog->findChild<QSpinBox *>(u"BusScanFrom"_s)->setValue(1);
        dialog->findChild<QSpinBox *>(u"BusScanTo"_s)->setValue(3);
        const int mark = int(rig.f.port->written.size());
        dialog->findChild<QPushButton *>(u"BusScanStart"_s)->click();
        QCOMPARE(int(rig.f.port->written.size()), mark + 1);
        QVERIFY(rig.f.session().anythingBorrowed());
        rig.f.form->close();
        QTRY_VERIFY(!rig.f.form->isVisible());
        QVERIFY(!rig.f.session().anythingBorrowed());
        QVERIFY(!rig.f.session().link().transactionPending());
        const QByteArray request = rig.f.port->written.last();
        rig.f.port->deliver(LinkFixture::readReply(quint8(request[0]), 1, [](int) { return quint16(0x0203); }));
        QCOMPARE(int(rig.f.port->written.size()), mark + 1); // the scan goes no further
        QVERIFY(rig.f.session().link().lineIdle());
        QVERIFY(rig.f.messages.isEmpty());
    }

    // A capture under way when the window closes: cut short and written, then closed.
    void closeWritesTheCaptureUnderWay()
    {
        Rig rig;
        QTemporaryDir dir;
        rig.monitorPage->setCaptureFolder(dir.path());
        rig.trip(30);
        rig.f.form->close();
        QTRY_VERIFY(!rig.f.form->isVisible());
        const QStringList files = QDir(dir.path()).entryList({u"*.csv"_s}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QFile csv(QDir(dir.path()).filePath(files.first()));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QVERIFY(csv.readAll().contains("(cut short: the monitor stopped)"));
        QCOMPARE(QDir(dir.path()).entryList({u"*.png"_s}, QDir::Files).size(), 1);
        QVERIFY(rig.f.messages.isEmpty());
    }

    // The first capture that cannot be written gets a box with the reason, the next
    // one only the status line; the list marks both unsaved.
    void firstFailedSaveShowsABox()
    {
        Rig rig;
        QTemporaryDir dir;
        rig.blockCaptureFolder(dir);
        rig.trip(0.1, TriggerMode::Continuous);
        rig.completeCapture();
        QTRY_COMPARE(controlOf<QComboBox>(*rig.monitorPage, "CaptureList")->count(), 1);
        QCOMPARE(rig.f.messages.size(), 1);
        QVERIFY2(rig.f.messages.first().startsWith(u"触发记录 "_s) && rig.f.messages.first().contains(u"保存失败："_s),
                 qPrintable(rig.f.messages.first()));
        QVERIFY2(rig.f.messages.first().contains(u"另存为…"_s), qPrintable(rig.f.messages.first()));
        QVERIFY(rig.answerSample(0));
        QVERIFY(rig.answerSample(1u << 3));
        rig.completeCapture();
        QTRY_COMPARE(controlOf<QComboBox>(*rig.monitorPage, "CaptureList")->count(), 2);
        QCOMPARE(rig.f.messages.size(), 1);
        for (int i = 0; i < 2; ++i)
            QVERIFY(controlOf<QComboBox>(*rig.monitorPage, "CaptureList")->itemText(i).endsWith(u"（未保存）"_s));
        QCOMPARE(rig.monitorPage->unsavedCaptures(), 2);
        rig.f.session().stopMonitor();
    }

    // Closing with captures that could not be written: "保存…" writes them into the
    // folder chosen and closes, "直接关闭" closes, "取消" keeps the window.
    void closeAsksAboutUnsavedCaptures_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("closed");
        QTest::newRow("保存…") << 0 << true;
        QTest::newRow("直接关闭") << 1 << true;
        QTest::newRow("取消") << 2 << false;
    }
    void closeAsksAboutUnsavedCaptures()
    {
        QFETCH(int, choice);
        QFETCH(bool, closed);
        Rig rig;
        QTemporaryDir dir;
        rig.blockCaptureFolder(dir);
        rig.trip(0.1);
        rig.completeCapture();
        QTRY_COMPARE(rig.monitorPage->unsavedCaptures(), 1);
        rig.f.session().stopMonitor();
        QStringList buttons;
        rig.f.prompts.answer = [&](const QString &, const QStringList &offered) {
            buttons = offered;
            return choice;
        };
        const QString elsewhere = dir.filePath(u"elsewhere"_s);
        QVERIFY(QDir().mkpath(elsewhere));
        rig.f.prompts.chooseFolder = [&] { return elsewhere; };
        rig.f.form->close();
        QCoreApplication::processEvents();
        QCOMPARE(rig.f.prompts.questions, QStringList{u"有 1 个触发记录未能保存，关闭后将丢失。"_s});
        QCOMPARE(buttons, (QStringList{u"保存…"_s, u"直接关闭"_s, u"取消"_s}));
        QCOMPARE(!rig.f.form->isVisible(), closed);
        const int written = int(QDir(elsewhere).entryList({u"*.csv"_s, u"*.png"_s}, QDir::Files).size());
        QCOMPARE(written, choice == 0 ? 2 : 0);
        QCOMPARE(rig.monitorPage->unsavedCaptures(), choice == 0 ? 0 : 1);
    }
};

QTEST_MAIN(CloseTest)
#include "tst_close.moc"
