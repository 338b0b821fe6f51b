// The main window as built: every control with its kind, parent, place, text and
// list items; the keyboard order; the fixed size; the help text; the dialogs.
#include "MainWindowFixture.h"
#include "app/DialogPrompts.h"
#include "app/Gauge.h"
#include "app/Shape.h"

#include "ProgramVersion.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Checks the built main window against the Controls table and a few fixed texts that are written
// out by hand. Qt Test runs controls() once per table row: the row number comes in, the widget is
// looked up by object name, or by text and position if it has none, and its parent, kind, place
// and text are compared. The looking-only checks share one window in h, which initTestCase()
// builds before they run. startState() and gaugePaintsItsLastValue() change values, so they build
// windows of their own and leave the shared one as it was.
struct Control {
    const char *name;   // empty: a caption label, found by its text
    // A class name for QObject::inherits(), so a subclass passes as well: Gauge1 is listed as
    // QProgressBar although other tests take it as a Gauge.
    const char *kind;
    const char *parent; // group box; empty: the page
    // Position is relative to the parent, as QWidget::pos() gives it. With w = 0 the height is
    // ignored too, since the size comparison is skipped as a whole.
    int x, y, w, h;     // w = 0: sized to its text
    // UTF-8 text, compared with what textOf() returns. For a caption label it is also part of the
    // search key.
    const char *text;
    // The default lets rows without a list leave it out. A combo box row that does so expects an
    // empty list, except ComSelBox, whose list is not compared.
    QStringList items = {};
};

// Has to stay above Controls: the ComboBox2 row copies this list while the table is being
// initialised, and statics in one source file are initialised from top to bottom.
const QStringList Bauds = {u"1200"_s, u"2400"_s, u"4800"_s, u"9600"_s, u"19200"_s,
                           u"38400"_s, u"56000"_s, u"57600"_s, u"115200"_s};

