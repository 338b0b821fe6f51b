// The mode dialogs on the main window: "配置" picks the dialog, openers show the
// image, fields write on Enter typed as real keys, and the dialogs stay open
// while acknowledgements commit. Each dialog runs modally; the test acts from
// inside its event loop and leaves with "退出".
#include "MainWindowFixture.h"
#include "ConfigureDialog.h"
#include "modes/view/TForm3.h"
#include "modes/view/TForm5.h"
#include "modes/view/TForm7.h"
#include "modes/view/TForm8.h"
#include "modes/view/TForm9.h"

#include <QClipboard>
#include <QLineEdit>
#include <QRegularExpression>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The request without its CRC, in hex.
QByteArray sent(const MainWindowFixture &f, int i = -1)
{
    // With nothing recorded the result is an empty array, which okChainsTheChangedFields takes as
    // the sign that a click sent nothing. Without this check the default index would come out as
    // -1, outside the list.
    if (f.port->written.isEmpty())
        return {};
    // A negative i picks the latest request. The two bytes chopped off are the CRC, so a heartbeat
    // write of 20 reads 010680240014: unit 01, function 06, register 8024, value 0014.
    return f.port->written.at(i < 0 ? f.port->written.size() - 1 : i).chopped(2).toHex();
}

// Table index of each mode code in the selector (items are in table order).
int itemOfCode(int code)
{
    // The selector is driven by item index while the tests speak in mode codes, so the code is
    // looked up in the table. A code that is not in the table gives -1, which is no item's index.
    for (std::size_t i = 0; i < InputModeTable.size(); ++i) {
        if (InputModeTable[i].code == code)
            return int(i);
    }
    return -1;
}

// After a full read of a supported drive in `mode`, the user chooses `code` (when
// another) in the selector; the mode write and its echo are then forgotten.
void readAndChoose(MainWindowFixture &f, int code, QHash<quint16, quint16> words = {}, int mode = 11)
{
    // The mode goes in after the caller's words, so it wins over a RegInputMode entry among them.
    words[RegInputMode] = quint16(mode);
    f.deliverFullRead(words);
    // With code equal to mode the selector is not touched and whatever the read selected stands.
    // That is also how the row for mode 12 gets through without looking up an item.
    if (code != mode) {
        MainWindowFixture::userSelects(f.control<QComboBox>("ComboBox4"), itemOfCode(code));
        f.acknowledge();
    }
    // Clearing both recordings here is what lets the tests demand exactly one write, or none, and
    // an exact number of messages for what happens in the dialog.
    f.port->written.clear();
    f.messages.clear();
}

// Opens the dialog of the chosen mode. The multi-speed dialog reads its registers
// from the drive as it opens; that read is taken off the recording here.
QString configure(MainWindowFixture &f, const std::function<void(ModeDialog *)> &inside = {})
{
    // This calls the helper of ConfigureDialog.h, not itself. The overload here hides the global
    // one from ordinary lookup, but the TForm1 argument, a global class, brings it back through
    // argument-dependent lookup.
    const QString shown = configure(*f.form, inside);
    // The segment read has to be the first request recorded once the dialog opens. QCOMPARE
    // returns without a value and so cannot stand in a function that returns one; a missing read
    // is reported as a name no test expects.
    if (shown == u"Form5"_s) {
        if (f.port->written.isEmpty() || f.port->written.first() != readHoldingFrame(1, RegSegmentSource, 17))
            return u"Form5 without its segment read"_s;
        f.port->written.removeFirst();
    }
    return shown;
}

// Searches the dialog's children at any depth and gives null for a name the dialog does not have,
// so the names in the data rows must match the dialog's fields.
QLineEdit *fieldOf(ModeDialog *dialog, const QString &name)
{
    return dialog->findChild<QLineEdit *>(name);
}

// Replaces a field's text the way a user would: the new text arrives as key presses, so the
// field's key filter sees each character, which setText would bypass. An empty text just leaves
// the field cleared, as the "empty field" row of refusedEntries needs.
void retype(QLineEdit *field, const QString &text)
{
    field->clear();
    QTest::keyClicks(field, text);
}

} // namespace

