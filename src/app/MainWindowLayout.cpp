// The controls of the main window: one table, in the page's keyboard order, with
// every control's kind, parent group, place, text, list items and look.
#include "commands/ParameterRows.h"
#include "params/view/DesignFontView.h"
#include "params/SignalNames.h"
#include "params/view/TranslatedTextView.h"
#include "app/Gauge.h"
#include "app/Shape.h"
#include "app/TForm1.h"
#include "app/TypingLimit.h"

#include "ProgramVersion.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <functional>
#include <vector>

namespace {

enum Look : unsigned {
    Plain = 0,
    Song13 = 1 << 0,    // "宋体", 13 pixels
    Navy = 1 << 1,      // navy caption
    Red = 1 << 2,       // red caption
    Cream = 1 << 3,     // value label: cream background
    Highlight = 1 << 4, // button-highlight background
    Px16 = 1 << 5,      // 16-pixel font
    Px10 = 1 << 6,      // 10-pixel font: the longest items fit the field
};

// Creates the widget under its parent and stores it in its member; Made, when
// given, is a class derived from the member's type.
using Maker = std::function<QWidget *(TForm1 &, QWidget *parent)>;

template <typename W, typename Made = W>
Maker member(W *TForm1::*slot)
{
    return [slot](TForm1 &form, QWidget *parent) {
        auto *widget = new Made(parent);
        form.*slot = widget;
        return widget;
    };
}

struct Row {
    Maker make;          // empty: a caption label without a name of its own
    const char *name;    // object name, as the member is called; null for caption labels
    const char *parent;  // group box; null: the page
    int x, y, w, h;      // w = 0: sized to the text
    const char *text;    // caption, initial text or a combo's design text
    std::vector<const char *> items = {};
    unsigned look = Plain;
    const char *context = "TForm1"; // of text and items
};

// The setting combos' items: the ones the values are shown as everywhere
// (commands/ParameterRows.h), in that list's context. ComboBox6 has a third, empty one.
std::vector<const char *> polarityItems(int bit, std::vector<const char *> more = {})
{
    std::vector<const char *> items{polarityItemSource(bit, 0), polarityItemSource(bit, 1)};
    items.insert(items.end(), more.begin(), more.end());
    return items;
}

std::vector<const char *> polePairItems()
{
    std::vector<const char *> items;
    for (std::size_t item = 0; item < PolePairCodes.size(); ++item)
        items.push_back(polePairItemSource(int(item)));
    return items;
}

// The caption beside a signal's level, lamp or combo: from the one list of signal
// names and captions, in its context.
Row signalCaption(const char *parent, int x, int y, const char *source)
{
    return {{}, nullptr, parent, x, y, 0, 0, source, {}, Plain, SignalNamesContext};
}

} // namespace

// The table names the controls, which are the window's own.
struct TForm1::Layout {
    static const std::vector<Row> &pageRows();
};

#define M(n) member(&TForm1::n), #n

