// What the input-mode dialogs show and write, below the widgets: shown values,
// typed entries with their range checks, the segment source word, the signed key
// filter, and the chain of writes that waits for each acknowledgement.
#include "LinkFixture.h"
#include "modes/ModeEntries.h"
#include "modes/WriteChain.h"

#include <QtTest>

// Checks the functions that turn register words into dialog text, typed text into an EntryWrite,
// and a list of EntryWrites into frames on the port. Table-driven slots pair a _data method, which
// fills rows, with the slot that fetches them, and EntryWrite is declared as a metatype so that it
// can be a column. The value tests work on a bare ParameterImage. The chain tests use a
// LinkFixture, whose port records written frames and whose image changes only when an
// acknowledgement is delivered.
Q_DECLARE_METATYPE(EntryWrite)

namespace {

// The scale fixes the speed conversion: with k = 1000, 3000 rpm is 200000 counts, or 200 counts
// for every 3 rpm. The speed rows below are worked out for that scale, so a different one changes
// their expected values.
ParameterImage imageAtScale(quint16 k)
{
    ParameterImage image;
    image.setWord(RegSpeedScale, k);
    return image;
}

// A 32-bit count takes two registers, low word first: 200000 is 0x00030D40 and goes out as 0x0D40,
// then 0x0003.
QByteArray countFrame(quint16 reg, quint16 low, quint16 high)
{
    const quint16 words[2] = {low, high};
    return writeMultipleFrame(1, reg, words, 2);
}

} // namespace

class ModeEntriesTest : public QObject {
    Q_OBJECT

private slots:
    void shownValues_data()
    {
        QTest::addColumn<quint16>("reg");
        QTest::addColumn<quint16>("low");
        QTest::addColumn<quint16>("high"); // next word, for speeds
        QTest::addColumn<QString>("shown");
        QTest::newRow("speed 3000") << RegInternalSpeed << quint16(0x0D40) << quint16(0x0003) << "3000";
        // The sign spans both words: 0xFFFCF2C0 is -200000 in two's complement, which shows as
        // -3000. Reading the low word alone would give a wrong speed.
        QTest::newRow("speed -3000") << RegSegmentSpeed0 << quint16(0xF2C0) << quint16(0xFFFC) << "-3000";
        QTest::newRow("current 2.50") << RegInternalTorque << quint16(250) << quint16(0) << "2.50";
        // Currents are signed hundredths in one word: 0xFF9C is -100, shown as -1.00 with two
        // decimals kept.
        QTest::newRow("current -1.00") << RegInternalTorque << quint16(0xFF9C) << quint16(0) << "-1.00";
        QTest::newRow("current 0.05") << RegAnalogFullTorque << quint16(5) << quint16(0) << "0.05";
        QTest::newRow("current sign bit") << RegPwmFullTorque << quint16(0x8000) << quint16(0) << "-327.68";
    }
    void shownValues()
    {
        QFETCH(quint16, reg);
        QFETCH(quint16, low);
        QFETCH(quint16, high);
        QFETCH(QString, shown);
        ParameterImage image = imageAtScale(1000);
        image.setWord(reg, low);
        image.setWord(static_cast<quint16>(reg + 1), high);
        // The kind of value follows from the register, so the current rows must use registers
        // below RegSegmentSpeed0; one at or above it would be read as a two-word speed.
        const bool speed = reg == RegInternalSpeed || reg >= RegSegmentSpeed0;
        QCOMPARE(speed ? shownSpeed(image, reg) : shownCurrent(image, reg), shown);
    }

    void zeroSpeedScaleAsksForARead()
    {
        QVERIFY_THROWS_EXCEPTION(ReportedError, requireSpeedScale(imageAtScale(0)));
        // Passes by returning: an exception leaving the slot would fail the test.
        requireSpeedScale(imageAtScale(1000));
    }

