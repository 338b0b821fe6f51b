// Editing on the main window: the key filters of the entry fields, Enter writing
// a field, the polarity and motor combos, and the input-mode selector's choice.
#include "MainWindowFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// Drives the main window with simulated keys and combo choices and checks the frames that reach a
// recording port. A typical test builds its own fixture, delivers a full read to fill the image,
// acts on a control, and compares the last request, the messages and the image. Field entries
// reach the image only after acknowledge() supplies the drive's echo, so the order of act, check
// and acknowledge matters. Controls are found by object name, and an unknown name yields null, so
// names in the data rows must match the form.
QLineEdit *field(MainWindowFixture &f, const QString &name)
{
    return f.form->findChild<QLineEdit *>(name);
}

// The request without its CRC, in hex.
QByteArray sent(const MainWindowFixture &f)
{
    // The last two bytes are the CRC. With nothing written the result is empty, so a comparison
    // fails normally where last() on an empty list would assert. Only the latest frame is seen; a
    // test that cares about the number of frames checks it separately.
    return f.port->written.isEmpty() ? QByteArray() : f.port->written.last().chopped(2).toHex();
}

} // namespace

// Every test function builds a new MainWindowFixture, so data rows do not share an image, a link
// or a message list.
class EditingTest : public QObject {
    Q_OBJECT

private slots:
    void keyFilters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // Integer fields keep just the digits of the typed text, giving 123. The minus sign is
        // dropped too, even for StopVel, which can display a negative speed after a read.
        for (const char *integer : {"Cp", "Ci", "Vp", "Vi", "Iit", "MaxVelLit", "StopVel"})
            QTest::newRow(integer) << QString::fromLatin1(integer) << u"-1 a.2+x3"_s << u"123"_s;
        // These fields hold hundredths, so the point survives and the same keys give 1.23.
        for (const char *decimal : {"Ic", "Ip", "VelAccTime", "VelDecTime"})
            QTest::newRow(decimal) << QString::fromLatin1(decimal) << u"-1 a.2+x3"_s << u"1.23"_s;
    }
    void keyFilters()
    {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        MainWindowFixture f;
        QLineEdit *edit = field(f, name);
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), shown);
        // Backspace also arrives as a key press with a character, and the filter has to let it
        // through or the field could not be corrected.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), shown.chopped(1));
        // Typing and deleting alone must not touch the port; a write needs Enter.
        QVERIFY(f.port->ops.isEmpty());
    }

    void pastingIsRefused()
    {
        MainWindowFixture f;
        // The clipboard holds a minus sign, which the key filter would refuse if typed. Pasting
        // inserts text without a key press per character, so it has to be blocked separately.
        QGuiApplication::clipboard()->setText(u"-99"_s);
        QLineEdit *current = f.control<QLineEdit>("Ic");
        // A known character is typed first, so the final comparison shows both that typing works
        // and that neither paste shortcut added or replaced anything.
        QTest::keyClicks(current, u"1"_s);
        QTest::keyClick(current, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(current, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(current->text(), u"1"_s);
        // The context menu is the remaining way to paste with the mouse, so it is switched off.
        QCOMPARE(current->contextMenuPolicy(), Qt::NoContextMenu);
    }

    // Enter writes the field, and the image takes the value on the drive's echo.
    void enterWrites_data()
    {
        QTest::addColumn<bool>("readFirst"); // a full read sets K to 1000
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<quint16>("reg");
        QTest::addColumn<qint32>("committed"); // word, or count for speeds
        // The request reads as unit 01, function 06, register 8001 and value 012c, which is 300.
        QTest::newRow("Cp") << true << u"Cp"_s << u"300"_s << QByteArray("01068001012c") << RegCurrentGain << 300;
        QTest::newRow("Vi") << true << u"Vi"_s << u"65535"_s << QByteArray("01068009ffff") << RegSpeedIntegral
                            << 65535;
        // 0.125 is 12.5 hundredths, halfway between two words, and goes to the even one: 12, or
        // 000c.
        QTest::newRow("Ic 0.125 ties to 12") << true << u"Ic"_s << u"0.125"_s << QByteArray("01068004000c")
                                             << RegContinuousCurrent << 12;
        QTest::newRow("Ic 2.5") << true << u"Ic"_s << u"2.5"_s << QByteArray("0106800400fa") << RegContinuousCurrent
                                << 250;
        // A trailing point is still a valid number: "1." is 100 hundredths, or 0064.
        QTest::newRow("VelDecTime 1.") << true << u"VelDecTime"_s << u"1."_s << QByteArray("0106801a0064")
                                       << RegDecelTime << 100;
        // A speed takes two registers, so function 10 is used, with count 0002 and 04 data bytes.
        // 3000 rpm at K 1000 is 200000, or 0x00030D40, and its low word 0d40 goes first.
        QTest::newRow("MaxVelLit at K 1000") << true << u"MaxVelLit"_s << u"3000"_s
                                             << QByteArray("01108017000204" "0d40" "0003") << RegSpeedLimit << 200000;
        // A gain is written as typed and needs nothing from the image, so it is accepted without a
        // prior read.
        QTest::newRow("Cp before any read") << false << u"Cp"_s << u"300"_s << QByteArray("01068001012c")
                                            << RegCurrentGain << 300;
    }
    void enterWrites()
    {
        QFETCH(bool, readFirst);
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(QByteArray, request);
        QFETCH(quint16, reg);
        QFETCH(qint32, committed);
        MainWindowFixture f;
        // The target register is seeded with 1, a value no row writes, so the check before the
        // echo can tell the old value from the new one. The register may appear twice in the list,
        // both times with the same value.
        if (readFirst)
            f.deliverFullRead({{RegContinuousCurrent, 1}, {RegThresholdSpeed, 1}, {RegSpeedLimit, 1}, {reg, 1}});
        QLineEdit *edit = field(f, name);
        // After a read the field already shows a value, and the typed keys would be added to it.
        edit->clear();
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(sent(f), request);
        QCOMPARE(f.port->written.size(), 1);
        // The hex text starts with unit 01 and function 10 for a two-register write, which tells
        // whether to read the image as a count or as a word.
        const bool pair = request.startsWith("0110");
        // The frame is out but not answered, so the image must still hold the seeded 1, or 0 if
        // there was no read.
        QCOMPARE(pair ? f.form->session().image().count(reg) : f.form->session().image().word(reg), readFirst ? 1 : 0);
        f.acknowledge();
        QCOMPARE(pair ? f.form->session().image().count(reg) : qint32(f.form->session().image().word(reg)), committed);
        // The text stays as typed and is not rebuilt from the register: "0.125" remains although
        // 12 was written.
        QCOMPARE(edit->text(), typed);
        QVERIFY(f.messages.isEmpty());
    }

    void enterRewritesTheDisplayedValue()
    {
        MainWindowFixture f;
        f.deliverFullRead({{RegSpeedGain, 1234}});
        // Enter on an untouched field still writes: 1234 goes out as 04d2. Key_Enter is the keypad
        // key, while the other tests press Key_Return.
        QTest::keyClick(f.control<QLineEdit>("Vp"), Qt::Key_Enter);
        QCOMPARE(sent(f), QByteArray("0106800804d2"));
    }

    void classLimitShowsItsMessageAndWritesTheLimit_data()
    {
        QTest::addColumn<int>("limitClass");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QByteArray>("request");
        // The limit itself is allowed: 10.00 A is 1000 hundredths, or 03e8, and gives no message.
        // The next row's 10.01 is 1001, so it is cut back to 1000 and reported.
        QTest::newRow("Ic 10.00 class 2") << 2 << u"Ic"_s << u"10.00"_s << QStringList() << QByteArray("0106800403e8");
        QTest::newRow("Ic 10.01 class 2") << 2 << u"Ic"_s << u"10.01"_s << QStringList{u"最大保护电流10A"_s}
                                          << QByteArray("0106800403e8");
        // Class 3 accepts 15 A, which a 10 A class would cut. Class 5 cuts 25 A to 2000
        // hundredths, or 07d0, and class 7 lets 30 A through.
        QTest::newRow("Ic 15 class 3") << 3 << u"Ic"_s << u"15"_s << QStringList() << QByteArray("0106800405dc");
        QTest::newRow("Ip 25 class 5") << 5 << u"Ip"_s << u"25"_s << QStringList{u"最大保护电流20A"_s}
                                       << QByteArray("0106800307d0");
        QTest::newRow("Ic 30 class 7") << 7 << u"Ic"_s << u"30"_s << QStringList() << QByteArray("01068004" "0bb8");
    }
    void classLimitShowsItsMessageAndWritesTheLimit()
    {
        QFETCH(int, limitClass);
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(QStringList, messages);
        QFETCH(QByteArray, request);
        MainWindowFixture f;
        // The class is the high byte of the command register, so class 2 is delivered as 0x0200.
        // It must be in the image before Enter, since the limit is looked up at that moment.
        f.deliverFullRead({{RegCommand, quint16(limitClass << 8)}});
        QLineEdit *edit = field(f, name);
        edit->clear();
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(f.messages, messages);
        QCOMPARE(sent(f), request);
        // A clamped entry shows the limit that was written.
        QCOMPARE(edit->text(), messages.isEmpty() ? typed : request.right(4) == "03e8" ? u"10.00"_s : u"20.00"_s);
        f.acknowledge();
        // The last four hex digits of the request are the value written, parsed here in base 16.
        QCOMPARE(f.form->session().image().word(entryRegister(name)), quint16(request.right(4).toUShort(nullptr, 16)));
    }

    void refusedEntriesSendNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << u"Cp"_s << QString() << u"'' is not a valid integer value"_s;
        QTest::newRow("lone point") << u"Ip"_s << u"."_s << u"'.' is not a valid floating point value"_s;
        QTest::newRow("two points") << u"VelAccTime"_s << u"1.2.3"_s << u"'1.2.3' is not a valid floating point value"_s;
        // 3000000000 does not fit a signed 32-bit integer, so it fails as a conversion. 65536 in
        // the next row converts but exceeds a register, and gets the range message.
        QTest::newRow("beyond 32 bits") << u"Iit"_s << u"3000000000"_s
                                        << u"'3000000000' is not a valid integer value"_s;
        QTest::newRow("above a word") << u"Vp"_s << u"65536"_s << u"输入值超出范围，允许范围 0 ~ 65535"_s;
        // At K 1000 a speed is multiplied by 200/3, so 40000000 rpm would need about 2.67 billion
        // counts. The highest that fits is 32212254 rpm, which gives 2147483600.
        QTest::newRow("speed beyond a count") << u"MaxVelLit"_s << u"40000000"_s
                                              << u"输入值超出范围，允许范围 -32212254 ~ 32212254"_s;
    }
    void refusedEntriesSendNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        MainWindowFixture f;
        // A speed entry is refused with a different message until a drive has been read, so the
        // read has to come first for the range check to be reached.
        f.deliverFullRead({});
        QLineEdit *edit = field(f, name);
        edit->clear();
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(f.messages, QStringList{message});
        QVERIFY(f.port->ops.isEmpty());
    }

    // A refused entry shows again what the drive holds, the image's value.
    void refusedEntryShowsTheImage()
    {
        MainWindowFixture f;
        f.deliverFullRead({{RegSpeedGain, 1234}});
        QLineEdit *gain = f.control<QLineEdit>("Vp");
        // The read has filled the field with 1234; without clearing, the digits would be added to
        // it.
        gain->clear();
        QTest::keyClicks(gain, u"99999"_s);
        QTest::keyClick(gain, Qt::Key_Return);
        QCOMPARE(f.messages, QStringList{u"输入值超出范围，允许范围 0 ~ 65535"_s});
        // The refused 99999 is replaced by the register's value, so the window does not go on
        // showing a number the drive never received.
        QCOMPARE(f.control<QLineEdit>("Vp")->text(), u"1234"_s);
        QVERIFY(f.port->written.isEmpty());
    }

    // Every action that would send tells the user the port is closed, and sends,
    // stages and changes nothing.
    void closedPortRefusesEveryWrite_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("Enter in Cp") << u"Cp"_s;
        QTest::newRow("Enter in MaxVelLit") << u"MaxVelLit"_s;
        QTest::newRow("polarity combo") << u"ComboBox5"_s;
        QTest::newRow("hall combo") << u"HallPolar"_s;
        QTest::newRow("mode selector") << u"ComboBox4"_s;
        for (const char *button : {"Button17", "Button4", "Button5", "Button3", "Button1", "Button6", "RESET", "Button11"})
            QTest::newRow(button) << QString::fromLatin1(button);
    }
    void closedPortRefusesEveryWrite()
    {
        QFETCH(QString, action);
        MainWindowFixture f;
        // The seeds give each control a known state to return to: bit 0 clear puts ComboBox5 at
        // item 0, the gain shows 7, and mode 11 puts ComboBox4 at item 4.
        f.deliverFullRead({{RegSignalPolarity, 0x0004}, {RegCurrentGain, 7}, {RegInputMode, 11}});
        f.control<QPushButton>("Button13")->click(); // closed again
        // The image is copied before the action, so that every word can be compared afterwards.
        const ParameterImage before = f.form->session().image();
        // Messages and port operations recorded so far belong to the read and the closing.
        // Clearing them leaves only what the action causes.
        f.messages.clear();
        f.port->ops.clear();
        // The row gives just an object name, and the type of control found decides the action:
        // type and press Enter, choose item 1, or click. A name that is neither a field nor a
        // combo must be a button.
        if (auto *field = f.form->findChild<QLineEdit *>(action)) {
            QTest::keyClicks(field, u"5"_s);
            QTest::keyClick(field, Qt::Key_Return);
        } else if (auto *combo = f.form->findChild<QComboBox *>(action)) {
            MainWindowFixture::userSelects(combo, 1);
        } else {
            f.form->findChild<QPushButton *>(action)->click();
        }
        QCOMPARE(f.messages, QStringList{u"请连接伺服驱动器，并选择与之相连的串口打开!"_s});
        QVERIFY(f.prompts.files.isEmpty()); // no file is asked for either
        QVERIFY(f.port->ops.isEmpty());
        QCOMPARE(f.form->session().image().words(), before.words());
        // In the Cp row the typed 5 is added to the 7 already shown, so this also checks that the
        // refused text was put back.
        QCOMPARE(f.control<QLineEdit>("Cp")->text(), u"7"_s);
        // shown() gives the index and the text. Item 1 was chosen in the ComboBox5 row, and the
        // combo must have returned to item 0.
        QCOMPARE(f.shown(u"ComboBox5"_s), u"0:高电平有效"_s);
        QCOMPARE(f.shown(u"ComboBox4"_s), u"4:速度内部给定"_s);
        // Pending log lines are written out first; otherwise a logged write frame could be missed
        // by the search.
        f.form->flushFrameLog();
        QVERIFY(!f.control<QPlainTextEdit>("Memo1")->toPlainText().contains(u"01 06"_s));
    }

    // Values computed from the image mean nothing before a supported drive has been
    // read: a speed needs K, a combo the other half of its register.
    void refusedBeforeTheFirstRead_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("item"); // -1: Enter with 2500 typed
        QTest::newRow("MaxVelLit") << u"MaxVelLit"_s << -1;
        QTest::newRow("StopVel") << u"StopVel"_s << -1;
        QTest::newRow("HallPolar") << u"HallPolar"_s << 1;
        QTest::newRow("PolePairNum") << u"PolePairNum"_s << 3;
        QTest::newRow("ComboBox5") << u"ComboBox5"_s << 1;
        QTest::newRow("ComboBox6") << u"ComboBox6"_s << 1;
        QTest::newRow("ComboBox7") << u"ComboBox7"_s << 0;
    }
    void refusedBeforeTheFirstRead()
    {
        QFETCH(QString, control);
        QFETCH(int, item);
        MainWindowFixture f;
        QString designText;
        if (item < 0) {
            QLineEdit *field = f.form->findChild<QLineEdit *>(control);
            QTest::keyClicks(field, u"2500"_s);
            QTest::keyClick(field, Qt::Key_Return);
            QCOMPARE(field->text(), QString()); // nothing is known of the drive yet
        } else {
            auto *combo = f.form->findChild<QComboBox *>(control);
            // The initial text is read before the choice, because the refused combo must return to
            // it with no item selected, hence the index -1 expected below.
            designText = combo->currentText();
            MainWindowFixture::userSelects(combo, item);
            QCOMPARE(f.shown(control), u"-1:"_s + designText);
        }
        QCOMPARE(f.messages, QStringList{u"请先读取驱动器参数"_s});
        QVERIFY(f.port->ops.isEmpty());
        // A default-constructed image is the reference: a refused choice must not leave even a
        // part of a register behind.
        QCOMPARE(f.form->session().image().words(), ParameterImage().words());
        QCOMPARE(f.form->session().link().ackName(), "DoNothing");
    }

    void polarityCombos_data()
    {
        QTest::addColumn<QString>("combo");
        QTest::addColumn<int>("item");
        QTest::addColumn<QByteArray>("request");
        // All rows start from 0x0006, with bits 1 and 2 set. Setting bit 0 gives 7, clearing bit 1
        // gives 4, and clearing bit 2 gives 2.
        QTest::newRow("enable item 1 sets bit 0") << u"ComboBox5"_s << 1 << QByteArray("010680290007");
        QTest::newRow("brake item 0 clears bit 1") << u"ComboBox7"_s << 0 << QByteArray("010680290004");
        QTest::newRow("direction item 0 clears bit 2") << u"ComboBox6"_s << 0 << QByteArray("010680290002");
        // Item 2 counts as set, like item 1. Bit 2 is already on, so the word stays 6 and is sent
        // all the same.
        QTest::newRow("direction empty item sets bit 2") << u"ComboBox6"_s << 2 << QByteArray("010680290006");
    }
    void polarityCombos()
    {
        QFETCH(QString, combo);
        QFETCH(int, item);
        QFETCH(QByteArray, request);
        MainWindowFixture f;
        f.deliverFullRead({{RegSignalPolarity, 0x0006}});
        MainWindowFixture::userSelects(f.form->findChild<QComboBox *>(combo), item);
        QCOMPARE(sent(f), request);
        QCOMPARE(f.form->session().link().ackName(), "DoNothing"); // nothing staged
    }

    void motorConfiguration_data()
    {
        QTest::addColumn<int>("shownWord"); // what the display selected
        QTest::addColumn<bool>("hallChanges");
        QTest::addColumn<int>("item");
        QTest::addColumn<QByteArray>("request");
        // The untouched half comes from what the other combo shows: the low byte 4 stays, and hall
        // item 1 adds 0x0100.
        QTest::newRow("Deg_240 with 4 pairs") << 0x0004 << true << 1 << QByteArray("010680150104");
        QTest::newRow("4 pairs with Deg_240") << 0x0103 << false << 3 << QByteArray("010680150104");
        // Seven pole pairs match no item, so the pair combo has no selection and contributes 0 to
        // the low byte. The 7 in the image is not carried over.
        QTest::newRow("Deg_120, no pair item") << 0x0107 << true << 0 << QByteArray("010680150000");
        // Hall value 2 matches no item, and a missing hall selection gives the high byte ff. Pair
        // item 9 stands for 50, or 0x32.
        QTest::newRow("50 pairs, no hall item") << 0x0203 << false << 9 << QByteArray("01068015ff32");
    }
    void motorConfiguration()
    {
        QFETCH(int, shownWord);
        QFETCH(bool, hallChanges);
        QFETCH(int, item);
        QFETCH(QByteArray, request);
        MainWindowFixture f;
        f.deliverFullRead({{RegMotorConfig, quint16(shownWord)}});
        MainWindowFixture::userSelects(f.control<QComboBox>(hallChanges ? "HallPolar" : "PolePairNum"), item);
        QCOMPARE(sent(f), request);
        // Without an echo the image keeps the old word, unlike the polarity register, which
        // changes before sending.
        QCOMPARE(f.form->session().image().word(RegMotorConfig), quint16(shownWord));
    }

    void modeChoiceWritesItsCode()
    {
        MainWindowFixture f;
        f.deliverFullRead({{RegInputMode, 11}});
        MainWindowFixture::userSelects(f.control<QComboBox>("ComboBox4"), 2); // "力矩模拟输入"
        QCOMPARE(sent(f), QByteArray("010680160002"));
        // No echo has been delivered, so the image still holds the 11 from the read.
        QCOMPARE(f.form->session().image().word(RegInputMode), quint16(11));
    }

    void modeChoiceBeforeTheFirstBuildSendsNothing()
    {
        MainWindowFixture f;
        MainWindowFixture::userSelects(f.control<QComboBox>("ComboBox4"), 1);
        QVERIFY(f.port->ops.isEmpty());
    }

    void typedModeTextSelectsNothingAndSendsNothing()
    {
        MainWindowFixture f;
        f.deliverFullRead({{RegInputMode, 11}});
        QLineEdit *typed = f.control<QComboBox>("ComboBox4")->lineEdit();
        // Selecting all makes the typed character replace the current mode text, so the combo then
        // holds just "x".
        typed->selectAll();
        QTest::keyClicks(typed, u"x"_s);
        QTest::keyClick(typed, Qt::Key_Return);
        QCOMPARE(f.shown(u"ComboBox4"_s), u"-1:x"_s);
        // An editable combo box by default adds typed text as a new item on Return, so the count
        // must still be 6.
        QCOMPARE(f.control<QComboBox>("ComboBox4")->count(), 6);
        QVERIFY(f.port->ops.isEmpty());
    }

private:
    static quint16 entryRegister(const QString &name)
    {
        // Any name other than Ic maps to the peak current register, so this helper suits only the
        // current-limit rows.
        return name == u"Ic"_s ? RegContinuousCurrent : RegPeakCurrent;
    }
};

QTEST_MAIN(EditingTest)
#include "tst_editing.moc"
