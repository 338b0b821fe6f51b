// The live monitor's core: its request plan, the ring of samples, the CSV, and how it
// shares the one transaction slot with the user's requests.
#include "SessionFixture.h"
#include "link/LineTiming.h"
#include "commands/ParameterFile.h"
#include "monitor/MonitorCsv.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// The drive's reply to a poll of `count` registers from `address`, each holding `value(reg)`.
template <typename F>
QByteArray pollReply(quint16 address, quint16 count, F value)
{
    QByteArray body;
    body.append(char(1));
    body.append(char(FnReadHolding));
    body.append(char(2 * count));
    for (quint16 i = 0; i < count; ++i) {
        const quint16 v = value(quint16(address + i));
        body.append(char(v >> 8));
        body.append(char(v & 0xFF));
    }
    return LinkFixture::reply(body);
}

// Whether a frame is one of the monitor's polls (a read of the live registers).
bool isPoll(const QByteArray &frame)
{
    return frame.size() == 8 && quint8(frame[1]) == FnReadHolding && quint8(frame[2]) == 0x80
        && quint8(frame[3]) >= 0x06 && quint8(frame[3]) <= 0x27;
}

// Answers the block read that went out last, with the drive at 3000 rpm actual speed.
void answerBlock(SessionFixture &f, quint16 busVoltage = 2400)
{
    const QByteArray poll = f.port->written.last();
    QVERIFY(isPoll(poll));
    const auto address = quint16(quint8(poll[2]) << 8 | quint8(poll[3]));
    const auto count = quint16(quint8(poll[4]) << 8 | quint8(poll[5]));
    f.port->deliver(pollReply(address, count, [&](quint16 reg) -> quint16 {
        if (reg == RegBusVoltage)
            return busVoltage;
        if (reg == RegSpeedActual)
            return 0x0D40; // 200000 counts: 3000 rpm
        if (reg == RegSpeedActual + 1)
            return 3;
        return 0;
    }));
}


} // namespace

class MonitorTest : public QObject {
    Q_OBJECT

private slots:
    // The silence before a frame: 3.5 character times up to 19200 baud, 19200 itself
    // included, a fixed 1.75 ms above.
    void frameGap_data()
    {
        QTest::addColumn<quint32>("baud");
        QTest::addColumn<double>("gapMs");
        QTest::newRow("9600") << quint32(9600) << 3.5 * 10 * 1000 / 9600;
        QTest::newRow("19200") << quint32(19200) << 3.5 * 10 * 1000 / 19200;
        QTest::newRow("38400") << quint32(38400) << 1.75;
        QTest::newRow("115200") << quint32(115200) << 1.75;
    }
    void frameGap()
    {
        QFETCH(quint32, baud);
        QFETCH(double, gapMs);
        QCOMPARE(frameGapMs(baud), gapMs);
    }

    // The faster plan wins: two small blocks where bytes are dear, one block where
    // the fixed silences between frames cost more than the gap's registers.
    void planPerBaudRate_data()
    {
        QTest::addColumn<quint32>("baud");
        QTest::addColumn<int>("blocks");
        QTest::newRow("9600") << 9600u << 2;
        QTest::newRow("19200") << 19200u << 2;
        QTest::newRow("115200") << 115200u << 1;
    }
    void planPerBaudRate()
    {
        QFETCH(quint32, baud);
        QFETCH(int, blocks);
        const MonitorPlan plan = monitorPlan(baud);
        QCOMPARE(int(plan.blocks.size()), blocks);
        for (const MonitorPlan &other : candidatePlans()) {
            double ms = 0;
            for (const LiveBlock &block : other.blocks)
                ms += exchangeMs(baud, readLengths(block.count));
            QVERIFY(plan.sampleMs <= ms + 1e-9);
        }
        const auto read = [&plan](int reg) {
            return std::any_of(plan.blocks.begin(), plan.blocks.end(), [reg](const LiveBlock &block) {
                return reg >= block.address && reg < block.address + block.count;
            });
        };
        // Every live register the channels and lamps need is read.
        for (const quint16 reg : {RegFeedbackCurrent, RegBusVoltage, RegSpeedCommand, RegSpeedActual,
                                  quint16(RegSpeedActual + 1), RegHallState, RegAlarm, RegAnalogInputVoltage,
                                  RegInputState, RegPwmDuty})
            QVERIFY2(read(reg), qPrintable(QString::number(reg, 16)));
        // And every register of a live value the main window paints from the sample.
        for (const WindowField &row : WindowFields)
            for (int i = 0; row.live && i < wordsOf(row); ++i)
                QVERIFY2(read(row.reg + i), row.controls.front());
        // 9600 baud, two blocks: 64 bytes and four silences, about 81 ms a sample.
        if (baud == 9600)
            QCOMPARE(qRound(plan.lineLimit() * 10), 123);
    }

