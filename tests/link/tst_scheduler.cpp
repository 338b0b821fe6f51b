// The one owner of the line: user requests and background polls submitted in every
// order, answered, timed out, refused or cut off by a closing port. Each row is a
// script; the drive answers the oldest frame it has not answered yet.
#include "LinkFixture.h"

#include <QtTest>
#include <deque>

namespace {

// The requests of the scripts: two user writes, two polls of different lengths.
// "P1+" is P1 whose reply submits P2, as a sample of two blocks does.
struct Script {
    LinkFixture f;
    QStringList sent; // labels, in the order their frames went out
    QStringList ends; // "label:how", in the order their requesters heard
    std::deque<QString> unanswered;
    QHash<QByteArray, QString> labelOf;
    bool sharedTheLine = false;

    Script()
    {
        labelOf[writeSingleFrame(1, 0x8008, 11)] = QStringLiteral("U1");
        labelOf[writeSingleFrame(1, 0x8009, 22)] = QStringLiteral("U2");
        labelOf[readHoldingFrame(1, 0x8006, 11)] = QStringLiteral("P1");
        labelOf[readHoldingFrame(1, 0x8027, 8)] = QStringLiteral("P2");
    }

    Request user(const QString &label)
    {
        Request write;
        write.function = FnWriteSingle;
        write.address = label == QLatin1String("U1") ? 0x8008 : 0x8009;
        write.count = 1;
        write.values = {quint16(label == QLatin1String("U1") ? 11 : 22)};
        write.takesOver = true; // as the window's senders make them
        write.onReply = [this, label](const Reply &) { ends << label + QStringLiteral(":reply"); };
        write.onTimeout = {"Recorded", [this, label] {
                               ends << label + QStringLiteral(":timeout");
                               f.link.CommTimeout.run();
                           }};
        write.onDropped = [this, label] { ends << label + QStringLiteral(":dropped"); };
        return write;
    }

    Request poll(const QString &label, bool thenP2)
    {
        Request read;
        read.lane = Lane::Background;
        read.address = label == QLatin1String("P1") ? 0x8006 : 0x8027;
        read.count = label == QLatin1String("P1") ? 11 : 8;
        read.onReply = [this, label, thenP2](const Reply &reply) {
            ends << label + QStringLiteral(":reply");
            QCOMPARE(reply.registerCount(), label == QLatin1String("P1") ? 11 : 8);
            if (thenP2)
                f.link.submit(poll(QStringLiteral("P2"), false));
        };
        read.onFailure = [this, label](const LinkFailure &failure) {
            ends << label + (failure.kind == LinkFailure::Kind::Refused ? QStringLiteral(":refused") : QStringLiteral(":missed"));
        };
        read.onDropped = [this, label] { ends << label + QStringLiteral(":dropped"); };
        return read;
    }

    void collectSent()
    {
        while (sent.size() < f.port.written.size()) {
            const QByteArray frame = f.port.written.at(sent.size());
            const QString label = labelOf.value(frame, QStringLiteral("?"));
            // A poll goes only on a quiet line: nothing answered-to-be may be left.
            if (label.startsWith(QLatin1Char('P')) && !unanswered.empty())
                sharedTheLine = true;
            sent << label;
            unanswered.push_back(label);
        }
    }

    // The drive answers the oldest frame it has not answered yet: in full, with a
    // refusal, or with its CRC spoilt on the line.
    void reply(bool refuse = false, bool garble = false)
    {
        collectSent();
        QVERIFY(!unanswered.empty());
        const QString label = unanswered.front();
        unanswered.pop_front();
        const QByteArray frame = f.port.written.at(sent.indexOf(label));
        if (refuse) {
            QByteArray refusal = QByteArray::fromHex("01");
            refusal.append(char(quint8(frame[1]) | FnExceptionBit));
            refusal.append(char(0x02));
            f.port.deliver(LinkFixture::reply(refusal));
        } else if (label.startsWith(QLatin1Char('U'))) {
            QByteArray echo = LinkFixture::ackOf(frame);
            if (garble)
                echo[echo.size() - 1] = char(echo.back() ^ 0x5A);
            f.port.deliver(echo);
        } else {
            const int count = quint8(frame[5]);
            QByteArray body = QByteArray::fromHex("0103");
            body.append(char(2 * count));
            body.append(QByteArray(2 * count, '\0'));
            f.port.deliver(LinkFixture::reply(body));
        }
        collectSent();
    }

    void run(const QStringList &steps)
    {
        for (const QString &step : steps) {
            if (step == QLatin1String("U1") || step == QLatin1String("U2"))
                f.link.submit(user(step));
            else if (step.startsWith(QLatin1Char('P')))
                f.link.submit(poll(step.left(2), step.endsWith(QLatin1Char('+'))));
            else if (step == QLatin1String("reply"))
                reply();
            else if (step == QLatin1String("refuse"))
                reply(true);
            else if (step == QLatin1String("garble"))
                reply(false, true);
            else if (step == QLatin1String("tick")) { // the oldest frame is lost on the line
                collectSent();
                if (!unanswered.empty())
                    unanswered.pop_front();
                f.watchdog.tick();
            } else if (step == QLatin1String("stall")) { // the oldest frame's reply comes late
                collectSent();
                f.watchdog.tick();
            } else if (step == QLatin1String("close"))
                f.link.abandon();
            collectSent();
        }
    }
};

} // namespace

class SchedulerTest : public QObject {
    Q_OBJECT

private slots:
    void scripts_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("ends");
        QTest::addColumn<QStringList>("messages");
        const QStringList none;
        const QStringList timeout{QStringLiteral("通信超时")};
        const auto l = [](const char *text) { return QString::fromLatin1(text).split(QLatin1Char(' ')); };