// Written from the window's design, independently of the code that builds it.
const Control Controls[] = {
    {"GroupBox1", "QGroupBox", "", 20, 22, 161, 143, "通信设置"},
    {"", "QLabel", "GroupBox1", 6, 24, 0, 0, "串行口："},
    {"ComSelBox", "QComboBox", "GroupBox1", 56, 20, 79, 21, "ttyUSB0"}, // the one port found
    {"", "QLabel", "GroupBox1", 8, 52, 0, 0, "波特率："},
    {"ComboBox2", "QComboBox", "GroupBox1", 56, 48, 79, 21, "9600", Bauds},
    {"", "QLabel", "GroupBox1", 8, 80, 0, 0, "终端号："},
    {"Edit1", "QLineEdit", "GroupBox1", 56, 76, 77, 21, "1"},
    {"Button13", "QPushButton", "GroupBox1", 30, 105, 77, 21, "打开串口"},
    {"GroupBox10", "QGroupBox", "", 197, 28, 544, 85, "参数操作"},
    {"Button12", "QPushButton", "GroupBox10", 22, 20, 119, 21, "将数据读入计算机"},
    {"Button11", "QPushButton", "GroupBox10", 160, 20, 109, 21, "从文件装载"},
    {"Button15", "QPushButton", "GroupBox10", 308, 20, 105, 21, "保存参数到文件"},
    {"Button16", "QPushButton", "GroupBox10", 448, 20, 73, 21, "关闭"},
    {"Button4", "QPushButton", "GroupBox10", 22, 52, 73, 21, "软件禁能"},
    {"Button5", "QPushButton", "GroupBox10", 116, 52, 73, 21, "软件使能"},
    {"Button17", "QPushButton", "GroupBox10", 222, 51, 109, 21, "保存EEPROM"},
    {"Gauge1", "QProgressBar", "GroupBox10", 384, 52, 137, 21, "0%"},
    {"GroupBox5", "QGroupBox", "", 197, 129, 169, 205, "速度相关的参数"},
    {"", "QLabel", "GroupBox5", 6, 28, 0, 0, "速度比例:"},
    {"Vp", "QLineEdit", "GroupBox5", 77, 25, 57, 21, ""},
    {"", "QLabel", "GroupBox5", 8, 56, 0, 0, "速度积分:"},
    {"Vi", "QLineEdit", "GroupBox5", 76, 54, 57, 21, ""},
    {"", "QLabel", "GroupBox5", 8, 88, 0, 0, "速度限制:"},
    {"MaxVelLit", "QLineEdit", "GroupBox5", 76, 85, 58, 21, ""},
    {"", "QLabel", "GroupBox5", 140, 88, 0, 0, "RPM"},
    {"", "QLabel", "GroupBox5", 9, 120, 0, 0, "加速时间:"},
    {"VelAccTime", "QLineEdit", "GroupBox5", 76, 116, 57, 21, ""},
    {"", "QLabel", "GroupBox5", 140, 120, 0, 0, "秒"},
    {"", "QLabel", "GroupBox5", 8, 148, 0, 0, "减速时间:"},
    {"VelDecTime", "QLineEdit", "GroupBox5", 76, 144, 57, 21, ""},
    {"", "QLabel", "GroupBox5", 140, 148, 0, 0, "秒"},
    {"", "QLabel", "GroupBox5", 11, 179, 0, 0, "门限速度："},
    {"StopVel", "QLineEdit", "GroupBox5", 76, 175, 57, 21, ""},
    {"", "QLabel", "GroupBox5", 139, 180, 0, 0, "RPM"},
    {"GroupBox9", "QGroupBox", "", 564, 325, 177, 139, "电流参数"},
    {"", "QLabel", "GroupBox9", 12, 22, 0, 0, "电流增益:"},
    {"Cp", "QLineEdit", "GroupBox9", 85, 16, 51, 21, ""},
    {"", "QLabel", "GroupBox9", 12, 45, 0, 0, "电流积分:"},
    {"Ci", "QLineEdit", "GroupBox9", 85, 40, 51, 21, ""},
    {"", "QLabel", "GroupBox9", 12, 71, 0, 0, "峰值电流:"},
    {"Ip", "QLineEdit", "GroupBox9", 86, 67, 51, 21, ""},
    {"", "QLabel", "GroupBox9", 149, 67, 0, 0, "A"},
    {"", "QLabel", "GroupBox9", 12, 94, 0, 0, "持续电流:"},
    {"Ic", "QLineEdit", "GroupBox9", 86, 91, 51, 21, ""},
    {"", "QLabel", "GroupBox9", 149, 93, 0, 0, "A"},
    {"", "QLabel", "GroupBox9", 12, 116, 0, 0, "    IIT时间:"},
    {"Iit", "QLineEdit", "GroupBox9", 86, 115, 51, 21, ""},
    {"", "QLabel", "GroupBox9", 143, 112, 0, 0, "ms"},
    {"GroupBox2", "QGroupBox", "", 20, 176, 161, 105, "输入方式"},
    {"Label29", "QLabel", "GroupBox2", 10, 20, 59, 17, "输入选择:"},
    {"ComboBox4", "QComboBox", "GroupBox2", 24, 44, 113, 21, "模拟输入",
     {u"模拟输入"_s, u"内部给定"_s, u"PWM输入调速"_s, u"模拟输入力矩模式"_s, u"PWM输入力矩模式"_s}},
    {"Button2", "QPushButton", "GroupBox2", 30, 74, 93, 21, "配置"},
    {"GroupBox3", "QGroupBox", "", 376, 129, 177, 95, "电机参数"},
    {"", "QLabel", "GroupBox3", 12, 22, 0, 0, "霍尔传感器:"},
    {"HallPolar", "QComboBox", "GroupBox3", 89, 16, 73, 21, "NONE", {u"Deg_120"_s, u"Deg_240"_s}},
    {"", "QLabel", "GroupBox3", 13, 49, 0, 0, "电机极对数:"},
    {"PolePairNum", "QComboBox", "GroupBox3", 89, 43, 73, 21, "NONE",
     {u"1对极"_s, u"2对极"_s, u"3对极"_s, u"4对极"_s, u"5对极"_s, u"6对极"_s, u"8对极"_s, u"10对极"_s, u"15对极"_s,
      u"50对极"_s}},
    {"GroupBox6", "QGroupBox", "", 376, 352, 177, 112, "监视参数"},
    {"", "QLabel", "GroupBox6", 16, 24, 0, 0, "给定速度："},
    {"VelCmd", "QLabel", "GroupBox6", 84, 24, 50, 15, ""},
    {"", "QLabel", "GroupBox6", 16, 48, 0, 0, "反馈速度："},
    {"ActVel", "QLabel", "GroupBox6", 84, 48, 50, 15, ""},
    {"", "QLabel", "GroupBox6", 16, 72, 0, 0, "反馈电流："},
    {"Label56", "QLabel", "GroupBox6", 84, 72, 49, 15, ""},
    {"GroupBox7", "QGroupBox", "", 20, 287, 161, 153, "IO状态"},
    {"", "QLabel", "GroupBox7", 12, 32, 0, 0, "使能信号:"},
    {"Label12", "QLabel", "GroupBox7", 92, 32, 60, 15, ""},
    {"", "QLabel", "GroupBox7", 12, 56, 0, 0, "方向信号:"},
    {"Label25", "QLabel", "GroupBox7", 92, 56, 60, 15, ""},
    {"", "QLabel", "GroupBox7", 12, 80, 0, 0, "刹车信号:"},
    {"Label26", "QLabel", "GroupBox7", 92, 80, 60, 15, ""},
    {"", "QLabel", "GroupBox7", 12, 104, 0, 0, "霍尔信号:"},
    {"Label27", "QLabel", "GroupBox7", 92, 104, 60, 15, ""},
    {"", "QLabel", "GroupBox7", 12, 128, 0, 0, "多段速输入:"},
    {"Label28", "QLabel", "GroupBox7", 92, 128, 60, 15, ""},
    {"GroupBox8", "QGroupBox", "", 376, 230, 177, 109, "模拟输入参数"},
    {"", "QLabel", "GroupBox8", 8, 24, 0, 0, "电源电压："},
    {"Vbus", "QLabel", "GroupBox8", 112, 24, 50, 15, ""},
    {"", "QLabel", "GroupBox8", 9, 53, 0, 0, "模拟输入电压:"},
    {"ExAnlInput", "QLabel", "GroupBox8", 115, 52, 49, 14, ""},
    {"", "QLabel", "GroupBox8", 9, 78, 0, 0, "PWM输入占空比:"},
    {"PWM_input", "QLabel", "GroupBox8", 124, 78, 49, 14, ""},
    {"GroupBox11", "QGroupBox", "", 564, 127, 177, 190, "报警信息"},
    {"", "QLabel", "GroupBox11", 12, 20, 0, 0, "短路："},
    {"Shape1", "Shape", "GroupBox11", 112, 20, 15, 15, ""},
    {"Label37", "QLabel", "GroupBox11", 136, 20, 29, 13, ""},
    {"", "QLabel", "GroupBox11", 12, 40, 0, 0, "霍尔值异常："},
    {"Shape2", "Shape", "GroupBox11", 112, 40, 15, 15, ""},
    {"Label38", "QLabel", "GroupBox11", 136, 40, 29, 13, ""},
    {"", "QLabel", "GroupBox11", 12, 60, 0, 0, "霍尔相位异常："},
    {"Shape3", "Shape", "GroupBox11", 112, 60, 15, 15, ""},
    {"Label39", "QLabel", "GroupBox11", 136, 60, 29, 13, ""},
    {"", "QLabel", "GroupBox11", 12, 80, 0, 0, "过流："},
    {"Shape4", "Shape", "GroupBox11", 112, 80, 15, 15, ""},
    {"Label40", "QLabel", "GroupBox11", 136, 80, 29, 13, ""},
    {"", "QLabel", "GroupBox11", 12, 100, 0, 0, "母线电压过低："},
    {"Shape5", "Shape", "GroupBox11", 112, 100, 15, 15, ""},
    {"Label41", "QLabel", "GroupBox11", 136, 100, 29, 13, ""},
    {"", "QLabel", "GroupBox11", 12, 120, 0, 0, "母线电压过高："},
    {"Shape6", "Shape", "GroupBox11", 112, 120, 15, 15, ""},
    {"Label42", "QLabel", "GroupBox11", 136, 120, 29, 13, ""},
    {"", "QLabel", "GroupBox11", 12, 140, 0, 0, "软件禁能："},
    {"Shape8", "Shape", "GroupBox11", 112, 140, 15, 15, ""},
    {"Label54", "QLabel", "GroupBox11", 136, 140, 29, 13, ""},
    {"Button3", "QPushButton", "GroupBox11", 46, 160, 69, 24, "清除报警"},
    {"eec", "QLabel", "GroupBox11", 110, 166, 35, 13, ""},
    {"Memo1", "QPlainTextEdit", "", 896, 20, 203, 81, "Memo1"},
    {"Button1", "QPushButton", "", 892, 158, 87, 34, "DEF"},
    {"GroupBox4", "QGroupBox", "", 197, 340, 169, 125, "控制信号极性"},
    {"", "QLabel", "GroupBox4", 5, 28, 0, 0, "使能信号："},
    {"ComboBox5", "QComboBox", "GroupBox4", 73, 24, 89, 21, "低电平有效", {u"高电平有效"_s, u"低电平有效"_s}},
    {"", "QLabel", "GroupBox4", 5, 65, 0, 0, "方向信号："},
    {"ComboBox6", "QComboBox", "GroupBox4", 72, 60, 89, 21, "低电平正转", {u"低电平正转"_s, u"高电平正转"_s, QString()}},
    {"", "QLabel", "GroupBox4", 5, 99, 0, 0, "刹车信号："},
    {"ComboBox7", "QComboBox", "GroupBox4", 72, 95, 89, 21, "高电平刹车", {u"低电平刹车"_s, u"高电平刹车"_s}},
    {"Button6", "QPushButton", "", 892, 246, 87, 31, "unlock"},
    {"RESET", "QPushButton", "", 798, 352, 53, 22, "RESET"},
};