    void entries_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<EntryWrite>("expected");
        const quint16 pwm = RegPwmFullSpeed;
        QTest::newRow("speed 3000") << "speed" << "3000" << EntryWrite{EntryWrite::Count, pwm, 200000};
        QTest::newRow("speed -3000") << "speed" << "-3000" << EntryWrite{EntryWrite::Count, pwm, -200000};
        // The largest whole rpm that fits: 32212254 * 200 / 3 = 2147483600, just under the signed
        // 32-bit limit of 2147483647.
        QTest::newRow("speed top") << "speed" << "32212254" << EntryWrite{EntryWrite::Count, pwm, 2147483600};
        QTest::newRow("heartbeat top") << "heartbeat" << "65535" << EntryWrite{EntryWrite::Word, RegHeartbeat, 0xFFFF};
        QTest::newRow("heartbeat 0") << "heartbeat" << "0" << EntryWrite{EntryWrite::Word, RegHeartbeat, 0};
        QTest::newRow("current 2.5") << "current" << "2.5" << EntryWrite{EntryWrite::Word, RegInternalTorque, 250};
        QTest::newRow("current 12.34") << "current" << "12.34" << EntryWrite{EntryWrite::Word, RegInternalTorque, 1234};
        QTest::newRow("current 0.004") << "current" << "0.004" << EntryWrite{EntryWrite::Word, RegInternalTorque, 0};
        // 0.125 A is 12.5 hundredths, a tie that goes to the even 12; rounding half up would give
        // 13. Both 0.125 and 12.5 are exact in binary, so the tie is a real one.
        QTest::newRow("current 0.125 to even") << "current" << "0.125" << EntryWrite{EntryWrite::Word, RegInternalTorque, 12};
        QTest::newRow("current top") << "current" << "327.67" << EntryWrite{EntryWrite::Word, RegInternalTorque, 32767};
    }
    void entries()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(EntryWrite, expected);
        const ParameterImage image = imageAtScale(1000);
        // heartbeatEntry takes no register and has to supply RegHeartbeat itself, so the
        // comparison of reg below tests it; the other two are handed the expected register.
        const EntryWrite write = kind == QLatin1String("speed") ? speedEntry(image, expected.reg, text)
            : kind == QLatin1String("heartbeat")                 ? heartbeatEntry(text)
                                                                 : currentEntry(expected.reg, text);
        QCOMPARE(write.kind, expected.kind);
        QCOMPARE(write.reg, expected.reg);
        QCOMPARE(write.value, expected.value);
    }

    // Refused entries name the allowed range.
    void refusedEntries_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("range"); // empty: not a number at all
        // One rpm above the top gives about 2147483667 counts, past the signed 32-bit limit. The
        // message states the range in rpm, the unit typed, not in counts.
        QTest::newRow("speed past 32 bits") << "speed" << "32212255" << "-32212254 ~ 32212254";
        QTest::newRow("speed below 32 bits") << "speed" << "-32212255" << "-32212254 ~ 32212254";
        QTest::newRow("heartbeat 65536") << "heartbeat" << "65536" << "0 ~ 65535";
        QTest::newRow("heartbeat negative") << "heartbeat" << "-1" << "0 ~ 65535";
        // 327.68 would be 32768 hundredths, one more than a signed word holds, while -327.68 still
        // fits; hence the lopsided range.
        QTest::newRow("current 327.68") << "current" << "327.68" << "-327.68 ~ 327.67";
        QTest::newRow("current 700") << "current" << "700" << "-327.68 ~ 327.67";
        QTest::newRow("empty speed") << "speed" << "" << "";
        QTest::newRow("lone minus") << "speed" << "-" << "";
        QTest::newRow("minus inside") << "speed" << "30-00" << "";
        QTest::newRow("two points") << "current" << "1.2.3" << "";
        QTest::newRow("lone point") << "current" << "." << "";
    }
    void refusedEntries()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QString, range);
        const ParameterImage image = imageAtScale(1000);
        try {
            if (kind == QLatin1String("speed"))
                speedEntry(image, RegSegmentSpeed0, text);
            else if (kind == QLatin1String("heartbeat"))
                heartbeatEntry(text);
            else
                currentEntry(RegPwmFullTorque, text);
            // Without this line an entry that is wrongly accepted would leave the try block and
            // pass.
            QFAIL("accepted");
        } catch (const ERangeError &error) {
            QVERIFY2(!range.isEmpty(), "a conversion error was expected");
            QVERIFY2(error.message().contains(range), qPrintable(error.message()));
        } catch (const EConvertError &) {
            QVERIFY2(range.isEmpty(), "a range error was expected");
        }
    }

    void signedKeyFilter_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("passes");
        QTest::newRow("minus") << int('-') << true;
        QTest::newRow("digit 0") << int('0') << true;
        QTest::newRow("digit 9") << int('9') << true;
        QTest::newRow("backspace") << 8 << true;
        QTest::newRow("enter") << 13 << true;
        QTest::newRow("point") << int('.') << false;
        QTest::newRow("plus") << int('+') << false;
        QTest::newRow("space") << int(' ') << false;
        QTest::newRow("letter") << int('a') << false;
        // Ctrl+V arrives as control code 22. Backspace and Enter are control codes too, so the
        // filter can't simply let all of them through.
        QTest::newRow("ctrl+v") << 22 << false;
        // U+FF11 is a digit to Unicode, so a general digit test would accept it; only ASCII digits
        // may pass.
        QTest::newRow("full-width digit") << 0xFF11 << false;
    }
    void signedKeyFilter()
    {
        QFETCH(int, key);
        QFETCH(bool, passes);
        QCOMPARE(SignedKeyFilter(static_cast<char16_t>(key)), passes);
    }

    // Segment n owns bits 2n and 2n+1: item 0 stores 00, item 1 stores 01, and -1 leaves the word
    // alone. Row 2 with item 1 sets bit 4, so 0x0009 becomes 0x0019, and the other segments' bits
    // must survive.
    void segmentSourceWord_data()
    {
        QTest::addColumn<quint16>("word");
        QTest::addColumn<int>("segment");
        QTest::addColumn<int>("item");
        QTest::addColumn<quint16>("expected");
        QTest::newRow("analog in row 2") << quint16(0x0009) << 2 << 1 << quint16(0x0019);
        QTest::newRow("equal in row 0") << quint16(0x0009) << 0 << 0 << quint16(0x0008);
        QTest::newRow("typed text keeps") << quint16(0x0009) << 1 << -1 << quint16(0x0009);
        // Segment 1 holds 10 here. Both bits have to be replaced: setting only the low one would
        // leave 11, or 0x000C, instead of 0x0004.
        QTest::newRow("analog clears high bit") << quint16(0x0008) << 1 << 1 << quint16(0x0004);
        QTest::newRow("row 7 analog") << quint16(0xFFFF) << 7 << 1 << quint16(0x7FFF);
        QTest::newRow("row 7 equal") << quint16(0xFFFF) << 7 << 0 << quint16(0x3FFF);
    }
    void segmentSourceWord()
    {
        QFETCH(quint16, word);
        QFETCH(int, segment);
        QFETCH(int, item);
        QFETCH(quint16, expected);
        // The leading :: is needed because this slot has the same name and would hide the free
        // function.
        QCOMPARE(::segmentSourceWord(word, segment, item), expected);
    }

    void segmentSourceItems()
    {
        QList<int> items;
        // 0xC009 holds 01 in segment 0, 10 in segment 1, 11 in segment 7 and 00 between them. The
        // pairs 10 and 11 match neither item and give -1.
        for (int n = 0; n < SegmentCount; ++n)
            items << segmentSourceItem(0xC009, n);
        QCOMPARE(items, (QList<int>{1, -1, 0, 0, 0, 0, 0, -1}));
    }

    // Each write leaves only after the previous one's acknowledgement, which
    // commits that write's value first.
    void chainWaitsForEachAcknowledgement()
    {
        LinkFixture f;
        f.image.setWord(RegSpeedScale, 1000);
        WriteChain chain(f.writes);
        // Both entries are converted before the chain starts, so the speed scale has to be in the
        // image by now.
        chain.start({heartbeatEntry(QStringLiteral("500")), speedEntry(f.image, RegInternalSpeed, QStringLiteral("3000"))});
        QCOMPARE(f.port.written, (QList<QByteArray>{writeSingleFrame(1, RegHeartbeat, 500)}));
        QCOMPARE(f.image.word(RegHeartbeat), quint16(0));

        f.port.deliver(LinkFixture::ackOf(f.port.written.last()));
        QCOMPARE(f.image.word(RegHeartbeat), quint16(500));
        QCOMPARE(f.port.written.size(), 2);
        QCOMPARE(f.port.written.last(), countFrame(RegInternalSpeed, 0x0D40, 0x0003));
        // Sending alone commits nothing: the speed's frame is out, but its count stays 0 until its
        // own echo arrives.
        QCOMPARE(f.image.count(RegInternalSpeed), 0);

        f.port.deliver(LinkFixture::ackOf(f.port.written.last()));
        QCOMPARE(f.image.count(RegInternalSpeed), 200000);
        QCOMPARE(f.port.written.size(), 2);
        QCOMPARE(chain.pending(), std::size_t(0));
        f.port.deliver(LinkFixture::ackOf(f.port.written.last())); // a repeated echo sends nothing more
        QCOMPARE(f.port.written.size(), 2);
    }

    // Another write sent meanwhile owns the one transaction slot: its echo commits
    // its own value and the chain goes no further.
    void interveningWriteEndsTheChain()
    {
        LinkFixture f;
        f.image.setWord(RegSpeedScale, 1000);
        WriteChain chain(f.writes);
        chain.start({speedEntry(f.image, segmentSpeedRegister(0), QStringLiteral("1")),
                     speedEntry(f.image, segmentSpeedRegister(1), QStringLiteral("2"))});
        // Sent while the first speed is still unanswered. Item 1 for segment 3 sets bit 6 of an
        // empty source word, giving 0x0040.
        sendAndStage(f.writes, segmentSourceEntry(f.image, 3, 1));
        f.port.deliver(LinkFixture::ackOf(f.port.written.last()));
        QCOMPARE(f.image.word(RegSegmentSource), quint16(0x0040));
        QCOMPARE(f.image.count(segmentSpeedRegister(0)), 0);
        // The two frames are the first speed and the source word; the second speed was never sent.
        QCOMPARE(f.port.written.size(), 2);
    }

    void emptyChainSendsNothing()
    {
        LinkFixture f;
        WriteChain chain(f.writes);
        chain.start({});
        QVERIFY(f.port.ops.isEmpty());
    }
};

// The tests need no widgets, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(ModeEntriesTest)
#include "tst_modeentries.moc"