    void ringKeepsTheNewestInOrder()
    {
        SampleRing ring(4);
        for (int i = 0; i < 10; ++i) {
            Sample s;
            s.seconds = i;
            ring.push(s);
        }
        QCOMPARE(ring.size(), std::size_t(4));
        QCOMPARE(ring.capacity(), std::size_t(4));
        QCOMPARE(ring.at(0).seconds, 6.0);
        QCOMPARE(ring.last().seconds, 9.0);
        QCOMPARE(ring.wraps(), quint64(1)); // 10 samples: filled once, wrapped at 8
        ring.clear();
        QCOMPARE(ring.size(), std::size_t(0));
    }

    // One column per channel, "." as the decimal point whatever the locale, an ISO time
    // with milliseconds and the seconds since the start.
    void csvRowsAndHead()
    {
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German));
        Sample s;
        s.wallMs = QDateTime(QDate(2026, 12, 16), QTime(9, 30, 1, 250), Qt::UTC).toMSecsSinceEpoch();
        s.seconds = 12.5;
        s.values = {-1500.f, 3000.f, -1.25f, 24.f, 2.5f, 50.f};
        s.alarms = 64;
        const QString row = csvRow(s);
        QLocale::setDefault(before);
        QVERIFY2(row.startsWith(QDateTime::fromMSecsSinceEpoch(s.wallMs).toString(Qt::ISODateWithMs)), qPrintable(row));
        QVERIFY2(row.endsWith(u",12.500,-1500,3000,-1.25,24.00,2.50,50.00,64,0,0\r\n"_s), qPrintable(row));

        CsvMeta meta;
        meta.program = u"espconfig 1.0"_s;
        meta.port = u"ttyUSB0"_s;
        meta.baud = 115200;
        meta.slave = 1;
        meta.driveType = u"0441"_s;
        meta.start = QDateTime::fromMSecsSinceEpoch(s.wallMs);
        meta.period = u"最快"_s;
        const QStringList head = csvHead(meta).split(u"\r\n"_s, Qt::SkipEmptyParts);
        QCOMPARE(head.size(), 8);
        for (int i = 0; i < 7; ++i)
            QVERIFY(head[i].startsWith(u'#'));
        QCOMPARE(head.last(), u"time,seconds,给定速度 (rpm),反馈速度 (rpm),反馈电流 (A),母线电压 (V),模拟输入电压 (V),"
                              "PWM输入占空比 (%),alarms,inputs,hall"_s);

        QTemporaryDir dir;
        SampleRing ring(8);
        ring.push(s);
        ring.push(s);
        const QString path = dir.filePath(u"export.csv"_s);
        QCOMPARE(exportCsv(path, meta, ring), QString());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(bytes.count('\n'), 8 + 2);
        // What a spreadsheet on a Chinese Windows reads as UTF-8, line by line.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF# program: espconfig 1.0\r\n"));
        QCOMPARE(bytes.count("\r\n"), 8 + 2);
        QVERIFY(bytes.contains(u"给定速度 (rpm)"_s.toUtf8()));
        QVERIFY(!exportCsv(dir.filePath(u"none/x.csv"_s), meta, ring).isEmpty());
    }

    // A recording that cannot write says so with the system's reason and ends, at its
    // opening or later (a full disk, a file grown past what the system allows); the
    // rows before stay, and only whole rows: a cut-off row would read as a sample. A
    // device is no file to record into: it is refused before it is opened.
    void recordingThatCannotWrite()
    {
        CsvMeta meta;
        CsvRecorder full;
        QCOMPARE(full.open(u"/dev/full"_s, meta), u"记录文件 /dev/full 无法写入：不是普通文件"_s);
        QVERIFY(!full.isOpen());

        QTemporaryDir dir;
        CsvRecorder nowhere;
        const QString missing = dir.filePath(u"none/record.csv"_s);
        QCOMPARE(nowhere.open(missing, meta), u"记录文件 %1 无法写入：文件或目录不存在"_s.arg(missing));
        QVERIFY(!nowhere.isOpen());

        const QString path = dir.filePath(u"record.csv"_s);
        CsvRecorder recorder;
        QCOMPARE(recorder.open(path, meta), QString());
        rlimit before{};
        getrlimit(RLIMIT_FSIZE, &before);
        rlimit limit = before;
        limit.rlim_cur = 4096; // the disk fills up in the middle of a row
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &limit);
        QString failure; // from the second's flush, or from closing
        for (int i = 0; i < 200 && failure.isEmpty(); ++i)
            failure = recorder.append(Sample{});
        if (failure.isEmpty())
            failure = recorder.close();
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
        QCOMPARE(failure, u"记录文件 %1 写入失败，记录已停止：%2"_s.arg(QDir::toNativeSeparators(path), qt_error_string(EFBIG)));
        QVERIFY(!recorder.isOpen());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.size() > 3000 && bytes.size() <= 4096);
        QVERIFY2(bytes.endsWith("\r\n"), bytes.right(40).constData());
        const QByteArray row = csvRow(Sample{}).toUtf8();
        QCOMPARE(bytes.right(row.size()), row);
        QCOMPARE(bytes.size(), qsizetype(csvHead(meta).toUtf8().size() + 3) + bytes.count(row) * row.size());
    }

    // A user's write that comes while a poll is outstanding waits for its reply and
    // goes out unchanged, ahead of the sample's next block; the poll's reply commits
    // nothing of it, and the sample is completed once the write is answered.
    void editWaitsForThePoll()
    {
        SessionFixture f;
        f.deliverFullRead({{RegSpeedGain, 5}});
        QVERIFY(f->startMonitor(0));
        QTRY_VERIFY(f->monitor().pollOutstanding());
        const int sent = int(f.port->written.size());
        f->enterField(windowField("Vp"), u"123"_s);
        QCOMPARE(int(f.port->written.size()), sent); // held back
        answerBlock(f);
        QCOMPARE(f.port->written.last(), writeSingleFrame(1, RegSpeedGain, 123));
        QCOMPARE(f.image().word(RegSpeedGain), quint16(5)); // nothing committed by the poll
        f.acknowledge();
        QCOMPARE(f.image().word(RegSpeedGain), quint16(123));
        // The write's echo fed no sample; the sample goes on once the line is free.
        QCOMPARE(f->monitor().samples(), quint64(0));
        for (std::size_t block = 1; block < f->monitor().plan().blocks.size(); ++block)
            answerBlock(f);
        QCOMPARE(f->monitor().samples(), quint64(1));
        QCOMPARE(f->monitor().ring().last().values[std::size_t(Channel::SpeedActual)], 3000.f);
        QTRY_VERIFY(f->monitor().pollOutstanding());
        QVERIFY(f.messages.isEmpty());
    }

    // A save to EEPROM waits for the poll like an edit: the poll's reply answers only
    // the poll, the save's echo only the save, and the monitor goes on after it.
    void saveWaitsForThePoll()
    {
        SessionFixture f;
        f.deliverFullRead({});
        QVERIFY(f->startMonitor(0));
        QTRY_VERIFY(f->monitor().pollOutstanding());
        const int sent = int(f.port->written.size());
        QList<bool> answers;
        QVERIFY(f->saveEeprom([&](bool acknowledged) { answers << acknowledged; }));
        QCOMPARE(int(f.port->written.size()), sent); // held back
        QVERIFY(f->saveEepromPending());
        answerBlock(f);
        QCOMPARE(f.port->written.last(), writeSingleFrame(1, RegCommand, CmdSaveEeprom));
        QVERIFY(answers.isEmpty());
        QVERIFY(f->saveEepromPending());
        f.acknowledge();
        QCOMPARE(answers, QList<bool>{true});
        QVERIFY(!f->saveEepromPending());
        for (std::size_t block = 1; block < f->monitor().plan().blocks.size(); ++block)
            answerBlock(f);
        QTRY_VERIFY(f->monitor().pollOutstanding());
        QCOMPARE(f->monitor().samples(), quint64(1));
        QVERIFY(f.messages.isEmpty());
    }

    // While a download runs, no poll goes out between its steps; the monitor resumes
    // when the download's final read is back.
    void downloadKeepsTheLine()
    {
        SessionFixture f;
        f.deliverFullRead({});
        QTemporaryDir dir;
        const QString path = dir.filePath(u"set.esp"_s);
        ParameterImage set = f.image();
        set.setWord(RegCurrentGain, 77);
        QCOMPARE(writeParameterFile(set, path), QString());
        QVERIFY(f->startMonitor(0));
        QTRY_VERIFY(f->monitor().pollOutstanding());
        QVERIFY(f->loadParameterFile(path));
        f->startDownload(); // held until the poll's reply
        answerBlock(f);
        int answered = 0;
        while (!isPoll(f.port->written.last()) && answered < 40) {
            const QByteArray request = f.port->written.last();
            if (quint8(request[1]) == FnWriteSingle)
                f.acknowledge();
            else if (request == readHoldingFrame(1, RegUnlockSeed, 1))
                f.port->deliver(LinkFixture::reply(QByteArray::fromHex("0103021234")));
            else
                f.deliverFullRead({{RegCurrentGain, 77}});
            ++answered;
            QTest::qWait(5); // the monitor looks at the line meanwhile
        }
        QCOMPARE(answered, DownloadRows + 2);
        QCOMPARE(f->download().DownloadPosition(), DownloadRows);
        QTRY_VERIFY(f->monitor().pollOutstanding());
        QVERIFY(f.messages.isEmpty());
    }

    // A poll without a reply is a missed sample, counted without a message; ten in a
    // row stop the monitor, named by the last one's reason. A refusal, a garbled reply
    // or a reply from another slave address counts the same. An answered poll starts
    // the count again.
    void missedPolls_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("answeredAfter"); // misses before one sample is answered; -1: none
        QTest::addColumn<QString>("reason");
        QTest::newRow("silence") << u"silence"_s << -1 << u"监视已停止：驱动器无应答"_s;
        QTest::newRow("refusal") << u"refusal"_s << -1 << u"监视已停止：驱动器拒绝了请求（异常码 02）"_s;
        QTest::newRow("bad CRC") << u"bad CRC"_s << -1 << u"监视已停止：接收校验错"_s;
        // Never a whole frame: as good as silence.
        QTest::newRow("cut off") << u"cut off"_s << -1 << u"监视已停止：驱动器无应答"_s;
        QTest::newRow("another slave address") << u"other slave"_s << -1 << u"监视已停止：应答来自其他站号"_s;
        QTest::newRow("nine missed, one answered, ten missed") << u"silence"_s << 9 << u"监视已停止：驱动器无应答"_s;
    }
    void missedPolls()
    {
        QFETCH(QString, reply);
        QFETCH(int, answeredAfter);
        QFETCH(QString, reason);
        SessionFixture f;
        QSignalSpy stopped(&f->monitor(), &LiveMonitor::stopped);
        QVERIFY(f->startMonitor(0));
        const int misses = LiveMonitor::MissedInARowLimit + (answeredAfter >= 0 ? answeredAfter : 0);
        for (int miss = 1; miss <= misses; ++miss) {
            if (miss - 1 == answeredAfter) {
                while (f->monitor().samples() == 0) {
                    QTRY_VERIFY(f->monitor().pollOutstanding());
                    answerBlock(f);
                }
            }
            QTRY_VERIFY(f->monitor().pollOutstanding());
            const QByteArray poll = f.port->written.last();
            QVERIFY(isPoll(poll));
            if (reply == u"refusal"_s) {
                f.port->deliver(LinkFixture::reply(QByteArray::fromHex("018302")));
            } else if (reply == u"bad CRC"_s) {
                QByteArray garbled = pollReply(0, quint16(quint8(poll[5])), [](quint16) { return quint16(0); });
                garbled[garbled.size() - 1] = char(garbled.back() ^ 0xFF);
                f.port->deliver(garbled);
            } else if (reply == u"cut off"_s) {
                f.port->deliver(QByteArray::fromHex("01031600000000"));
            } else if (reply == u"other slave"_s) {
                // The whole reply, valid, from terminal 2 instead of 1.
                QByteArray other = pollReply(0, quint16(quint8(poll[5])), [](quint16) { return quint16(0x0101); });
                other[0] = char(2);
                f.port->deliver(LinkFixture::reply(other.chopped(2)));
            }
            if (f->monitor().pollOutstanding())
                QVERIFY(f.watchdog->tick());
            QCOMPARE(f->monitor().missed(), quint64(miss));
            QCOMPARE(f->monitor().isRunning(), miss < misses);
        }
        QCOMPARE(stopped.size(), 1);
        QCOMPARE(stopped.first().first().toString(), reason);
        QVERIFY(f.messages.isEmpty());
    }

    // A poll whose reply breaks off midway is missed; the edit that waited for it gets
    // its own echo, not the rest of the poll's frame.
    void editAfterACutOffPoll()
    {
        SessionFixture f;
        f.deliverFullRead({{RegSpeedGain, 5}});
        QVERIFY(f->startMonitor(0));
        QTRY_VERIFY(f->monitor().pollOutstanding());
        f->enterField(windowField("Vp"), u"123"_s); // held back
        const LiveBlock &block = f->monitor().plan().blocks.front();
        f.port->deliver(pollReply(block.address, block.count, [](quint16) { return quint16(0); }).left(7));
        QVERIFY(f.watchdog->tick());
        QCOMPARE(f->monitor().missed(), quint64(1));
        QCOMPARE(f.port->written.last(), writeSingleFrame(1, RegSpeedGain, 123));
        f.acknowledge();
        QCOMPARE(f.image().word(RegSpeedGain), quint16(123));
        QVERIFY(f.messages.isEmpty());
    }

    // Closing or losing the port stops the monitor; its poll leaves nothing behind, and
    // an edit held back behind it does not go out on the closing port.
    void portGoneStopsTheMonitor_data()
    {
        QTest::addColumn<bool>("lost");
        QTest::newRow("closed") << false;
        QTest::newRow("lost") << true;
    }
    void portGoneStopsTheMonitor()
    {
        QFETCH(bool, lost);
        SessionFixture f;
        QSignalSpy stopped(&f->monitor(), &LiveMonitor::stopped);
        QVERIFY(f->startMonitor(20));
        QTRY_VERIFY(f->monitor().pollOutstanding());
        f->enterField(windowField("Vp"), u"123"_s); // held back
        if (lost) {
            f.port->open = false;
            f.port->onPortLost(u"Input/output error"_s);
        } else {
            f->closePort();
        }
        QVERIFY(!f->monitor().isRunning());
        QCOMPARE(stopped.size(), 1);
        QVERIFY(!f.watchdog->tick());
        const int sent = int(f.port->written.size());
        QTest::qWait(50);
        QCOMPARE(int(f.port->written.size()), sent);
        const QString held = u"write "_s + QString::fromLatin1(writeSingleFrame(1, RegSpeedGain, 123).toHex(' ').toUpper());
        QVERIFY(!f.port->ops.contains(held));
        QVERIFY(!f->startMonitor(0)); // refused on a closed port
        QCOMPARE(f.messages.last(), u"请连接伺服驱动器，并选择与之相连的串口打开!"_s);
    }
};

QTEST_GUILESS_MAIN(MonitorTest)
#include "tst_monitor.moc"