// Gives the visible text of a widget whatever its class, so one comparison in controls() serves
// the whole table. The classes tested here do not derive from one another, so the order of the
// tests is free. A new kind of control with text needs a branch here, or its row would be compared
// with an empty string.
QString textOf(QWidget *widget)
{
    if (auto *group = qobject_cast<QGroupBox *>(widget))
        return group->title();
    if (auto *button = qobject_cast<QPushButton *>(widget))
        return button->text();
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        return edit->text();
    // For an editable combo box this is the text in its edit field, which need not be a list item:
    // HallPolar shows "NONE" while its list holds Deg_120 and Deg_240.
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        return combo->currentText();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(widget))
        return memo->toPlainText();
    // The formatted text, not the number: value 0 in the range 0 to 100 gives "0%", as the Gauge1
    // row expects.
    if (auto *gauge = qobject_cast<QProgressBar *>(widget))
        return gauge->text();
    // Reached by the Shape indicators, whose rows therefore have an empty text.
    return QString();
}

// Finds a label that has no object name. Text alone would not do: GroupBox5 has "秒" at (140, 120)
// and again at (140, 148), and GroupBox9 has "A" twice. Returns null if nothing matches, so a
// caption that moved by one pixel is reported as missing, not as misplaced.
QWidget *captionLabel(QWidget *parent, const QString &text, QPoint at)
{
    // A null name puts no condition on the name, so named labels come back too and are sorted out
    // in the loop. Direct children are enough because a row names the immediate parent.
    for (QLabel *label : parent->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (label->objectName().isEmpty() && label->text() == text && label->pos() == at)
            return label;
    }
    return nullptr;
}

