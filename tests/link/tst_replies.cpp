// Reply assembly and checking: what a chunk of received bytes does to the image,
// the continuations and the window.
#include "LinkFixture.h"

#include <QtTest>

namespace {

quint16 sample(int i)
{
    return static_cast<quint16>(0x1100 + i * 7);
}

using State = ModbusLink::AssemblerState;

// The requests the near misses are made on.
enum NearMissRequest { Write06, Write16, ReadOne, ReadFull };

} // namespace

class RepliesTest : public QObject {
    Q_OBJECT

private slots:
    void fullReadSplitAtEveryBoundaryEqualsOneChunk()
    {
        const QByteArray reply = LinkFixture::fullReadReply(1, sample);
        QCOMPARE(reply.size(), 115);
        for (int cut = 0; cut <= reply.size(); ++cut) {
            LinkFixture f;
            f.link.ModbusReadMulReg(0x8000, 55, f.link.GaugeFull, f.link.CommTimeout);
            f.port.deliver(reply.left(cut));
            f.port.deliver(reply.mid(cut));
            QCOMPARE(f.window.displays, 1);
            QCOMPARE(f.window.gauge(), 100);
            for (int i = 0; i < 55; ++i)
                QCOMPARE(f.image.word(quint16(0x8000 + i)), sample(i));
        }
    }

    void acknowledgementSplitAtEveryBoundary()
    {
        const QByteArray request = writeSingleFrame(1, 0x8008, 321);
        for (int cut = 0; cut <= 8; ++cut) {
            LinkFixture f;
            f.writes.writeStaged(0x8008, 321);
            f.port.deliver(LinkFixture::ackOf(request).left(cut));
            f.port.deliver(LinkFixture::ackOf(request).mid(cut));
            QCOMPARE(f.image.word(0x8008), quint16(321));
            QCOMPARE(f.link.assemblerState(), State::HuntAddress);
        }
    }

    void fullReadLeavesWordsBeyond54()
    {
        LinkFixture f;
        f.image.setWord(0x8037, 0xBEEF);
        f.port.deliver(LinkFixture::fullReadReply(1, [](int) { return quint16(0xAAAA); }));
        QCOMPARE(f.image.word(0x8036), quint16(0xAAAA));
        QCOMPARE(f.image.word(0x8037), quint16(0xBEEF));
    }

    // A full read and a write back to back, both replies in one chunk: the write took
    // the read's acknowledgement over, so the read's reply runs it, and the echo runs
    // it again (it does not uninstall itself, as CommitWord does not).
    void twoFramesInOneChunkDispatchInOrder()
    {
        LinkFixture f;
        QStringList order;
        f.window.onDisplay = [&] { order << QStringLiteral("display"); };
        f.link.ModbusReadMulReg(0x8000, 55, f.link.DoNothing, f.link.CommTimeout);
        f.link.ModbusSetSigReg(0x8001, 1, {"probe", [&] { order << QStringLiteral("ack"); }}, f.link.CommTimeout);
        f.port.deliver(LinkFixture::fullReadReply(1, sample) + LinkFixture::ackOf(writeSingleFrame(1, 0x8001, 1)));
        QCOMPARE(order, (QStringList{QStringLiteral("display"), QStringLiteral("ack"), QStringLiteral("ack")}));
    }

    void oneRegisterReplyLeavesValueInReplyBuffer()
    {
        LinkFixture f;
        quint16 seen = 0;
        Request read;
        read.address = 0x802C;
        read.count = 1;
        read.onReply = [&](const Reply &reply) { seen = reply.registerAt(0); };
        read.onTimeout = f.link.CommTimeout;
        f.link.submit(read);
        f.port.deliver(LinkFixture::reply(QByteArray::fromHex("010302BEEF")));
        QCOMPARE(seen, quint16(0xBEEF));
        QCOMPARE(f.link.replyBuffer()[3], quint8(0xBE));
        QCOMPARE(f.link.replyBuffer()[4], quint8(0xEF));
        QCOMPARE(f.window.displays, 0);
    }

