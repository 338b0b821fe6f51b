// The main window against the simulated drive, a libmodbus RTU slave on a
// pseudo-terminal: a read fills the window, and every field and combo writes its
// register with its value.
#include "DriveOnPty.h"
#include "app/Gauge.h"
#include "app/Shape.h"
#include "app/TForm1.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
// Checks the main window end to end against a simulated Modbus drive on a pseudo-terminal. Each
// test seeds the simulated registers, clicks the read button and waits for the gauge, then
// compares the window with the seeded values or types new ones. A write is followed through two
// places, the session's image and the simulated drive's own registers, because they can change at
// different moments. The drive is started before each test and stopped after it, so register
// contents do not carry over.
constexpr int ReplyWaitMs = 3000;
} // namespace

// QObject has to stay the first base, since moc requires it. DriveOnPty supplies the form, the
// register model, the server and the collected messages that the tests use directly.
class DrivePtyTest : public QObject, DriveOnPty {
    Q_OBJECT

    void setModel(quint16 reg, quint16 value) { model->setWord(reg, value); }
    void setModelCount(quint16 reg, qint32 count)
    {
        // The low word goes to the lower register. 100000 is 0x000186A0, so reg gets 0x86A0 and
        // reg + 1 gets 0x0001. Going through quint32 keeps the bit pattern of negative counts:
        // -100 becomes 0xFF9C and 0xFFFF.
        setModel(reg, quint16(quint32(count) & 0xFFFF));
        setModel(quint16(reg + 1), quint16(quint32(count) >> 16));
    }

    void read()
    {
        // The gauge is zeroed first so that a 100 left by an earlier read cannot satisfy the wait.
        // A timeout returns from this helper only; the calling test goes on with its own checks.
        Gauge *gauge = control<Gauge>("Gauge1");
        gauge->setValue(0);
        control<QPushButton>("Button12")->click();
        QTRY_COMPARE_WITH_TIMEOUT(gauge->value(), 100, ReplyWaitMs);
    }