// Compared character for character in helpPage(), so the leading newline, the indents of the
// continued lines and the mixed quotation marks are part of the expectation. There is no newline
// at the end.
const char *const HelpText =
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
    "5，具体参数设置及内容说明请参考软件说明书。";

} // namespace

// Qt Test calls the private slots in the order of their declaration, with initTestCase() ahead of
// the tests. A slot whose name ends in _data is no test itself; it fills the rows for the slot of
// the same name.
class WindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void controls_data();
    void controls();
    void keyboardOrder();
    void window();
    void startState();
    void gaugePaintsItsLastValue();
    void helpPage();
    void dialogs_data();
    void dialogs();

private:
    // Built without a window so that initTestCase() can set the port candidates first. Tests using
    // h should leave its values as they find them, because later tests read the same window.
    MainWindowFixture h{MainWindowFixture::NoWindowYet};
};

// One window for the checks that only look; building one takes a while.
void WindowTest::initTestCase()
{
    // Set before create() because the ComSelBox row expects this name as the text of the finished
    // window.
    h.candidates = {u"ttyUSB0"_s};
    h.create();
}

void WindowTest::controls_data()
{
    // The column carries an index into Controls and not the struct: int is known to Qt's meta-type
    // system as it is, and the table outlives the test run.
    QTest::addColumn<int>("row");
    for (int i = 0; i < int(std::size(Controls)); ++i) {
        const Control &c = Controls[i];
        // Captions have no name, so their parent's name stands in for it: the first two rows are
        // tagged "GroupBox1 通信设置" and "GroupBox1 串行口：".
        QTest::addRow("%s %s", *c.name ? c.name : c.parent, c.text) << i;
    }
}