    // Stray bytes before a frame, and frames that are not ours, never run a continuation
    // and never disturb the frame after them.
    void strayBytes_data()
    {
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<int>("acks");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("noise") << QByteArray::fromHex("55AA0002") << 1 << QStringList();
        QTest::newRow("other slave's frame") << LinkFixture::ackOf(writeSingleFrame(2, 0x8001, 1)) << 1 << QStringList();
        QTest::newRow("address then unknown function") << QByteArray::fromHex("0105") << 1 << QStringList();
        QTest::newRow("garbled exception reply") << QByteArray::fromHex("0186020000") << 1 << QStringList();
        QTest::newRow("03 count above 250") << QByteArray::fromHex("0103FB") << 1 << QStringList();
        QTest::newRow("03 count neither 110 nor 2") << LinkFixture::reply(QByteArray::fromHex("0103040001 0002")) << 1
                                                    << QStringList();
        // A stray address byte followed by a function code takes the real reply as its own.
        QTest::newRow("address and 06") << QByteArray::fromHex("0106") << 0 << QStringList{QStringLiteral("返回帧格式错误!")};
    }
    void strayBytes()
    {
        QFETCH(QByteArray, prefix);
        QFETCH(int, acks);
        QFETCH(QStringList, messages);
        LinkFixture f;
        int ran = 0;
        f.link.ModbusSetSigReg(0x8001, 1, LinkFixture::probe(ran), f.link.CommTimeout);
        f.port.deliver(prefix + LinkFixture::ackOf(writeSingleFrame(1, 0x8001, 1)));
        QCOMPARE(ran, acks);
        QCOMPARE(f.window.messages, messages);
    }

