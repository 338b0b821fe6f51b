// The parameter registry against the drive's register map as documented: every row's
// register, width, kind, caption, window controls and command-line name, whether the
// download writes it, and the one formatter's text for each kind of value worked out
// by hand.
#include "cli/CliNames.h"
#include "commands/ParameterRows.h"
#include "params/ParameterRegistry.h"
#include "params/SignalNames.h"
#include "params/WindowFields.h"

#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using K = ValueKind;

// One expected registry row, written by hand. The entries are compared with ParameterRows by
// index, so a row added, removed or moved there needs the same change in the table below.
struct Known {
    const char *caption;
    int reg;
    int words;
    ValueKind kind;
    // Tells rows of one register apart, such as the three polarities in 0x8029; it is 0 where the
    // value is not a single bit.
    int bit;
    // Not the same as being downloaded: 0x8025 is a setting that the download leaves out, while
    // 0x8010 is no setting and is written.
    bool setting;
    const char *controls; // space-separated object names on the main page, "" for none
    const char *cliName;  // "" for a row known by its captions only
};

// The register map: addresses, widths and the controls that show each register.
// clang-format off
const Known Map[] = {
    {"驱动器标识",               0x8000, 1, K::Identity,         0, false, "",          ""},
    {"电流增益",                 0x8001, 1, K::Integer,          0, true,  "Cp",        "Cp"},
    {"电流积分",                 0x8002, 1, K::Integer,          0, true,  "Ci",        "Ci"},
    {"峰值电流",                 0x8003, 1, K::Hundredths,       0, true,  "Ip",        "Ip"},
    {"持续电流",                 0x8004, 1, K::Hundredths,       0, true,  "Ic",        "Ic"},
    {"IIT时间",                  0x8005, 1, K::Integer,          0, true,  "Iit",       "Iit"},
    {"反馈电流",                 0x8006, 1, K::SignedHundredths, 0, false, "Label56",   "Label56"},
    {"电源电压",                 0x8007, 1, K::Hundredths,       0, false, "Vbus",      "Vbus"},
    {"速度比例",                 0x8008, 1, K::Integer,          0, true,  "Vp",        "Vp"},
    {"速度积分",                 0x8009, 1, K::Integer,          0, true,  "Vi",        "Vi"},
    {"给定速度",                 0x800A, 2, K::Speed,            0, false, "VelCmd",    "VelCmd"},
    {"反馈速度",                 0x800C, 2, K::Speed,            0, false, "ActVel",    "ActVel"},
    {"霍尔信号",                 0x800E, 1, K::HallBits,         0, false, "Label27",   "Label27"},
    {"驱动器类型",               0x800F, 1, K::Hex,              0, false, "",          ""},
    {"报警信息",                 0x8010, 1, K::Alarms,           0, false,
     "Label37 Shape1 Label38 Shape2 Label39 Shape3 Label40 Shape4 Label41 Shape5 Label42 Shape6 Label54 Shape8", ""},
    {"模拟输入5V对应速度",       0x8011, 2, K::Speed,            0, true,  "",          ""},
    {"内部给定速度",             0x8013, 2, K::Speed,            0, true,  "",          "InternalSpeed"},
    {"霍尔传感器",               0x8015, 1, K::HallArrangement,  0, true,  "HallPolar", "HallPolar"},
    {"电机极对数",               0x8015, 1, K::PolePairs,        0, true,  "PolePairNum", "PolePairNum"},
    {"输入选择",                 0x8016, 1, K::InputMode,        0, true,  "ComboBox4", "InputMode"},
    {"速度限制",                 0x8017, 2, K::Speed,            0, true,  "MaxVelLit", "MaxVelLit"},
    {"加速时间",                 0x8019, 1, K::Hundredths,       0, true,  "VelAccTime", "VelAccTime"},
    {"减速时间",                 0x801A, 1, K::Hundredths,       0, true,  "VelDecTime", "VelDecTime"},
    {"保留",                     0x801B, 1, K::Integer,          0, true,  "",          ""},
    {"保留",                     0x801C, 1, K::Integer,          0, true,  "",          ""},
    {"保留",                     0x801D, 1, K::Integer,          0, true,  "",          ""},
    {"保留",                     0x801E, 1, K::Integer,          0, true,  "",          ""},
    {"保留",                     0x801F, 1, K::Integer,          0, true,  "",          ""},
    {"保留",                     0x8020, 1, K::Integer,          0, true,  "",          ""},
    {"保留",                     0x8021, 1, K::Integer,          0, true,  "",          ""},
    {"保留",                     0x8022, 1, K::Integer,          0, true,  "",          ""},
    {"心跳时间",                 0x8024, 1, K::Integer,          0, true,  "",          ""},
    {"内部给定力矩电流",         0x8025, 1, K::SignedHundredths, 0, true,  "",          ""},
    {"模拟输入5V对应力矩电流",   0x8026, 1, K::SignedHundredths, 0, true,  "",          ""},
    {"模拟输入电压",             0x8027, 1, K::Hundredths,       0, false, "ExAnlInput", "ExAnlInput"},
    {"使能信号",                 0x8028, 1, K::InputLevel,       0, false, "Label12",   "Label12"},
    {"刹车信号",                 0x8028, 1, K::InputLevel,       1, false, "Label26",   "Label26"},
    {"方向信号",                 0x8028, 1, K::InputLevel,       2, false, "Label25",   "Label25"},
    {"多段速输入",               0x8028, 1, K::MultiSpeedBits,   0, false, "Label28",   "Label28"},
    {"使能信号极性",             0x8029, 1, K::Polarity,         0, true,  "ComboBox5", "EnablePolarity"},
    {"刹车信号极性",             0x8029, 1, K::Polarity,         1, true,  "ComboBox7", "BrakePolarity"},
    {"方向信号极性",             0x8029, 1, K::Polarity,         2, true,  "ComboBox6", "DirectionPolarity"},
    {"门限速度",                 0x802A, 2, K::Speed,            0, true,  "StopVel",   "StopVel"},
    {"PWM占空比100%对应力矩电流", 0x802D, 1, K::SignedHundredths, 0, true, "",          ""},
    {"PWM输入占空比",            0x802E, 1, K::Duty,             0, false, "PWM_input", "PWM_input"},
    {"PWM占空比100%对应速度",    0x802F, 2, K::Speed,            0, true,  "",          ""},
    {"版本",                     0x8035, 1, K::Hex,              0, false, "",          ""},
    {"多段速来源",               0x8065, 1, K::SegmentSources,   0, true,  "",          ""},
    {"第0段速",                  0x8066, 2, K::Speed,            0, true,  "",          ""},
    {"第1段速",                  0x8068, 2, K::Speed,            0, true,  "",          ""},
    {"第2段速",                  0x806A, 2, K::Speed,            0, true,  "",          ""},
    {"第3段速",                  0x806C, 2, K::Speed,            0, true,  "",          ""},
    {"第4段速",                  0x806E, 2, K::Speed,            0, true,  "",          ""},
    {"第5段速",                  0x8070, 2, K::Speed,            0, true,  "",          ""},
    {"第6段速",                  0x8072, 2, K::Speed,            0, true,  "",          ""},
    {"第7段速",                  0x8074, 2, K::Speed,            0, true,  "",          ""},
};
// clang-format on

