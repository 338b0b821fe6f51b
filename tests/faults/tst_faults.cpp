// A drive that misbehaves on a real line: the window's serial port on a
// pseudo-terminal, the simulated drive served by libmodbus with a fault switched
// on. Each fault ends as the link promises, and nothing reaches the image or the
// drive that should not.
#include "DriveOnPty.h"
#include "commands/Download.h"
#include "commands/ParameterFile.h"
#include "monitor/LiveMonitor.h"

#include <QPushButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

enum class Action { Write06, Write16, WatchedRead };

} // namespace
Q_DECLARE_METATYPE(ServerFault)
Q_DECLARE_METATYPE(Action)

class FaultsTest : public QObject, DriveOnPty {
    Q_OBJECT

    // Waits until the drive has seen `count` requests and the line has gone quiet.
    void settle(std::size_t count)
    {
        QTRY_VERIFY_WITH_TIMEOUT(server->requestCount() >= count, 5000);
        QTest::qWait(100);
    }

    void readTheDrive()
    {
        form->Button12Click();
        QTRY_COMPARE_WITH_TIMEOUT(form->gauge(), 100, 5000);
        settle(1);
        server->clearRequests();
    }

private slots:
    void init()
    {
        ServerOptions options;
        options.splitPauseMs = 300;
        QVERIFY(start(options, true));
        settle(0);
        server->clearRequests();
    }

    void cleanup() { stop(); }

    void faults_data()
    {
        QTest::addColumn<ServerFault>("fault");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QStringList>("beforePeriod");
        QTest::addColumn<QStringList>("afterPeriod");
        QTest::addColumn<bool>("committed");
        QTest::addColumn<bool>("driveTookIt");
        const QStringList none;
        const QStringList timeout{QStringLiteral("通信超时")};
        QTest::newRow("no reply to a write") << ServerFault::NoReply << Action::Write06 << none << timeout << false << true;
        QTest::newRow("wrong CRC on 06") << ServerFault::BadCrc << Action::Write06
                                         << QStringList{QStringLiteral("返回帧格式错误!")}
                                         << QStringList{QStringLiteral("返回帧格式错误!")} << false << true;
        QTest::newRow("wrong CRC on 16") << ServerFault::BadCrc << Action::Write16
                                         << QStringList{QStringLiteral("接收校验错")}
                                         << QStringList{QStringLiteral("接收校验错")} << false << true;
        QTest::newRow("wrong CRC on 03") << ServerFault::BadCrc << Action::WatchedRead << none << none << false << true;
        const QStringList refused{QStringLiteral("驱动器拒绝了请求：从站设备故障 (异常码 04)")};
        QTest::newRow("exception reply") << ServerFault::Exception << Action::Write06 << refused << refused << false << false;
        QTest::newRow("reply split past the watchdog") << ServerFault::Split << Action::Write06 << none << timeout << true << true;
        QTest::newRow("garbage before the reply") << ServerFault::Garbage << Action::Write06 << none << none << true << true;
        QTest::newRow("reply from another slave") << ServerFault::WrongSlave << Action::Write06 << none << timeout << false << true;
    }
    void faults()
    {
        QFETCH(ServerFault, fault);
        QFETCH(Action, action);
        QFETCH(QStringList, beforePeriod);
        QFETCH(QStringList, afterPeriod);
        QFETCH(bool, committed);
        QFETCH(bool, driveTookIt);

        const ParameterImage before = form->session().image();
        const DriveModel::Words driveBefore = model->snapshot();
        server->setFault(fault, 1);
        switch (action) {
        case Action::Write06:
            form->session().stagedWrites().writeStaged(RegSpeedGain, 1234);
            break;
        case Action::Write16:
            form->session().stagedWrites().writeStagedCount(RegSpeedLimit, 123456);
            break;
        case Action::WatchedRead:
            form->Button12Click();
            break;
        }
        settle(1);
        QCOMPARE(messages, beforePeriod);
        watchdog->tick(); // one period passes
        QTest::qWait(fault == ServerFault::Split ? 500 : 50);
        QCOMPARE(messages, afterPeriod);

        switch (action) {
        case Action::Write06:
            QCOMPARE(form->session().image().word(RegSpeedGain) == 1234, committed);
            QCOMPARE(model->word(RegSpeedGain) == 1234, driveTookIt);
            break;
        case Action::Write16:
            QCOMPARE(form->session().image().count(RegSpeedLimit) == 123456, committed);
            QCOMPARE(model->word(RegSpeedLimit) == (123456 & 0xFFFF), driveTookIt);
            break;
        case Action::WatchedRead:
            // Dropped silently: nothing copied, the gauge left at 50, no retry.
            QCOMPARE(form->session().image().words(), before.words());
            QCOMPARE(form->gauge(), 50);
            QCOMPARE(server->requestCount(), std::size_t(1));
            break;
        }
        // Nothing else reached the drive.
        const DriveModel::Words driveAfter = model->snapshot();
        for (const quint16 reg : {RegCurrentGain, RegSpeedIntegral, RegAlarm, RegSignalPolarity})
            QCOMPARE(driveAfter[reg - RegFirst], driveBefore[reg - RegFirst]);
    }