// Each test builds its own MainWindowFixture, brings the drive into a mode with readAndChoose, and
// passes configure a lambda that acts while the dialog is modal. Replies come only when a test
// delivers or acknowledges them, so the state before and after an echo can be told apart. Values
// seen inside the dialog are mostly collected and compared after it has closed. A check that fails
// inside a lambda leaves only the lambda, so "退出" is still pressed and the modal loop ends.
class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    // The segment registers are no part of a full read: the multi-speed dialog reads
    // them as it opens and shows what arrives; a drive that does not answer leaves the
    // image's values in the fields, and the user is told.
    void multiSpeedDialogReadsItsRegisters_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::newRow("answered") << true;
        QTest::newRow("no answer") << false;
    }
    void multiSpeedDialogReadsItsRegisters()
    {
        QFETCH(bool, answered);
        MainWindowFixture f;
        readAndChoose(f, 15);
        QStringList sources;
        QStringList speeds;
        // The one-argument form of configure from ConfigureDialog.h is used on purpose: the
        // fixture overload would take the segment read off the recording only after the dialog had
        // closed, while this test checks and answers it inside.
        const QString shown = configure(*f.form, [&](ModeDialog *) {
            QCOMPARE(f.port->written.last(), readHoldingFrame(1, RegSegmentSource, 17));
            if (answered) {
                // Two bytes, high byte first, as Modbus sends a register. Only the low 16 bits of
                // the argument count.
                auto word = [](quint32 w) {
                    QByteArray bytes(2, '\0');
                    bytes[0] = char((w >> 8) & 0xFF);
                    bytes[1] = char(w & 0xFF);
                    return bytes;
                };
                // The byte count 0x22 is 34, that is 17 registers: the source word and two words
                // for each of eight speeds. It has to agree with the 17 asked for in the read.
                QByteArray body = QByteArray::fromHex("010322") + word(0x0001); // segment 0 from the analog input
                // For n = 1 the count is 200000 = 0x30D40, sent as 0D40 then 0003. Unsigned
                // arithmetic keeps the shift and mask plain; the largest, 1400000 for n = 7, is
                // far from overflowing.
                for (quint32 n = 0; n < 8; ++n)                 // segment n: 3000 rpm * n, low word first
                    body += word(200000 * n & 0xFFFF) + word(200000 * n >> 16);
                f.port->deliver(LinkFixture::reply(body));
            } else {
                // One tick of the hand-driven watchdog stands for the reply time running out, so
                // the failing case needs no real waiting.
                QVERIFY(f.watchdog->tick());
            }
            // Read after the reply or the timeout and before the dialog closes, so the lists hold
            // what the user would see at that moment.
            const TForm5 &form5 = *f.control<TForm5>("Form5");
            for (int n = 0; n < SegmentCount; ++n) {
                sources << segmentSource(form5, n)->currentText();
                speeds << segmentSpeed(form5, n)->text();
            }
        });
        QCOMPARE(shown, u"Form5"_s);
        if (answered) {
            QCOMPARE(sources.first(), u"模拟量输入对应最高等于"_s);
            QCOMPARE(speeds, (QStringList{u"0"_s, u"3000"_s, u"6000"_s, u"9000"_s, u"12000"_s, u"15000"_s,
                                          u"18000"_s, u"21000"_s}));
            // The image keeps counts, not rpm. At 200000 counts for 3000 rpm, the 21000 rpm of
            // segment 7 is 1400000, which also shows that the last pair of the reply landed in its
            // own registers.
            QCOMPARE(f.form->session().image().count(segmentSpeedRegister(7)), 1400000);
            QVERIFY(f.messages.isEmpty());
        } else {
            // Nothing was stored for the segments in this run, so the image's zeros stay in the
            // fields.
            QCOMPARE(speeds, QStringList(8, u"0"_s));
            QCOMPARE(f.messages, QStringList{u"通信超时\n未能读取分段速度"_s});
        }
    }

    // An empty dialog name means that pressing "配置" opens nothing. The row with the drive in 13
    // and 3 chosen expects Form8 and not Form3, the dialog of mode 13, so the user's choice has to
    // count.
    void configureOpensTheChosenModesDialog_data()
    {
        QTest::addColumn<bool>("read");
        QTest::addColumn<int>("driveMode");
        QTest::addColumn<int>("chosen"); // code the user picks, or the drive's mode
        QTest::addColumn<QString>("dialog");
        QTest::newRow("before any display") << false << 0 << 0 << QString();
        QTest::newRow("drive in mode 12: nothing selected") << true << 12 << 12 << QString();
        QTest::newRow("drive in mode 11") << true << 11 << 11 << u"Form4"_s;
        QTest::newRow("chosen 1") << true << 11 << 1 << u"Form9"_s;
        QTest::newRow("chosen 3 on a drive in 13") << true << 13 << 3 << u"Form8"_s;
        QTest::newRow("chosen 2") << true << 11 << 2 << u"Form7"_s;
        QTest::newRow("chosen 15") << true << 11 << 15 << u"Form5"_s;
        QTest::newRow("chosen 13") << true << 11 << 13 << u"Form3"_s;
    }
    void configureOpensTheChosenModesDialog()
    {
        QFETCH(bool, read);
        QFETCH(int, driveMode);
        QFETCH(int, chosen);
        QFETCH(QString, dialog);
        MainWindowFixture f;
        if (read) {
            readAndChoose(f, chosen, {}, driveMode);
        } else {
            // Only an unsupported drive has answered: nothing displayed.
            f.port->deliver(LinkFixture::fullReadReply(1, [](int i) { return i == 0x0F ? quint16(0x9999) : quint16(0); }));
            // An item is selected by hand so that the dialog stays away because nothing has been
            // displayed, and not merely because the selector is empty.
            f.control<QComboBox>("ComboBox4")->setCurrentIndex(0);
        }
        QCOMPARE(configure(f), dialog);
        // For Form5 the overload of configure has already removed the segment read, so this holds
        // for all rows: opening and leaving writes nothing. The rows that open no dialog do so
        // without a message.
        QVERIFY(f.port->written.isEmpty());
        QVERIFY(f.messages.isEmpty());
    }

    void unsupportedLaterReadKeepsTheButtonWorking()
    {
        MainWindowFixture f;
        readAndChoose(f, 11);
        // Word 0x0F of the reply again marks a drive that is not supported. It comes after a good
        // read, and the mode chosen before it must still open its dialog.
        f.port->deliver(LinkFixture::fullReadReply(1, [](int i) { return i == 0x0F ? quint16(0x1234) : quint16(0); }));
        QCOMPARE(configure(f), u"Form4"_s);
    }

    // Speeds are two registers, low word first: 0x0D40 and 0x0003 make 0x00030D40 = 200000 counts,
    // or 3000 rpm; 0xF2C0 and 0xFFFC make -200000, or -3000 rpm. Torques are one signed word in
    // hundredths, so 0xFF9C is -100 and shows as -1.00.
    void openersShowTheImage_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QList<quint16>>("words"); // register, value pairs
        QTest::addColumn<QStringList>("shown");    // field name, text pairs
        QTest::newRow("internal speed and heartbeat")
            << 11 << QList<quint16>{RegInternalSpeed, 0x0D40, RegInternalSpeed + 1, 0x0003, RegHeartbeat, 500}
            << QStringList{u"Edit1"_s, u"3000"_s, u"Edit2"_s, u"500"_s};
        QTest::newRow("PWM speed")
            << 13 << QList<quint16>{RegPwmFullSpeed, 0xF2C0, RegPwmFullSpeed + 1, 0xFFFC}
            << QStringList{u"Edit1"_s, u"-3000"_s};
        QTest::newRow("internal torque 2.50") << 1 << QList<quint16>{RegInternalTorque, 250}
                                              << QStringList{u"Edit1"_s, u"2.50"_s};
        QTest::newRow("PWM torque -1.00") << 3 << QList<quint16>{RegPwmFullTorque, 0xFF9C}
                                          << QStringList{u"Edit1"_s, u"-1.00"_s};
        QTest::newRow("analog torque 0.05") << 2 << QList<quint16>{RegAnalogFullTorque, 5}
                                            << QStringList{u"Edit1"_s, u"0.05"_s};
        QTest::newRow("segments") << 15
                                  << QList<quint16>{RegSegmentSource, 0x0009, segmentSpeedRegister(7), 0x0D40,
                                                    segmentSpeedRegister(7) + 1, 0x0003}
                                  << QStringList{u"Edit1"_s, u"0"_s, u"Edit8"_s, u"3000"_s};
    }
    void openersShowTheImage()
    {
        QFETCH(int, code);
        QFETCH(QList<quint16>, words);
        QFETCH(QStringList, shown);
        MainWindowFixture f;
        readAndChoose(f, code);
        // The words go straight into the image after the read, so what the fields show can only
        // have come from there. For Form5 the test delivers no reply to the segment read, and the
        // image's values are what remains visible.
        for (int i = 0; i < words.size(); i += 2)
            f.form->session().image().setWord(words[i], words[i + 1]);
        QStringList seen;
        configure(f, [&](ModeDialog *dialog) {
            // The result is rebuilt in the same flat name, text order as the data, so one
            // comparison covers all fields and a mismatch names its field.
            for (int i = 0; i < shown.size(); i += 2)
                seen << shown[i] << fieldOf(dialog, shown[i])->text();
        });
        QCOMPARE(seen, shown);
    }

    // Row 0 analog, row 1 a value with no item, the others "等于"; a fresh run
    // shows "等于" and 0 everywhere.
    void segmentSourceBoxes_data()
    {
        QTest::addColumn<quint16>("word");
        QTest::addColumn<QStringList>("texts");
        const QString equal = u"等于"_s;
        const QString analog = u"模拟量输入对应最高等于"_s;
        QTest::newRow("0x0009") << quint16(0x0009)
                                << QStringList{analog, QString(), equal, equal, equal, equal, equal, equal};
        QTest::newRow("fresh") << quint16(0) << QStringList(8, equal);
    }
    void segmentSourceBoxes()
    {
        QFETCH(quint16, word);
        QFETCH(QStringList, texts);
        MainWindowFixture f;
        readAndChoose(f, 15);
        f.form->session().image().setWord(RegSegmentSource, word);
        QStringList seen;
        QStringList speeds;
        configure(f, [&](ModeDialog *) {
            const TForm5 &form5 = *f.control<TForm5>("Form5");
            for (int n = 0; n < SegmentCount; ++n) {
                seen << segmentSource(form5, n)->currentText();
                speeds << segmentSpeed(form5, n)->text();
            }
        });
        QCOMPARE(seen, texts);
        QCOMPARE(speeds, QStringList(8, u"0"_s));
        // Filling the boxes from the image must not count as a change by the user, or opening the
        // dialog would write the source word back.
        QVERIFY(f.port->written.isEmpty());
    }

    // Enter (a real key) writes that field once and only it; the dialog stays
    // open, and the echo arriving meanwhile commits the value.
    void enterWritesTheField_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<quint16>("reg");
        QTest::addColumn<qint32>("committed"); // word, or count for speeds
        QTest::newRow("PWM speed 3000") << 13 << u"Edit1"_s << u"3000"_s << QByteArray("0110802f000204" "0d40" "0003")
                                        << RegPwmFullSpeed << 200000;
        QTest::newRow("internal speed 1") << 11 << u"Edit1"_s << u"1"_s << QByteArray("01108013000204" "0043" "0000")
                                          << RegInternalSpeed << 67;
        QTest::newRow("heartbeat 65535") << 11 << u"Edit2"_s << u"65535"_s << QByteArray("01068024ffff")
                                         << RegHeartbeat << 65535;
        QTest::newRow("segment 2 -3000") << 15 << u"Edit3"_s << u"-3000"_s
                                         << QByteArray("0110806a000204" "f2c0" "fffc") << segmentSpeedRegister(2)
                                         << -200000;
        QTest::newRow("internal torque 2.5") << 1 << u"Edit1"_s << u"2.5"_s << QByteArray("0106802500fa")
                                             << RegInternalTorque << 250;
        QTest::newRow("PWM torque 12.34") << 3 << u"Edit1"_s << u"12.34"_s << QByteArray("0106802d04d2")
                                          << RegPwmFullTorque << 1234;
        QTest::newRow("analog torque 0.004") << 2 << u"Edit1"_s << u"0.004"_s << QByteArray("010680260000")
                                             << RegAnalogFullTorque << 0;
    }
    void enterWritesTheField()
    {
        QFETCH(int, code);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QByteArray, request);
        QFETCH(quint16, reg);
        QFETCH(qint32, committed);
        MainWindowFixture f;
        readAndChoose(f, code);
        // The 7 matters most for the row that commits 0: without it the value before and after the
        // echo would be the same. For a speed it is the low word, and the pair is expected to read
        // 7 as a whole.
        f.form->session().image().setWord(reg, 7); // an old value, so the commit shows
        // The function code of the expected request tells whether the register is read back as a
        // 32-bit count or as a single word.
        const bool pair = request.startsWith("0110");
        auto value = [&] { return pair ? f.form->session().image().count(reg) : qint32(f.form->session().image().word(reg)); };
        QList<qint32> values;
        bool stayedOpen = false;
        configure(f, [&](ModeDialog *dialog) {
            QLineEdit *edit = fieldOf(dialog, field);
            retype(edit, typed);
            QTest::keyClick(edit, Qt::Key_Return);
            // Taken once before the echo and once after it. The first must still be the old 7,
            // because a write reaches the image only when the drive has acknowledged it.
            values << value();
            f.acknowledge();
            values << value();
            stayedOpen = dialog->isVisible();
        });
        QCOMPARE(f.port->written.size(), 1);
        QCOMPARE(sent(f), request);
        QCOMPARE(values, (QList<qint32>{pair ? qint32(7) : 7, committed}));
        QVERIFY(stayedOpen);
        QVERIFY(f.messages.isEmpty());
    }

    // "确定" of the single-field dialogs writes as Enter does and keeps them open.
    void okWritesTheSingleField_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("PWM speed") << 13 << u"3000"_s << QByteArray("0110802f000204" "0d40" "0003");
        QTest::newRow("analog torque 1.2") << 2 << u"1.2"_s << QByteArray("010680260078");
        QTest::newRow("PWM torque") << 3 << u"1.2"_s << QByteArray("0106802d0078");
        QTest::newRow("internal torque") << 1 << u"1.2"_s << QByteArray("010680250078");
    }
    void okWritesTheSingleField()
    {
        QFETCH(int, code);
        QFETCH(QString, typed);
        QFETCH(QByteArray, request);
        MainWindowFixture f;
        readAndChoose(f, code);
        bool stayedOpen = false;
        configure(f, [&](ModeDialog *dialog) {
            retype(fieldOf(dialog, u"Edit1"_s), typed);
            dialog->findChild<QPushButton *>(u"Button1"_s)->click();
            // Read right after the click: configure presses "退出" as soon as this lambda returns,
            // and then the dialog is closed in any case.
            stayedOpen = dialog->isVisible();
        });
        QCOMPARE(f.port->written.size(), 1);
        QCOMPARE(sent(f), request);
        QVERIFY(stayedOpen);
    }

    // The same keys go to every field. Whole-number fields keep the digits, torque fields also the
    // point, and of the fields here only the segment speed keeps the leading minus.
    void keyFilters_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown"); // after typing "-1 a.2+x3"
        QTest::newRow("PWM speed") << 13 << u"Edit1"_s << u"123"_s;
        QTest::newRow("internal speed") << 11 << u"Edit1"_s << u"123"_s;
        QTest::newRow("heartbeat") << 11 << u"Edit2"_s << u"123"_s;
        QTest::newRow("segment speed") << 15 << u"Edit4"_s << u"-123"_s;
        QTest::newRow("internal torque") << 1 << u"Edit1"_s << u"1.23"_s;
        QTest::newRow("PWM torque") << 3 << u"Edit1"_s << u"1.23"_s;
        QTest::newRow("analog torque") << 2 << u"Edit1"_s << u"1.23"_s;
    }
    void keyFilters()
    {
        QFETCH(int, code);
        QFETCH(QString, field);
        QFETCH(QString, shown);
        MainWindowFixture f;
        readAndChoose(f, code);
        QGuiApplication::clipboard()->setText(u"-99"_s);
        QString seen;
        configure(f, [&](ModeDialog *dialog) {
            QLineEdit *edit = fieldOf(dialog, field);
            retype(edit, u"-1 a.2+x3"_s);
            // The clipboard holds -99, so a paste that got through would change the text. The
            // expected texts are the typed characters alone, for the segment field too, which does
            // accept a minus.
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            seen = edit->text();
        });
        QCOMPARE(seen, shown);
        QVERIFY(f.port->written.isEmpty());
    }

    // With 0x0009 in the image: each change sends the word computed from the image.
    void segmentSourceChange_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("item"); // -1: the user types into the box
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("row 2 analog") << 2 << 1 << QByteArray("010680650019");
        QTest::newRow("row 0 equal") << 0 << 0 << QByteArray("010680650008");
        QTest::newRow("row 5 typed") << 5 << -1 << QByteArray("010680650009");
    }
    void segmentSourceChange()
    {
        QFETCH(int, row);
        QFETCH(int, item);
        QFETCH(QByteArray, request);
        MainWindowFixture f;
        readAndChoose(f, 15);
        f.form->session().image().setWord(RegSegmentSource, 0x0009);
        quint16 committed = 0;
        configure(f, [&](ModeDialog *) {
            QComboBox *box = segmentSource(*f.control<TForm5>("Form5"), row);
            // A key typed into the box's own line edit is a change without a chosen item. The word
            // it sends equals the one already in the image, so only the recorded request shows
            // that anything happened.
            if (item < 0)
                QTest::keyClick(box->lineEdit(), Qt::Key_X);
            else
                MainWindowFixture::userSelects(box, item);
            f.acknowledge();
            committed = f.form->session().image().word(RegSegmentSource);
        });
        QCOMPARE(f.port->written.size(), 1);
        QCOMPARE(sent(f), request);
        // The last four hex digits of the request are the word written, so the image must end up
        // with exactly what was sent.
        QCOMPARE(committed, quint16(request.right(4).toUShort(nullptr, 16)));
    }

    // Refused entries: a message, nothing sent or staged, the dialog still open.
    void refusedEntries_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message"); // a part of it
        QTest::newRow("heartbeat 65536") << 11 << u"Edit2"_s << u"65536"_s << u"0 ~ 65535"_s;
        QTest::newRow("speed past 32 bits") << 13 << u"Edit1"_s << u"40000000"_s << u"32212254"_s;
        QTest::newRow("current 327.68") << 1 << u"Edit1"_s << u"327.68"_s << u"-327.68 ~ 327.67"_s;
        QTest::newRow("empty field") << 11 << u"Edit1"_s << QString() << u"not a valid integer"_s;
        QTest::newRow("lone minus") << 15 << u"Edit1"_s << u"-"_s << u"not a valid integer"_s;
        QTest::newRow("two points") << 2 << u"Edit1"_s << u"1.2.3"_s << u"not a valid floating point"_s;
    }
    void refusedEntries()
    {
        QFETCH(int, code);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        MainWindowFixture f;
        readAndChoose(f, code);
        // A copy of the whole image, so the later comparison also catches a change to a register
        // other than the field's own.
        const auto before = f.form->session().image().words();
        bool stayedOpen = false;
        configure(f, [&](ModeDialog *dialog) {
            QLineEdit *edit = fieldOf(dialog, field);
            retype(edit, typed);
            QTest::keyClick(edit, Qt::Key_Return);
            stayedOpen = dialog->isVisible();
        });
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages.first().contains(message), qPrintable(f.messages.first()));
        QVERIFY(f.port->written.isEmpty());
        // Had the refused entry been staged in spite of its message, an echo could still have
        // moved it into the image. This acknowledgement answers no request of the test, and the
        // image must stay as it was.
        f.port->deliver(LinkFixture::ackOf(writeSingleFrame(1, RegHeartbeat, 1))); // a stray echo commits nothing
        QVERIFY(f.form->session().image().words() == before);
        QVERIFY(stayedOpen);
    }

    void exitSendsNothing_data()
    {
        QTest::addColumn<int>("code");
        for (const int code : {1, 3, 2, 15, 11, 13})
            QTest::newRow(qPrintable(u"mode %1"_s.arg(code))) << code;
    }
    void exitSendsNothing()
    {
        QFETCH(int, code);
        MainWindowFixture f;
        readAndChoose(f, code);
        ModeDialog *shown = nullptr;
        configure(f, [&](ModeDialog *dialog) {
            // The entry fields; typing into a source box is a change of its own.
            for (QLineEdit *edit : dialog->findChildren<QLineEdit *>(QRegularExpression(u"^Edit\\d$"_s)))
                QTest::keyClicks(edit, u"12"_s);
            shown = dialog;
        });
        QVERIFY(shown);
        // The pointer is used after the modal run has ended, so this test relies on the dialog
        // being hidden on exit and not deleted.
        QVERIFY(!shown->isVisible());
        QVERIFY(f.port->written.isEmpty());
    }

    // "确定" of the internal setpoint dialog sends the changed fields one at a time,
    // each after the echo of the one before.
    void okChainsTheChangedFields()
    {
        MainWindowFixture f;
        // The heartbeat starts at 500 so that the 20 typed later is a real change, while the first
        // click finds both fields as the image has them.
        readAndChoose(f, 11, {{RegHeartbeat, 500}});
        QList<QByteArray> steps;
        configure(f, [&](ModeDialog *dialog) {
            QCOMPARE(dialog->objectName(), u"Form4"_s);
            auto *ok = controlOf<QPushButton>(*dialog, "Button1");
            ok->click(); // nothing changed yet
            steps << sent(f);
            retype(fieldOf(dialog, u"Edit1"_s), u"3000"_s);
            retype(fieldOf(dialog, u"Edit2"_s), u"20"_s);
            ok->click();
            steps << sent(f);
            // This echo lets the chain go on. The step recorded before it must still be the speed
            // and the one after it the heartbeat, 20 = 0x0014; the second echo then commits the
            // heartbeat.
            f.acknowledge();
            steps << sent(f);
            f.acknowledge();
        });
        QCOMPARE(steps, (QList<QByteArray>{QByteArray(), QByteArray("01108013000204" "0d40" "0003"),
                                           QByteArray("010680240014")}));
        QCOMPARE(f.port->written.size(), 2);
        QCOMPARE(f.form->session().image().count(RegInternalSpeed), 200000);
        QCOMPARE(f.form->session().image().word(RegHeartbeat), quint16(20));
    }

    // Only segments 1 and 6 are retyped, so two of the eight fields are sent, the lower segment
    // first. -1 rpm is -67 counts = 0xFFFFFFBD, sent as FFBD FFFF to 8068; segment 6 lies ten
    // registers further, at 8072.
    void okChainsTheChangedSegmentSpeeds()
    {
        MainWindowFixture f;
        readAndChoose(f, 15);
        configure(f, [&](ModeDialog *) {
            TForm5 *form = f.control<TForm5>("Form5");
            retype(segmentSpeed(*form, 1), u"-1"_s);
            retype(segmentSpeed(*form, 6), u"1"_s);
            controlOf<QPushButton>(*form, "Button1")->click();
            // The first echo releases the write for segment 6 and the second commits it. With only
            // one, the count checked for segment 6 would not have arrived.
            f.acknowledge();
            f.acknowledge();
        });
        QCOMPARE(f.port->written.size(), 2);
        QCOMPARE(sent(f, 0), QByteArray("01108068000204" "ffbd" "ffff"));
        QCOMPARE(sent(f, 1), QByteArray("01108072000204" "0043" "0000"));
        QCOMPARE(f.form->session().image().count(segmentSpeedRegister(1)), -67);
        QCOMPARE(f.form->session().image().count(segmentSpeedRegister(6)), 67);
    }

    // A parameter file with K = 0: the speed dialogs ask for a read, the torque
    // dialogs need no K.
    void zeroSpeedScale_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("PWM speed") << 13 << QString();
        QTest::newRow("internal speed") << 11 << QString();
        QTest::newRow("segments") << 15 << QString();
        QTest::newRow("internal torque") << 1 << u"Form9"_s;
    }
    void zeroSpeedScale()
    {
        QFETCH(int, code);
        QFETCH(QString, dialog);
        MainWindowFixture f;
        readAndChoose(f, code);
        // Set after the read, which would otherwise bring its own value of K into the image.
        f.form->session().image().setWord(RegSpeedScale, 0);
        QCOMPARE(configure(f), dialog);
        // The message and the dialog exclude each other: one message when nothing opened, none
        // when the dialog did.
        QCOMPARE(f.messages.size(), dialog.isEmpty() ? 1 : 0);
    }
};

QTEST_MAIN(DialogsTest)
#include "tst_dialogs.moc"
