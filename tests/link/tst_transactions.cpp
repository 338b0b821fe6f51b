// The transaction slot: staged writes and the watched read with its retries. The
// watchdog's own rules are in the watchdog contract.
#include "LinkFixture.h"

#include <QtTest>

class TransactionsTest : public QObject {
    Q_OBJECT

private slots:
    void lateAcknowledgementCommitsTheLatestStage()
    {
        LinkFixture f;
        const QByteArray first = writeSingleFrame(1, 0x8001, 10);
        f.writes.writeStaged(0x8001, 10);
        f.writes.writeStaged(0x8002, 20);
        f.port.deliver(LinkFixture::ackOf(first)); // the first write's late echo
        QCOMPARE(f.image.word(0x8001), quint16(0));
        QCOMPARE(f.image.word(0x8002), quint16(20));
        f.image.setWord(0x8002, 0);
        f.port.deliver(LinkFixture::ackOf(writeSingleFrame(1, 0x8002, 20)));
        QCOMPARE(f.image.word(0x8002), quint16(20)); // committed again
    }

    // A word staged after a count replaces the acknowledgement, not the long stage:
    // the word's echo commits the word only.
    void stagesAreSeparate()
    {
        LinkFixture f;
        f.writes.writeStagedCount(0x8017, -200000);
        const QByteArray countAck = LinkFixture::ackOf(f.port.written.last());
        f.writes.writeStaged(0x8001, 7);
        f.port.deliver(LinkFixture::ackOf(f.port.written.last()));
        QCOMPARE(f.image.word(0x8001), quint16(7));
        QCOMPARE(f.image.count(0x8017), 0);
        f.writes.writeStagedCount(0x8017, -200000);
        f.port.deliver(countAck);
        QCOMPARE(f.image.word(0x8017), quint16(0xF2C0));
        QCOMPARE(f.image.word(0x8018), quint16(0xFFFC));
    }

    void writeTimedOutThenCompletedStillCommits()
    {
        LinkFixture f;
        f.writes.writeStaged(0x8008, 100);
        const QByteArray ack = LinkFixture::ackOf(f.port.written.last());
        f.port.deliver(ack.left(3));
        QVERIFY(f.watchdog.tick());
        QCOMPARE(f.window.messages, QStringList{QStringLiteral("通信超时")});
        f.port.deliver(ack.mid(3));
        QCOMPARE(f.image.word(0x8008), quint16(100));
    }

    // Writes are watched like reads: one that gets no reply at all is reported, with
    // the gauge at 0, and its value never reaches the image.
    void writeWithoutAnyReplyTimesOut_data()
    {
        QTest::addColumn<bool>("pair");
        QTest::newRow("06") << false;
        QTest::newRow("16") << true;
    }
    void writeWithoutAnyReplyTimesOut()
    {
        QFETCH(bool, pair);
        LinkFixture f;
        f.window.setGauge(100);
        if (pair)
            f.writes.writeStagedCount(0x8017, 3000);
        else
            f.writes.writeStaged(0x8008, 100);
        QVERIFY(f.link.transactionPending());
        QVERIFY(f.watchdog.tick());
        QCOMPARE(f.window.messages, QStringList{QStringLiteral("通信超时")});
        QCOMPARE(f.window.gauge(), 0);
        QVERIFY(!f.watchdog.isArmed());
        QVERIFY(!f.link.transactionPending());
        QCOMPARE(f.image.word(0x8008), quint16(0));
        QCOMPARE(f.image.count(0x8017), 0);
    }