// Caption labels are sized to their text; value labels, fields and buttons are not.
const std::vector<Row> &TForm1::Layout::pageRows()
{
    static const std::vector<Row> rows = {
        {M(GroupBox1), nullptr, 20, 22, 161, 143, QT_TRANSLATE_NOOP("TForm1", "通信设置"), {}, Song13},
        {{}, nullptr, "GroupBox1", 6, 24, 0, 0, QT_TRANSLATE_NOOP("TForm1", "串行口：")},
        {M(ComSelBox), "GroupBox1", 56, 20, 79, 21, nullptr},
        {{}, nullptr, "GroupBox1", 8, 52, 0, 0, QT_TRANSLATE_NOOP("TForm1", "波特率：")},
        {M(ComboBox2), "GroupBox1", 56, 48, 79, 21, nullptr,
         {"1200", "2400", "4800", "9600", "19200", "38400", "56000", "57600", "115200"}},
        {{}, nullptr, "GroupBox1", 8, 80, 0, 0, QT_TRANSLATE_NOOP("TForm1", "终端号：")},
        {M(Edit1), "GroupBox1", 56, 76, 77, 21, "1"},
        {M(Button13), "GroupBox1", 30, 105, 77, 21, QT_TRANSLATE_NOOP("TForm1", "打开串口")},

        {M(GroupBox10), nullptr, 197, 28, 544, 85, QT_TRANSLATE_NOOP("TForm1", "参数操作")},
        {M(Button12), "GroupBox10", 22, 20, 119, 21, QT_TRANSLATE_NOOP("TForm1", "将数据读入计算机"), {}, Navy | Song13},
        {M(Button11), "GroupBox10", 160, 20, 109, 21, QT_TRANSLATE_NOOP("TForm1", "从文件装载")},
        {M(Button15), "GroupBox10", 308, 20, 105, 21, QT_TRANSLATE_NOOP("TForm1", "保存参数到文件"), {}, Navy | Song13},
        {M(Button16), "GroupBox10", 448, 20, 73, 21, QT_TRANSLATE_NOOP("TForm1", "关闭"), {}, Navy | Song13},
        {M(Button4), "GroupBox10", 22, 52, 73, 21, QT_TRANSLATE_NOOP("TForm1", "软件禁能")},
        {M(Button5), "GroupBox10", 116, 52, 73, 21, QT_TRANSLATE_NOOP("TForm1", "软件使能")},
        {M(Button17), "GroupBox10", 222, 51, 109, 21, QT_TRANSLATE_NOOP("TForm1", "保存EEPROM")},
        {member<Gauge>(&TForm1::Gauge1), "Gauge1", "GroupBox10", 384, 52, 137, 21, nullptr},
        {M(EepromState), "GroupBox10", 335, 54, 46, 17, nullptr, {}, Red},

        {M(GroupBox5), nullptr, 197, 129, 169, 205, QT_TRANSLATE_NOOP("TForm1", "速度相关的参数")},
        {{}, nullptr, "GroupBox5", 6, 28, 0, 0, QT_TRANSLATE_NOOP("TForm1", "速度比例:")},
        {M(Vp), "GroupBox5", 77, 25, 57, 21, nullptr},
        {{}, nullptr, "GroupBox5", 8, 56, 0, 0, QT_TRANSLATE_NOOP("TForm1", "速度积分:")},
        {M(Vi), "GroupBox5", 76, 54, 57, 21, nullptr},
        {{}, nullptr, "GroupBox5", 8, 88, 0, 0, QT_TRANSLATE_NOOP("TForm1", "速度限制:")},
        {M(MaxVelLit), "GroupBox5", 76, 85, 58, 21, nullptr},
        {{}, nullptr, "GroupBox5", 140, 88, 0, 0, "RPM"},
        {{}, nullptr, "GroupBox5", 9, 120, 0, 0, QT_TRANSLATE_NOOP("TForm1", "加速时间:")},
        {M(VelAccTime), "GroupBox5", 76, 116, 57, 21, nullptr},
        {{}, nullptr, "GroupBox5", 140, 120, 0, 0, QT_TRANSLATE_NOOP("TForm1", "秒")},
        {{}, nullptr, "GroupBox5", 8, 148, 0, 0, QT_TRANSLATE_NOOP("TForm1", "减速时间:")},
        {M(VelDecTime), "GroupBox5", 76, 144, 57, 21, nullptr},
        {{}, nullptr, "GroupBox5", 140, 148, 0, 0, QT_TRANSLATE_NOOP("TForm1", "秒")},
        {{}, nullptr, "GroupBox5", 11, 179, 0, 0, QT_TRANSLATE_NOOP("TForm1", "门限速度：")},
        {M(StopVel), "GroupBox5", 76, 175, 57, 21, nullptr},
        {{}, nullptr, "GroupBox5", 139, 180, 0, 0, "RPM"},

        {M(GroupBox9), nullptr, 564, 325, 177, 139, QT_TRANSLATE_NOOP("TForm1", "电流参数")},
        {{}, nullptr, "GroupBox9", 12, 22, 0, 0, QT_TRANSLATE_NOOP("TForm1", "电流增益:")},
        {M(Cp), "GroupBox9", 85, 16, 51, 21, nullptr},
        {{}, nullptr, "GroupBox9", 12, 45, 0, 0, QT_TRANSLATE_NOOP("TForm1", "电流积分:")},
        {M(Ci), "GroupBox9", 85, 40, 51, 21, nullptr},
        {{}, nullptr, "GroupBox9", 12, 71, 0, 0, QT_TRANSLATE_NOOP("TForm1", "峰值电流:")},
        {M(Ip), "GroupBox9", 86, 67, 51, 21, nullptr},
        {{}, nullptr, "GroupBox9", 149, 67, 0, 0, "A"},
        {{}, nullptr, "GroupBox9", 12, 94, 0, 0, QT_TRANSLATE_NOOP("TForm1", "持续电流:")},
        {M(Ic), "GroupBox9", 86, 91, 51, 21, nullptr},
        {{}, nullptr, "GroupBox9", 149, 93, 0, 0, "A"},
        {{}, nullptr, "GroupBox9", 12, 116, 0, 0, QT_TRANSLATE_NOOP("TForm1", "    IIT时间:")},
        {M(Iit), "GroupBox9", 86, 115, 51, 21, nullptr},
        {{}, nullptr, "GroupBox9", 143, 112, 0, 0, "ms", {}, Px16},

        {M(GroupBox2), nullptr, 20, 176, 161, 105, QT_TRANSLATE_NOOP("TForm1", "输入方式")},
        {M(Label29), "GroupBox2", 10, 20, 59, 17, QT_TRANSLATE_NOOP("TForm1", "输入选择:"), {}, Red | Song13},
        // "PWM输入力矩模式" is wider than the field at 11 pixels in the CJK font.
        {M(ComboBox4), "GroupBox2", 24, 44, 113, 21, QT_TRANSLATE_NOOP("TForm1", "模拟输入"),
         {QT_TRANSLATE_NOOP("TForm1", "模拟输入"), QT_TRANSLATE_NOOP("TForm1", "内部给定"),
          QT_TRANSLATE_NOOP("TForm1", "PWM输入调速"), QT_TRANSLATE_NOOP("TForm1", "模拟输入力矩模式"),
          QT_TRANSLATE_NOOP("TForm1", "PWM输入力矩模式")}, Px10},
        {M(Button2), "GroupBox2", 30, 74, 93, 21, QT_TRANSLATE_NOOP("TForm1", "配置")},

        {M(GroupBox3), nullptr, 376, 129, 177, 95, QT_TRANSLATE_NOOP("TForm1", "电机参数")},
        {{}, nullptr, "GroupBox3", 12, 22, 0, 0, QT_TRANSLATE_NOOP("TForm1", "霍尔传感器:")},
        {M(HallPolar), "GroupBox3", 89, 16, 73, 21, "NONE", {"Deg_120", "Deg_240"}},
        {{}, nullptr, "GroupBox3", 13, 49, 0, 0, QT_TRANSLATE_NOOP("TForm1", "电机极对数:")},
        {M(PolePairNum), "GroupBox3", 89, 43, 73, 21, "NONE", polePairItems(), Plain, ParameterRowsContext},

        {M(GroupBox6), nullptr, 376, 352, 177, 112, QT_TRANSLATE_NOOP("TForm1", "监视参数")},
        {{}, nullptr, "GroupBox6", 16, 24, 0, 0, QT_TRANSLATE_NOOP("TForm1", "给定速度：")},
        {M(VelCmd), "GroupBox6", 84, 24, 50, 15, nullptr, {}, Cream},
        {{}, nullptr, "GroupBox6", 16, 48, 0, 0, QT_TRANSLATE_NOOP("TForm1", "反馈速度：")},
        {M(ActVel), "GroupBox6", 84, 48, 50, 15, nullptr, {}, Cream},
        {{}, nullptr, "GroupBox6", 16, 72, 0, 0, QT_TRANSLATE_NOOP("TForm1", "反馈电流：")},
        {M(Label56), "GroupBox6", 84, 72, 49, 15, nullptr, {}, Cream},

        {M(GroupBox7), nullptr, 20, 287, 161, 153, QT_TRANSLATE_NOOP("TForm1", "IO状态")},
        signalCaption("GroupBox7", 12, 32, levelCaptionSource(0)),
        {M(Label12), "GroupBox7", 92, 32, 60, 15, nullptr, {}, Cream},
        signalCaption("GroupBox7", 12, 56, levelCaptionSource(2)),
        {M(Label25), "GroupBox7", 92, 56, 60, 15, nullptr, {}, Cream},
        signalCaption("GroupBox7", 12, 80, levelCaptionSource(1)),
        {M(Label26), "GroupBox7", 92, 80, 60, 15, nullptr, {}, Cream},
        {{}, nullptr, "GroupBox7", 12, 104, 0, 0, QT_TRANSLATE_NOOP("TForm1", "霍尔信号:")},
        {M(Label27), "GroupBox7", 92, 104, 60, 15, nullptr, {}, Cream},
        {{}, nullptr, "GroupBox7", 12, 128, 0, 0, QT_TRANSLATE_NOOP("TForm1", "多段速输入:")},
        {M(Label28), "GroupBox7", 92, 128, 60, 15, nullptr, {}, Cream},

        {M(GroupBox8), nullptr, 376, 230, 177, 109, QT_TRANSLATE_NOOP("TForm1", "模拟输入参数")},
        {{}, nullptr, "GroupBox8", 8, 24, 0, 0, QT_TRANSLATE_NOOP("TForm1", "电源电压：")},
        {M(Vbus), "GroupBox8", 112, 24, 50, 15, nullptr, {}, Cream},
        {{}, nullptr, "GroupBox8", 9, 53, 0, 0, QT_TRANSLATE_NOOP("TForm1", "模拟输入电压:")},
        {M(ExAnlInput), "GroupBox8", 115, 52, 49, 14, nullptr, {}, Cream},
        {{}, nullptr, "GroupBox8", 9, 78, 0, 0, QT_TRANSLATE_NOOP("TForm1", "PWM输入占空比:")},
        {M(PWM_input), "GroupBox8", 124, 78, 49, 14, nullptr, {}, Cream},

        {M(GroupBox11), nullptr, 564, 127, 177, 190, QT_TRANSLATE_NOOP("TForm1", "报警信息")},
        signalCaption("GroupBox11", 12, 20, alarmCaptionSource(0)),
        {M(Shape1), "GroupBox11", 112, 20, 15, 15, nullptr},
        {M(Label37), "GroupBox11", 136, 20, 29, 13, nullptr, {}, Highlight},
        signalCaption("GroupBox11", 12, 40, alarmCaptionSource(1)),
        {M(Shape2), "GroupBox11", 112, 40, 15, 15, nullptr},
        {M(Label38), "GroupBox11", 136, 40, 29, 13, nullptr, {}, Cream},
        signalCaption("GroupBox11", 12, 60, alarmCaptionSource(2)),
        {M(Shape3), "GroupBox11", 112, 60, 15, 15, nullptr},
        {M(Label39), "GroupBox11", 136, 60, 29, 13, nullptr, {}, Cream},
        signalCaption("GroupBox11", 12, 80, alarmCaptionSource(3)),
        {M(Shape4), "GroupBox11", 112, 80, 15, 15, nullptr},
        {M(Label40), "GroupBox11", 136, 80, 29, 13, nullptr, {}, Cream},
        signalCaption("GroupBox11", 12, 100, alarmCaptionSource(4)),
        {M(Shape5), "GroupBox11", 112, 100, 15, 15, nullptr},
        {M(Label41), "GroupBox11", 136, 100, 29, 13, nullptr, {}, Cream},
        signalCaption("GroupBox11", 12, 120, alarmCaptionSource(5)),
        {M(Shape6), "GroupBox11", 112, 120, 15, 15, nullptr},
        {M(Label42), "GroupBox11", 136, 120, 29, 13, nullptr, {}, Cream},
        signalCaption("GroupBox11", 12, 140, alarmCaptionSource(6)),
        {M(Shape8), "GroupBox11", 112, 140, 15, 15, nullptr},
        {M(Label54), "GroupBox11", 136, 140, 29, 13, nullptr, {}, Cream},
        {M(Button3), "GroupBox11", 46, 160, 69, 24, QT_TRANSLATE_NOOP("TForm1", "清除报警")},
        {M(eec), "GroupBox11", 110, 166, 35, 13, nullptr},

        // Service controls beyond the right edge: reachable only with the Tab key.
        {M(Memo1), nullptr, 896, 20, 203, 81, "Memo1"},
        {M(Button1), nullptr, 892, 158, 87, 34, "DEF"},

        {M(GroupBox4), nullptr, 197, 340, 169, 125, QT_TRANSLATE_NOOP("TForm1", "控制信号极性")},
        signalCaption("GroupBox4", 5, 28, polarityCaptionSource(0)),
        {M(ComboBox5), "GroupBox4", 73, 24, 89, 21, polarityItemSource(0, 1), polarityItems(0), Plain, ParameterRowsContext},
        signalCaption("GroupBox4", 5, 65, polarityCaptionSource(2)),
        {M(ComboBox6), "GroupBox4", 72, 60, 89, 21, polarityItemSource(2, 0), polarityItems(2, {""}), Plain,
         ParameterRowsContext},
        signalCaption("GroupBox4", 5, 99, polarityCaptionSource(1)),
        {M(ComboBox7), "GroupBox4", 72, 95, 89, 21, polarityItemSource(1, 1), polarityItems(1), Plain, ParameterRowsContext},

        {M(Button6), nullptr, 892, 246, 87, 31, "unlock"},
        {M(RESET), nullptr, 798, 352, 53, 22, "RESET"},
    };
    return rows;
}