// The registers the parameter download writes, as the map lists them.
QSet<int> downloadedRegisters()
{
    // Both words of a 32-bit value are listed, such as 0x802A and 0x802B. These 15 registers and
    // the 19 of the loop below make 34.
    QSet<int> regs{0x8000, 0x8001, 0x8002, 0x8003, 0x8004, 0x8005, 0x8008, 0x8009, 0x8024,
                   0x8029, 0x802A, 0x802B, 0x802D, 0x802F, 0x8030};
    // The range runs without a gap through the alarm word and the reserved registers up to and
    // including 0x8022.
    for (int reg = 0x8010; reg <= 0x8022; ++reg)
        regs.insert(reg);
    return regs;
}

QString joined(const std::vector<const char *> &names)
{
    QStringList list;
    for (const char *name : names)
        list << QString::fromLatin1(name);
    return list.join(u' ');
}

// A register alone does not identify a row: 0x8015 holds two kinds, and 0x8028 and 0x8029 have a
// row per bit. The reference points into the table itself, so its address can be compared with a
// row pointer.
const ParameterRow &rowOf(quint16 reg, ValueKind kind, int bit = 0)
{
    for (const ParameterRow &row : ParameterRows)
        if (row.reg == reg && row.kind == kind && row.bit == bit)
            return row;
    // A reference has no empty value, so a combination not in the table throws.
    throw std::logic_error("no such row");
}

} // namespace

