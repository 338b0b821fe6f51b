// The bus scan over the real serial path: the session's QSerialPort on a
// pseudo-terminal, drives 1, 2 and 5 served by the simulated bus at the pace of a real
// line, with turnarounds up to 10 ms. Every drive is found, with its type and revision,
// and nothing else is reported. (scripts/bench scan runs many such scans.)
#include "DriveModel.h"
#include "DriveServer.h"
#include "commands/BusScan.h"
#include "link/QtSerialPort.h"
#include "link/TimerWatchdog.h"
#include "session/DriveSession.h"

#include <QtTest>

class BusScanPtyTest : public QObject {
    Q_OBJECT

private slots:
    void findsEveryDrive_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("turnaroundMs");
        QTest::newRow("115200, at once") << 115200 << 0;
        QTest::newRow("115200, 4 ms") << 115200 << 4;
        QTest::newRow("19200, 3 ms") << 19200 << 3;
        QTest::newRow("9600, 10 ms") << 9600 << 10;
    }
    void findsEveryDrive()
    {
        QFETCH(int, baud);
        QFETCH(int, turnaroundMs);
        DriveModel one(QString(), 1), two(QString(), 2), five(QString(), 5);
        DriveServer bus(one);
        bus.addDrive(2, two);
        bus.addDrive(5, five);
        ServerOptions options;
        options.lineRate = baud;
        options.replyDelayMs = turnaroundMs;
        QVERIFY2(bus.start(options), qPrintable(bus.errorString()));
        DriveSession session(std::make_unique<QtSerialPort>(), std::make_unique<TimerWatchdog>());
        QStringList messages;
        connect(&session, &DriveSession::messageRequested, this, [&](const Notice &notice) { messages << notice.text; });
        session.openPort(bus.path(), QString::number(baud));
        QVERIFY(session.portIsOpen());

        BusScan scan(session.link());
        std::optional<ScanResult> result;
        scan.start(1, 7, {}, [&](const ScanResult &r) { result = r; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 30000);
        QVERIFY(result->complete);
        QList<int> found;
        for (const ScanHit &hit : result->drives) {
            found << hit.address;
            QVERIFY2(hit.detailRead, qPrintable(QString::number(hit.address)));
            QCOMPARE(hit.driveType, one.word(RegDriveType));
            QCOMPARE(hit.revision, one.word(RegRevision));
        }
        QCOMPARE(found, (QList<int>{1, 2, 5}));
        QCOMPARE(result->badCrc, QList<int>());
        QCOMPARE(result->otherAddress, QList<int>());
        QCOMPARE(result->refused, QList<int>());
        QCOMPARE(messages, QStringList());
        session.closePort();
        bus.stop();
    }
};

QTEST_GUILESS_MAIN(BusScanPtyTest)
#include "tst_busscan_pty.moc"