#undef M

namespace {

const char *const HelpText = QT_TRANSLATE_NOOP("TForm1",
    "\n"
    "欢迎使用本公司驱动产品！请在操作软件之前请先阅读以下内容\n"
    "\n"
    "1，确认驱动器与计算机正确硬件相连，然后选择并打开串口\n"
    "\n"
    "2，使用 本软件应遵守 \"’读-改-写\"  的原则。按\"将数据读入计算机\"将显示各项数据。然后要对更\n"
    "      改的值进行更改，更改后按回车键后数据才生效。\n"
    "\n"
    "3，如果要想连续观测参数，请打开\"监视\"页，按\"开始监视\"。\n"
    "\n"
    "4，调整参数后请按‘\"保存EEPROM\"进行保存，防止掉电后参数丢失。保存EEPROM时要停机\n"
    "      才能保存，否则可能对电机产生损害。\n"
    "\n"
    "5，具体参数设置及内容说明请参考软件说明书。");


QString tr1(const char *source)
{
    return source ? QCoreApplication::translate("TForm1", source) : QString();
}

void setBackground(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void setCaptionColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

// Kind-specific set-up of one row's widget. Captions and list items keep their
// sources, so a change of language sets them again (TranslatedTextView.h).
void fill(QWidget *widget, const Row &row)
{
    const QString text = row.text ? QCoreApplication::translate(row.context, row.text) : QString();
    if (qobject_cast<QGroupBox *>(widget) || qobject_cast<QPushButton *>(widget) || qobject_cast<QLabel *>(widget)) {
        if (row.text)
            setTranslatedText(widget, row.context, row.text, row.w == 0);
    } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        edit->setText(text);
    } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert); // Enter never adds an item
        setTranslatedItems(combo, row.context, row.items, row.text);
        if (!row.text) {
            combo->setCurrentIndex(-1);
            combo->setEditText(QString());
        }
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(widget)) {
        memo->setPlainText(text);
    } else if (auto *gauge = qobject_cast<QProgressBar *>(widget)) {
        gauge->setOrientation(Qt::Horizontal);
        gauge->setRange(0, 100);
        gauge->setValue(0);
        gauge->setFormat(QStringLiteral("%p%"));
        gauge->setTextVisible(true);
        gauge->setAlignment(Qt::AlignCenter);
    }
}