// Checks one table row. The null check comes first because the comparisons after it dereference
// the widget; QVERIFY2 leaves the function when it fails.
void WindowTest::controls()
{
    QFETCH(int, row);
    const Control &c = Controls[row];
    TForm1 &w = *h.form;
    // An empty parent in the table means the page TabSheet1 itself, as for the group boxes and the
    // service controls.
    QWidget *parent = h.control<QWidget>(*c.parent ? c.parent : "TabSheet1");
    const QString text = QString::fromUtf8(c.text);

    // A named control is searched for in the whole window, at any depth, so it is found even in
    // the wrong group and the parent comparison below then tells where it is. A caption is
    // searched for under its expected parent at its expected place, so for captions those
    // comparisons hold already.
    QWidget *widget = *c.name ? w.findChild<QWidget *>(QString::fromLatin1(c.name))
                              : captionLabel(parent, text, QPoint(c.x, c.y));
    QVERIFY2(widget, "missing");
    QCOMPARE(widget->parentWidget(), parent);
    // The class name is passed as the message, so a failure shows what the widget really is.
    QVERIFY2(widget->inherits(c.kind), widget->metaObject()->className());
    QCOMPARE(widget->pos(), QPoint(c.x, c.y));
    // Labels sized to their text depend on the font of the machine, so no size is demanded of
    // them.
    if (c.w > 0)
        QCOMPARE(widget->size(), QSize(c.w, c.h));
    QCOMPARE(textOf(widget), text);
    if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        // The combo boxes accept typed text, and with NoInsert pressing Enter does not add that
        // text to the list.
        QVERIFY(combo->isEditable());
        QCOMPARE(combo->insertPolicy(), QComboBox::NoInsert);
        // Collected in list order, so a reordered list fails as well. Empty entries count:
        // ComboBox6 expects three items, the last of them blank.
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        // The port list depends on the ports found, so its row gives no items; its current text
        // has been compared above.
        if (combo != h.control<QComboBox>("ComSelBox"))
            QCOMPARE(items, c.items);
    }
}

// Follows Qt's focus chain instead of sending Tab keys, so the result needs neither a shown window
// nor keyboard focus.
void WindowTest::keyboardOrder()
{
    // Tab walks the groups in this order, then the hidden service controls around
    // the polarity group.
    const QStringList expected = {
        u"ComSelBox"_s, u"ComboBox2"_s, u"Edit1"_s,     u"Button13"_s,   u"Button12"_s,   u"Button11"_s,
        u"Button15"_s,  u"Button16"_s,  u"Button4"_s,   u"Button5"_s,    u"Button17"_s,   u"Vp"_s,
        u"Vi"_s,        u"MaxVelLit"_s, u"VelAccTime"_s, u"VelDecTime"_s, u"StopVel"_s,   u"Cp"_s,
        u"Ci"_s,        u"Ip"_s,        u"Ic"_s,        u"Iit"_s,        u"ComboBox4"_s,  u"Button2"_s,
        u"HallPolar"_s, u"PolePairNum"_s, u"Button3"_s, u"Memo1"_s,      u"Button1"_s,    u"ComboBox5"_s,
        u"ComboBox6"_s, u"ComboBox7"_s, u"Button6"_s,   u"RESET"_s};
    QWidget *page = h.control<QWidget>("TabSheet1");
    QStringList order;
    // The chain is a ring through the widgets of the window, so starting after the page and
    // stopping when it comes round again passes each one once.
    for (QWidget *next = page->nextInFocusChain(); next != page; next = next->nextInFocusChain()) {
        // Leaves out widgets that Tab does not stop at, such as plain labels, and those outside
        // this page, such as the controls of the other tabs.
        if (!(next->focusPolicy() & Qt::TabFocus) || !page->isAncestorOf(next))
            continue;
        // Inner parts of a compound widget have no name or one that Qt gives them, starting with
        // "qt_". Climbing to the first other name ends at the page at the latest, since that is
        // called TabSheet1.
        QWidget *named = next; // a combo's line edit stands for its combo
        while (named->objectName().isEmpty() || named->objectName().startsWith(u"qt_"_s))
            named = named->parentWidget();
        // A combo box and its line edit follow each other in the chain and give the same name,
        // which is entered once. If another control came between them, the name would appear twice
        // and the comparison would fail.
        if (order.isEmpty() || order.last() != named->objectName())
            order << named->objectName();
    }
    QCOMPARE(order, expected);
}

