// From typed text to the register value of a main-window entry field: scaling,
// the current limits of Ic and Ip by drive class, and what is refused. Also the
// words the setting combos write.
#include "SessionFixture.h"
#include "params/EntryFields.h"
#include "params/SettingCombos.h"

#include <QtTest>

namespace {

// Checks how typed text becomes a register value, first through entryValue alone with an image
// built here, then through a session whose port records the frames. The image supplies the two
// inputs a conversion depends on: the speed scale, and the drive class, placed in the high byte of
// the command register, so class 2 gives 0x0223. The session tests add the order of events:
// message, then send, then commit on the echo, with polarity as the exception that changes the
// image first. A further test walks the field table to keep its rows consistent with the
// conversion.
ParameterImage imageWith(quint16 k, quint8 limitClass)
{
    ParameterImage image;
    image.setWord(RegSpeedScale, k);
    image.setWord(RegCommand, static_cast<quint16>(limitClass << 8 | 0x23));
    return image;
}

} // namespace

class EntryValuesTest : public QObject {
    Q_OBJECT

private slots:
    void value_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("k");
        QTest::addColumn<int>("limitClass");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // word, or count for speeds
        QTest::addColumn<QString>("message");
        const QString none;
        const QString at10 = QStringLiteral("最大保护电流10A");
        const QString at20 = QStringLiteral("最大保护电流20A");
        QTest::newRow("integer") << "Vp" << 1000 << 0 << "1234" << 1234 << none;
        QTest::newRow("integer top") << "Iit" << 1000 << 0 << "65535" << 65535 << none;
        // The two tie rows together pin rounding to even: 12.5 goes down to 12 and 13.5 goes up to
        // 14. Rounding halves up would give 13 in the first.
        QTest::newRow("0.125 ties to 12") << "VelAccTime" << 1000 << 0 << "0.125" << 12 << none;
        QTest::newRow("0.135 ties to 14") << "VelDecTime" << 1000 << 0 << "0.135" << 14 << none;
        QTest::newRow("2.5") << "VelAccTime" << 1000 << 0 << "2.5" << 250 << none;
        // This is the largest value in hundredths that one register can hold.
        QTest::newRow("655.35") << "VelDecTime" << 1000 << 0 << "655.35" << 65535 << none;
        QTest::newRow("speed K 1000") << "MaxVelLit" << 1000 << 0 << "3000" << 200000 << none;
        // One rpm is 200/3 counts at K 1000, about 66.67, which rounds to 67.
        QTest::newRow("speed 1 rpm") << "StopVel" << 1000 << 0 << "1" << 67 << none;
        // A scale of 0 gives a count of 0 and is not refused by the conversion itself.
        QTest::newRow("speed K 0") << "MaxVelLit" << 0 << 0 << "3000" << 0 << none;
        // 32212254 times 200/3 is exactly 2147483600, just below the 32-bit maximum of 2147483647.
        // One rpm more no longer fits.
        QTest::newRow("speed top at K 1000") << "StopVel" << 1000 << 0 << "32212254" << 2147483600 << none;
        // Current limits by class.
        QTest::newRow("Ic 10.00 class 2") << "Ic" << 1000 << 2 << "10.00" << 1000 << none;
        QTest::newRow("Ic 10.01 class 2") << "Ic" << 1000 << 2 << "10.01" << 1000 << at10;
        // Class 0 has the 10 A limit, so 1200 hundredths become 1000. Class 1, below, accepts 20
        // A.
        QTest::newRow("Ip 12 class 0") << "Ip" << 1000 << 0 << "12" << 1000 << at10;
        QTest::newRow("Ic 0.125 class 4") << "Ic" << 1000 << 4 << "0.125" << 12 << none;
        QTest::newRow("Ic 15 class 3") << "Ic" << 1000 << 3 << "15" << 1500 << none;
        QTest::newRow("Ic 20.5 class 5") << "Ic" << 1000 << 5 << "20.5" << 2000 << at20;
        QTest::newRow("Ip 20 class 1") << "Ip" << 1000 << 1 << "20" << 2000 << none;
        QTest::newRow("Ip 35 class 3") << "Ip" << 1000 << 3 << "35" << 2000 << at20;
        QTest::newRow("Ic 30 class 7") << "Ic" << 1000 << 7 << "30" << 3000 << none;
        // With class 0xFF no limit applies, even at 600 A, and 60000 hundredths still fit in a
        // word.
        QTest::newRow("Ip 600 class 0xFF") << "Ip" << 1000 << 0xFF << "600" << 60000 << none;
        // Class 0 would cut a current to 1000, but an acceleration time of 30 passes as 3000.
        QTest::newRow("limits are for currents only") << "VelAccTime" << 1000 << 0 << "30" << 3000 << none;
    }
    void value()
    {
        QFETCH(QString, name);
        QFETCH(int, k);
        QFETCH(int, limitClass);
        QFETCH(QString, text);
        QFETCH(int, expected);
        QFETCH(QString, message);
        const WindowField &f = windowField(name.toStdString());
        const EntryValue value = entryValue(f, text, imageWith(quint16(k), quint8(limitClass)));
        // A speed returns its result in count and the other kinds in word, so the field's kind
        // decides which member is compared.
        if (f.kind == ValueKind::Speed)
            QCOMPARE(value.count, expected);
        else
            QCOMPARE(int(value.word), expected);
        // A result without a limit message is turned into an empty string, so it matches the rows
        // that expect none.
        QCOMPARE(value.limitMessage.value_or(QString()), message);
    }

    void refused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("range"); // ERangeError, else EConvertError
        QTest::addColumn<QString>("named"); // part of the message
        QTest::newRow("empty integer") << "Cp" << "" << false << "";
        QTest::newRow("empty decimal") << "Ic" << "" << false << "";
        QTest::newRow("lone point") << "VelAccTime" << "." << false << "";
        QTest::newRow("two points") << "Ip" << "1.2.3" << false << "";
        // Text beyond 32 bits fails as a conversion, while 65536 in the next row is a valid
        // integer that fails the register's range.
        QTest::newRow("beyond 32 bits") << "Vi" << "99999999999" << false << "";
        QTest::newRow("integer above a word") << "Cp" << "65536" << true << "0 ~ 65535";
        // 655.36 is 65536 hundredths, one more than a register holds.
        QTest::newRow("hundredths above a word") << "VelDecTime" << "655.36" << true << "0.00 ~ 655.35";
        // Above a word before the class limit could apply: refused, not limited.
        QTest::newRow("current above a word") << "Ic" << "700" << true << "0.00 ~ 655.35";
        QTest::newRow("speed beyond a count") << "MaxVelLit" << "32212255" << true << "-32212254 ~ 32212254";
    }
    void refused()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(bool, range);
        QFETCH(QString, named);
        const ParameterImage image = imageWith(1000, 0);
        const WindowField &f = windowField(name.toStdString());
        try {
            entryValue(f, text, image);
            QFAIL("accepted");
        } catch (const ERangeError &error) {
            // The flag ties each row to one exception type, so a range error raised for malformed
            // text fails here.
            QVERIFY(range);
            // The range is written in the field's own units, so a hundredths field names 655.35
            // and not 65535.
            QVERIFY2(error.message().contains(named), qPrintable(error.message()));
        } catch (const EConvertError &error) {
            QVERIFY(!range);
            QVERIFY(error.message().contains(text));
        }
    }

    // Enter sends first and stages after: the image takes the value on the echo.
    void writeSendsThenCommitsOnAcknowledgement_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("frame"); // without CRC
        QTest::newRow("word") << "Cp" << "300" << QByteArray::fromHex("01068001012C");
        QTest::newRow("speed pair, low word first") << "MaxVelLit" << "3000"
                                                    << QByteArray::fromHex("01108017000204" "0D40" "0003");
    }
    void writeSendsThenCommitsOnAcknowledgement()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QByteArray, frame);
        SessionFixture f;
        // The speed row needs the scale from a read; without one the session would refuse the
        // entry and send nothing.
        f.deliverFullRead({}); // K 1000, a supported drive
        const WindowField &entry = windowField(name.toStdString());
        const ParameterImage before = f.image();
        f->enterField(entry, text);
        QCOMPARE(f.port->written.size(), 1);
        QCOMPARE(f.port->written.first().chopped(2), frame);
        QCOMPARE(f.image().words(), before.words()); // nothing until the drive answers
        f.acknowledge();
        // The expected image is the earlier copy with just this entry's value changed. Comparing
        // all words then also shows that the commit touched no other register. The conversion uses
        // the copy too, so its scale is the one in force at Enter.
        const ParameterImage expected = [&] {
            ParameterImage image = before;
            if (entry.kind == ValueKind::Speed)
                image.setCount(entry.reg, entryValue(entry, text, before).count);
            else
                image.setWord(entry.reg, entryValue(entry, text, before).word);
            return image;
        }();
        QCOMPARE(f.image().words(), expected.words());
    }

    void limitMessageComesBeforeTheSend()
    {
        SessionFixture f;
        // Starting at -1 separates a message that never came from one that came before any write,
        // which gives 0.
        int sentWhenShown = -1;
        QObject::connect(f.session.get(), &DriveSession::messageRequested,
                         [&](const Notice &) { sentWhenShown = int(f.port->written.size()); });
        // No read is needed for a current: the default image has class 0, so 1001 hundredths are
        // limited to 1000, or 03E8.
        f->enterField(windowField("Ip"), QStringLiteral("10.01"));
        QCOMPARE(f.messages, QStringList{QStringLiteral("最大保护电流10A")});
        QCOMPARE(sentWhenShown, 0);
        // reply() completes the bytes to a full frame, so the whole frame is compared here, CRC
        // included.
        QCOMPARE(f.port->written, QList<QByteArray>{LinkFixture::reply(QByteArray::fromHex("0106800303E8"))});
    }

    void refusedTextSendsNothing()
    {
        SessionFixture f;
        f->enterField(windowField("Vp"), QStringLiteral("70000"));
        f->enterField(windowField("Ic"), QStringLiteral("."));
        QCOMPARE(f.messages, (QStringList{QStringLiteral("输入值超出范围，允许范围 0 ~ 65535"),
                                          QStringLiteral("'.' is not a valid floating point value")}));
        QVERIFY(f.port->ops.isEmpty());
        QCOMPARE(f->link().ackName(), "DoNothing");
        // The conversion itself throws, and the session turns the exception into the message
        // checked above.
        QVERIFY_THROWS_EXCEPTION(ERangeError, entryValue(windowField("Vp"), QStringLiteral("70000"), ParameterImage()));
    }

    // The entry rows of WindowFields: each writes registers no other field writes,
    // takes a decimal point exactly when its text is read as hundredths, has a
    // conversion for its kind, and is no live value a poll would paint over the typing.
    void entryRowsAgreeWithTheirConversion()
    {
        QSet<quint16> written;
        for (const WindowField &row : WindowFields) {
            // A key filter marks a row as an entry field; rows without one are display only and
            // are skipped.
            if (!row.keyFilter)
                continue;
            const char *name = row.controls.front();
            // A speed covers two registers and both are claimed, so a field on the second half of
            // a pair is caught as well.
            for (int i = 0; i < wordsOf(row); ++i) {
                QVERIFY2(!written.contains(quint16(row.reg + i)), name);
                written.insert(quint16(row.reg + i));
            }
            QVERIFY2(row.keyFilter(u'.') == (row.kind == ValueKind::Hundredths), name);
            QVERIFY2(!row.live, name);
            // "1" is valid for integers, hundredths and speeds alike, so an exception here means
            // the row's kind has no working conversion.
            QVERIFY_THROWS_NO_EXCEPTION(entryValue(row, QStringLiteral("1"), imageWith(1000, 0)));
        }
        // Guards against the loop passing because it skipped everything: one single-word field and
        // the second register of a speed pair must have been visited.
        QVERIFY(written.contains(RegSpeedGain) && written.contains(RegThresholdSpeed + 1));
    }

    void motorConfigWord_data()
    {
        QTest::addColumn<int>("hall");
        QTest::addColumn<int>("poles");
        QTest::addColumn<int>("word");
        // The hall index is the high byte, and pair item 3 stands for 4 pairs in the low byte.
        QTest::newRow("Deg_240, 4 pairs") << 1 << 3 << 0x0104;
        QTest::newRow("Deg_120, no pairs") << 0 << -1 << 0x0000;
        // The two missing selections differ: no hall item gives 0xFF in the high byte, while no
        // pair item gives 0 in the low byte. Item 9 stands for 50 pairs, or 0x32.
        QTest::newRow("no hall, 50 pairs") << -1 << 9 << 0xFF32;
    }
    void motorConfigWord()
    {
        QFETCH(int, hall);
        QFETCH(int, poles);
        QFETCH(int, word);
        // The leading :: is needed because this test method has the same name as the free function
        // and would hide it.
        QCOMPARE(int(::motorConfigWord(hall, poles)), word);
    }

    void polarityChangesTheImageBeforeItIsSent()
    {
        SessionFixture f;
        f.deliverFullRead({{RegSignalPolarity, 0x0004}});
        // Item 1 sets bit 0 on top of the 0x0004 that was read, giving 0x0005.
        f->choosePolarity(Polarity::Enable, 1);
        // No echo has been delivered, yet the image has already changed. Because of this, a second
        // polarity choice made before the echo keeps the first one's bit.
        QCOMPARE(f.image().word(RegSignalPolarity), quint16(0x0005));
        QCOMPARE(f.port->written.size(), 1);
        QVERIFY(f.port->ops.last().startsWith(QStringLiteral("write 01 06 80 29 00 05 ")));
        QCOMPARE(f->link().ackName(), "DoNothing"); // nothing staged
    }
};

// These tests create no widgets, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(EntryValuesTest)
#include "tst_entryvalues.moc"