// The tests go from the table's content to its users: first each row against the hand-written map,
// then window fields, command-line names, the formatter and the captions. Expected texts are
// literals, not results of the code under test.
class RegistryTest : public QObject {
    Q_OBJECT

private slots:
    void everyRowAgreesWithTheRegisterMap()
    {
        // This must come first: a failed comparison leaves the function, so the loop never indexes
        // past a shorter ParameterRows.
        QCOMPARE(ParameterRows.size(), std::size(Map));
        const QSet<int> downloaded = downloadedRegisters();
        for (std::size_t i = 0; i < std::size(Map); ++i) {
            const Known &known = Map[i];
            const ParameterRow &row = ParameterRows[i];
            // The caption alone would not do as a failure message, since eight reserved rows share
            // one; the hex address makes it unique among them.
            const QByteArray where = QByteArray(known.caption) + " at " + QByteArray::number(known.reg, 16);
            // Compared as QString, so a failure prints the Chinese text in readable form.
            QCOMPARE(QString::fromUtf8(row.caption), QString::fromUtf8(known.caption));
            QVERIFY2(row.reg == known.reg && row.words == known.words, where);
            QVERIFY2(row.kind == known.kind && row.bit == known.bit, where);
            QVERIFY2(row.setting == known.setting, where);
            QCOMPARE(joined(row.window.controls), QString::fromLatin1(known.controls));
            // A row counts as written when at least one of its words is downloaded, so for a
            // two-word row either address is enough.
            bool written = false;
            for (int w = 0; w < known.words; ++w)
                written = written || downloaded.contains(known.reg + w);
            QVERIFY2(downloadWrites(row) == written, where);
        }
    }

    // What the page shows after the value: the unit on the value labels of the bus and
    // analog voltages and the feedback current, nothing on the entry fields.
    void windowFieldsShowTheirUnitsAsThePageDoes()
    {
        ParameterImage image;
        // A fresh image has a scale of 0, so one must be set before a speed can be shown.
        image.setWord(RegSpeedScale, 1000);
        image.setWord(0x8007, 2400);
        image.setWord(0x8027, 499);
        // The cast stores the two's complement word 0xFF6A, which the signed kind turns back into
        // -150 and shows as -1.50.
        image.setWord(0x8006, quint16(-150));
        image.setWord(0x8003, 1234);
        image.setWord(0x8019, 5);
        // That is -12000000 / 4000 = -3000, so the sign survives the split into two words.
        image.setCount(0x800A, -200000); // -200000 * 60 / 4000 rpm
        image.setWord(0x802E, 16384);
        const QList<std::pair<const char *, QString>> shown = {
            {"Vbus", u"24.00 V"_s}, {"ExAnlInput", u"4.99 V"_s}, {"Label56", u"-1.50 A"_s}, {"Ip", u"12.34"_s},
            {"VelAccTime", u"0.05"_s}, {"VelCmd", u"-3000"_s}, {"PWM_input", u"50.00%"_s},
        };
        // Each text is found by the name of the control, which works for fields that have a single
        // control.
        for (const auto &[control, text] : shown)
            QCOMPARE(displayText(image, windowField(control)), text);
    }

