// Slow lines: the simulated drive answers at the pace of a real line at 1200, 2400
// and 4800 baud, and the window's own port, timer watchdog and event loop must take
// each reply for what it is, not for a silent drive.
#include "DriveOnPty.h"
#include "commands/Download.h"
#include "commands/ParameterFile.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

class LineRateTest : public QObject, DriveOnPty {
    Q_OBJECT

    // Waits for the gauge, the drive or a message, long enough for a 1200-baud line.
    static constexpr int SlowLineMs = 30000;

    bool startAt(int rate)
    {
        ServerOptions options;
        options.lineRate = rate;
        baud = QString::number(rate);
        if (!start(options))
            return false;
        QTest::qWait(100);
        server->clearRequests();
        return true;
    }

private slots:
    void rates_data()
    {
        QTest::addColumn<int>("rate");
        QTest::newRow("1200") << 1200;
        QTest::newRow("2400") << 2400;
        QTest::newRow("4800") << 4800;
    }

    void cleanup() { stop(); }

    // One click: one request on the line, and the gauge at 100.
    void watchedReadCompletes_data() { rates_data(); }
    void watchedReadCompletes()
    {
        QFETCH(int, rate);
        QVERIFY(startAt(rate));
        form->Button12Click();
        QTRY_COMPARE_WITH_TIMEOUT(form->gauge(), 100, SlowLineMs);
        QTest::qWait(200);
        QCOMPARE(server->requestCount(), std::size_t(1));
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(u'|')));
    }

    // The 37 requests of a download, none of them twice, and no timeout.
    void downloadCompletes_data() { rates_data(); }
    void downloadCompletes()
    {
        QFETCH(int, rate);
        QVERIFY(startAt(rate));
        form->Button12Click();
        QTRY_COMPARE_WITH_TIMEOUT(form->gauge(), 100, SlowLineMs);
        ParameterImage set = session().image();
        set.setWord(RegSpeedGain, 432);
        const QString path = dir.filePath(QStringLiteral("set.esp"));
        QCOMPARE(writeParameterFile(set, path), QString());
        server->clearRequests();
        prompts.chooseOpen = [path] { return path; };
        form->Button11Click();
        QTRY_COMPARE_WITH_TIMEOUT(server->requestCount(), std::size_t(DownloadRows + 2), 4 * SlowLineMs);
        QTRY_COMPARE_WITH_TIMEOUT(form->gauge(), 100, SlowLineMs);
        QTRY_VERIFY_WITH_TIMEOUT(!session().link().transactionPending(), SlowLineMs);
        QCOMPARE(server->requestCount(), std::size_t(DownloadRows + 2));
        QCOMPARE(model->word(RegSpeedGain), quint16(432));
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(u'|')));
    }

    // An edit is acknowledged and committed without "通信超时".
    void editIsAcknowledged_data() { rates_data(); }
    void editIsAcknowledged()
    {
        QFETCH(int, rate);
        QVERIFY(startAt(rate));
        form->Button12Click();
        QTRY_COMPARE_WITH_TIMEOUT(form->gauge(), 100, SlowLineMs);
        control<QLineEdit>("MaxVelLit")->setText(QStringLiteral("2500"));
        QTest::keyClick(control<QLineEdit>("MaxVelLit"), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(session().image().count(RegSpeedLimit), 166667, SlowLineMs);
        QTest::qWait(500);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(u'|')));
        QCOMPARE(driveCount(RegSpeedLimit), 166667);
    }
};

QTEST_MAIN(LineRateTest)
#include "tst_linerate.moc"