    // A finished transaction leaves no timeout behind: a noise byte after the reply
    // arms the watchdog, and its tick does nothing.
    void strayByteAfterAReply_data()
    {
        QTest::addColumn<bool>("watchedRead");
        QTest::newRow("after an acknowledged write") << false;
        QTest::newRow("after a watched read") << true;
    }
    void strayByteAfterAReply()
    {
        QFETCH(bool, watchedRead);
        LinkFixture f;
        if (watchedRead) {
            f.link.watchedFullRead(50, f.link.GaugeFull);
            f.port.deliver(LinkFixture::fullReadReply(1, [](int i) { return quint16(i); }));
            QCOMPARE(f.window.gauge(), 100);
        } else {
            f.writes.writeStaged(0x8008, 100);
            f.port.deliver(LinkFixture::ackOf(f.port.written.last()));
        }
        QVERIFY(!f.link.transactionPending());
        QCOMPARE(f.link.timeoutName(), "DoNothing");
        f.port.deliver(QByteArray::fromHex("01"));
        QVERIFY(f.watchdog.tick());
        QVERIFY(f.window.messages.isEmpty());
        QCOMPARE(f.port.written.size(), 1); // no unrequested read
        QCOMPARE(f.window.gauge(), watchedRead ? 100 : 0);
    }

    // A drive that never answers a watched read gets it 51 - earlier timeouts times,
    // then "通信超时" with the gauge at 0 and the counter back at 0.
    void watchedReadRetries_data()
    {
        QTest::addColumn<int>("earlierTimeouts");
        QTest::addColumn<int>("sends");
        QTest::newRow("fresh counter") << 0 << 51;
        QTest::newRow("30 earlier timeouts") << 30 << 21;
    }
    void watchedReadRetries()
    {
        QFETCH(int, earlierTimeouts);
        QFETCH(int, sends);
        LinkFixture f;
        // Earlier timeouts: of a read that came back in the end.
        f.link.watchedFullRead(50, f.link.GaugeFull);
        for (int timeout = 0; timeout < earlierTimeouts; ++timeout)
            QVERIFY(f.watchdog.tick());
        f.port.deliver(LinkFixture::fullReadReply(1, [](int i) { return quint16(i); }));
        QCOMPARE(f.link.readRetryCount(), earlierTimeouts);
        f.port.written.clear();
        f.link.watchedFullRead(50, f.link.GaugeFull);
        int ticks = 0;
        while (f.watchdog.tick())
            QVERIFY(++ticks <= 60);
        QCOMPARE(f.port.written.size(), sends);
        for (const QByteArray &frame : f.port.written)
            QCOMPARE(frame, readHoldingFrame(1, 0x8000, 55));
        QCOMPARE(f.window.messages, QStringList{QStringLiteral("通信超时")});
        QCOMPARE(f.window.gauge(), 0);
        QCOMPARE(f.link.readRetryCount(), 0);
        QCOMPARE(f.watchdog.period(), 300);
    }

    // After a resend the reply runs DoNothing, not GaugeFull: the gauge stays at 50.
    void retriedReadSucceedsWithGaugeAt50()
    {
        LinkFixture f;
        f.link.watchedFullRead(50, f.link.GaugeFull);
        QVERIFY(f.watchdog.tick());
        f.port.deliver(LinkFixture::fullReadReply(1, [](int i) { return quint16(i); }));
        QCOMPARE(f.window.displays, 1);
        QCOMPARE(f.window.gauge(), 50);
        QCOMPARE(f.link.readRetryCount(), 1); // only giving up resets it
        QVERIFY(!f.watchdog.isArmed());
    }

    // Closing the port ends what was outstanding: nothing of it shows later.
    void abandonedReadShowsNothing()
    {
        LinkFixture f;
        f.link.watchedFullRead(50, f.link.GaugeFull);
        f.link.abandon();
        QVERIFY(!f.watchdog.isArmed());
        QVERIFY(!f.link.transactionPending());
        f.port.deliver(QByteArray::fromHex("01"));
        for (int period = 0; period < 3; ++period)
            f.watchdog.tick();
        QCOMPARE(f.port.written.size(), 1);
        QVERIFY(f.window.messages.isEmpty());
    }

    void staleWatchdogBeforeAnyRequestDoesNothing()
    {
        LinkFixture f;
        f.port.deliver(QByteArray::fromHex("01"));
        QVERIFY(f.watchdog.tick());
        QVERIFY(f.watchdog.tick()); // periodic: nothing disarmed it
        QVERIFY(f.window.messages.isEmpty());
        QVERIFY(f.port.written.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TransactionsTest)
#include "tst_transactions.moc"
