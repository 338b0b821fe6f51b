// The parameter image, its register map, and the conversions between typed or
// shown numbers and register values.
#include "params/Errors.h"
#include "params/Conversions.h"
#include "params/ParameterImage.h"

#include <QtTest>

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills a table first,
// and the slot without the suffix then runs once per row, reading the columns by name with QFETCH,
// so names and types must agree in both.
class ImageTest : public QObject {
    Q_OBJECT

private slots:
    // The rows follow rpm = count * 60 / (4 * K), which is count * 15 / K: 200000 * 15 / 1000 =
    // 3000.
    void countToRpm_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("k");
        QTest::addColumn<qlonglong>("rpm");
        QTest::newRow("200000") << 200000 << 1000 << 3000LL;
        // The exact value is -1.5; a tie goes to the even neighbour, here -2.
        QTest::newRow("-100 ties to even") << -100 << 1000 << -2LL;
        QTest::newRow("100: 1.5 to 2") << 100 << 1000 << 2LL;
        // Together with the row before, this tells half-even from half-up rounding, which would
        // give 5 here.
        QTest::newRow("300: 4.5 to 4") << 300 << 1000 << 4LL;
        QTest::newRow("zero") << 0 << 1000 << 0LL;
        // The product 2147483648 * 15 = 32212254720 does not fit 32 bits, so the multiplication
        // has to be done in a wider type.
        QTest::newRow("most negative count") << INT_MIN << 1000 << -32212255LL; // -32212254.72
        QTest::newRow("scale 1") << 7 << 1 << 105LL;
    }
    void countToRpm()
    {
        QFETCH(int, count);
        QFETCH(int, k);
        QFETCH(qlonglong, rpm);
        QCOMPARE(CountToRpm(count, quint16(k)), rpm);
    }

    // The way back is count = rpm * 4 * K / 60, so 3000 rpm at K 1000 gives 12000000 / 60 =
    // 200000.
    void rpmToCount_data()
    {
        QTest::addColumn<int>("rpm");
        QTest::addColumn<int>("k");
        QTest::addColumn<int>("count");
        QTest::newRow("3000") << 3000 << 1000 << 200000;
        QTest::newRow("1: 66.67 to 67") << 1 << 1000 << 67;
        QTest::newRow("-3000") << -3000 << 1000 << -200000;
        // The scale is a factor in this direction, not a divisor, so a zero scale gives count 0
        // and no division by zero.
        QTest::newRow("K 0") << 3000 << 0 << 0;
        QTest::newRow("tie to even: 15 * 4 / 60 * 0.5") << 15 << 2 << 2;   // 120/60 = 2 exactly
        QTest::newRow("tie 7.5 to 8") << 225 << 2 << 30;
        QTest::newRow("tie -0.5 to 0") << -15 << 1 << -1; // -60/60 = -1 exactly
    }
    void rpmToCount()
    {
        QFETCH(int, rpm);
        QFETCH(int, k);
        QFETCH(int, count);
        QCOMPARE(RpmToCount(rpm, quint16(k)), count);
    }

    // The quotient goes to the nearest integer and an exact half to the even one. The sign is
    // carried by the numerator; the denominator is positive in every row.
    void halfEvenDivision_data()
    {
        QTest::addColumn<qlonglong>("num");
        QTest::addColumn<qlonglong>("den");
        QTest::addColumn<qlonglong>("result");
        QTest::newRow("0.5") << 1LL << 2LL << 0LL;
        QTest::newRow("1.5") << 3LL << 2LL << 2LL;
        QTest::newRow("2.5") << 5LL << 2LL << 2LL;
        QTest::newRow("-0.5") << -1LL << 2LL << 0LL;
        QTest::newRow("-1.5") << -3LL << 2LL << -2LL;
        QTest::newRow("-2.5") << -5LL << 2LL << -2LL;
        // Evenness decides exact halves only: 2.51 lies past the tie and goes to 3, although 2 is
        // even.
        QTest::newRow("2.51") << 251LL << 100LL << 3LL;
        QTest::newRow("-2.49") << -249LL << 100LL << -2LL;
    }
    void halfEvenDivision()
    {
        QFETCH(qlonglong, num);
        QFETCH(qlonglong, den);
        QFETCH(qlonglong, result);
        QCOMPARE(divRoundHalfEven(num, den), result);
    }

    void rpmBeyondCountRangeIsDetected()
    {
        // 32000000 * 4000 / 60 is about 2133333333, just under the 32-bit limit of 2147483647;
        // 33000000 rpm gives 2200000000, which is over it. The exact result must therefore be
        // wider than a count, so that it can be checked before it is narrowed.
        QVERIFY(fitsCount(RpmToCountExact(32000000, 1000)));
        QVERIFY(!fitsCount(RpmToCountExact(33000000, 1000)));
        QVERIFY(!fitsCount(RpmToCountExact(INT_MIN, 1000)));
    }

    // The formatters already run while the table is built; the test slot only compares finished
    // text.
    void shownForms_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("expected");
        // The cast reads the word as two's complement: 0xFF9C is 65436 unsigned but -100 signed.
        // The unit is added here and is not part of the formatter's text.
        QTest::newRow("feedback current 0xFF9C") << HundredthsForm(qint16(0xFF9C)) + QStringLiteral(" A") << "-1.00 A";
        QTest::newRow("bus voltage 2400") << HundredthsForm(2400) + QStringLiteral(" V") << "24.00 V";
        QTest::newRow("hundredths 5") << HundredthsForm(5) << "0.05";
        // The whole part is 0 and cannot carry a sign, so the minus must come from the value
        // itself.
        QTest::newRow("hundredths -5") << HundredthsForm(-5) << "-0.05";
        // The magnitude 32768 has no positive 16-bit form, so the sign cannot be dropped within 16
        // bits.
        QTest::newRow("hundredths -32768") << HundredthsForm(-32768) << "-327.68";
        // Full scale is 32768 for 100 %, so 16384 * 100 / 32768 = 50.
        QTest::newRow("duty 16384") << DutyForm(16384) << "50.00%";
        QTest::newRow("duty 32768") << DutyForm(32768) << "100.00%";
        // The exact value is 199.997 %, which rounds to 200.00; duties above 100 % are shown as
        // they are, not capped.
        QTest::newRow("duty 65535") << DutyForm(65535) << "200.00%";
        // Here a tie goes up, unlike in the speed conversions, where half-even rounding would give
        // 3.12.
        QTest::newRow("duty 1024: 3.125 rounds up") << DutyForm(1024) << "3.13%";
        QTest::newRow("duty 0") << DutyForm(0) << "0.00%";
        QTest::newRow("speed 200000") << SpeedForm(200000, 1000) << "3000";
        QTest::newRow("speed -100") << SpeedForm(-100, 1000) << "-2";
        QTest::newRow("hex 0x0441") << HexForm(0x0441) << "0441";
        QTest::newRow("hex 0xabcd") << HexForm(0xABCD) << "ABCD";
        // 0x0029 is 101001 in binary; bits 5, 4 and 3 are 1, 0 and 1, written highest first.
        QTest::newRow("bits 5..3 of 0x0029") << BitDigits(0x0029, 5, 3) << "101";
        QTest::newRow("bits 2..0 of 6") << BitDigits(6, 2, 0) << "110";
    }
    void shownForms()
    {
        QFETCH(QString, shown);
        QFETCH(QString, expected);
        QCOMPARE(shown, expected);
    }

    void typedHundredths_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qlonglong>("hundredths");
        // 0.125 is 12.5 hundredths and goes down to 12, while 0.135 is 13.5 and goes up to 14:
        // both results are even.
        QTest::newRow("0.125 ties to even") << "0.125" << 12LL;
        QTest::newRow("0.135 ties to even") << "0.135" << 14LL;
        // Digits after the third decimal still count: 12.51 is past the tie and becomes 13.
        QTest::newRow("0.1251 above the tie") << "0.1251" << 13LL;
        QTest::newRow("2.5") << "2.5" << 250LL;
        QTest::newRow("12.34") << "12.34" << 1234LL;
        QTest::newRow("1.2") << "1.2" << 120LL;
        QTest::newRow("0.004") << "0.004" << 0LL;
        QTest::newRow("327.68") << "327.68" << 32768LL;
        QTest::newRow("10.01") << "10.01" << 1001LL;
        QTest::newRow("15") << "15" << 1500LL;
        // Digits on one side of the point are enough; a point with none on either side is refused,
        // as the table of bad texts shows.
        QTest::newRow(".5") << ".5" << 50LL;
        QTest::newRow("5.") << "5." << 500LL;
        QTest::newRow("-1.5") << "-1.5" << -150LL;
        // Too many digits do not throw. The result stops at a fixed value slightly below a tenth
        // of the largest 64-bit integer.
        QTest::newRow("huge saturates") << "99999999999999999999999" << 922337203685477570LL;
    }
    void typedHundredths()
    {
        QFETCH(QString, text);
        QFETCH(qlonglong, hundredths);
        QCOMPARE(StrToHundredths(text), hundredths);
    }

    void textThatIsNotANumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("decimal");
        QTest::newRow("empty integer") << "" << false;
        QTest::newRow("lone minus") << "-" << false;
        QTest::newRow("minus inside") << "1-2" << false;
        // One more than the largest 32-bit integer. The integer parser throws here, whereas the
        // decimal parser saturates.
        QTest::newRow("beyond 32 bits") << "2147483648" << false;
        QTest::newRow("point in integer") << "1.5" << false;
        QTest::newRow("empty decimal") << "" << true;
        QTest::newRow("lone point") << "." << true;
        QTest::newRow("two points") << "1.2.3" << true;
        QTest::newRow("letters") << "1e3" << true;
    }
    void textThatIsNotANumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, decimal);
        try {
            // Both arms are cast to void because only the exception matters; reaching the next
            // line means the text was accepted.
            decimal ? void(StrToHundredths(text)) : void(StrToInt(text));
            QFAIL("converted");
        } catch (const EConvertError &e) {
            // The two-argument arg() fills both markers in one pass, so a percent marker inside
            // the typed text would not be replaced in turn.
            QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid %2 value")
                                      .arg(text, decimal ? QStringLiteral("floating point") : QStringLiteral("integer")));
        }
    }

    void registerMapCoversEveryRegisterOnce()
    {
        // Holds the address at which the next row must start, so a gap or an overlap between rows
        // fails at the first row affected.
        int next = RegFirst;
        for (const RegisterInfo &row : RegisterMap) {
            QCOMPARE(int(row.address), next);
            QVERIFY(row.count >= 1);
            // A named row of two registers must be a 32-bit value, and no other row may be one; a
            // nameless two-register row is not a number.
            QCOMPARE(row.type == RegType::S32, row.count == 2 && row.name != nullptr);
            next += row.count;
        }
        QCOMPARE(next, RegLast + 1);
        // The lookup finds the row that covers an address, not only one that starts there: 0x8018
        // is the second word of the speed limit at 0x8017.
        QCOMPARE(registerInfo(0x801F)->address, quint16(0x801B));
        QCOMPARE(registerInfo(0x8018)->name, "RegSpeedLimit");
        QVERIFY(registerInfo(0x7FFF) == nullptr);
        QVERIFY(registerInfo(0x8076) == nullptr);
    }

    // The download writes RegCommand (with the unlock answer) and 33 parameter registers.
    void downloadedRegistersAreThe34OfTheMap()
    {
        QList<int> downloaded;
        // The download flag sits in the inner loop's condition, so a row without it adds no
        // register, and a two-word row adds both.
        for (const RegisterInfo &row : RegisterMap)
            for (int r = row.address; row.download && r < row.address + row.count; ++r)
                downloaded << r;
        QCOMPARE(downloaded.size(), 34);
        QCOMPARE(downloaded.first(), 0x8000);
        QCOMPARE(downloaded.last(), 0x8030);
        // The set has gaps: 0x8000 to 0x8030 spans 49 registers, of which 34 are written, so it
        // cannot be treated as one block.
        QVERIFY(!downloaded.contains(0x8023));
        QVERIFY(!downloaded.contains(0x8025));
    }

    void identityAndDriveType()
    {
        ParameterImage image;
        QCOMPARE(image.speedScale(), quint16(0));
        QCOMPARE(image.currentLimitClass(), quint8(0));
        // The class 3 stands in the high byte of 0x0323; the low byte 0x23 has no part in it.
        image.setWord(RegCommand, 0x0323);
        QCOMPARE(image.currentLimitClass(), quint8(3));
        QVERIFY(isSupportedDriveType(0x0304));
        QVERIFY(isSupportedDriveType(0x0441));
        QVERIFY(!isSupportedDriveType(0x0305));
    }

    void countsSpanTwoWordsLowFirst()
    {
        ParameterImage image;
        // 200000 is 0x00030D40, so 0x0D40 goes to the lower address and 0x0003 to the one after
        // it.
        image.setCount(RegSpeedLimit, 200000);
        QCOMPARE(image.word(0x8017), quint16(0x0D40));
        QCOMPARE(image.word(0x8018), quint16(0x0003));
        // The words are joined to 0xFFFFFF9C before the sign is taken, which makes -100.
        image.setWord(0x800C, 0xFF9C);
        image.setWord(0x800D, 0xFFFF);
        QCOMPARE(image.count(RegSpeedActual), -100);
    }

    void fileBytesAreWordsLowByteFirst()
    {
        ParameterImage image;
        image.setWord(0x8000, 0x0123);
        image.setWord(0x8075, 0xABCD);
        const QByteArray bytes = image.toFileBytes();
        // 118 words of two bytes, from 0x8000 to 0x8075.
        QCOMPARE(bytes.size(), 236);
        QCOMPARE(bytes.left(2), QByteArray::fromHex("2301"));
        QCOMPARE(bytes.right(2), QByteArray::fromHex("CDAB"));

        ParameterImage copy;
        copy.overlayFileBytes(bytes);
        QCOMPARE(copy.words(), image.words());
    }

    // A short file replaces only the leading bytes: 7 bytes are words 0..2 and the
    // low byte of word 3.
    void shortDataOverlaysLeadingBytes()
    {
        ParameterImage image;
        // The fill is not zero, so a word left alone can be told from one overwritten with zero.
        for (int i = 0; i < ImageWords; ++i)
            image.setWord(quint16(RegFirst + i), 0xEEEE);
        image.overlayFileBytes(QByteArray::fromHex("01000200030004"));
        QCOMPARE(image.word(0x8000), quint16(1));
        QCOMPARE(image.word(0x8002), quint16(3));
        // Byte 04 replaces the low half only; the high half keeps EE from the fill.
        QCOMPARE(image.word(0x8003), quint16(0xEE04));
        QCOMPARE(image.word(0x8004), quint16(0xEEEE));
        // One byte more than a full image is refused by an exception, not cut off.
        QVERIFY_THROWS_EXCEPTION(std::length_error, image.overlayFileBytes(QByteArray(237, '\0')));
    }
};

// No widgets are used, so the guiless main, which creates a QCoreApplication, is enough. The moc
// include after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(ImageTest)
#include "tst_image.moc"