    void watchedReadWithoutReplyGivesUpAfter51Sends()
    {
        server->setFault(ServerFault::NoReply);
        QCOMPARE(form->session().link().readRetryCount(), 0);
        form->Button12Click();
        for (std::size_t sent = 1; messages.isEmpty(); ++sent) {
            QVERIFY(sent <= 51);
            settle(sent);
            watchdog->tick();
        }
        QCOMPARE(server->requestCount(), std::size_t(51));
        QCOMPARE(messages, QStringList{QStringLiteral("通信超时")});
        QCOMPARE(form->gauge(), 0);
        QCOMPARE(form->session().link().readRetryCount(), 0);
    }

    // A parameter file the drive's class accepts: its factory set with two gains changed.
    ParameterImage fileSet(const QString &path)
    {
        const DriveModel::Words file = DriveModel::defaults();
        ParameterImage loaded;
        for (int i = 0; i < ImageWords; ++i)
            loaded.setWord(quint16(RegFirst + i), file[std::size_t(i)]);
        loaded.setWord(RegCurrentGain, 4321);
        loaded.setWord(RegSpeedIntegral, 77);
        [&] { QCOMPARE(writeParameterFile(loaded, path), QString()); }();
        return loaded;
    }

    // The monitor on a real line stops after ten faulty polls in a row, without a box,
    // and names what it saw last.
    void monitorStopsWithTheFaultsReason_data()
    {
        QTest::addColumn<ServerFault>("fault");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("timesOut"); // the poll ends at its timeout, not at the reply
        QTest::newRow("silence") << ServerFault::NoReply << QStringLiteral("监视已停止：驱动器无应答") << true;
        QTest::newRow("refusal") << ServerFault::Exception << QStringLiteral("监视已停止：驱动器拒绝了请求（异常码 04）")
                                 << false;
        QTest::newRow("bad CRC") << ServerFault::BadCrc << QStringLiteral("监视已停止：接收校验错") << true;
        QTest::newRow("another slave") << ServerFault::WrongSlave << QStringLiteral("监视已停止：应答来自其他站号")
                                       << true;
    }
    void monitorStopsWithTheFaultsReason()
    {
        QFETCH(ServerFault, fault);
        QFETCH(QString, reason);
        QFETCH(bool, timesOut);
        readTheDrive();
        LiveMonitor &monitor = form->session().monitor();
        QString stopped = QStringLiteral("(still running)");
        connect(&monitor, &LiveMonitor::stopped, this, [&stopped](const QString &why) { stopped = why; });
        server->setFault(fault);
        QVERIFY(form->session().startMonitor(0));
        for (int poll = 0; poll < 40 && monitor.isRunning(); ++poll) {
            const std::size_t sent = server->requestCount();
            QTRY_VERIFY_WITH_TIMEOUT(server->requestCount() > sent || !monitor.isRunning(), 5000);
            QTest::qWait(30); // whatever the drive sends back has arrived
            if (timesOut)
                watchdog->tick(); // and the poll's time is up
        }
        QCOMPARE(stopped, reason);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('|'))));
    }

    // A drive that falls silent in the middle of a download: one box that says how far
    // it got, the gauge at 0, nothing more sent; the drive holds the rows it echoed.
    void silentDriveStopsTheDownload()
    {
        const QString path = dir.filePath(QStringLiteral("set.esp"));
        const ParameterImage loaded = fileSet(path);
        readTheDrive();
        server->setReplyDelay(20);
        prompts.chooseOpen = [path] { return path; };
        form->Button11Click();
        QTRY_VERIFY_WITH_TIMEOUT(server->requestCount() >= 8, 5000);
        server->setFault(ServerFault::NoReply);
        const std::size_t served = server->requestCount();
        settle(served + 1);
        watchdog->tick(); // one period without a reply
        const int written = form->session().download().DownloadPosition() - 1;
        QCOMPARE(messages, QStringList{QStringLiteral("通信超时\n下载中断：已写入 %1/35 项，驱动器参数不完整，请重新下载")
                                           .arg(written)});
        QCOMPARE(form->gauge(), 0);
        QTest::qWait(100);
        QCOMPARE(server->requestCount(), served + 1);
        QVERIFY(!watchdog->tick());
        QCOMPARE(model->word(RegCurrentGain), quint16(4321)); // row 1 went through
        for (int row = 1; row < written; ++row) {
            const quint16 reg = DownloadTable[std::size_t(row)].reg;
            QCOMPARE(model->word(reg), loaded.word(reg));
        }
    }

    // Replies that come in two halves, the first arming the watchdog: the first step
    // that times out ends the download with one box, and its late second half moves
    // nothing on.
    void splitRepliesGiveOneBox()
    {
        const QString path = dir.filePath(QStringLiteral("set.esp"));
        fileSet(path);
        readTheDrive();
        server->setFault(ServerFault::Split);
        prompts.chooseOpen = [path] { return path; };
        form->Button11Click();
        QTRY_VERIFY_WITH_TIMEOUT(watchdog->isArmed() && form->session().link().assemblerState()
                                                            != ModbusLink::AssemblerState::HuntAddress,
                                 5000);
        watchdog->tick();
        QTest::qWait(600); // the second half arrives
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages.first().startsWith(QStringLiteral("通信超时\n下载中断：已写入 0/35 项")));
        QCOMPARE(server->requestCount(), std::size_t(1));
        QVERIFY(!watchdog->tick());
    }

    // Terminal numbers that no single drive answers never reach the line.
    void broadcastAddressIsRefused_data()
    {
        QTest::addColumn<QString>("terminal");
        QTest::newRow("0") << QStringLiteral("0");
        QTest::newRow("256") << QStringLiteral("256");
        QTest::newRow("255") << QStringLiteral("255");
    }
    void broadcastAddressIsRefused()
    {
        QFETCH(QString, terminal);
        control<QLineEdit>("Edit1")->setText(terminal);
        form->Button12Click();
        form->Button17Click();
        QTest::qWait(100);
        QCOMPARE(messages, QStringList(2, QStringLiteral("终端号必须在1到247之间")));
        QCOMPARE(server->requestCount(), std::size_t(0));
    }

    // "保存后关闭" on a real line to a drive that has fallen silent: the save's timeout
    // says so and the window stays open with the change still unsaved.
    void saveAtCloseToASilentDrive()
    {
        readTheDrive();
        auto *vp = control<QLineEdit>("Vp");
        vp->setText(QStringLiteral("120"));
        QTest::keyClick(vp, Qt::Key_Return);
        settle(1);
        QVERIFY(form->session().eepromState().unsaved());
        server->clearRequests();
        server->setFault(ServerFault::NoReply);
        prompts.answer = [](const QString &, const QStringList &) { return 0; }; // 保存后关闭
        form->show();
        QVERIFY(!form->close());
        settle(1);
        watchdog->tick();
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 2, 5000);
        QCOMPARE(messages, (QStringList{QStringLiteral("通信超时"), QStringLiteral("保存EEPROM失败，参数尚未保存")}));
        QTest::qWait(100);
        QVERIFY(form->isVisible());
        QVERIFY(form->session().eepromState().unsaved());
        QCOMPARE(prompts.questions.size(), 1);
        QCOMPARE(server->requestCount(), std::size_t(1));
    }

    // Closing the port ends a watched read that got no answer: nothing of it later.
    void closingEndsAnUnansweredRead()
    {
        server->setFault(ServerFault::NoReply);
        form->Button12Click();
        settle(1);
        form->Button13Click(); // closed
        QVERIFY(!watchdog->tick());
        QVERIFY(messages.isEmpty());
        QCOMPARE(server->requestCount(), std::size_t(1));
    }

    // The drive's line goes away in the middle of a download: the window says so and
    // returns to the closed state; the image keeps the file's values, the drive keeps
    // the writes it acknowledged, and nothing more is sent.
    void peerVanishesDuringDownload()
    {
        const QString path = dir.filePath(QStringLiteral("set.esp"));
        const ParameterImage loaded = fileSet(path);

        readTheDrive(); // the drive's class decides the current limits of the file
        server->setReplyDelay(5);
        prompts.chooseOpen = [path] { return path; };
        form->Button11Click();
        QTRY_VERIFY_WITH_TIMEOUT(server->requestCount() >= 10, 5000);
        server->stop();

        QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 5000);
        QVERIFY(!form->portIsOpen());
        QCOMPARE(control<QPushButton>("Button13")->text(), QStringLiteral("打开串口"));
        QVERIFY(control<QComboBox>("ComboBox2")->isEnabled());
        QCOMPARE(form->session().image().words(), loaded.words());
        QVERIFY(form->session().download().DownloadPosition() < 35);
        QCOMPARE(model->word(RegCurrentGain), quint16(4321)); // row 1 went through
        QCOMPARE(messages.size(), 1);
    }

    // A save that cannot complete (here: the file-size limit, which root cannot
    // bypass) says so and leaves the file that was there as it was.
    void failedSaveKeepsTheOldFile()
    {
        const QString path = dir.filePath(QStringLiteral("old.esp"));
        ParameterImage old;
        old.setWord(RegCurrentGain, 0x1111);
        QCOMPARE(writeParameterFile(old, path), QString());

        readTheDrive(); // before any read there is no parameter set to save
        form->session().image().setWord(RegCurrentGain, 0x2222);
        prompts.chooseSave = [path] { return path; };
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        auto *previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 100;
        setrlimit(RLIMIT_FSIZE, &small);
        form->Button15Click();
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);

        QCOMPARE(messages.size(), 1);
        QVERIFY(messages.first().contains(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), old.toFileBytes());
    }
};

QTEST_MAIN(FaultsTest)
#include "tst_faults.moc"