    // The page's groups are one field each: the polarity combos and the input levels
    // by their bits, the alarms as label and lamp per bit.
    void groupRowsAreOneWindowFieldInBitOrder()
    {
        QStringList groups;
        // Fields with one control are skipped, so the list also proves that there are no groups
        // besides these three.
        for (const WindowField &field : WindowFields)
            if (field.controls.size() > 1)
                groups << QString::number(field.reg, 16) + u':' + joined(field.controls);
        // The groups come in the order of WindowFields, where 8029 stands before 8028. Within 8029
        // the order is by bit, so ComboBox7 for bit 1 precedes ComboBox6 for bit 2.
        QCOMPARE(groups, (QStringList{
                             u"8010:Label37 Shape1 Label38 Shape2 Label39 Shape3 Label40 Shape4 Label41 Shape5 Label42 Shape6 Label54 Shape8"_s,
                             u"8029:ComboBox5 ComboBox7 ComboBox6"_s,
                             u"8028:Label12 Label26 Label25"_s}));
        // A member of a group has no field of its own, so looking it up by its name throws.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, windowField("ComboBox5"));
    }

    // The command line finds each row by its name and its Chinese caption, and by
    // nothing that another row holds.
    void commandLineNamesFindTheirRow()
    {
        for (std::size_t i = 0; i < std::size(Map); ++i) {
            const Known &known = Map[i];
            const ParameterRow *row = &ParameterRows[i];
            // Tests the first character: an empty name marks a row that can be found by its
            // caption only.
            if (*known.cliName) {
                // The lower-case form must find the row too, so the lookup ignores case. Exactly
                // one hit shows that no other row answers to the name.
                const QList<const NamedValue *> found = findNamed(QString::fromLatin1(known.cliName).toLower());
                QCOMPARE(found.size(), 1);
                QVERIFY2(found.front()->row == row, known.cliName);
            }
            const QList<const NamedValue *> byCaption = findNamed(QString::fromUtf8(known.caption));
            // The caption may be shared, so it is enough that this row is among the hits; the
            // count is checked next.
            QVERIFY2(std::any_of(byCaption.begin(), byCaption.end(), [row](const NamedValue *v) { return v->row == row; }),
                     known.caption);
            // The reserved registers 0x801B to 0x8022 share one caption and give eight hits. The
            // QByteArray makes the comparison go by content, where two char pointers would compare
            // addresses.
            QCOMPARE(byCaption.size(), QByteArray(known.caption) == "保留" ? 8 : 1);
        }
        // The polarity combos and the mode selector answer to their control's name too.
        QCOMPARE(findNamed(u"ComboBox7"_s).value(0)->row, &rowOf(0x8029, K::Polarity, 1));
        QCOMPARE(findNamed(u"ComboBox4"_s).value(0)->row, &rowOf(0x8016, K::InputMode));
    }