void WindowTest::window()
{
    TForm1 &w = *h.form;
    // QStringLiteral needs a string literal, so ESP_VERSION has to be a macro that expands to one.
    QCOMPARE(w.windowTitle(), u"简易配置软件 Varnox FOR Kelto "_s + QStringLiteral(ESP_VERSION));
    QCOMPARE(w.size(), QSize(771, 503));
    // One attempt to change the size before the window is shown and one after, larger and then
    // smaller. Both must leave 771 x 503, so a minimum or a maximum size alone would not pass.
    w.resize(900, 600);
    w.show();
    w.setGeometry(10, 10, 300, 200);
    QCOMPARE(w.size(), QSize(771, 503));
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);

    // The tab widget covers the whole client area, so its size has to change together with that of
    // the window.
    QTabWidget *pages = h.control<QTabWidget>("PageControl1");
    QCOMPARE(pages->geometry(), QRect(0, 0, 771, 503));
    // The pages the user works with first, help last.
    QStringList tabs;
    for (int i = 0; i < pages->count(); ++i)
        tabs << pages->tabText(i);
    QCOMPARE(tabs, (QStringList{u"参数设置"_s, u"监视"_s, u"工具"_s, u"调试"_s, u"帮助"_s}));
    QCOMPARE(pages->currentIndex(), 0);
    QCOMPARE(pages->cursor().shape(), Qt::BusyCursor);

    // The service controls lie beyond the right edge of the window.
    for (const char *hidden : {"Memo1", "Button1", "Button6", "RESET"})
        QVERIFY2(h.control<QWidget>(hidden)->mapTo(&w, QPoint(0, 0)).x() >= 771, hidden);
}

