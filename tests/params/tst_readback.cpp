// The read button and the display of a full read on the main window, the
// input-mode selector included.
#include "MainWindowFixture.h"
#include "app/Gauge.h"
#include "session/Language.h"

#include <QGroupBox>
#include <QLabel>

#include <QLineEdit>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

using Words = QHash<quint16, quint16>;
using Shown = QHash<QString, QString>;
// Both hashes must be known to the meta-type system to serve as test columns. The aliases are
// needed because the comma in QHash<quint16, quint16> would split the macro's argument.
Q_DECLARE_METATYPE(Words)
Q_DECLARE_METATYPE(Shown)

namespace {
// The caption labels (no object name of their own) of a group box, top to bottom.
QStringList captionsOf(const MainWindowFixture &f, const char *group)
{
    QList<QLabel *> labels;
    // The group must exist, as the pointer is used unchecked. Labels with an object name are
    // values, not captions, and are left out.
    for (QLabel *label : f.form->findChild<QGroupBox *>(QLatin1String(group))->findChildren<QLabel *>())
        if (label->objectName().isEmpty())
            labels << label;
    // Children are found in the order of the object tree, which need not be the order on the page,
    // so position decides.
    std::sort(labels.begin(), labels.end(), [](QLabel *a, QLabel *b) { return a->y() < b->y(); });
    QStringList texts;
    for (QLabel *label : labels)
        texts << label->text();
    return texts;
}

const QString Red = QStringLiteral("#ff0000");
const QString Green = QStringLiteral("#008000");

// Every control the display fills, in the order it fills them.
QStringList displayedControls()
{
    // Written out by hand and not built from WindowFields, so that a comparison with that table
    // can reveal a change in it. The control eec is absent because it marks an unsupported drive
    // and shows no register.
    return QStringLiteral("Cp Ci Vp Vi Ip Ic Iit VelAccTime VelDecTime MaxVelLit StopVel Vbus VelCmd ActVel "
                          "ExAnlInput PWM_input ComboBox4 HallPolar PolePairNum Label37 Shape1 Label38 Shape2 "
                          "Label39 Shape3 Label40 Shape4 Label41 Shape5 Label42 Shape6 Label54 Shape8 Label56 "
                          "ComboBox5 ComboBox7 ComboBox6 Label12 Label26 Label25 Label28 Label27")
        .split(QLatin1Char(' '));
}

QStringList shownAll(const MainWindowFixture &f, const QStringList &names)
{
    // Each entry reads name=value, so a failed list comparison tells which control differs.
    QStringList shown;
    for (const QString &name : names)
        shown << name + u'=' + f.shown(name);
    return shown;
}

QStringList lastLines(const MainWindowFixture &f, int n)
{
    // The flush comes before the memo is read, so that log lines still held back are in it.
    f.form->flushFrameLog();
    const QPlainTextEdit *memo = f.control<QPlainTextEdit>("Memo1");
    // A plain text edit has one block per line, so starting at blockCount() - n leaves the last n
    // lines.
    return memo->toPlainText().split(QLatin1Char('\n')).mid(memo->blockCount() - n);
}
} // namespace