    // One formatter for every kind, worked out by hand from the map's meanings.
    void formatterShowsEachKind_data()
    {
        QTest::addColumn<int>("reg");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("bit");
        QTest::addColumn<int>("word");
        QTest::addColumn<QString>("shown");
        // The kind travels as an int and is cast back in the test, so the enum needs no meta-type
        // registration.
        const auto add = [](const char *name, int reg, ValueKind kind, int bit, int word, const QString &shown) {
            QTest::newRow(name) << reg << int(kind) << bit << word << shown;
        };
        add("integer", 0x8001, K::Integer, 0, 65535, u"65535"_s);
        add("hundredths", 0x8004, K::Hundredths, 0, 7, u"0.07"_s);
        add("signed hundredths", 0x8025, K::SignedHundredths, 0, 0xFF9C, u"-1.00"_s);
        add("duty 100 %", 0x802E, K::Duty, 0, 32768, u"100.00%"_s);
        // 0x0312 has 3 in its high byte, shown as the current class, and the whole word follows in
        // hex.
        add("identity", 0x8000, K::Identity, 0, 0x0312, u"电流等级 3，标识字 0312"_s);
        add("hex", 0x800F, K::Hex, 0, 0xAB1, u"0AB1"_s);
        // Of 0xFFF5 only the lowest three bits, 101, are shown.
        add("hall bits 2..0", 0x800E, K::HallBits, 0, 0xFFF5, u"101"_s);
        add("multi-speed bits 5..3", 0x8028, K::MultiSpeedBits, 0, 0x0028, u"101"_s);
        add("input level high", 0x8028, K::InputLevel, 2, 0x0004, u"Hi-1"_s);
        // 0x0005 is 101 in binary: bit 1 is clear between two set bits, so reading a neighbouring
        // bit would show up.
        add("input level low", 0x8028, K::InputLevel, 1, 0x0005, u"Low-0"_s);
        add("brake polarity set", 0x8029, K::Polarity, 1, 0x0002, u"高电平刹车"_s);
        // Bits 1 and 2 are set and bit 0 is clear. A clear enable bit means active high, whereas
        // the brake needs a set bit for high, so the texts cannot be derived from the bit alone.
        add("enable polarity clear", 0x8029, K::Polarity, 0, 0x0006, u"高电平有效"_s);
        // The same word serves this row and the next: the high byte 1 is the arrangement, the low
        // byte 4 the pole pairs.
        add("hall arrangement 240", 0x8015, K::HallArrangement, 0, 0x0104, u"Deg_240"_s);
        add("pole pairs code 4", 0x8015, K::PolePairs, 0, 0x0104, u"4对极"_s);
        // A code without an item is shown with its number, unlike in the window, where the combo
        // is left empty.
        add("pole pairs no item", 0x8015, K::PolePairs, 0, 0x0007, u"未定义（7）"_s);
        // The low byte 0x0B is 11; the high byte is ignored here as it is in the window.
        add("input mode 11", 0x8016, K::InputMode, 0, 0x010B, u"速度内部给定"_s);
        // Bits 0 and 6 are set, and their names are joined in bit order.
        add("alarms short and disabled", 0x8010, K::Alarms, 0, 0x0041, u"短路、软件禁能"_s);
        // Bit 7 is set but has no alarm name, so the text is the same as for no alarm.
        add("no alarm", 0x8010, K::Alarms, 0, 0x0080, u"无"_s);
    }
    void formatterShowsEachKind()
    {
        QFETCH(int, reg);
        QFETCH(int, kind);
        QFETCH(int, bit);
        QFETCH(int, word);
        QFETCH(QString, shown);
        ParameterImage image;
        image.setWord(quint16(reg), quint16(word));
        // The scale is passed separately, because that of the fresh image is 0. trimmed() takes
        // off white space around the text, which is not checked here.
        QCOMPARE(rowText(rowOf(quint16(reg), ValueKind(kind), bit), image, 1000).trimmed(), shown);
    }

    // The main page's captions come from the one list, colon and all.
    void captionsOfTheMainPageAreTheSignalList()
    {
        QCOMPARE(QString::fromUtf8(alarmCaptionSource(0)), u"短路："_s);
        QCOMPARE(QString::fromUtf8(alarmCaptionSource(6)), u"软件禁能："_s);
        // Level captions end in an ASCII colon, while alarm and polarity captions have the
        // full-width one.
        QCOMPARE(QString::fromUtf8(levelCaptionSource(1)), u"刹车信号:"_s);
        QCOMPARE(QString::fromUtf8(polarityCaptionSource(2)), u"方向信号："_s);
        // Each caption must begin with the plain alarm name that the formatter uses, so that the
        // two lists cannot drift apart.
        for (int bit = 0; bit < AlarmBits; ++bit)
            QVERIFY(QString::fromUtf8(alarmCaptionSource(bit)).startsWith(QString::fromUtf8(alarmSource(bit))));
        // One past the last bit gives a null pointer, not an empty string, so a caller has to
        // check before using the text.
        QCOMPARE(alarmCaptionSource(AlarmBits), nullptr);
        QCOMPARE(levelCaptionSource(3), nullptr);
    }
};

// The registry is tested without building the window, so no GUI application is needed, although
// window control names are compared.
QTEST_GUILESS_MAIN(RegistryTest)
#include "tst_registry.moc"