// Checks the values a fresh window starts with, then drives the gauge, the frame log and the file
// dialogs. The steps of the frame log build on each other: the later expectations count the lines
// that earlier ones left behind.
void WindowTest::startState()
{
    MainWindowFixture own{MainWindowFixture::NoWindowYet}; // this one gets changed
    TForm1 &w = own.create();
    Gauge *gauge = own.control<Gauge>("Gauge1");
    QCOMPARE(gauge->minimum(), 0);
    QCOMPARE(gauge->maximum(), 100);
    // The value goes in through the form and is read back from both the widget and the form, so
    // the two must agree.
    w.setGauge(50);
    QCOMPARE(gauge->text(), u"50%"_s);
    QCOMPARE(w.gauge(), 50);
    QVERIFY(!w.portIsOpen());
    QVERIFY(own.control<QComboBox>("ComboBox2")->isEnabled());

    const QColor cream(255, 251, 240);
    for (const char *name : {"VelCmd", "ActVel", "Label56", "Label12", "Label25", "Label26", "Label27", "Label28",
                             "Vbus", "ExAnlInput", "PWM_input", "Label38", "Label39", "Label40", "Label41", "Label42",
                             "Label54"}) {
        QLabel *value = own.control<QLabel>(name);
        // Qt paints a child's palette background only if autoFillBackground is set, so the colour
        // below would prove nothing without this.
        QVERIFY2(value->autoFillBackground(), name);
        QCOMPARE(value->palette().color(QPalette::Window), cream);
    }
    // Label37, beside Shape1, is the exception among the labels next to the alarm indicators: its
    // background is not cream.
    QVERIFY(own.control<QLabel>("Label37")->palette().color(QPalette::Window) != cream);
    // There is no Shape7 in the table, so the numbers jump from 6 to 8.
    for (const char *name : {"Shape1", "Shape2", "Shape3", "Shape4", "Shape5", "Shape6", "Shape8"})
        QCOMPARE(own.control<Shape>(name)->fillColor(), QColor(Qt::white));

    // The frame log continues its last line or starts a new one.
    DriveSession &session = w.session();
    QPlainTextEdit *memo = own.control<QPlainTextEdit>("Memo1");
    // The flag says whether the text begins a new line. The box starts with "Memo1", so " tail" is
    // joined to that, "01 03" opens a second line and " 80 00" continues it.
    emit session.frameLogged(u" tail"_s, false);
    emit session.frameLogged(u"01 03"_s, true);
    emit session.frameLogged(u" 80 00"_s, false);
    // Received text is held back before it goes into the box; the flush writes it at once, so the
    // comparison need not wait.
    w.flushFrameLog();
    QCOMPARE(memo->toPlainText(), u"Memo1 tail\n01 03 80 00"_s);
    // Without a flush the text reaches the box by itself a moment later.
    emit session.frameLogged(u" 12"_s, false);
    emit session.frameLogged(u"5  "_s, true);
    // QTRY_COMPARE runs the event loop while it waits, which lets the delayed write happen. The
    // two spaces after the 5 must survive.
    QTRY_COMPARE(memo->toPlainText(), u"Memo1 tail\n01 03 80 00 12\n5  "_s);
    // The session keeps the same lines for the report; the box's design text is none of them.
    QCOMPARE(session.frameLogLines(), (QStringList{u" tail"_s, u"01 03 80 00 12"_s, u"5  "_s}));
    // The session addresses its requests to what Edit1 holds.
    own.control<QLineEdit>("Edit1")->setText(u"12"_s);
    QCOMPARE(session.terminalNumberText(), u"12"_s);

    // The frame log keeps its most recent lines only.
    QCOMPARE(memo->maximumBlockCount(), 10000);
    // Each number starts a line of its own, so with the 3 lines from above 10053 have been logged,
    // 53 more than are kept.
    for (int line = 0; line < 10050; ++line)
        emit session.frameLogged(QString::number(line), true);
    w.flushFrameLog();
    QCOMPARE(memo->blockCount(), 10000);
    // The newline in front makes sure the last line is exactly 10049 and not a longer text with
    // that ending.
    QVERIFY(memo->toPlainText().endsWith(u"\n10049"_s));
    // The session's list is checked apart from the box because it is a second store with its own
    // limit.
    QCOMPARE(session.frameLogLines().size(), 10000);
    QCOMPARE(session.frameLogLines().first(), u"50"_s); // the 3 lines before and the first 50 went
    QCOMPARE(session.frameLogLines().last(), u"10049"_s);

    QCOMPARE(session.watchdog().period(), 150);
    QVERIFY(!session.watchdog().isArmed());

    // The parameter files' dialogs of the program's prompts: made on first use, as
    // children of the window, and kept. A test's prompts answer without them.
    QVERIFY(!w.findChild<QFileDialog *>());
    DialogPrompts dialogs;
    // Comes before the first keptDialog() call, since the window is to be the parent of the
    // dialogs made there. As their parent it also deletes them.
    dialogs.setWindow(&w);
    QFileDialog *save = dialogs.keptDialog(TForm1::ParameterFileToSave, QFileDialog::AcceptSave);
    QFileDialog *open = dialogs.keptDialog(TForm1::ParameterFileToOpen, QFileDialog::AcceptOpen);
    // With this suffix QFileDialog completes a name typed without an extension: "motor" becomes
    // "motor.esp".
    QCOMPARE(save->defaultSuffix(), u"esp"_s);
    QCOMPARE(save->acceptMode(), QFileDialog::AcceptSave);
    QVERIFY(save->testOption(QFileDialog::DontConfirmOverwrite)); // a parameter file is replaced as it stands
    QCOMPARE(open->nameFilters(), QStringList{u"*.esp"_s});
    QCOMPARE(open->acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(open->fileMode(), QFileDialog::AnyFile); // a typed name fails to load with a message
    QCOMPARE(save->parent(), &w);
    // The dialog can also be reached by its object name from the window, which is a second proof
    // that it belongs to it.
    QCOMPARE(w.findChild<QFileDialog *>(u"SaveDialog1"_s), save);
    QCOMPARE(dialogs.keptDialog(TForm1::ParameterFileToSave, QFileDialog::AcceptSave), save); // made once
}

// A burst of values (a download on a fast line) is painted once, with the last.
void WindowTest::gaugePaintsItsLastValue()
{
    MainWindowFixture own{MainWindowFixture::NoWindowYet};
    TForm1 &w = own.create();
    w.show();
    // The filter goes in after the window is exposed, so that painting done for the first showing,
    // with the value still 0, stays out of the log.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    struct PaintLog : QObject {
        QList<int> painted;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            // Notes the value at the moment of painting. The cast relies on the filter being
            // installed on the gauge and nothing else.
            if (event->type() == QEvent::Paint)
                painted << static_cast<QProgressBar *>(watched)->value();
            // False passes the event on, so the gauge still paints itself.
            return false;
        }
    } log;
    own.control<Gauge>("Gauge1")->installEventFilter(&log);
    // The three calls run without a return to the event loop, so no queued repaint can come
    // between them.
    for (int value : {10, 20, 30})
        w.setGauge(value);
    QTRY_VERIFY(!log.painted.isEmpty());
    // Waits several frame times beyond the first paint, so that a late second one would be caught.
    // The log must then be exactly {30}; {10, 30} or {30, 30} fails.
    QTest::qWait(4 * Gauge::FrameMs);
    QCOMPARE(log.painted, QList<int>{30});
}