// Each test builds its own window fixture, passes register words in through deliverFullRead and
// looks at the outcome through the controls. For a combo box, shown() gives index:text, with -1
// and no text when nothing is selected.
class ReadBackTest : public QObject {
    Q_OBJECT

private slots:
    // A row names only the registers it is about, and the controls it expects to see filled. The
    // fixture provides a supported drive type when a row gives none, without which nothing would
    // be displayed.
    void display_data()
    {
        QTest::addColumn<Words>("words");
        QTest::addColumn<Shown>("shown");
        // 65535 appears as 65535 and as 655.35, so these registers are read as unsigned; 5
        // hundredths keep their leading zeros as 0.05.
        QTest::newRow("integers and hundredths")
            << Words{{RegCurrentGain, 300}, {RegCurrentIntegral, 65535}, {RegSpeedGain, 0}, {RegSpeedIntegral, 12},
                     {RegPeakCurrent, 5}, {RegContinuousCurrent, 1000}, {RegI2tTime, 250}, {RegAccelTime, 150},
                     {RegDecelTime, 65535}}
            << Shown{{u"Cp"_s, u"300"_s}, {u"Ci"_s, u"65535"_s}, {u"Vp"_s, u"0"_s}, {u"Vi"_s, u"12"_s}, {u"Ip"_s, u"0.05"_s}, {u"Ic"_s, u"10.00"_s},
                     {u"Iit"_s, u"250"_s}, {u"VelAccTime"_s, u"1.50"_s}, {u"VelDecTime"_s, u"655.35"_s}};
        // The drive's own scale is ignored: K is 1000 before any speed is shown.
        QTest::newRow("speeds at K 1000")
            << Words{{RegSpeedScale, 7}, {RegSpeedLimit, 0x0D40}, {RegSpeedLimit + 1, 3},
                     {RegThresholdSpeed, 100}, {RegSpeedCommand, 0xFF9C}, {RegSpeedCommand + 1, 0xFFFF},
                     {RegSpeedActual, 300}}
            << Shown{{u"MaxVelLit"_s, u"3000"_s}, {u"StopVel"_s, u"2"_s}, {u"VelCmd"_s, u"-2"_s}, {u"ActVel"_s, u"4"_s}};
        // The feedback current is signed, so 0xFF9C is -100 and shows as -1.00 A. The duty 1024 of
        // 32768 is 3.125 %, shown as 3.13%.
        QTest::newRow("measured values")
            << Words{{RegFeedbackCurrent, 0xFF9C}, {RegBusVoltage, 2400}, {RegAnalogInputVoltage, 5},
                     {RegPwmDuty, 1024}}
            << Shown{{u"Label56"_s, u"-1.00 A"_s}, {u"Vbus"_s, u"24.00 V"_s}, {u"ExAnlInput"_s, u"0.05 V"_s}, {u"PWM_input"_s, u"3.13%"_s}};
        QTest::newRow("duty 200 %") << Words{{RegPwmDuty, 65535}} << Shown{{u"PWM_input"_s, u"200.00%"_s}};
        // One word feeds two combos: the high byte 1 picks the hall arrangement, the low byte 8
        // the pole pairs. The item for 8 pole pairs has index 6, so code and index must not be
        // mixed up.
        QTest::newRow("motor 0x0108") << Words{{RegMotorConfig, 0x0108}}
                                      << Shown{{u"HallPolar"_s, u"1:Deg_240"_s}, {u"PolePairNum"_s, u"6:8对极"_s}};
        // The bytes are looked up separately, and neither 2 as arrangement nor 7 as pole pairs has
        // an item.
        QTest::newRow("motor 0x0207 clears both") << Words{{RegMotorConfig, 0x0207}}
                                                  << Shown{{u"HallPolar"_s, u"-1:"_s}, {u"PolePairNum"_s, u"-1:"_s}};
        // Zero is a valid arrangement but not a valid number of pole pairs, so only the second
        // combo is cleared.
        QTest::newRow("pole code 0") << Words{{RegMotorConfig, 0x0000}}
                                     << Shown{{u"HallPolar"_s, u"0:Deg_120"_s}, {u"PolePairNum"_s, u"-1:"_s}};
        // 5 is 101 in binary: bit 0 sets ComboBox5, bit 1 ComboBox7 and bit 2 ComboBox6, so the
        // combos do not follow the bits in number order.
        QTest::newRow("polarity 5")
            << Words{{RegSignalPolarity, 5}}
            << Shown{{u"ComboBox5"_s, u"1:低电平有效"_s}, {u"ComboBox6"_s, u"1:高电平正转"_s}, {u"ComboBox7"_s, u"0:低电平刹车"_s}};
        QTest::newRow("polarity 2")
            << Words{{RegSignalPolarity, 2}}
            << Shown{{u"ComboBox5"_s, u"0:高电平有效"_s}, {u"ComboBox6"_s, u"0:低电平正转"_s}, {u"ComboBox7"_s, u"1:高电平刹车"_s}};
        // 0x0029 is 101 001 in binary. The low three bits give enable high, brake low and
        // direction low, and bits 5 to 3 give the text 101.
        QTest::newRow("inputs 0x0029, hall 6")
            << Words{{RegInputState, 0x0029}, {RegHallState, 6}}
            << Shown{{u"Label12"_s, u"Hi-1"_s}, {u"Label26"_s, u"Low-0"_s}, {u"Label25"_s, u"Low-0"_s}, {u"Label28"_s, u"101"_s},
                     {u"Label27"_s, u"110"_s}};
        // The hall word 0xFFF9 ends in 001, and the bits above the lowest three do not reach the
        // label.
        QTest::newRow("inputs 0x0016")
            << Words{{RegInputState, 0x0016}, {RegHallState, 0xFFF9}}
            << Shown{{u"Label12"_s, u"Low-0"_s}, {u"Label26"_s, u"Hi-1"_s}, {u"Label25"_s, u"Hi-1"_s}, {u"Label28"_s, u"010"_s},
                     {u"Label27"_s, u"001"_s}};
        // 0x0040 is bit 6, which belongs to Label54 and Shape8; the numbers in the control names
        // skip some values, so they cannot be computed from the bit.
        QTest::newRow("alarm 0x0040")
            << Words{{RegAlarm, 0x0040}}
            << Shown{{u"Label37"_s, u"否"_s}, {u"Label38"_s, u"否"_s}, {u"Label39"_s, u"否"_s}, {u"Label40"_s, u"否"_s}, {u"Label41"_s, u"否"_s},
                     {u"Label42"_s, u"否"_s}, {u"Label54"_s, u"是"_s}, {u"Shape1"_s, Green}, {u"Shape2"_s, Green}, {u"Shape3"_s, Green},
                     {u"Shape4"_s, Green}, {u"Shape5"_s, Green}, {u"Shape6"_s, Green}, {u"Shape8"_s, Red}};
        // Bits 0 and 3 are set, so two lamps turn red at once, each independent of the others.
        QTest::newRow("alarm 0x0009")
            << Words{{RegAlarm, 0x0009}}
            << Shown{{u"Label37"_s, u"是"_s}, {u"Shape1"_s, Red}, {u"Label38"_s, u"否"_s}, {u"Shape2"_s, Green}, {u"Label40"_s, u"是"_s},
                     {u"Shape4"_s, Red}, {u"Label54"_s, u"否"_s}, {u"Shape8"_s, Green}};
        // The register holds a mode code, not an index: code 11 is item 4.
        QTest::newRow("mode 11") << Words{{RegInputMode, 11}} << Shown{{u"ComboBox4"_s, u"4:速度内部给定"_s}};
        // The low byte 0x0D is code 13, which is item 5; the high byte 0x01 is ignored.
        QTest::newRow("mode 0x010D: low byte") << Words{{RegInputMode, 0x010D}}
                                               << Shown{{u"ComboBox4"_s, u"5:速度PWM输入"_s}};
        QTest::newRow("mode 12 is not offered") << Words{{RegInputMode, 12}} << Shown{{u"ComboBox4"_s, u"-1:"_s}};
        // The second supported drive type fills the controls as well and leaves the unsupported
        // mark empty.
        QTest::newRow("drive type 0x0304") << Words{{RegDriveType, 0x0304}, {RegCurrentGain, 9}}
                                           << Shown{{u"Cp"_s, u"9"_s}, {u"eec"_s, u""_s}};
    }
    void display()
    {
        QFETCH(Words, words);
        QFETCH(Shown, shown);
        MainWindowFixture f;
        f.deliverFullRead(words);
        for (auto it = shown.begin(); it != shown.end(); ++it)
            QCOMPARE(f.shown(it.key()), it.value());
        QVERIFY(f.form->session().displayValid());
        // Holds for every row, the one that delivers a scale of 7 included, since the scale is
        // replaced in the image itself and not only for display.
        QCOMPARE(f.form->session().image().speedScale(), quint16(1000));
    }