    void wrongCrc_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("03 full read: silent") << LinkFixture::fullReadReply(1, sample) << QStringList();
        QTest::newRow("03 one register: silent") << LinkFixture::reply(QByteArray::fromHex("0103020001")) << QStringList();
        QTest::newRow("06") << LinkFixture::ackOf(writeSingleFrame(1, 0x8001, 5)) << QStringList{QStringLiteral("返回帧格式错误!")};
        const quint16 words[2] = {1, 2};
        QTest::newRow("16") << LinkFixture::ackOf(writeMultipleFrame(1, 0x8017, words, 2)) << QStringList{QStringLiteral("接收校验错")};
    }
    void wrongCrc()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QStringList, messages);
        LinkFixture f;
        f.image.setWord(0x8001, 9);
        int ran = 0;
        f.link.ModbusReadMulReg(0x8001, 1, LinkFixture::probe(ran), f.link.CommTimeout);
        frame[frame.size() - 1] = char(frame.back() ^ 0x01);
        f.port.deliver(frame);
        QCOMPARE(ran, 0);
        QCOMPARE(f.window.messages, messages);
        for (const Notice &notice : f.window.notices)
            QCOMPARE(notice.kind, Notice::Kind::BadFrame);
        QCOMPARE(f.window.displays, 0);
        QCOMPARE(f.image.word(0x8001), quint16(9));
        QCOMPARE(f.link.assemblerState(), State::HuntAddress);
        QCOMPARE(f.link.replyLength(), 0);
        QVERIFY(!f.watchdog.isArmed()); // a completed frame disarms it
        QVERIFY(!f.link.transactionPending());
    }

    // A drive that refuses a request says why: the standard meaning of its exception
    // code, at once, without an acknowledgement and without a timeout after it. A
    // garbled refusal is noise: the request's own timeout follows.
    void exceptionReply_data()
    {
        QTest::addColumn<int>("function"); // of the request refused
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message"); // empty: garbled, the timeout follows
        QTest::newRow("01") << 6 << LinkFixture::reply(QByteArray::fromHex("018601")) << QStringLiteral("驱动器拒绝了请求：非法功能码 (异常码 01)");
        QTest::newRow("02") << 6 << LinkFixture::reply(QByteArray::fromHex("018602")) << QStringLiteral("驱动器拒绝了请求：非法数据地址 (异常码 02)");
        QTest::newRow("03 to a 16") << 16 << LinkFixture::reply(QByteArray::fromHex("019003")) << QStringLiteral("驱动器拒绝了请求：非法数据值 (异常码 03)");
        QTest::newRow("04 to a 03") << 3 << LinkFixture::reply(QByteArray::fromHex("018304")) << QStringLiteral("驱动器拒绝了请求：从站设备故障 (异常码 04)");
        QTest::newRow("unknown 0B") << 6 << LinkFixture::reply(QByteArray::fromHex("01860B")) << QStringLiteral("驱动器拒绝了请求：未知异常 (异常码 0B)");
        QByteArray bad = LinkFixture::reply(QByteArray::fromHex("018602"));
        bad[4] = char(bad[4] ^ 0x40);
        QTest::newRow("bad CRC") << 6 << bad << QString();
    }
    void exceptionReply()
    {
        QFETCH(int, function);
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        LinkFixture f;
        int acks = 0;
        if (function == 3)
            f.link.ModbusReadMulReg(0x8001, 1, LinkFixture::probe(acks), f.link.CommTimeout);
        else if (function == 16)
            f.writes.writeStagedCount(0x8001, 5);
        else
            f.writes.writeStaged(0x8001, 5);
        f.window.setGauge(50);
        f.port.deliver(reply);
        QCOMPARE(f.link.assemblerState(), State::HuntAddress);
        if (message.isEmpty()) {
            QVERIFY(f.window.messages.isEmpty());
            QVERIFY(f.watchdog.tick());
            QCOMPARE(f.window.messages, QStringList{QStringLiteral("通信超时")});
            QCOMPARE(f.window.notices.first().kind, Notice::Kind::NoAnswer);
            QCOMPARE(f.window.gauge(), 0);
        } else {
            QCOMPARE(f.window.messages, QStringList{message});
            QCOMPARE(f.window.notices.first().kind, Notice::Kind::Exception);
            QCOMPARE(f.window.notices.first().code, int(quint8(reply[2])));
            QVERIFY(!f.watchdog.isArmed());
            QCOMPARE(f.window.gauge(), 50);
            // The reply of the refused request never runs, not even a late one.
            if (function == 3)
                f.port.deliver(LinkFixture::reply(QByteArray::fromHex("0103020005")));
            else
                f.port.deliver(LinkFixture::ackOf(f.port.written.last()));
        }
        QVERIFY(!f.link.transactionPending());
        QCOMPARE(f.image.word(0x8001), quint16(0));
        QCOMPARE(acks, 0);
    }

    // A reply that matches the request sent in every field but one answers nothing:
    // it is a stray, and runs, commits and ends nothing. The request waits on for its
    // own reply, which commits once; the same near miss after it still commits nothing.
    void nearMissIsStray_data()
    {
        QTest::addColumn<int>("request");
        QTest::addColumn<QByteArray>("nearMiss");
        const auto frame = [](const char *hex) { return LinkFixture::reply(QByteArray::fromHex(hex)); };
        const quint16 ones[54] = {};
        // 06 to 0x8008 of 100; 16 to 0x8017 of 2 registers; 03 of 0x8001 x 1; 03 of 0x8000 x 55.
        QTest::newRow("06: another slave") << int(Write06) << frame("020680080064");
        QTest::newRow("06: address") << int(Write06) << frame("010680090064");
        QTest::newRow("06: echoed value") << int(Write06) << frame("010680080065");
        QTest::newRow("06: function") << int(Write06) << frame("011080080064");
        QTest::newRow("06: exception function") << int(Write06) << frame("019002");
        QTest::newRow("16: address") << int(Write16) << frame("011080180002");
        QTest::newRow("16: echoed quantity") << int(Write16) << frame("011080170001");
        QTest::newRow("16: function") << int(Write16) << frame("010680170002");
        QTest::newRow("16: exception function") << int(Write16) << frame("018602");
        QTest::newRow("03 one register: count") << int(ReadOne) << frame("01030400050006");
        QTest::newRow("03 one register: function") << int(ReadOne) << frame("010680010005");
        QTest::newRow("03 one register: exception function") << int(ReadOne) << frame("018602");
        QTest::newRow("03 full read: count") << int(ReadFull) << LinkFixture::readReply(1, 54, [&](int i) { return ones[i]; });
        QTest::newRow("03 full read: exception function") << int(ReadFull) << frame("019002");
    }
    void nearMissIsStray()
    {
        QFETCH(int, request);
        QFETCH(QByteArray, nearMiss);
        LinkFixture f;
        int acks = 0;
        QByteArray own;
        switch (request) {
        case Write06:
            f.writes.writeStaged(0x8008, 100);
            own = LinkFixture::ackOf(f.port.written.last());
            break;
        case Write16:
            f.writes.writeStagedCount(0x8017, 3000);
            own = LinkFixture::ackOf(f.port.written.last());
            break;
        case ReadOne:
            f.link.ModbusReadMulReg(0x8001, 1, LinkFixture::probe(acks), f.link.CommTimeout);
            own = LinkFixture::reply(QByteArray::fromHex("0103020007"));
            break;
        case ReadFull:
            f.link.ModbusReadMulReg(0x8000, 55, LinkFixture::probe(acks), f.link.CommTimeout);
            own = LinkFixture::fullReadReply(1, sample);
            break;
        }
        const auto committed = [&] {
            return f.image.word(0x8008) != 0 || f.image.count(0x8017) != 0 || acks != 0 || f.window.displays != 0;
        };
        f.port.deliver(nearMiss);
        QVERIFY(!committed());
        QVERIFY(f.window.messages.isEmpty());
        QVERIFY(f.link.transactionPending());
        QVERIFY(f.watchdog.isArmed()); // its period runs on
        QCOMPARE(f.link.assemblerState(), State::HuntAddress);

        f.port.deliver(own);
        QVERIFY(committed());
        QVERIFY(!f.link.transactionPending());
        f.image = ParameterImage();
        acks = 0;
        f.window.displays = 0;
        f.port.deliver(nearMiss);
        QVERIFY(!committed());
        QVERIFY(f.window.messages.isEmpty());
        QCOMPARE(f.port.written.size(), 1);
    }

    // The box of a failed check runs a nested event loop; bytes that arrive in it
    // start a frame of their own instead of running on past the finished one.
    void bytesDuringMessageBoxStartANewFrame()
    {
        LinkFixture f;
        const QByteArray request = writeSingleFrame(1, 0x8001, 5);
        f.writes.writeStaged(0x8001, 5);
        QByteArray bad = LinkFixture::ackOf(request);
        bad[7] = char(bad[7] ^ 0xFF);
        bool nested = false;
        f.window.onMessage = [&](const QString &) {
            if (nested)
                return;
            nested = true;
            QCOMPARE(f.link.replyLength(), 0);
            f.port.deliver(LinkFixture::ackOf(request));
        };
        f.port.deliver(bad);
        QCOMPARE(f.window.messages.size(), 1);
        QCOMPARE(f.image.word(0x8001), quint16(5));
        QCOMPARE(f.link.assemblerState(), State::HuntAddress);
        QCOMPARE(f.link.replyLength(), 0);
    }

    // A continuation whose sender cannot convert the terminal number: the message
    // is shown and the frame still ends cleanly.
    void failingContinuationStillEndsTheFrame()
    {
        LinkFixture f;
        f.link.ModbusSetSigReg(0x8010, 0, f.link.Reread, f.link.CommTimeout);
        f.link.setTerminalNumber(QStringLiteral("x"));
        f.port.deliver(LinkFixture::ackOf(writeSingleFrame(1, 0x8010, 0)));
        QCOMPARE(f.window.messages, QStringList{QStringLiteral("终端号 'x' 不是有效的整数")});
        QCOMPARE(f.port.written.size(), 1);
        QCOMPARE(f.link.assemblerState(), State::HuntAddress);
        QCOMPARE(f.link.replyLength(), 0);
        f.link.setTerminalNumber(QStringLiteral("1"));
        f.port.deliver(LinkFixture::ackOf(writeSingleFrame(1, 0x8010, 0)));
        QCOMPARE(f.port.written.size(), 2); // Reread is still installed and works again
    }

    void chunkArmsWatchdogOnlyAtItsStart()
    {
        LinkFixture f;
        f.port.deliver(QByteArray::fromHex("01"));
        QVERIFY(f.watchdog.isArmed());
        // The rest of a frame plus the start of another: the frame disarms, the
        // trailing bytes of the same chunk do not re-arm.
        f.port.deliver(LinkFixture::ackOf(writeSingleFrame(1, 0x8001, 1)).mid(1) + QByteArray::fromHex("0106"));
        QVERIFY(!f.watchdog.isArmed());
        QCOMPARE(f.link.assemblerState(), State::ExpectCount);
    }
};

QTEST_GUILESS_MAIN(RepliesTest)
#include "tst_replies.moc"