void applyLook(QWidget *widget, unsigned look)
{
    if (look & Song13)
        widget->setFont(designFont(QStringLiteral("宋体"), 13));
    if (look & Px16)
        widget->setFont(designFont(widget->font().family(), 16));
    if (look & Px10)
        widget->setFont(designFont(widget->font().family(), 10));
    if (look & Navy)
        setCaptionColor(widget, QColor(0, 0, 128));
    if (look & Red)
        setCaptionColor(widget, Qt::red);
    if (look & Cream)
        setBackground(widget, QColor(255, 251, 240));
    if (look & Highlight)
        setBackground(widget, widget->palette().color(QPalette::Light));
}

} // namespace

// Which settings file this run uses: beside the program or the per-user one, so the
// user knows which file to look at or copy. A line of its own under the language: a
// long path does not fit under the help text's box in either language.
QString TForm1::settingsFileText() const
{
    return tr("设置文件：%1").arg(QDir::toNativeSeparators(options_.iniPath));
}

void TForm1::buildControls()
{
    // The version beside the caption: a screenshot or a support call names the release.
    setWindowTitle(tr("简易配置软件 Varnox FOR Kelto") + QStringLiteral(" " ESP_VERSION));
    setFixedSize(771, 503); // no size change, by dragging or otherwise
    setFont(designFont(QStringLiteral("MS Sans Serif"), 11));
    setBackground(this, palette().color(QPalette::Button));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(0, 0, 771, 503);
    PageControl1->setCursor(Qt::BusyCursor);
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    // The busy pointer belongs to the tab control itself, not to what its pages hold.
    TabSheet1->setCursor(Qt::ArrowCursor);
    TabSheet2->setCursor(Qt::ArrowCursor);
    PageControl1->addTab(TabSheet1, tr("参数设置"));
    PageControl1->addTab(TabSheet2, tr("帮助"));
    PageControl1->setCurrentIndex(0);

    // Created in keyboard order, which the focus chain follows.
    QHash<QString, QWidget *> groups;
    for (const Row &row : Layout::pageRows()) {
        QWidget *parent = row.parent ? groups.value(QString::fromLatin1(row.parent)) : TabSheet1;
        QWidget *widget = row.make ? row.make(*this, parent) : new QLabel(parent);
        if (row.name) {
            widget->setObjectName(QString::fromLatin1(row.name));
            if (qobject_cast<QGroupBox *>(widget))
                groups.insert(widget->objectName(), widget);
        }
        applyLook(widget, row.look);
        fill(widget, row);
        if (row.w > 0)
            widget->setGeometry(row.x, row.y, row.w, row.h);
        else {
            widget->move(row.x, row.y);
            widget->adjustSize();
        }
    }
    new TypingLimit(3, Edit1);

    Label51 = new QLabel(TabSheet2);
    Label51->setObjectName(QStringLiteral("Label51"));
    Label51->setGeometry(24, 52, 701, 253);
    Label51->setFont(designFont(QStringLiteral("MS Sans Serif"), 13));
    Label51->setWordWrap(false);
    Label51->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label51->setTextFormat(Qt::PlainText);
    setBackground(Label51, Label51->palette().color(QPalette::Light));
    Label51->setText(tr1(HelpText));

    // The language of every window, under the help text. Each language is named in
    // itself, so either can be found by someone who reads only that one.
    LanguageLabel = new QLabel(TabSheet2);
    LanguageLabel->setObjectName(QStringLiteral("LanguageLabel"));
    LanguageLabel->move(24, 326);
    setTranslatedText(LanguageLabel, "TForm1", QT_TRANSLATE_NOOP("TForm1", "语言："), true);
    LanguageBox = new QComboBox(TabSheet2);
    LanguageBox->setObjectName(QStringLiteral("LanguageBox"));
    LanguageBox->setGeometry(96, 322, 97, 21);
    LanguageBox->addItems({QStringLiteral("中文"), QStringLiteral("English")});

    SettingsFileLabel = new QLabel(TabSheet2);
    SettingsFileLabel->setObjectName(QStringLiteral("SettingsFileLabel"));
    SettingsFileLabel->move(24, 356);
    SettingsFileLabel->setTextFormat(Qt::PlainText);
    SettingsFileLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SettingsFileLabel->setText(settingsFileText());
    SettingsFileLabel->adjustSize();
}

// A change of language: every caption and list item of the window again, and the
// texts that depend on state. The dialogs re-translate themselves.
void TForm1::retranslate()
{
    setWindowTitle(tr("简易配置软件 Varnox FOR Kelto") + QStringLiteral(" " ESP_VERSION));
    PageControl1->setTabText(PageControl1->indexOf(TabSheet1), tr("参数设置"));
    PageControl1->setTabText(PageControl1->indexOf(TabSheet2), tr("帮助"));
    retranslateControls(this);
    Label51->setText(tr1(HelpText));
    SettingsFileLabel->setText(settingsFileText());
    SettingsFileLabel->adjustSize();
    retranslateState();
}