    // The window binds the rows of WindowFields by these names and fills them row by
    // row: a control left out, named twice or moved changes what the display does.
    void fieldsNameEveryDisplayedControlOnceInFillOrder()
    {
        // Flattening the groups keeps their inner order, so the comparison also covers the order
        // of controls within one row.
        QStringList named;
        for (const WindowField &row : WindowFields)
            for (const char *control : row.controls)
                named << QString::fromLatin1(control);
        QCOMPARE(named, displayedControls());
    }

    // The captions beside the alarm lamps, the input levels and the polarity combos,
    // as the window's design has them, colons included, in both languages.
    void signalCaptionsInBothLanguages()
    {
        MainWindowFixture f;
        // The lambda reads the labels at each call, so it gives the captions in the language set
        // at that moment.
        const auto captions = [&f] {
            return QStringList{captionsOf(f, "GroupBox11").join(u'|'), captionsOf(f, "GroupBox7").join(u'|'),
                               captionsOf(f, "GroupBox4").join(u'|')};
        };
        // The alarm and polarity captions end in a full-width colon, the input levels in an ASCII
        // one, so the same signal name has two distinct texts.
        QCOMPARE(captions(), (QStringList{u"短路：|霍尔值异常：|霍尔相位异常：|过流：|母线电压过低：|母线电压过高：|软件禁能："_s,
                                          u"使能信号:|方向信号:|刹车信号:|霍尔信号:|多段速输入:"_s,
                                          u"使能信号：|方向信号：|刹车信号："_s}));
        // The English captions are only stored here and are compared after the switch back. A
        // failing QCOMPARE leaves the function at once, which would otherwise leave English set
        // for the tests that follow.
        applyLanguage(Language::English);
        const QStringList english = captions();
        applyLanguage(Language::Chinese);
        QCOMPARE(english, (QStringList{u"Short circuit:|Hall value:|Hall phase:|Overcurrent:|Undervoltage:|Overvoltage:|Disabled:"_s,
                                       u"Enable:|Direction:|Brake:|Hall:|Multi-speed:"_s, u"Enable:|Direction:|Brake:"_s}));
        QCOMPARE(captions().first(), u"短路：|霍尔值异常：|霍尔相位异常：|过流：|母线电压过低：|母线电压过高：|软件禁能："_s);
    }

