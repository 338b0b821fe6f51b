// Request frames, CRC and the frame log.
#include "LinkFixture.h"

#include <QtTest>

// Checks how requests to a drive become bytes: the CRC first, then whole frames, then what sending
// one does to the port, the log and the pending continuations. Qt Test runs the private slots by
// itself and calls a slot once for every row of the function named after it with _data, so the two
// names must stay paired. The CRC and frame tests call free functions and hold no state. The
// sender tests build a new LinkFixture per run or row, so a changed terminal number or pending
// request can't leak into the next one.
class FramesTest : public QObject {
    Q_OBJECT

private slots:
    void crcVectors_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("crc");
        QTest::newRow("empty") << QByteArray() << 0xFFFF;
        QTest::newRow("check value 123456789") << QByteArray("123456789") << 0x4B37;
        QTest::newRow("full read request") << QByteArray::fromHex("010380000037") << 0xDC2D;
    }
    void crcVectors()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, crc);
        QCOMPARE(ModbusCrc16(bytes), quint16(crc));
    }

    // One byte b from the initial CRC indexes table entry b XOR 0xFF; the result
    // shows both published tables' entries: high byte, and low byte XOR 0xFF.
    void crcTablesMatchPublishedOnes()
    {
        const quint8 low[] = {0x00, 0xC1, 0x81, 0x40, 0x01, 0xC0, 0x80, 0x41};
        const quint8 high[] = {0x00, 0xC0, 0xC1, 0x01, 0xC3, 0x03, 0x02, 0xC2};
        for (quint8 i = 0; i < 8; ++i) {
            const quint8 byte = 0xFF ^ i;
            // For i = 1 the byte is 0xFE and the table index 1: the shifted initial CRC 0x00FF XOR
            // entry 0xC0C1 gives 0xC03E, which is 0xC0 in the high byte and 0xC1 ^ 0xFF = 0x3E in
            // the low one.
            QCOMPARE(ModbusCrc16(&byte, 1), quint16(high[i] << 8 | (low[i] ^ 0xFF)));
        }
    }

    void frames_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("expected");
        const quint16 speed[2] = {0x0BB8, 0x0000}; // 3000 as a 32-bit value, low word first
        // The CRC travels low byte first, so 0xDC2D ends the frame as 2D DC. fromHex skips the
        // spaces.
        QTest::newRow("full read") << readHoldingFrame(1, 0x8000, 55) << QByteArray::fromHex("010380000037 2DDC");
        QTest::newRow("one-register read") << readHoldingFrame(1, 0x802C, 1) << QByteArray::fromHex("0103802C00016C03");
        QTest::newRow("write 100 to 0x8008") << writeSingleFrame(1, 0x8008, 100) << QByteArray::fromHex("0106800800642023");
        QTest::newRow("write 3000 as two registers") << writeMultipleFrame(1, 0x8017, speed, 2)
                                                     << QByteArray::fromHex("01108017000204 0BB8 0000 5082");
        QTest::newRow("save to EEPROM") << writeSingleFrame(1, 0x8000, 17) << QByteArray::fromHex("0106800000116006");
        QTest::newRow("restore defaults") << writeSingleFrame(1, 0x8000, 18) << QByteArray::fromHex("0106800000122007");
        QTest::newRow("software disable") << writeSingleFrame(1, 0x8010, 64) << QByteArray::fromHex("010680100040A03F");
        QTest::newRow("software enable") << writeSingleFrame(1, 0x8010, 0) << QByteArray::fromHex("010680100000A1CF");
        // A count of zero still gives a complete frame with quantity 0 and byte count 0, and the
        // null pointer must not be read.
        QTest::newRow("no registers") << writeMultipleFrame(1, 0x8000, nullptr, 0)
                                      << (LinkFixture::reply(QByteArray::fromHex("01108000000000")));
    }
    void frames()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, expected);
        QCOMPARE(frame.toHex(' '), expected.toHex(' '));
        // Running the CRC on over its own two bytes, low byte first, cancels it to 0; swapped CRC
        // bytes would generally leave a remainder.
        QCOMPARE(ModbusCrc16(frame), quint16(0));
    }

    // The table-driven CRC equals the bitwise one, over a byte array of any length
    // (no silent cut at 32767 bytes).
    void crcOverLongArrays()
    {
        // Independent reference without a table: one shift per bit, with the reflected polynomial
        // 0xA001 applied when a 1 drops out.
        auto bitwise = [](const QByteArray &bytes) {
            quint16 crc = 0xFFFF;
            for (char c : bytes) {
                crc ^= quint8(c);
                for (int bit = 0; bit < 8; ++bit)
                    crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
            }
            return crc;
        };
        // 32767 is the largest signed 16-bit length, 32768 the first beyond it, and 70000 also
        // exceeds the unsigned 16-bit range, where a cut length would be 4464.
        for (const int size : {32767, 32768, 70000}) {
            QByteArray bytes(size, Qt::Uninitialized);
            for (int i = 0; i < size; ++i)
                bytes[i] = char(i * 31 + 7);
            QCOMPARE(ModbusCrc16(bytes), bitwise(bytes));
        }
    }

    void writeMultipleRefusesMoreThan46Registers()
    {
        const quint16 words[47] = {};
        // 7 header bytes, 46 * 2 data bytes and 2 CRC bytes make 101. The array has 47 words so
        // that the refused call still names a valid range.
        QCOMPARE(writeMultipleFrame(1, 0x8000, words, 46).size(), 101);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, writeMultipleFrame(1, 0x8000, words, 47));
    }

    // Requests go to terminal numbers 1..247 only: 0 is the broadcast address (every
    // drive on the bus applies it, none answers), 248..255 are reserved; numbers that
    // once wrapped into that range (256 gave 0) are refused too, and nothing is sent.
    void slaveAddressFromTerminalNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("address"); // 0: refused
        QTest::addColumn<QString>("message");
        const QString range = QStringLiteral("终端号必须在1到247之间");
        QTest::newRow("1") << "1" << 1 << QString();
        QTest::newRow("247") << "247" << 247 << QString();
        QTest::newRow(" 17 ") << " 17 " << 17 << QString();
        QTest::newRow("0") << "0" << 0 << range;
        QTest::newRow("248") << "248" << 0 << range;
        QTest::newRow("255") << "255" << 0 << range;
        QTest::newRow("256") << "256" << 0 << range;
        QTest::newRow("-1") << "-1" << 0 << range;
        QTest::newRow("abc") << "abc" << 0 << QStringLiteral("终端号 'abc' 不是有效的整数");
    }
    void slaveAddressFromTerminalNumber()
    {
        QFETCH(QString, text);
        QFETCH(int, address);
        QFETCH(QString, message);
        LinkFixture f;
        f.link.setTerminalNumber(text);
        // Setting the text raises nothing here; the write converts it, so a refusal surfaces
        // inside guarded and ends up as a window message.
        f.guarded([&] { f.link.writeRegister(0x8008, 0xFFFF); });
        if (address == 0) {
            QCOMPARE(f.window.messages, QStringList{message});
            QVERIFY(f.port.written.isEmpty());
            QVERIFY(f.window.log.isEmpty());
            QCOMPARE(f.link.slaveAddress(), quint8(1)); // kept
        } else {
            QVERIFY(f.window.messages.isEmpty());
            QCOMPARE(f.link.slaveAddress(), quint8(address));
            QCOMPARE(f.port.written.last(), writeSingleFrame(quint8(address), 0x8008, 0xFFFF));
        }
    }

    void sendersInstallTheirContinuationsAfterWriting()
    {
        LinkFixture f;
        f.link.watchedFullRead(50, f.link.GaugeFull);
        f.port.open = false; // a closed port changes nothing of the sender's other steps
        f.link.ModbusReadMulReg(0x8000, 55, f.link.DoNothing, f.link.CommTimeout);
        // Only the first read reached the port. The second, sent while it was closed, still
        // replaced GaugeFull with DoNothing and still got its log line.
        QCOMPARE(f.port.written.size(), 1);
        QCOMPARE(f.link.ackName(), "DoNothing");
        QCOMPARE(f.link.timeoutName(), "CommTimeout");
        QCOMPARE(f.window.log, (QStringList{QStringLiteral("01 03 80 00 00 37 2D DC "),
                                            QStringLiteral("01 03 80 00 00 37 2D DC ")}));
    }

    void terminalNumberNotAnIntegerStopsTheSender()
    {
        LinkFixture f;
        f.writes.writeStaged(0x8001, 5);
        f.link.setTerminalNumber(QStringLiteral("1x"));
        bool later = false;
        f.guarded([&] {
            f.writes.writeStaged(0x8001, 7);
            later = true; // a later step of the handler: must not run
        });
        QVERIFY(!later);
        QCOMPARE(f.window.messages, QStringList{QStringLiteral("终端号 '1x' 不是有效的整数")});
        QCOMPARE(f.port.written.size(), 1);
        QCOMPARE(f.window.log.size(), 1);
        // The refused write stopped before installing anything, so the continuation of the first
        // write is still the pending one.
        QCOMPARE(f.link.ackName(), "CommitWord");
        QCOMPARE(f.link.timeoutName(), "CommTimeout");
        QCOMPARE(f.link.slaveAddress(), quint8(1));
        f.port.deliver(LinkFixture::ackOf(f.port.written.last()));
        // The late acknowledgement commits 5, not 7: the refused write must not have replaced the
        // value staged by the first.
        QCOMPARE(f.image.word(0x8001), quint16(5));
    }

    void writeMultipleContinuesTheLastLogLine()
    {
        LinkFixture f;
        f.link.writeRegister(0x8008, 100);
        f.writes.writeStagedCount(0x8017, 3000);
        f.link.writeRegister(0x8008, 100);
        // The function 16 frame is appended to the line of the 06 frame before it, while the next
        // 06 opens a new line, so three writes leave two entries.
        QCOMPARE(f.window.log, (QStringList{
                                   QStringLiteral("01 06 80 08 00 64 20 23 01 10 80 17 00 02 04 0B B8 00 00 50 82 "),
                                   QStringLiteral("01 06 80 08 00 64 20 23 "),
                               }));
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(FramesTest)
#include "tst_frames.moc"