    // Types into a field and presses Enter.
    void enter(QLineEdit *field, const QString &text)
    {
        // Key clicks insert at the cursor, so the value filled in by the read has to go first.
        field->clear();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    void select(QComboBox *combo, int item)
    {
        // The count is taken before the choice, so the wait below sees the request this choice
        // causes. It shows that the server got a request, not which value it stored; callers check
        // the register themselves.
        const std::size_t before = server->requestCount();
        combo->setCurrentIndex(item);
        // setCurrentIndex does not emit activated, which Qt reserves for the user's choice, so the
        // signal is raised by hand.
        emit combo->activated(item);
        QTRY_COMPARE_WITH_TIMEOUT(server->requestCount(), before + 1, ReplyWaitMs);
    }

private slots:
    // When init fails, Qt Test skips the test function, so no test runs without a drive.
    void init() { QVERIFY(start()); }
    void cleanup() { stop(); }

    void readFillsTheWindow()
    {
        setModel(RegCommand, 0x0823);
        setModel(RegCurrentGain, 321);
        setModel(RegCurrentIntegral, 45);
        setModel(RegPeakCurrent, 1234);
        setModel(RegContinuousCurrent, 567);
        setModel(RegI2tTime, 1500);
        setModel(RegSpeedGain, 654);
        setModel(RegSpeedIntegral, 32);
        // With K at 1000 a count is worth 3/200 rpm: 100000 shows as 1500, and the threshold of
        // -100 gives -1.5, shown as -2.
        setModelCount(RegSpeedLimit, 100000);
        setModel(RegAccelTime, 125);
        setModel(RegDecelTime, 75);
        setModelCount(RegThresholdSpeed, -100);
        // The high byte 1 selects Deg_240 and the low byte 8 selects eight pole pairs.
        setModel(RegMotorConfig, 0x0108);
        setModel(RegInputMode, 13);
        // 5 is binary 101: bit 0 sets ComboBox5 to item 1, the clear bit 1 leaves ComboBox7 at
        // item 0, and bit 2 sets ComboBox6 to item 1.
        setModel(RegSignalPolarity, 5);
        // The model is given 4000 here, yet the image is expected to hold 1000 after the read, and
        // the speeds above are converted with that 1000.
        setModel(RegSpeedScale, 4000);
        setModel(RegRevision, 0x0A1B);
        read();

        QVERIFY(messages.isEmpty());
        const QHash<QString, QString> parameters = {
            {u"Cp"_s, u"321"_s}, {u"Ci"_s, u"45"_s}, {u"Ip"_s, u"12.34"_s}, {u"Ic"_s, u"5.67"_s},
            {u"Iit"_s, u"1500"_s}, {u"Vp"_s, u"654"_s}, {u"Vi"_s, u"32"_s}, {u"MaxVelLit"_s, u"1500"_s},
            {u"VelAccTime"_s, u"1.25"_s}, {u"VelDecTime"_s, u"0.75"_s}, {u"StopVel"_s, u"-2"_s},
        };
        for (auto it = parameters.begin(); it != parameters.end(); ++it)
            QCOMPARE(form->findChild<QLineEdit *>(it.key())->text(), it.value());
        QCOMPARE(control<QComboBox>("HallPolar")->currentText(), u"Deg_240"_s);
        QCOMPARE(control<QComboBox>("PolePairNum")->currentText(), u"8对极"_s);
        QCOMPARE(control<QComboBox>("ComboBox4")->currentText(), u"速度PWM输入"_s);
        QCOMPARE(control<QComboBox>("ComboBox5")->currentIndex(), 1);
        QCOMPARE(control<QComboBox>("ComboBox7")->currentIndex(), 0);
        QCOMPARE(control<QComboBox>("ComboBox6")->currentIndex(), 1);
        // Log lines may still be pending, so they are flushed before the memo is read. The last of
        // the three lines compared is the revision word seeded above.
        form->flushFrameLog();
        const QStringList log = control<QPlainTextEdit>("Memo1")->toPlainText().split(u'\n');
        QCOMPARE(log.mid(log.size() - 3), (QStringList{u"1 35"_s, u"0441"_s, u"0A1B"_s}));

        // Live values as the drive reported them in this reply.
        const ParameterImage &image = form->session().image();
        const auto hundredths = [](int v) { return QString::number(v / 100.0, 'f', 2); };
        QCOMPARE(control<QLabel>("Vbus")->text(), hundredths(image.word(RegBusVoltage)) + u" V"_s);
        // The current is read as signed, so a word of 0xFF9C would be shown as -1.00 and not as
        // 655.
        QCOMPARE(control<QLabel>("Label56")->text(), hundredths(image.signedWord(RegFeedbackCurrent)) + u" A"_s);
        QCOMPARE(control<QLabel>("ExAnlInput")->text(), hundredths(image.word(RegAnalogInputVoltage)) + u" V"_s);
        QVERIFY(control<QLabel>("PWM_input")->text().endsWith(u'%'));
        QCOMPARE(control<QLabel>("ActVel")->text(), QString::number(qRound64(image.count(RegSpeedActual) * 3 / 200.0)));
        for (const char *level : {"Label12", "Label25", "Label26"})
            QVERIFY(QStringList({u"Hi-1"_s, u"Low-0"_s}).contains(control<QLabel>(level)->text()));
        QCOMPARE(control<QLabel>("Label28")->text().size(), 3);
        QCOMPARE(control<QLabel>("Label27")->text().size(), 3);
        for (const char *lamp : {"Shape1", "Shape2", "Shape3", "Shape4", "Shape5", "Shape6"})
            QCOMPARE(control<Shape>(lamp)->fillColor(), QColor(0, 128, 0));
        QCOMPARE(form->session().image().speedScale(), quint16(1000));
    }

    void everyFieldAndComboWritesItsRegister()
    {
        setModel(RegCommand, 0x0223); // class 2: currents limited to 10 A
        read();

        // The value is the raw register content expected after the write, and pair says whether it
        // is a 32-bit count in two registers or a single word.
        struct Entry {
            QLineEdit *field;
            QString text;
            quint16 reg;
            bool pair;
            qint32 value;
        };
        // Decimals are sent as hundredths with ties to even, so 0.125 becomes 12. Speeds are
        // multiplied by 200/3 at K 1000, so 3000 rpm becomes 200000 and 15 rpm becomes 1000.
        const QList<Entry> entries = {
            {control<QLineEdit>("Cp"), u"111"_s, RegCurrentGain, false, 111},
            {control<QLineEdit>("Ci"), u"22"_s, RegCurrentIntegral, false, 22},
            {control<QLineEdit>("Vp"), u"1234"_s, RegSpeedGain, false, 1234},
            {control<QLineEdit>("Vi"), u"56"_s, RegSpeedIntegral, false, 56},
            {control<QLineEdit>("Iit"), u"3000"_s, RegI2tTime, false, 3000},
            {control<QLineEdit>("Ic"), u"0.125"_s, RegContinuousCurrent, false, 12},
            {control<QLineEdit>("Ip"), u"12"_s, RegPeakCurrent, false, 1000}, // above the class limit: the limit
            {control<QLineEdit>("VelAccTime"), u"2.5"_s, RegAccelTime, false, 250},
            {control<QLineEdit>("VelDecTime"), u"0.3"_s, RegDecelTime, false, 30},
            {control<QLineEdit>("MaxVelLit"), u"3000"_s, RegSpeedLimit, true, 200000},
            {control<QLineEdit>("StopVel"), u"15"_s, RegThresholdSpeed, true, 1000},
        };
        for (const Entry &e : entries) {
            enter(e.field, e.text);
            // The image takes the value only once an echo is in. Echoes are not paired
            // with requests: the previous write's late echo may commit this value
            // before the drive has it, so the drive is waited for as well.
            const auto committed = [&] { return e.pair ? form->session().image().count(e.reg) : qint32(form->session().image().word(e.reg)); };
            QTRY_COMPARE_WITH_TIMEOUT(committed(), e.value, ReplyWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(e.pair ? driveCount(e.reg) : qint32(model->word(e.reg)), e.value, ReplyWaitMs);
        }
        // Only the Ip entry exceeds its limit, 1200 against 1000 hundredths, so one message is
        // expected from the whole list.
        QCOMPARE(messages, QStringList{u"最大保护电流10A"_s});

        // Clearing the drive's register first means that the 0x0005 awaited below has to come from
        // the two writes: bit 2 from ComboBox6, then bit 0 from ComboBox5. The second write must
        // still carry the bit set by the first.
        setModel(RegSignalPolarity, 0);
        select(control<QComboBox>("ComboBox6"), 1);
        select(control<QComboBox>("ComboBox5"), 1);
        QTRY_COMPARE_WITH_TIMEOUT(model->word(RegSignalPolarity), quint16(0x0005), ReplyWaitMs);
        // Both combos share one register: hall item 1 gives the high byte 1 and pair item 3 gives
        // the low byte 4, hence 0x0104.
        select(control<QComboBox>("HallPolar"), 1);
        select(control<QComboBox>("PolePairNum"), 3);
        QTRY_COMPARE_WITH_TIMEOUT(model->word(RegMotorConfig), quint16(0x0104), ReplyWaitMs);
        select(control<QComboBox>("ComboBox4"), 2);
        QTRY_COMPARE_WITH_TIMEOUT(model->word(RegInputMode), quint16(2), ReplyWaitMs);
        QCOMPARE(messages.size(), 1);
    }
};

// Widgets need a full application object, which QTEST_MAIN creates. The moc include is needed
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(DrivePtyTest)
#include "tst_drive_pty.moc"