    void selectorOffersTheFirstSixModesInTableOrder()
    {
        MainWindowFixture f;
        f.deliverFullRead({{RegInputMode, 11}});
        QStringList items;
        const QComboBox *modes = f.control<QComboBox>("ComboBox4");
        for (int i = 0; i < modes->count(); ++i)
            items << modes->itemText(i);
        // The position in this list is the index seen in the display rows: 速度内部给定 is item 4,
        // selected by mode 11.
        QCOMPARE(items, (QStringList{u"电流内部给定"_s, u"电流PWM输入"_s, u"力矩模拟输入"_s, u"速度IO给定"_s,
                                     u"速度内部给定"_s, u"速度PWM输入"_s}));
    }

    // The display selects from code: no selection event, so nothing leaves the port.
    void displaySendsNothing()
    {
        MainWindowFixture f;
        // Two reads with different values make the selections really change, which a single read
        // might not do if a combo already stood at the right item.
        f.deliverFullRead({{RegInputMode, 11}, {RegSignalPolarity, 7}, {RegMotorConfig, 0x0104}});
        f.deliverFullRead({{RegInputMode, 2}, {RegSignalPolarity, 0}, {RegMotorConfig, 0x0001}});
        QCOMPARE(f.shown(QStringLiteral("ComboBox4")), QStringLiteral("2:力矩模拟输入"));
        QVERIFY(f.port->ops.isEmpty());
    }

    void identityIsLogged_data()
    {
        QTest::addColumn<int>("identity");
        QTest::addColumn<QString>("line");
        // 291 is 0x0123, and 16 is what remains of 0x8123 after shifting out its low eleven bits:
        // 33059 / 2048 is 16 and a remainder.
        QTest::newRow("0x8123") << 0x8123 << u"16 291"_s;
        QTest::newRow("0x0123") << 0x0123 << u"0 291"_s;
    }
    void identityIsLogged()
    {
        QFETCH(int, identity);
        QFETCH(QString, line);
        MainWindowFixture f;
        f.deliverFullRead({{RegCommand, quint16(identity)}, {RegRevision, 0x1a2}});
        // The last three lines are the identity, the drive type and the revision, the latter two
        // as four upper-case hex digits. The test sets no drive type, so 0441 is the fixture's
        // own.
        QCOMPARE(lastLines(f, 3), (QStringList{line, u"0441"_s, u"01A2"_s}));
    }

    void unsupportedDriveOnlyLogsAndMarks()
    {
        MainWindowFixture f;
        const QStringList controls = displayedControls();
        // Taken before the read, as the words that follow would change many of these controls if
        // the drive were supported.
        const QStringList before = shownAll(f, controls);
        f.deliverFullRead({{RegDriveType, 0x0305}, {RegCurrentGain, 9}, {RegInputMode, 11}, {RegAlarm, 1},
                           {RegSignalPolarity, 7}, {RegMotorConfig, 0x0104}, {RegInputState, 0x3F}});
        QCOMPARE(lastLines(f, 2), (QStringList{u"0305"_s, u"0000"_s}));
        QCOMPARE(f.shown(u"eec"_s), u"1"_s);
        QCOMPARE(shownAll(f, controls), before);
        QVERIFY(!f.form->session().displayValid());
        // The image holds the words all the same, K forced.
        QCOMPARE(f.form->session().image().word(RegCurrentGain), quint16(9));
        QCOMPARE(f.form->session().image().speedScale(), quint16(1000));

        // This read carries the fixture's supported type, so the display is filled again, yet the
        // mark in eec stays at 1: a later good read does not clear it.
        f.deliverFullRead({{RegCurrentGain, 10}});
        QCOMPARE(f.shown(QStringLiteral("Cp")), QStringLiteral("10"));
        QCOMPARE(f.shown(QStringLiteral("eec")), QStringLiteral("1"));
        QVERIFY(f.form->session().displayValid());
    }