void WindowTest::helpPage()
{
    QLabel *help = h.control<QLabel>("Label51");
    QCOMPARE(help->parentWidget(), h.control<QWidget>("TabSheet2"));
    QCOMPARE(help->geometry(), QRect(24, 52, 701, 253));
    // Without word wrap the lines break just where HelpText has its newlines.
    QVERIFY(!help->wordWrap());
    QCOMPARE(help->text(), QString::fromUtf8(HelpText));
    // Under the language, the settings file this window reads and writes, whole.
    auto *settingsFile = h.control<QLabel>("SettingsFileLabel");
    QCOMPARE(settingsFile->text(), u"设置文件："_s + h.iniPath);
    // bottom() is the last pixel row inside the rectangle, so a label starting directly on the
    // next row passes and an overlap of one row does not.
    QVERIFY(settingsFile->geometry().top() > h.control<QWidget>("LanguageBox")->geometry().bottom());
}

void WindowTest::dialogs_data()
{
    // The object name of the dialog, without the T of its class: dialogs() puts that in front to
    // get the class name, so "Form3" must be a TForm3.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("size");
    QTest::newRow("TForm3") << u"Form3"_s << u"PWM输入"_s << QSize(367, 116);
    QTest::newRow("TForm4") << u"Form4"_s << u"内部给定设置"_s << QSize(282, 168);
    QTest::newRow("TForm5") << u"Form5"_s << u"多段速模式一(译码方式)"_s << QSize(543, 367);
    QTest::newRow("TForm7") << u"Form7"_s << u"Form7"_s << QSize(292, 137);
    QTest::newRow("TForm8") << u"Form8"_s << u"Form8"_s << QSize(297, 148);
    QTest::newRow("TForm9") << u"Form9"_s << u"内部力矩电流设定"_s << QSize(350, 169);
}

void WindowTest::dialogs()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QSize, size);
    // Direct children only: the dialogs must belong to the main window itself, not to one of its
    // pages.
    auto *dialog = h.form->findChild<QDialog *>(name, Qt::FindDirectChildrenOnly);
    QVERIFY(dialog);
    QVERIFY(dialog->inherits(qPrintable(u"T"_s + name)));
    QCOMPARE(dialog->windowTitle(), caption);
    QCOMPARE(dialog->size(), size);
    // The dialogs exist from the start but stay hidden. Showing the main window, as window() does
    // before this, does not show them, because a child that is a window of its own is left out.
    QVERIFY(dialog->isHidden());
}

// QTEST_MAIN creates a QApplication here, which widgets need. The .moc file is included because a
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(WindowTest)
#include "tst_window.moc"
