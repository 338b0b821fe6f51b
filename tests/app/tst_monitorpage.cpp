// The monitor page: its controls, starting and stopping, the main page's live values
// while it runs, the plot's frames, markers, recording and export, over a recording
// port; and one run against the simulated drive on a pseudo-terminal.
#include "DriveOnPty.h"
#include "MainWindowFixture.h"
#include "app/CapturePicture.h"
#include "app/MonitorPage.h"
#include "app/Shape.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>
#include <qcustomplot.h>

#include <csignal>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

using Words = QHash<quint16, quint16>;

// Runs the event loop until cond holds, without the 50 ms steps of QTRY: samples
// can then come faster than screen frames.
template <typename Cond>
bool pumpUntil(Cond cond, int timeoutMs = 3000)
{
    QElapsedTimer clock;
    clock.start();
    while (!cond()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void setCount(Words &words, quint16 reg, qint32 count)
{
    words[reg] = quint16(quint32(count) & 0xFFFF);
    words[quint16(reg + 1)] = quint16(quint32(count) >> 16);
}

// Live registers of a drive turning at 1500 rpm commanded, -300 rpm actual.
Words liveWords()
{
    Words words;
    setCount(words, RegSpeedCommand, 100000); // * 60 / (4 * 1000) = 1500 rpm
    setCount(words, RegSpeedActual, -20000);  // -300 rpm
    words[RegFeedbackCurrent] = quint16(qint16(-150));
    words[RegBusVoltage] = 2400;
    words[RegAnalogInputVoltage] = 512;
    words[RegPwmDuty] = 16384; // 50 %
    words[RegAlarm] = 1u << 3; // over-current
    words[RegInputState] = 0b101001; // enable high, multi-speed bits 101
    words[RegHallState] = 0b110;
    return words;
}

// Every live value different from liveWords().
Words otherWords()
{
    Words words;
    setCount(words, RegSpeedCommand, 40000); // 600 rpm
    setCount(words, RegSpeedActual, 20000);  // 300 rpm
    words[RegFeedbackCurrent] = 220;
    words[RegBusVoltage] = 3050;
    words[RegAnalogInputVoltage] = 100;
    words[RegPwmDuty] = 0;
    words[RegAlarm] = 1u << 0; // short circuit
    words[RegInputState] = 0b010010; // brake high, multi-speed bits 010
    words[RegHallState] = 0b001;
    return words;
}

// The main window over the recording port, with its monitor page.
struct MonitorRig {
    MainWindowFixture f;
    MonitorPage *page = nullptr;
    int answered = 0; // frames of port->written already answered or let time out

    explicit MonitorRig(bool openPort = true)
        : f(openPort)
    {
        page = f.form->findChild<MonitorPage *>();
    }

    LiveMonitor &monitor() { return f.session().monitor(); }

    // The next request the program sends; false when none comes.
    bool nextRequest(QByteArray &request)
    {
        if (!pumpUntil([&] { return f.port->written.size() > answered; }))
            return false;
        request = f.port->written.at(answered++);
        return true;
    }

    // Answers the polls of one sample, each block read with these words.
    bool answerSample(const Words &words)
    {
        for (std::size_t b = 0; b < monitor().plan().blocks.size(); ++b) {
            QByteArray request;
            if (!nextRequest(request) || quint8(request[1]) != 0x03)
                return false;
            const quint16 address = quint16(quint8(request[2]) << 8 | quint8(request[3]));
            const quint16 count = quint16(quint8(request[4]) << 8 | quint8(request[5]));
            QByteArray body;
            body.append(char(1));
            body.append(char(0x03));
            body.append(char(2 * count));
            for (quint16 i = 0; i < count; ++i) {
                const quint16 v = words.value(quint16(address + i));
                body.append(char(v >> 8));
                body.append(char(v & 0xFF));
            }
            f.port->deliver(LinkFixture::reply(body));
        }
        return true;
    }

    // The first read of a supported drive, as the read button brings it.
    void readDrive(const Words &words)
    {
        f.control<QPushButton>("Button12")->click();
        f.deliverFullRead(words);
        answered = int(f.port->written.size());
    }

    void start()
    {
        answered = int(f.port->written.size());
        controlOf<QPushButton>(*page, "MonitorStart")->click();
    }
};

// A sample at this time with these channels' values, the others 0.
Sample sampleAt(double seconds, std::initializer_list<std::pair<Channel, float>> values)
{
    Sample sample;
    sample.seconds = seconds;
    for (const auto &[channel, value] : values)
        sample.values[std::size_t(channel)] = value;
    return sample;
}

// The page shown on its tab, only these channels ticked.
void showWithChannels(MonitorRig &rig, const QList<int> &ticked)
{
    rig.f.form->show();
    rig.f.control<QTabWidget>("PageControl1")->setCurrentWidget(rig.page);
    for (int c = 0; c < ChannelCount; ++c)
        controlOf<QCheckBox>(*rig.page, u"MonitorChannel%1"_s.arg(c))->setChecked(ticked.contains(c));
}

// Samples as the monitor delivers them, then the frame that draws them.
void feed(MonitorRig &rig, const QList<Sample> &samples)
{
    for (const Sample &sample : samples)
        emit rig.monitor().sampleArrived(sample);
    rig.page->paintFrame();
}

bool near(double a, double b) { return std::abs(a - b) <= 1e-3 * std::max(1.0, std::abs(b)); }

QString rangeText(const QCPRange &range) { return u"%1 .. %2"_s.arg(range.lower).arg(range.upper); }

// The labels of the plot's value axes that are shown.
QStringList shownValueAxes(QCustomPlot *plot)
{
    QStringList shown;
    for (QCPAxis *axis : plot->axisRect()->axes(QCPAxis::atLeft | QCPAxis::atRight))
        if (axis->visible())
            shown << axis->label();
    return shown;
}

// The lines of a CSV file the program wrote: UTF-8 with a byte-order mark and CRLF
// line ends, as a spreadsheet on a Chinese Windows reads it.
QStringList fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {u"<cannot read %1>"_s.arg(path)};
    QByteArray bytes = file.readAll();
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return {u"<no byte-order mark in %1>"_s.arg(path)};
    if (bytes.count('\n') != bytes.count("\r\n"))
        return {u"<a line end without CR in %1>"_s.arg(path)};
    QStringList lines = QString::fromUtf8(bytes.mid(3)).split(u"\r\n"_s);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

Q_DECLARE_METATYPE(Sample)
Q_DECLARE_METATYPE(QCPRange)

class MonitorPageTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // ---- The page and its controls ----

    void pageIsTheSecondTab()
    {
        MonitorRig rig(false);
        QTabWidget *tabs = rig.f.control<QTabWidget>("PageControl1");
        QVERIFY(rig.page);
        QCOMPARE(tabs->indexOf(rig.page), 1);
        QCOMPARE(rig.page->objectName(), u"TabSheet3"_s);
        QCOMPARE(tabs->tabText(1), u"监视"_s);
        QCOMPARE(tabs->widget(0), rig.f.control<QWidget>("TabSheet1"));
        QCOMPARE(tabs->widget(tabs->count() - 1), rig.f.control<QWidget>("TabSheet2"));
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(rig.f.form->size(), QSize(771, 503));
    }

    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << u"MonitorStart"_s << u"QPushButton"_s << u"开始监视"_s;
        QTest::newRow("period") << u"MonitorPeriod"_s << u"QComboBox"_s << u"最快"_s;
        QTest::newRow("record") << u"MonitorRecord"_s << u"QPushButton"_s << u"记录到文件…"_s;
        QTest::newRow("export") << u"MonitorExport"_s << u"QPushButton"_s << u"导出CSV…"_s;
        QTest::newRow("latest") << u"MonitorLatest"_s << u"QPushButton"_s << u"回到最新"_s;
        QTest::newRow("fit") << u"MonitorFit"_s << u"QPushButton"_s << u"适应窗口"_s;
        QTest::newRow("plot") << u"MonitorPlot"_s << u"QCustomPlot"_s << QString();
        QTest::newRow("rate, limit at 9600 before a run")
            << u"MonitorRate"_s << u"QLabel"_s
            << u"0.0 次/秒（线路极限 %1）  丢失 0"_s.arg(monitorPlan(9600).lineLimit(), 0, 'f', 1);
        for (int c = 0; c < ChannelCount; ++c)
            QTest::addRow("channel %d", c) << u"MonitorChannel%1"_s.arg(c) << u"QCheckBox"_s
                                           << u"%1 (%2)"_s.arg(QString::fromUtf8(Channels[std::size_t(c)].name),
                                                               QString::fromLatin1(Channels[std::size_t(c)].unit));
        for (int c = 0; c < ChannelCount; ++c)
            QTest::addRow("value %d", c) << u"MonitorValue%1"_s.arg(c) << u"QLabel"_s << QString();
    }

    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, className);
        QFETCH(QString, text);
        MonitorRig rig(false);
        QWidget *control = rig.page->findChild<QWidget *>(name);
        QVERIFY2(control, qPrintable(name));
        QCOMPARE(QString::fromLatin1(control->metaObject()->className()), className);
        if (auto *combo = qobject_cast<QComboBox *>(control))
            QCOMPARE(combo->currentText(), text);
        else if (!text.isNull())
            QCOMPARE(control->property("text").toString(), text);
        // Inside the page of the fixed window.
        const auto *tabs = rig.f.control<QTabWidget>("PageControl1");
        const QRect page(0, 0, tabs->width(), tabs->height() - 20);
        QVERIFY2(page.contains(control->geometry()), qPrintable(name));
    }

    // Before a run, the limit follows the rate chosen for the port, picked or typed.
    void rateLimitFollowsTheChosenRate()
    {
        MonitorRig rig(false);
        auto *rate = rig.f.control<QComboBox>("ComboBox2");
        const auto limitShown = [&](quint32 baud) {
            return controlOf<QLabel>(*rig.page, "MonitorRate")->text().contains(
                u"（线路极限 %1）"_s.arg(monitorPlan(baud).lineLimit(), 0, 'f', 1));
        };
        QVERIFY(limitShown(9600));
        rate->setCurrentIndex(rate->findText(u"115200"_s));
        QVERIFY2(limitShown(115200), qPrintable(controlOf<QLabel>(*rig.page, "MonitorRate")->text()));
        rate->setEditText(u"19200"_s);
        QVERIFY2(limitShown(19200), qPrintable(controlOf<QLabel>(*rig.page, "MonitorRate")->text()));
    }

    void periodItems()
    {
        MonitorRig rig(false);
        QComboBox *period = controlOf<QComboBox>(*rig.page, "MonitorPeriod");
        QStringList items;
        for (int i = 0; i < period->count(); ++i)
            items << period->itemText(i);
        QCOMPARE(items, (QStringList{u"最快"_s, u"10 ms"_s, u"20 ms"_s, u"50 ms"_s, u"100 ms"_s, u"200 ms"_s,
                                     u"500 ms"_s, u"1000 ms"_s}));
        QCOMPARE(rig.page->periodMs(), 0);
        period->setCurrentIndex(4);
        QCOMPARE(rig.page->periodMs(), 100);
    }

    // ---- Start and stop ----

    void startRefusedOnClosedPort()
    {
        MonitorRig rig(false);
        controlOf<QPushButton>(*rig.page, "MonitorStart")->click();
        QCOMPARE(rig.f.messages, QStringList{u"请连接伺服驱动器，并选择与之相连的串口打开!"_s});
        QVERIFY(!rig.monitor().isRunning());
        QCOMPARE(controlOf<QPushButton>(*rig.page, "MonitorStart")->text(), u"开始监视"_s);
        QVERIFY(controlOf<QComboBox>(*rig.page, "MonitorPeriod")->isEnabled());
        QVERIFY(!controlOf<QPushButton>(*rig.page, "MonitorRecord")->isEnabled());
        QTest::qWait(20);
        QVERIFY(rig.f.port->written.isEmpty());
    }

    // The period picked while the monitor runs applies from the next poll: after a
    // sample at 1000 ms the next one, at 10 ms now, does not wait out the second.
    void periodChangedWhileRunning()
    {
        MonitorRig rig;
        controlOf<QComboBox>(*rig.page, "MonitorPeriod")->setCurrentIndex(MonitorPage::Periods.size() - 1); // 1000 ms
        rig.start();
        QCOMPARE(rig.monitor().periodMs(), 1000);
        QVERIFY(rig.answerSample(liveWords()));
        QElapsedTimer sinceSample;
        sinceSample.start();
        MainWindowFixture::userSelects(controlOf<QComboBox>(*rig.page, "MonitorPeriod"), 1); // 10 ms
        QCOMPARE(rig.monitor().periodMs(), 10);
        QVERIFY(rig.answerSample(liveWords()));
        QVERIFY2(sinceSample.elapsed() < 900, qPrintable(QString::number(sinceSample.elapsed())));
        QCOMPARE(rig.monitor().samples(), quint64(2));
        QVERIFY(rig.f.messages.isEmpty());
    }

    void stopReasons_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("reason");
        QTest::newRow("the user stops it") << u"button"_s << QString();
        QTest::newRow("ten polls unanswered") << u"silence"_s << u"监视已停止：驱动器无应答"_s;
        QTest::newRow("the port closed") << u"close"_s << u"监视已停止：串口已关闭"_s;
    }

    void stopReasons()
    {
        QFETCH(QString, how);
        QFETCH(QString, reason);
        MonitorRig rig;
        controlOf<QComboBox>(*rig.page, "MonitorPeriod")->setCurrentIndex(2); // 20 ms
        rig.start();
        QVERIFY(rig.monitor().isRunning());
        QCOMPARE(rig.monitor().periodMs(), 20);
        QCOMPARE(controlOf<QPushButton>(*rig.page, "MonitorStart")->text(), u"停止监视"_s);
        QVERIFY(controlOf<QComboBox>(*rig.page, "MonitorPeriod")->isEnabled()); // the period can change while it runs
        QVERIFY(rig.answerSample(liveWords()));
        if (how == u"button") {
            controlOf<QPushButton>(*rig.page, "MonitorStart")->click();
        } else if (how == u"silence") {
            for (int miss = 0; miss < LiveMonitor::MissedInARowLimit; ++miss) {
                QByteArray request;
                QVERIFY2(rig.nextRequest(request), qPrintable(u"poll %1"_s.arg(miss)));
                QVERIFY(rig.f.watchdog->tick());
            }
        } else {
            rig.f.control<QPushButton>("Button13")->click();
        }
        QVERIFY(!rig.monitor().isRunning());
        QCOMPARE(controlOf<QLabel>(*rig.page, "MonitorStatus")->text(), reason);
        QCOMPARE(controlOf<QPushButton>(*rig.page, "MonitorStart")->text(), u"开始监视"_s);
        QVERIFY(controlOf<QComboBox>(*rig.page, "MonitorPeriod")->isEnabled());
        QVERIFY(!controlOf<QPushButton>(*rig.page, "MonitorRecord")->isEnabled());
        // Missed samples are counted, never put in a message box.
        QVERIFY(rig.f.messages.isEmpty());
        if (how == u"silence")
            QVERIFY2(controlOf<QLabel>(*rig.page, "MonitorRate")->text().endsWith(u"丢失 10"_s), qPrintable(controlOf<QLabel>(*rig.page, "MonitorRate")->text()));
        // What the run collected stays for the export.
        QCOMPARE(rig.monitor().ring().size(), std::size_t(1));
    }

    // ---- The main page while the monitor runs ----

    void mainPageLiveValues_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("expected");
        QTest::newRow("speed command") << u"VelCmd"_s << u"1500"_s;
        QTest::newRow("actual speed") << u"ActVel"_s << u"-300"_s;
        QTest::newRow("feedback current") << u"Label56"_s << u"-1.50 A"_s;
        QTest::newRow("bus voltage") << u"Vbus"_s << u"24.00 V"_s;
        QTest::newRow("analog input") << u"ExAnlInput"_s << u"5.12 V"_s;
        QTest::newRow("pwm duty") << u"PWM_input"_s << u"50.00%"_s;
        QTest::newRow("enable level") << u"Label12"_s << u"Hi-1"_s;
        QTest::newRow("brake level") << u"Label26"_s << u"Low-0"_s;
        QTest::newRow("multi-speed bits") << u"Label28"_s << u"101"_s;
        QTest::newRow("hall bits") << u"Label27"_s << u"110"_s;
        QTest::newRow("over-current text") << u"Label40"_s << u"是"_s;
        QTest::newRow("over-current lamp") << u"Shape4"_s << u"#ff0000"_s;
        QTest::newRow("short-circuit lamp") << u"Shape1"_s << u"#008000"_s;
    }

    // Each sample repaints the live values, in the display's forms, without a read.
    void mainPageLiveValues()
    {
        QFETCH(QString, control);
        QFETCH(QString, expected);
        MonitorRig rig;
        rig.start();
        QVERIFY(rig.answerSample(liveWords()));
        QTRY_COMPARE(rig.f.shown(control), expected);
        // The next sample's value replaces it.
        QVERIFY(rig.answerSample(otherWords()));
        QTRY_VERIFY(rig.f.shown(control) != expected);
    }

    // The poll brings the registers of some settings too (Vp, Vi, the polarity word,
    // the threshold speed); the fields and combos keep what the read showed, and the
    // image keeps what the drive acknowledged.
    void editableFieldsDoNotFollow()
    {
        MonitorRig rig;
        Words read{{RegSpeedGain, 900}, {RegSpeedIntegral, 40}, {RegSignalPolarity, 0b000}};
        setCount(read, RegThresholdSpeed, 4000); // 60 rpm
        rig.readDrive(read);
        const QStringList editable = {u"Vp"_s, u"Vi"_s, u"StopVel"_s, u"ComboBox5"_s, u"ComboBox6"_s,
                                      u"ComboBox7"_s, u"ComboBox4"_s, u"HallPolar"_s, u"PolePairNum"_s};
        QStringList before;
        for (const QString &name : editable)
            before << rig.f.shown(name);
        QCOMPARE(before.at(0), u"900"_s);
        rig.f.control<QLineEdit>("Vi")->setText(u"4"_s); // typing, not yet entered

        rig.start();
        Words polled = liveWords();
        polled[RegSpeedGain] = 123;
        polled[RegSpeedIntegral] = 7;
        polled[RegSignalPolarity] = 0b111;
        setCount(polled, RegThresholdSpeed, 40000);
        QVERIFY(rig.answerSample(polled));
        QVERIFY(rig.answerSample(polled));
        QTRY_COMPARE(rig.f.shown(u"VelCmd"_s), u"1500"_s);

        before[1] = u"4"_s;
        QStringList after;
        for (const QString &name : editable)
            after << rig.f.shown(name);
        QCOMPARE(after, before);
        QCOMPARE(rig.f.image().word(RegSpeedGain), quint16(900));
        QCOMPARE(rig.f.image().word(RegSignalPolarity), quint16(0));
        QCOMPARE(rig.f.image().count(RegThresholdSpeed), 4000);
        QVERIFY(rig.f.messages.isEmpty());
    }

    // Each channel's latest value in its unit beside its checkbox, ticked or not.
    void channelValues_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("speed command") << 0 << u"1500 rpm"_s << u"600 rpm"_s;
        QTest::newRow("actual speed") << 1 << u"-300 rpm"_s << u"300 rpm"_s;
        QTest::newRow("feedback current") << 2 << u"-1.50 A"_s << u"2.20 A"_s;
        QTest::newRow("bus voltage") << 3 << u"24.00 V"_s << u"30.50 V"_s;
        QTest::newRow("analog input") << 4 << u"5.12 V"_s << u"1.00 V"_s;
        QTest::newRow("pwm duty") << 5 << u"50.00 %"_s << u"0.00 %"_s;
    }
    void channelValues()
    {
        QFETCH(int, channel);
        QFETCH(QString, first);
        QFETCH(QString, second);
        MonitorRig rig;
        QLabel *value = controlOf<QLabel>(*rig.page, u"MonitorValue%1"_s.arg(channel));
        QCheckBox *box = controlOf<QCheckBox>(*rig.page, u"MonitorChannel%1"_s.arg(channel));
        // Beside its own checkbox, clear of the others.
        QVERIFY(value->geometry().top() >= box->geometry().top());
        QVERIFY(value->geometry().top() <= box->geometry().bottom() + 4);
        for (QCheckBox *other : rig.page->findChildren<QCheckBox *>(QRegularExpression(u"^MonitorChannel\\d$"_s)))
            QVERIFY(!value->geometry().intersects(other->geometry()));
        rig.start();
        QVERIFY(rig.answerSample(liveWords()));
        QTRY_COMPARE(value->text(), first);
        box->setChecked(false);
        QVERIFY(rig.answerSample(otherWords()));
        QTRY_COMPARE(value->text(), second);
    }

    // ---- The plot ----

    // Samples faster than screen frames: every one reaches the graphs, but the plot
    // is drawn at most once a frame; a hidden page is not drawn at all until shown.
    void replotsFollowFramesNotSamples()
    {
        MonitorRig rig;
        rig.f.form->show();
        rig.f.control<QTabWidget>("PageControl1")->setCurrentWidget(rig.page);
        QVERIFY(QTest::qWaitForWindowExposed(rig.f.form.get()));
        rig.start();
        const quint64 before = rig.page->replotsQueued();
        QElapsedTimer clock;
        clock.start();
        constexpr int Samples = 200;
        for (int i = 0; i < Samples; ++i)
            QVERIFY(rig.answerSample(liveWords()));
        const qint64 elapsed = clock.elapsed();
        QTRY_VERIFY(rig.page->replotsQueued() > before);
        const quint64 replots = rig.page->replotsQueued() - before;
        // One frame is at least 1000/refresh ms; two spare for the frames at the ends.
        const double frameMs = 1000.0 / std::max(1.0, rig.page->screen()->refreshRate());
        QVERIFY2(replots <= quint64(double(elapsed) / frameMs) + 2,
                 qPrintable(u"%1 replots for %2 samples in %3 ms"_s.arg(replots).arg(Samples).arg(elapsed)));
        QVERIFY(replots < Samples);
        QCOMPARE(controlOf<QCustomPlot>(*rig.page, "MonitorPlot")->graph(0)->dataCount(), Samples);

        // Hidden: samples still collected, nothing drawn.
        rig.f.control<QTabWidget>("PageControl1")->setCurrentIndex(0);
        QVERIFY(!rig.page->isVisible());
        QTest::qWait(50);
        const quint64 hiddenFrom = rig.page->replotsQueued();
        for (int i = 0; i < 20; ++i)
            QVERIFY(rig.answerSample(liveWords()));
        QTest::qWait(60);
        QCOMPARE(rig.page->replotsQueued(), hiddenFrom);
        QCOMPARE(controlOf<QCustomPlot>(*rig.page, "MonitorPlot")->graph(0)->dataCount(), Samples + 20);
        // Shown again: drawn, the time axis at the newest sample.
        rig.f.control<QTabWidget>("PageControl1")->setCurrentWidget(rig.page);
        QTRY_VERIFY(rig.page->replotsQueued() > hiddenFrom);
        const double last = rig.monitor().ring().last().seconds;
        QCOMPARE(controlOf<QCustomPlot>(*rig.page, "MonitorPlot")->xAxis->range().upper, std::max(last, MonitorPage::DefaultSpanSeconds));
        QCOMPARE(rig.f.shown(u"VelCmd"_s), u"1500"_s);
    }

    // A view the user moved (drag or wheel) stays put while samples come; pause does
    // the same; "回到最新" goes back to the newest sample with the user's zoom.
    void viewFollowsUntilMoved()
    {
        MonitorRig rig;
        rig.f.form->show();
        rig.f.control<QTabWidget>("PageControl1")->setCurrentWidget(rig.page);
        rig.start();
        QVERIFY(rig.answerSample(liveWords()));
        QVERIFY(rig.page->following());
        QCOMPARE(controlOf<QPushButton>(*rig.page, "MonitorPause")->text(), u"暂停"_s);

        controlOf<QCustomPlot>(*rig.page, "MonitorPlot")->xAxis->setRange(-2, 1); // as a drag or the wheel does
        QVERIFY(!rig.page->following());
        QCOMPARE(controlOf<QPushButton>(*rig.page, "MonitorPause")->text(), u"继续"_s);
        QTest::qWait(20); // the sample's own frame
        QVERIFY(rig.answerSample(liveWords()));
        QTest::qWait(40);
        QCOMPARE(controlOf<QCustomPlot>(*rig.page, "MonitorPlot")->xAxis->range(), QCPRange(-2, 1));

        controlOf<QPushButton>(*rig.page, "MonitorLatest")->click();
        QVERIFY(rig.page->following());
        QTRY_COMPARE(controlOf<QCustomPlot>(*rig.page, "MonitorPlot")->xAxis->range().upper,
                     std::max(rig.monitor().ring().last().seconds, 3.0));
        QCOMPARE(controlOf<QCustomPlot>(*rig.page, "MonitorPlot")->xAxis->range().size(), 3.0);

        controlOf<QPushButton>(*rig.page, "MonitorPause")->click();
        QVERIFY(!rig.page->following());
        controlOf<QPushButton>(*rig.page, "MonitorPause")->click();
        QVERIFY(rig.page->following());
    }

    void channelCheckboxHidesItsGraph()
    {
        MonitorRig rig;
        QVERIFY(controlOf<QCustomPlot>(*rig.page, "MonitorPlot")->graph(3)->visible());
        controlOf<QCheckBox>(*rig.page, u"MonitorChannel%1"_s.arg(3))->setChecked(false);
        QVERIFY(!controlOf<QCustomPlot>(*rig.page, "MonitorPlot")->graph(3)->visible());
        QVERIFY(controlOf<QCustomPlot>(*rig.page, "MonitorPlot")->graph(2)->visible());
        controlOf<QCheckBox>(*rig.page, u"MonitorChannel%1"_s.arg(3))->setChecked(true);
        QVERIFY(controlOf<QCustomPlot>(*rig.page, "MonitorPlot")->graph(3)->visible());
    }

    // One value axis per unit, shown only while one of its channels is ticked: a
    // hidden channel of another unit does not decide the scale of the ones shown.
    void valueAxisPerUnit_data()
    {
        QTest::addColumn<QList<int>>("ticked");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("the feedback current alone") << QList<int>{2} << QStringList{u"A"_s};
        QTest::newRow("both speeds") << QList<int>{0, 1} << QStringList{u"rpm"_s};
        QTest::newRow("one of the two voltages") << QList<int>{4} << QStringList{u"V"_s};
        QTest::newRow("current and duty") << QList<int>{2, 5} << QStringList{u"A"_s, u"%"_s};
        QTest::newRow("every channel") << QList<int>{0, 1, 2, 3, 4, 5}
                                       << QStringList{u"rpm"_s, u"A"_s, u"V"_s, u"%"_s};
        QTest::newRow("none") << QList<int>{} << QStringList{};
    }
    void valueAxisPerUnit()
    {
        QFETCH(QList<int>, ticked);
        QFETCH(QStringList, shown);
        MonitorRig rig;
        showWithChannels(rig, ticked);
        feed(rig, {sampleAt(0.1, {{Channel::SpeedCommand, 1500}, {Channel::FeedbackCurrent, 1.5f},
                                  {Channel::BusVoltage, 24}, {Channel::PwmDuty, 50}})});
        QCustomPlot *plot = controlOf<QCustomPlot>(*rig.page, "MonitorPlot");
        QStringList visible = shownValueAxes(plot);
        std::sort(visible.begin(), visible.end());
        std::sort(shown.begin(), shown.end());
        QCOMPARE(visible, shown);
        for (int c = 0; c < ChannelCount; ++c) {
            QCOMPARE(plot->graph(c)->valueAxis(), rig.page->valueAxis(c));
            QCOMPARE(plot->graph(c)->valueAxis()->label(), QString::fromLatin1(Channels[std::size_t(c)].unit));
        }
        // Speeds on the left; the others side by side on the right, none on another.
        QCOMPARE(rig.page->valueAxis(0)->axisType(), QCPAxis::atLeft);
        plot->replot();
        QList<int> offsets;
        for (QCPAxis *axis : plot->axisRect()->axes(QCPAxis::atRight))
            if (axis->visible()) {
                QVERIFY2(!offsets.contains(axis->offset()), qPrintable(axis->label()));
                offsets << axis->offset();
            }
        // The current alone is drawn across the plot, not as a line on the floor.
        if (ticked == QList<int>{2})
            QVERIFY2(rig.page->valueAxis(2)->range().size() <= 2.2,
                     qPrintable(rangeText(rig.page->valueAxis(2)->range())));
    }

    // The value axes fit the samples in the visible time window with 5 % headroom;
    // a steady value gets at least 1 % of itself or one unit either side.
    void valueRangeFitsTheWindow_data()
    {
        QTest::addColumn<QList<int>>("ticked");
        QTest::addColumn<QList<Sample>>("samples");
        QTest::addColumn<QCPRange>("window"); // the time window the user moved to; none: following
        QTest::addColumn<int>("axisOf");      // the channel whose axis is checked
        QTest::addColumn<QCPRange>("expected");
        const QCPRange following;
        const Channel speed = Channel::SpeedCommand;
        QTest::newRow("rising speed: 5 % headroom either side")
            << QList<int>{0} << QList<Sample>{sampleAt(0.1, {{speed, 0}}), sampleAt(0.2, {{speed, 1000}})}
            << following << 0 << QCPRange(-50, 1050);
        QTest::newRow("steady speed: 1 % either side")
            << QList<int>{0} << QList<Sample>{sampleAt(0.1, {{speed, 1000}}), sampleAt(0.2, {{speed, 1000}})}
            << following << 0 << QCPRange(990, 1010);
        QTest::newRow("noise on a steady speed is not magnified")
            << QList<int>{0} << QList<Sample>{sampleAt(0.1, {{speed, 999.6f}}), sampleAt(0.2, {{speed, 1000.4f}})}
            << following << 0 << QCPRange(990, 1010);
        QTest::newRow("steady negative speed")
            << QList<int>{0} << QList<Sample>{sampleAt(0.1, {{speed, -2000}})} << following << 0
            << QCPRange(-2020, -1980);
        QTest::newRow("steady small current: one unit either side")
            << QList<int>{2} << QList<Sample>{sampleAt(0.1, {{Channel::FeedbackCurrent, 1.5f}})} << following << 2
            << QCPRange(0.5, 2.5);
        QTest::newRow("two voltages share their axis")
            << QList<int>{3, 4}
            << QList<Sample>{sampleAt(0.1, {{Channel::BusVoltage, 24}, {Channel::AnalogInput, 5}})} << following << 3
            << QCPRange(4.05, 24.95);
        QTest::newRow("a channel not ticked does not count")
            << QList<int>{3}
            << QList<Sample>{sampleAt(0.1, {{Channel::BusVoltage, 24}, {Channel::AnalogInput, 5}})} << following << 3
            << QCPRange(23, 25);
        QTest::newRow("the other speed shares the rpm axis")
            << QList<int>{0, 1}
            << QList<Sample>{sampleAt(0.1, {{speed, 1000}, {Channel::SpeedActual, 0}})} << following << 1
            << QCPRange(-50, 1050);
        QTest::newRow("only the samples in the visible window")
            << QList<int>{0}
            << QList<Sample>{sampleAt(1, {{speed, 5000}}), sampleAt(5, {{speed, 100}}), sampleAt(6, {{speed, 200}}),
                             sampleAt(9, {{speed, -3000}})}
            << QCPRange(4, 7) << 0 << QCPRange(95, 205);
        QTest::newRow("the latest window while following")
            << QList<int>{0}
            << QList<Sample>{sampleAt(1, {{speed, 5000}}), sampleAt(20, {{speed, 100}}), sampleAt(25, {{speed, 200}})}
            << following << 0 << QCPRange(95, 205);
    }
    void valueRangeFitsTheWindow()
    {
        QFETCH(QList<int>, ticked);
        QFETCH(QList<Sample>, samples);
        QFETCH(QCPRange, window);
        QFETCH(int, axisOf);
        QFETCH(QCPRange, expected);
        MonitorRig rig;
        showWithChannels(rig, ticked);
        feed(rig, samples);
        if (window != QCPRange())
            controlOf<QCustomPlot>(*rig.page, "MonitorPlot")->xAxis->setRange(window); // as a drag or the wheel does
        const QCPRange range = rig.page->valueAxis(axisOf)->range();
        QVERIFY2(near(range.lower, expected.lower) && near(range.upper, expected.upper), qPrintable(rangeText(range)));
    }

    // Ctrl+wheel zooms the value axes about the mouse (the one under it, or all shown
    // over the plot) and the fit leaves them so; the plain wheel zooms time alone.
    // "适应窗口" fits them all again.
    void wheelZoomAndFit_data()
    {
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<QString>("over"); // an axis's label, or empty for the plot
        QTest::addColumn<QStringList>("zoomed");
        QTest::newRow("plain wheel: time only") << false << QString() << QStringList{};
        QTest::newRow("plain wheel over an axis: time only") << false << u"V"_s << QStringList{};
        QTest::newRow("Ctrl+wheel over the plot: every shown value axis")
            << true << QString() << QStringList{u"rpm"_s, u"A"_s, u"V"_s, u"%"_s};
        QTest::newRow("Ctrl+wheel over the V axis: that one") << true << u"V"_s << QStringList{u"V"_s};
    }
    void wheelZoomAndFit()
    {
        QFETCH(bool, ctrl);
        QFETCH(QString, over);
        QFETCH(QStringList, zoomed);
        MonitorRig rig;
        showWithChannels(rig, {0, 1, 2, 3, 4, 5});
        QCustomPlot *plot = controlOf<QCustomPlot>(*rig.page, "MonitorPlot");
        // Samples in the middle of the time axis: a zoom of time keeps them in view.
        const QList<Sample> samples = {
            sampleAt(4.9, {{Channel::SpeedCommand, 1000}, {Channel::FeedbackCurrent, 2}, {Channel::BusVoltage, 24},
                           {Channel::PwmDuty, 20}}),
            sampleAt(5.1, {{Channel::SpeedActual, 900}, {Channel::FeedbackCurrent, -1}, {Channel::AnalogInput, 3},
                           {Channel::PwmDuty, 60}})};
        feed(rig, samples);
        plot->replot(); // lays the axes out
        QMap<QString, QCPRange> before;
        for (int c = 0; c < ChannelCount; ++c)
            before[rig.page->valueAxis(c)->label()] = rig.page->valueAxis(c)->range();
        const QCPRange timeBefore = plot->xAxis->range();

        QPointF at = plot->axisRect()->rect().center();
        for (int c = 0; c < ChannelCount; ++c)
            if (rig.page->valueAxis(c)->label() == over)
                at.setX(plot->axisRect()->rect().right() + rig.page->valueAxis(c)->offset() + 3);
        QWheelEvent wheel(at, plot->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          ctrl ? Qt::ControlModifier : Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(plot, &wheel);

        QCOMPARE(plot->xAxis->range() != timeBefore, !ctrl);
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            QCPAxis *axis = nullptr;
            for (int c = 0; c < ChannelCount; ++c)
                if (rig.page->valueAxis(c)->label() == it.key())
                    axis = rig.page->valueAxis(c);
            if (zoomed.contains(it.key())) {
                // Zoomed in about the mouse: narrower, and still about the values.
                QVERIFY2(axis->range().size() < it.value().size(), qPrintable(it.key()));
                QVERIFY2(axis->range().lower > it.value().lower, qPrintable(it.key()));
            } else {
                QVERIFY2(axis->range() == it.value(), qPrintable(it.key() + u": "_s + rangeText(axis->range())));
            }
        }
        // A sample beyond every range: a zoomed axis stays as the user left it.
        controlOf<QPushButton>(*rig.page, "MonitorLatest")->click();
        QMap<QString, QCPRange> afterZoom;
        for (int c = 0; c < ChannelCount; ++c)
            afterZoom[rig.page->valueAxis(c)->label()] = rig.page->valueAxis(c)->range();
        const Sample big = sampleAt(5.2, {{Channel::SpeedCommand, 3000}, {Channel::FeedbackCurrent, 9},
                                          {Channel::BusVoltage, 48}, {Channel::PwmDuty, 100}});
        feed(rig, {big});
        for (int c = 0; c < ChannelCount; ++c) {
            QCPAxis *axis = rig.page->valueAxis(c);
            if (zoomed.contains(axis->label()))
                QCOMPARE(axis->range(), afterZoom[axis->label()]);
            else
                QVERIFY2(axis->range().contains(big.values[std::size_t(c)]), qPrintable(axis->label()));
        }
        // "适应窗口": every axis fits the values of its unit again.
        QCOMPARE(controlOf<QPushButton>(*rig.page, "MonitorFit")->text(), u"适应窗口"_s);
        controlOf<QPushButton>(*rig.page, "MonitorFit")->click();
        QMap<QString, QCPRange> values;
        for (const Sample &sample : samples + QList<Sample>{big})
            for (int c = 0; c < ChannelCount; ++c) {
                const QString unit = QString::fromLatin1(Channels[std::size_t(c)].unit);
                const double v = sample.values[std::size_t(c)];
                const auto known = values.find(unit);
                if (known == values.end())
                    values.insert(unit, QCPRange(v, v));
                else
                    known->expand(v);
            }
        for (int c = 0; c < ChannelCount; ++c) {
            QCPAxis *axis = rig.page->valueAxis(c);
            const QCPRange fitted = CapturePicture::fittedRange(values[axis->label()].lower, values[axis->label()].upper);
            QVERIFY2(axis->range() == fitted,
                     qPrintable(axis->label() + u": "_s + rangeText(axis->range()) + u", not "_s + rangeText(fitted)));
        }
    }

    // A write the drive acknowledges while the monitor runs gets a flag on the time
    // axis, its caption and value in the tooltip; the monitor's polls get none, nor
    // does a write while it is stopped.
    void writesAreFlagged_data()
    {
        QTest::addColumn<bool>("monitoring");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written"); // the tooltip's line; empty: no flag
        QTest::newRow("a setting while monitoring") << true << u"Vp"_s << u"900"_s << u"速度比例 = 900"_s;
        QTest::newRow("a speed while monitoring") << true << u"StopVel"_s << u"60"_s << u"门限速度 = 60 rpm"_s;
        QTest::newRow("a current while monitoring") << true << u"Ic"_s << u"2.5"_s << u"持续电流 = 2.50 A"_s;
        QTest::newRow("a setting with the monitor stopped") << false << u"Vp"_s << u"900"_s << QString();
    }
    void writesAreFlagged()
    {
        QFETCH(bool, monitoring);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        MonitorRig rig;
        rig.f.form->show();
        rig.f.control<QTabWidget>("PageControl1")->setCurrentWidget(rig.page);
        rig.readDrive({});
        controlOf<QComboBox>(*rig.page, "MonitorPeriod")->setCurrentIndex(5); // 200 ms: the line is idle between polls
        rig.start();
        QVERIFY(rig.answerSample(liveWords()));
        if (!monitoring) {
            controlOf<QPushButton>(*rig.page, "MonitorStart")->click();
            rig.answered = int(rig.f.port->written.size());
        }

        QLineEdit *edit = rig.f.control<QLineEdit>(field);
        edit->clear();
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return);
        QByteArray write;
        QVERIFY(rig.nextRequest(write));
        QVERIFY2(quint8(write[1]) == 0x06 || quint8(write[1]) == 0x10, write.toHex().constData());
        rig.f.port->deliver(LinkFixture::ackOf(write));
        if (monitoring) {
            for (int i = 0; i < 2; ++i)
                QVERIFY(rig.answerSample(liveWords()));
        }
        QVERIFY(rig.f.messages.isEmpty());

        const std::vector<QCPItemText *> &flags = rig.page->writeFlags();
        QCOMPARE(flags.size(), std::size_t(written.isEmpty() ? 0 : 1));
        if (written.isEmpty())
            return;
        QCPItemText *flag = flags.front();
        // Between the samples before and after it, on the time axis.
        const double at = flag->position->key();
        QVERIFY(at >= rig.monitor().ring().at(0).seconds);
        QVERIFY(at <= rig.monitor().ring().last().seconds);
        const QString tip = flag->property("toolTip").toString();
        QCOMPARE(tip.split(u'\n'), (QStringList{u"写入 %1 s"_s.arg(at, 0, 'f', 3), written}));
        // The tooltip shows where the flag stands.
        controlOf<QCustomPlot>(*rig.page, "MonitorPlot")->replot();
        const QPoint over = flag->position->pixelPosition().toPoint() - QPoint(0, 4);
        QHelpEvent help(QEvent::ToolTip, over, controlOf<QCustomPlot>(*rig.page, "MonitorPlot")->mapToGlobal(over));
        QApplication::sendEvent(controlOf<QCustomPlot>(*rig.page, "MonitorPlot"), &help);
        QTRY_COMPARE(QToolTip::text(), tip);
        QToolTip::hideText();

        // Drawn only while its time is in view: each shown flag lays its text out on
        // every replot, in view or not.
        QVERIFY(flag->visible());
        QCPAxis *time = controlOf<QCustomPlot>(*rig.page, "MonitorPlot")->xAxis;
        const QCPRange view = time->range();
        time->setRange(at + 100, at + 110);
        QVERIFY(!flag->visible());
        time->setRange(view);
        QVERIFY(flag->visible());
    }

    // Two markers: their times, and for each shown channel the change between them.
    void markersShowDifferences()
    {
        MonitorRig rig;
        rig.start();
        Words first = liveWords();
        Words second = liveWords();
        second[RegBusVoltage] = 3050;
        setCount(second, RegSpeedActual, 40000); // 600 rpm
        QVERIFY(rig.answerSample(first));
        QTest::qWait(30); // apart on the time axis
        QVERIFY(rig.answerSample(second));
        const double t0 = rig.monitor().ring().at(0).seconds;
        const double t1 = rig.monitor().ring().at(1).seconds;
        controlOf<QCheckBox>(*rig.page, u"MonitorChannel%1"_s.arg(0))->setChecked(false);
        rig.page->setMarker(0, t0);
        rig.page->setMarker(1, t1);
        const QString text = controlOf<QLabel>(*rig.page, "MonitorMarkers")->text();
        QVERIFY2(text.contains(u"Δt %1 s"_s.arg(t1 - t0, 0, 'f', 3)), qPrintable(text));
        QVERIFY2(text.contains(u"Δ母线电压 6.50 V"_s), qPrintable(text));
        QVERIFY2(text.contains(u"Δ反馈速度 900 rpm"_s), qPrintable(text));
        QVERIFY2(text.contains(u"Δ反馈电流 0.00 A"_s), qPrintable(text));
        QVERIFY2(!text.contains(u"给定速度"_s), qPrintable(text)); // unchecked
        controlOf<QPushButton>(*rig.page, "MonitorClearMarkers")->click();
        QVERIFY(!controlOf<QLabel>(*rig.page, "MonitorMarkers")->text().contains(u"Δ"_s));
    }

    // ---- Export and record ----

    void exportCsv_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("C") << QLocale::c();
        QTest::newRow("German, decimal comma") << QLocale(QLocale::German);
    }

    // What the run collected, with the run's metadata, "." as the decimal point
    // whatever the locale.
    void exportCsv()
    {
        QFETCH(QLocale, locale);
        QLocale::setDefault(locale);
        MonitorRig rig;
        QTemporaryDir dir;
        const QString path = dir.filePath(u"run.csv"_s);
        rig.f.prompts.chooseSave = [&] { return path; };
        controlOf<QComboBox>(*rig.page, "MonitorPeriod")->setCurrentIndex(3); // 50 ms
        rig.start();
        Words second = liveWords();
        second[RegBusVoltage] = 3050;
        QVERIFY(rig.answerSample(liveWords()));
        QVERIFY(rig.answerSample(second));
        controlOf<QPushButton>(*rig.page, "MonitorStart")->click();
        controlOf<QPushButton>(*rig.page, "MonitorExport")->click();
        QVERIFY(rig.f.messages.isEmpty());
        QCOMPARE(rig.f.prompts.files.size(), 1);
        QCOMPARE(rig.f.prompts.files[0].caption, u"导出CSV"_s);
        QCOMPARE(rig.f.prompts.files[0].filter, u"*.csv"_s);

        const QStringList lines = fileLines(path);
        QCOMPARE(lines.size(), 7 + 1 + 2);
        QVERIFY(lines.at(0).startsWith(u"# program: espconfig "_s));
        QVERIFY2(lines.contains(u"# baud: 9600"_s), qPrintable(lines.join(u'|')));
        QVERIFY(lines.contains(u"# slave address: 1"_s));
        QVERIFY(lines.contains(u"# period: 50 ms"_s));
        QCOMPARE(lines.at(7), u"time,seconds,给定速度 (rpm),反馈速度 (rpm),反馈电流 (A),母线电压 (V),"
                              u"模拟输入电压 (V),PWM输入占空比 (%),alarms,inputs,hall"_s);
        const QRegularExpression iso(u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}"_s);
        double previous = -1;
        for (int row = 0; row < 2; ++row) {
            const QStringList cells = lines.at(8 + row).split(u',');
            QCOMPARE(cells.size(), 11);
            QVERIFY2(iso.match(cells.at(0)).hasMatch(), qPrintable(cells.at(0)));
            bool ok = false;
            const double seconds = cells.at(1).toDouble(&ok); // QString::toDouble is C-locale
            QVERIFY2(ok, qPrintable(cells.at(1)));
            QVERIFY(seconds >= previous);
            previous = seconds;
            QCOMPARE(cells.mid(2, 7),
                     (QStringList{u"1500"_s, u"-300"_s, u"-1.50"_s, row == 0 ? u"24.00"_s : u"30.50"_s, u"5.12"_s,
                                  u"50.00"_s, u"8"_s}));
        }
        // The rate label is no CSV, but it too keeps "." in every locale.
        QVERIFY2(QRegularExpression(u"^\\d+\\.\\d 次/秒（线路极限 \\d+\\.\\d）  丢失 0$"_s)
                     .match(controlOf<QLabel>(*rig.page, "MonitorRate")->text())
                     .hasMatch(),
                 qPrintable(controlOf<QLabel>(*rig.page, "MonitorRate")->text()));
    }

    // Nothing to export is said before the file dialog: no file with a head alone.
    void exportWithoutSamplesIsRefused_data()
    {
        QTest::addColumn<bool>("run");
        QTest::newRow("before any run") << false;
        QTest::newRow("after a run without a sample") << true;
    }
    void exportWithoutSamplesIsRefused()
    {
        QFETCH(bool, run);
        MonitorRig rig;
        if (run) {
            rig.start();
            QByteArray poll;
            QVERIFY(rig.nextRequest(poll)); // never answered
            controlOf<QPushButton>(*rig.page, "MonitorStart")->click();
            QVERIFY(!rig.monitor().isRunning());
        }
        controlOf<QPushButton>(*rig.page, "MonitorExport")->click();
        QCOMPARE(rig.f.messages, QStringList{u"没有可导出的监视数据"_s});
        QVERIFY(rig.f.prompts.files.isEmpty());
    }

    void exportFailureIsShown()
    {
        MonitorRig rig;
        rig.start();
        QVERIFY(rig.answerSample(liveWords()));
        controlOf<QPushButton>(*rig.page, "MonitorStart")->click();
        QTemporaryDir dir;
        rig.f.prompts.chooseSave = [&] { return dir.filePath(u"missing/run.csv"_s); };
        controlOf<QPushButton>(*rig.page, "MonitorExport")->click();
        QCOMPARE(rig.f.messages.size(), 1);
        QVERIFY2(rig.f.messages.at(0).contains(u"run.csv"_s), qPrintable(rig.f.messages.at(0)));
        // Cancel writes nothing and says nothing.
        rig.f.prompts.chooseSave = [] { return QString(); };
        controlOf<QPushButton>(*rig.page, "MonitorExport")->click();
        QCOMPARE(rig.f.messages.size(), 1);
    }

    // A recording gets every sample from when it starts until the monitor stops.
    void recordStreamsSamples()
    {
        MonitorRig rig;
        QTemporaryDir dir;
        const QString path = dir.filePath(u"record.csv"_s);
        rig.f.prompts.chooseSave = [&] { return path; };
        rig.start();
        QVERIFY(rig.answerSample(liveWords())); // before the recording: not in it
        controlOf<QPushButton>(*rig.page, "MonitorRecord")->click();
        QCOMPARE(controlOf<QPushButton>(*rig.page, "MonitorRecord")->text(), u"停止记录"_s);
        QCOMPARE(rig.f.prompts.files.size(), 1);
        QCOMPARE(rig.f.prompts.files[0].caption, u"记录到文件"_s);
        QCOMPARE(rig.f.prompts.files[0].filter, u"*.csv"_s);
        for (int i = 0; i < 3; ++i)
            QVERIFY(rig.answerSample(liveWords()));
        controlOf<QPushButton>(*rig.page, "MonitorStart")->click();
        QCOMPARE(controlOf<QPushButton>(*rig.page, "MonitorRecord")->text(), u"记录到文件…"_s);
        const QStringList lines = fileLines(path);
        QCOMPARE(lines.size(), 7 + 1 + 3);
        QVERIFY(lines.contains(u"# period: 最快"_s));
        QVERIFY(lines.last().contains(u",1500,-300,-1.50,24.00,"_s));
        QVERIFY(rig.f.messages.isEmpty());
    }

    // A recording that cannot write is shown and ends, whether the file fails at once
    // (a folder that is not there) or later (the file may grow no further); the
    // monitor goes on without it.
    void recordFailureIsShown_data()
    {
        QTest::addColumn<bool>("later");
        QTest::newRow("at the opening") << false;
        QTest::newRow("while recording") << true;
    }
    void recordFailureIsShown()
    {
        QFETCH(bool, later);
        MonitorRig rig;
        QTemporaryDir dir;
        const QString path = dir.filePath(later ? u"record.csv"_s : u"missing/record.csv"_s);
        rig.f.prompts.chooseSave = [&] { return path; };
        rig.start();
        controlOf<QPushButton>(*rig.page, "MonitorRecord")->click();
        if (later) {
            QCOMPARE(controlOf<QPushButton>(*rig.page, "MonitorRecord")->text(), u"停止记录"_s);
            rlimit before{};
            getrlimit(RLIMIT_FSIZE, &before);
            rlimit limit = before;
            limit.rlim_cur = rlim_t(QFileInfo(path).size()); // the head, and nothing more
            const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            setrlimit(RLIMIT_FSIZE, &limit);
            const bool answered = rig.answerSample(liveWords());
            controlOf<QPushButton>(*rig.page, "MonitorRecord")->click(); // stop: the held row goes to the file
            setrlimit(RLIMIT_FSIZE, &before);
            std::signal(SIGXFSZ, oldHandler);
            QVERIFY(answered);
            QVERIFY2(controlOf<QLabel>(*rig.page, "MonitorStatus")->text().contains(u"写入失败，记录已停止"_s),
                     qPrintable(controlOf<QLabel>(*rig.page, "MonitorStatus")->text()));
        }
        QTRY_COMPARE(rig.f.messages.size(), 1);
        QCOMPARE(controlOf<QPushButton>(*rig.page, "MonitorRecord")->text(), u"记录到文件…"_s);
        QVERIFY(rig.monitor().isRunning());
    }

    // ---- Against the simulated drive ----

    void simulatedDriveOnPty()
    {
        DriveOnPty drive;
        drive.baud = u"115200"_s;
        ServerOptions line;
        line.lineRate = 115200; // the pace of a real cable, so the line limit applies
        QVERIFY(drive.start(line));
        drive.model->setPwmInput(16384); // 50 %: the model adds no noise to it
        auto *page = drive.form->findChild<MonitorPage *>();
        QVERIFY(page);
        drive.form->show();
        drive.control<QTabWidget>("PageControl1")->setCurrentWidget(page);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"drive.csv"_s);
        drive.prompts.chooseSave = [&] { return path; };

        controlOf<QPushButton>(*page, "MonitorStart")->click();
        const LiveMonitor &monitor = drive.session().monitor();
        QTRY_VERIFY_WITH_TIMEOUT(monitor.ring().size() >= 20, 5000);
        QTRY_COMPARE(drive.control<QLabel>("PWM_input")->text(), u"50.00%"_s);
        QVERIFY(!drive.control<QLabel>("Vbus")->text().isEmpty());
        QTRY_VERIFY(controlOf<QLabel>(*page, "MonitorRate")->text().contains(u"次/秒"_s));
        QVERIFY(monitor.rate() > 0);
        // No faster than the line can carry: the rate and the limit measure the same thing.
        QVERIFY2(monitor.rate() <= monitor.plan().lineLimit() * 1.05,
                 qPrintable(u"%1 > %2"_s.arg(monitor.rate()).arg(monitor.plan().lineLimit())));
        controlOf<QPushButton>(*page, "MonitorStart")->click();
        QVERIFY(!monitor.isRunning());
        QCOMPARE(monitor.missed(), quint64(0));
        QVERIFY(controlOf<QCustomPlot>(*page, "MonitorPlot")->graph(0)->dataCount() >= 20);
        controlOf<QPushButton>(*page, "MonitorExport")->click();
        QVERIFY2(drive.messages.isEmpty(), qPrintable(drive.messages.join(u'|')));
        const QStringList lines = fileLines(path);
        QCOMPARE(lines.size(), 8 + int(monitor.ring().size()));
        QVERIFY(lines.contains(u"# baud: 115200"_s));
        QVERIFY2(lines.last().split(u',').value(7) == u"50.00"_s, qPrintable(lines.last()));
        drive.stop();
    }
};

QTEST_MAIN(MonitorPageTest)
#include "tst_monitorpage.moc"