        QTest::newRow("user request while a poll is out waits for its reply")
            << l("P1 U1 reply reply") << l("P1 U1") << l("P1:reply U1:reply") << none;
        // The later one goes at once and takes the acknowledgement over: the first
        // echo runs the second's acknowledgement, and its own echo runs it again.
        QTest::newRow("two user requests back to back")
            << l("U1 U2 reply reply") << l("U1 U2") << l("U2:reply U2:reply") << none;
        QTest::newRow("a poll that times out while a user request waits")
            << l("P1 U1 tick reply") << l("P1 U1") << l("P1:missed U1:reply") << none;
        QTest::newRow("a refused poll lets the waiting user request go")
            << l("P1 U1 refuse reply") << l("P1 U1") << l("P1:refused U1:reply") << none;
        QTest::newRow("a poll waits for the user request's reply")
            << l("U1 P1 reply reply") << l("U1 P1") << l("U1:reply P1:reply") << none;
        QTest::newRow("a poll waits for the user request's timeout")
            << l("U1 P1 tick reply") << l("U1 P1") << l("U1:timeout P1:reply") << timeout;
        QTest::newRow("user requests go ahead of a waiting poll")
            << l("U1 P1 U2 reply reply reply") << l("U1 U2 P1") << l("U2:reply U2:reply P1:reply") << none;
        QTest::newRow("a sample's next block waits behind the user")
            << l("P1+ U1 reply reply reply") << l("P1 U1 P2") << l("P1:reply U1:reply P2:reply") << none;
        QTest::newRow("a poll's refusal after its timeout tells nobody")
            << l("P1 stall refuse") << l("P1") << l("P1:missed") << none;
        QTest::newRow("a user request's refusal after its timeout is still shown")
            << l("U1 stall refuse") << l("U1") << l("U1:timeout") << QStringList{QStringLiteral("通信超时"), QStringLiteral("驱动器拒绝了请求：非法数据地址 (异常码 02)")};
        QTest::newRow("a garbled echo ends the user request and lets the poll go")
            << l("U1 P1 garble reply") << l("U1 P1") << l("P1:reply") << QStringList{QStringLiteral("返回帧格式错误!")};
        QTest::newRow("port closed with requests queued")
            << l("P1 U1 U2 P2 close tick") << l("P1") << l("P1:dropped U1:dropped U2:dropped P2:dropped") << none;
        QTest::newRow("port closed with a user request out")
            << l("U1 P1 close tick") << l("U1") << l("U1:dropped P1:dropped") << none;
    }
    void scripts()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, ends);
        QFETCH(QStringList, messages);
        Script script;
        script.run(steps);
        QCOMPARE(script.sent, sent);
        QCOMPARE(script.ends, ends);
        QCOMPARE(script.f.window.messages, messages);
        QVERIFY(!script.sharedTheLine);
        // Nothing is left over: no request waits, none is out, no watchdog runs.
        QVERIFY(script.f.link.lineIdle());
        QVERIFY(!script.f.watchdog.isArmed());
    }

    // An acknowledgement that starts a poll and sends its chain's next request: the
    // line is still the acknowledged request's while it runs, so the chain goes first
    // and the poll once the line is quiet.
    void acknowledgementKeepsTheLineForItsChain()
    {
        Script script;
        Request first = script.user(QStringLiteral("U1"));
        first.onReply = [&script](const Reply &) {
            script.ends << QStringLiteral("U1:reply");
            script.f.link.submit(script.poll(QStringLiteral("P1"), false));
            script.f.link.submit(script.user(QStringLiteral("U2")));
        };
        script.f.link.submit(std::move(first));
        script.run({QStringLiteral("reply"), QStringLiteral("reply"), QStringLiteral("reply")});
        QCOMPARE(script.sent, (QStringList{QStringLiteral("U1"), QStringLiteral("U2"), QStringLiteral("P1")}));
        QCOMPARE(script.ends, (QStringList{QStringLiteral("U1:reply"), QStringLiteral("U2:reply"), QStringLiteral("P1:reply")}));
        QVERIFY(!script.sharedTheLine);
        QVERIFY(script.f.link.lineIdle());
        QVERIFY(!script.f.watchdog.isArmed());
    }

    // Polls are not frame-log lines; the user's requests are, exactly as before.
    void onlyUserRequestsAreLogged()
    {
        Script script;
        script.run({QStringLiteral("P1"), QStringLiteral("U1"), QStringLiteral("reply"), QStringLiteral("reply")});
        QCOMPARE(script.f.window.log, QStringList{frameLogText(writeSingleFrame(1, 0x8008, 11))});
    }

    // A background request keeps the address it was queued with; a user request
    // refused for its terminal number leaves the queue as it was.
    void terminalNumberWhileQueued()
    {
        Script script;
        script.run({QStringLiteral("U1"), QStringLiteral("P1")});
        script.f.link.setTerminalNumber(QStringLiteral("2x"));
        script.f.guarded([&] { script.f.link.submit(script.user(QStringLiteral("U2"))); });
        QCOMPARE(script.f.window.messages, QStringList{QStringLiteral("终端号 '2x' 不是有效的整数")});
        script.run({QStringLiteral("reply")});
        QCOMPARE(script.f.port.written.last(), readHoldingFrame(1, 0x8006, 11));
        QCOMPARE(script.ends, QStringList{QStringLiteral("U1:reply")});
    }
};

QTEST_GUILESS_MAIN(SchedulerTest)
#include "tst_scheduler.moc"