    // Also when the read brings back what the controls held before the typing.
    void typedTextIsOverwritten()
    {
        MainWindowFixture f;
        f.deliverFullRead({{RegSpeedGain, 5}});
        // The texts are saved after the first read and before the typing, so they are what the
        // second read has to bring back.
        const QString mode = f.control<QComboBox>("ComboBox4")->currentText();
        const QString polarity = f.control<QComboBox>("ComboBox5")->currentText();
        QTest::keyClicks(f.control<QLineEdit>("Vp"), QStringLiteral("77"));
        // setEditText changes the visible text and not the selected index, so the check below has
        // to compare texts.
        f.control<QComboBox>("ComboBox4")->setEditText(QStringLiteral("x"));
        f.control<QComboBox>("ComboBox5")->setEditText(QStringLiteral("y"));
        // The same value arrives again; a display that skipped unchanged registers would leave the
        // typed text standing.
        f.deliverFullRead({{RegSpeedGain, 5}});
        QCOMPARE(f.control<QLineEdit>("Vp")->text(), QStringLiteral("5"));
        QCOMPARE(f.control<QComboBox>("ComboBox4")->currentText(), mode);
        QCOMPARE(f.control<QComboBox>("ComboBox5")->currentText(), polarity);
    }

    void readButtonWithThePortClosed()
    {
        // The argument false gives a window whose port is closed. The click must then stop at the
        // message, before the write, the gauge and the watchdog.
        MainWindowFixture f(false);
        f.control<QPushButton>("Button12")->click();
        QCOMPARE(f.messages, QStringList{u"请连接伺服驱动器，并选择与之相连的串口打开!"_s});
        QVERIFY(f.port->ops.isEmpty());
        QCOMPARE(f.control<Gauge>("Gauge1")->value(), 0);
        QVERIFY(!f.watchdog->isArmed());
    }

    void readButtonStartsAWatchedRead()
    {
        MainWindowFixture f;
        f.control<QPushButton>("Button12")->click();
        // A Modbus RTU request: station 1, function 3, start 0x8000, 0x37 = 55 registers, then the
        // CRC with its low byte first. It therefore reaches up to 0x8036, not to the end of the
        // image.
        QCOMPARE(f.port->ops, (QStringList{u"write 01 03 80 00 00 37 2D DC"_s, u"sleep 20"_s}));
        QCOMPARE(f.control<Gauge>("Gauge1")->value(), 50);
        QVERIFY(f.watchdog->isArmed());
        QCOMPARE(f.watchdog->period(), 300);
        // The link holds what is to follow an answer and what is to follow a timeout; the names
        // show that both were set for this read.
        QCOMPARE(f.form->session().link().ackName(), "GaugeFull");
        QCOMPARE(f.form->session().link().timeoutName(), "ReadRetry");

        f.deliverFullRead({{RegCurrentGain, 42}});
        QCOMPARE(f.control<QLineEdit>("Cp")->text(), QStringLiteral("42"));
        // The gauge stands at 50 while the request is open and reaches 100 only with the answer.
        QCOMPARE(f.control<Gauge>("Gauge1")->value(), 100);
    }

    void unansweredReadIsResent()
    {
        MainWindowFixture f;
        f.control<QPushButton>("Button12")->click();
        // Cleared so that the list below holds only what the timeout sends.
        f.port->ops.clear();
        // The tick lets the watchdog's period expire by hand, so the test need not wait. The same
        // frame goes out again, this time with no sleep after it, and the gauge keeps its 50.
        QVERIFY(f.watchdog->tick());
        QCOMPARE(f.port->ops, QStringList{u"write 01 03 80 00 00 37 2D DC"_s});
        QCOMPARE(f.control<Gauge>("Gauge1")->value(), 50);
    }
};

// The window needs a QApplication, which this main creates, unlike the guiless one.
QTEST_MAIN(ReadBackTest)
#include "tst_readback.moc"
