// Every text of the main window and the mode dialogs fits its control with the
// program's font, in Chinese and in English, before and after a read: captions,
// labels, list items and field texts, none elided, clipped or running into the
// control beside it.
#include "MainWindowFixture.h"
#include "app/ProgramSetup.h"
#include "settings/SerialSettings.h"
#include "modes/view/TForm3.h"
#include "modes/view/TForm4.h"
#include "modes/view/TForm5.h"

#include "ProgramVersion.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// QLineEdit keeps two pixels free on either side of its text.
constexpr int LineEditMargin = 2;

// Names a widget in a problem report by its path from the nearest enclosing window down, as in
// Form4/GroupBox1/Label3. A widget without an object name appears under its class name, so two
// unnamed siblings of one class share a path.
QString where(const QWidget *widget)
{
    QStringList path;
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        path.prepend(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
        // The window's own name is already in the path here: a dialog's path starts at the dialog,
        // not at the main window that owns it.
        if (w->isWindow())
            break;
    }
    return path.join(u'/');
}

// Width from the text's origin to the last pixel drawn, for the widest line. QRect::right() is the
// last column inside the rectangle, hence the + 1: ink ending in column 41 needs 42 px. Blank
// lines have no ink and are passed over, so a text of blanks only needs 0.
int inkWidth(const QFontMetrics &metrics, const QString &text)
{
    int width = 0;
    for (const QString &line : text.split(u'\n')) {
        if (!line.trimmed().isEmpty())
            width = qMax(width, metrics.tightBoundingRect(line).right() + 1);
    }
    return width;
}

// Size by the font's own measures: the widest line's advance, trailing blanks included, and one
// full height plus a line spacing for each further line. With a height of 16 and a spacing of 18,
// three lines need 16 + 2·18 = 52 px.
QSize textSize(const QFontMetrics &metrics, const QString &text)
{
    int width = 0;
    const QStringList lines = text.split(u'\n');
    for (const QString &line : lines)
        width = qMax(width, metrics.horizontalAdvance(line));
    return {width, metrics.height() + int(lines.size() - 1) * metrics.lineSpacing()};
}

// Measures the widgets under a root and collects what does not fit instead of failing at once, so
// one run reports all problems. It reads geometries as they stand: the widgets must have been laid
// out before check() is called.
class Checker {
public:
    QStringList problems;

    // findChildren() returns descendants only, so the root gets a visit of its own. The search is
    // recursive and takes in dialogs parented to the window, shown or not.
    void check(QWidget *root)
    {
        visit(root);
        for (QWidget *widget : root->findChildren<QWidget *>())
            visit(widget);
    }

private:
    // Callers put the dimension into what: "wide, has" gives "needs 50 px, wide, has 40". Note
    // that what is filled in before room, the reverse of the parameter order.
    void report(const QWidget *widget, const QString &text, int need, int room, const char *what)
    {
        problems << u"%1: \"%2\" needs %3 px, %4 %5"_s.arg(where(widget), text).arg(need).arg(QLatin1String(what)).arg(room);
    }

    // A field scrolls its text as soon as the advance is wider than its room.
    void fit(const QWidget *widget, const QString &text, const QFont &font, int room, const char *what = "has")
    {
        const int need = textSize(QFontMetrics(font), text).width();
        // A text exactly as wide as its room passes; one pixel more is reported.
        if (need > room)
            report(widget, text, need, room, what);
    }

    // A caption is cut where its ink is: the blank half of a full-width colon may
    // lie under the field beside it.
    void fitInk(const QWidget *widget, const QString &text, const QFont &font, int room)
    {
        const int need = inkWidth(QFontMetrics(font), text);
        if (need > room)
            report(widget, text, need, room, "has");
    }

    // Sends each widget to the check for its kind; other kinds are ignored. The inner editor of a
    // spin box is a QLineEdit child and is therefore checked as a field.
    void visit(QWidget *widget)
    {
        // Qt's own file dialogs lay themselves out.
        for (const QWidget *w = widget; w; w = w->parentWidget()) {
            if (qobject_cast<const QFileDialog *>(w))
                return;
        }
        // The parts of a combo are checked as the combo.
        if (qobject_cast<QComboBox *>(widget->parentWidget()))
            return;
        // None of these classes derives from another, so the order of the branches does not
        // matter. Check boxes and radio buttons arrive through QAbstractButton and are told apart
        // in checkButton().
        if (auto *label = qobject_cast<QLabel *>(widget))
            checkLabel(label);
        else if (auto *group = qobject_cast<QGroupBox *>(widget))
            checkGroup(group);
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            checkButton(button);
        else if (auto *combo = qobject_cast<QComboBox *>(widget))
            checkCombo(combo);
        else if (auto *field = qobject_cast<QLineEdit *>(widget))
            checkField(field);
        else if (auto *tabs = qobject_cast<QTabWidget *>(widget))
            checkTabs(tabs);
    }

    // Checks a label in two ways: whether its text fits the label's own rectangle, and whether the
    // ink stays clear of what surrounds the label. One label can add several problems.
    void checkLabel(QLabel *label)
    {
        QString text = label->text();
        // A wrapped label breaks its lines to the width it has, so measuring its text as unbroken
        // lines would report widths it never draws.
        if (text.isEmpty() || label->wordWrap())
            return;
        // Under AutoText a label decides by mightBeRichText() whether to render markup; the same
        // test here keeps tags from being measured as visible text.
        if (label->textFormat() == Qt::RichText
            || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
            QTextDocument document;
            document.setDefaultFont(label->font());
            document.setHtml(text);
            // Paragraphs and line breaks come out as newlines, which is what inkWidth() and
            // textSize() split on.
            text = document.toPlainText();
        }
        // The label's margin is taken off on all four sides: a contents rectangle 100 px wide with
        // a margin of 3 leaves 94.
        const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                           -label->margin());
        // Width counts ink only, while height counts full line boxes, as a label stacks its lines
        // by the font's height and not by the glyphs in them.
        const QSize need(inkWidth(label->fontMetrics(), text), textSize(label->fontMetrics(), text).height());
        if (need.width() > room.width())
            report(label, text, need.width(), room.width(), "wide, has");
        if (need.height() > room.height())
            report(label, text, need.height(), room.height(), "high, has");
        // A label's text must not run into a control beside it, nor out of its group.
        const QRect ink(label->geometry().topLeft() + room.topLeft(), need);
        // The ink rectangle is in the parent's coordinates, the same ones the siblings' geometries
        // use, so they can be compared directly. A label that is a window itself has no neighbours
        // to run into.
        if (QWidget *parent = label->parentWidget(); parent && !label->isWindow()) {
            if (ink.right() > parent->contentsRect().right() && !parent->isWindow())
                report(label, text, ink.right(), parent->contentsRect().right(), "reaches x, its group ends at");
            for (QObject *object : parent->children()) {
                auto *sibling = qobject_cast<QWidget *>(object);
                // isHidden() is true only for widgets hidden in their own right. Controls on a tab
                // page that is not in front still count as neighbours, which a test of isVisible()
                // would lose. Other labels are left out.
                if (!sibling || sibling == label || sibling->isWindow() || sibling->isHidden()
                    || qobject_cast<QLabel *>(sibling))
                    continue;
                if (ink.intersects(sibling->geometry()))
                    problems << u"%1: \"%2\" runs into %3"_s.arg(where(label), text, where(sibling));
            }
        }
    }

    // The style decides where a title starts and where the frame ends, so both are asked of it
    // rather than computed from the group's size.
    void checkGroup(QGroupBox *group)
    {
        if (group->title().isEmpty())
            return;
        // The widget's own initStyleOption() is protected, so the option is filled by hand.
        // initFrom() copies only the general state such as rectangle, font metrics and palette;
        // text and sub-controls have to be added.
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        const QRect label = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        const QRect frame = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, group);
        // The title may run from its left edge to the frame's right edge less 4 px: with the label
        // at 8 and the frame ending at 199, the room is 187.
        fitInk(group, group->title(), group->font(), frame.right() - label.left() - 4);
    }

    void checkButton(QAbstractButton *button)
    {
        if (button->text().isEmpty())
            return;
        // Check boxes and radio buttons share their width with an indicator, so each kind has its
        // own contents rectangle; anything else is measured as a push button.
        QStyle::SubElement contents = QStyle::SE_PushButtonContents;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        if (qobject_cast<QCheckBox *>(button))
            contents = QStyle::SE_CheckBoxContents;
        else if (qobject_cast<QRadioButton *>(button))
            contents = QStyle::SE_RadioButtonContents;
        const QRect room = button->style()->subElementRect(contents, &option, button);
        QString text = button->text();
        // An ampersand marks the shortcut letter and is not drawn; left in, it would make the
        // caption seem wider than it is.
        text.remove(u'&');
        fitInk(button, text, button->font(), room.width());
    }

    // Every item is measured, not just the one showing, since any of them may be chosen later.
    void checkCombo(QComboBox *combo)
    {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                           QStyle::SC_ComboBoxEditField, combo);
        // An edit field of 100 px leaves 96 for text; an editable combo loses its line edit's text
        // margins as well.
        int room = field.width() - 2 * LineEditMargin;
        if (QLineEdit *edit = combo->lineEdit())
            room -= edit->textMargins().left() + edit->textMargins().right();
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        // The text showing need not be an item: it can be typed in, or a placeholder while nothing
        // is chosen. When it is an item, removing duplicates keeps it from being reported twice.
        texts << combo->currentText();
        texts.removeDuplicates();
        for (const QString &text : texts)
            fit(combo, text, combo->font(), room);
    }

    void checkField(QLineEdit *field)
    {
        if (field->text().isEmpty())
            return;
        const int frame = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field)
                                            : 0;
        const QMargins margins = field->textMargins();
        // A field 80 px wide with a 2 px frame and no text margins has 80 - 4 - 4 = 72 px for its
        // text.
        fit(field, field->text(), field->font(),
            field->width() - 2 * frame - 2 * LineEditMargin - margins.left() - margins.right());
    }

    void checkTabs(QTabWidget *tabs)
    {
        // Tabs wider than the window would hide some of them behind scroll buttons.
        const int need = tabs->tabBar()->sizeHint().width();
        // The bar's size hint is the width all tabs want together, even when the bar was given
        // less, so a shortage shows up here.
        if (need > tabs->width())
            problems << u"%1: the tabs need %2 px, the window has %3"_s.arg(where(tabs)).arg(need).arg(tabs->width());
    }
};

} // namespace

// textsFit() measures every control in each language and state; languageSwitchesEveryWindow()
// compares the texts themselves while the language changes in a running window.
class FitTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void textsFit_data();
    void textsFit();
    void languageSwitchesEveryWindow();
};

void FitTest::initTestCase()
{
    applyProgramFont(); // the font the program runs with
}

// Both languages are crossed with both states, as a read puts values and alarm texts into controls
// that are otherwise empty or show their design text.
void FitTest::textsFit_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<bool>("afterRead");
    QTest::newRow("Chinese, as built") << "zh_CN"_ba << false;
    QTest::newRow("Chinese, after a read") << "zh_CN"_ba << true;
    QTest::newRow("English, as built") << "en"_ba << false;
    QTest::newRow("English, after a read") << "en"_ba << true;
}

void FitTest::textsFit()
{
    QFETCH(QByteArray, language);
    QFETCH(bool, afterRead);

    // The window is created later, because the language has to be in the settings file when the
    // window reads it.
    MainWindowFixture h{MainWindowFixture::NoWindowYet};
    h.candidates = {u"ttyUSB0"_s, u"ttyACM1"_s};
    {
        // The enclosing block closes and flushes the file before create() runs.
        QFile ini(h.iniPath);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[界面]\nlanguage=" + language + "\n");
    }
    TForm1 &w = h.create();
    if (afterRead) {
        // The port has to be open before the read is requested; only then is there a request for
        // deliverFullRead() to answer.
        h.control<QPushButton>("Button13")->click();
        h.control<QPushButton>("Button12")->click();
        // Values near their largest shown forms, every alarm and level on.
        h.deliverFullRead({{RegAlarm, 0x00FF}, {RegBusVoltage, 9999}, {RegSpeedLimit, 0x7FFF}, {RegInputState, 0xFFFF}});
        // Without this check a failed read would leave the controls as built, and the row would
        // pass without testing the values.
        QVERIFY(h.session().displayValid());
        // The multi-speed dialog's boxes as its opener fills them.
        auto *multiSpeed = h.control<TForm5>("Form5");
        controlOf<QComboBox>(*multiSpeed, "ComboBox1")->setCurrentIndex(1);
        controlOf<QComboBox>(*multiSpeed, "ComboBox2")->setCurrentIndex(0);
    }
    // Pages get their geometry once shown, and controls in layouts once laid out.
    w.show();
    auto *pages = h.control<QTabWidget>("PageControl1");
    // Going from the last page to the first makes each page current once and leaves page 0 in
    // front.
    for (int page = pages->count() - 1; page >= 0; --page)
        pages->setCurrentIndex(page);
    for (QWidget *widget : w.findChildren<QWidget *>()) {
        // Layouts normally wait for an event before placing their controls; activate() does it
        // now, also in dialogs that were never shown.
        if (widget->layout())
            widget->layout()->activate();
    }
    Checker checker;
    checker.check(&w);
    // Each problem is printed first, since the verification below gives only their number.
    for (const QString &problem : checker.problems)
        qWarning().noquote() << problem;
    QVERIFY2(checker.problems.isEmpty(), qPrintable(u"%1 texts do not fit"_s.arg(checker.problems.size())));
}

// Choosing a language re-translates the window and every dialog at once, and the
// choice is kept for the next start.
void FitTest::languageSwitchesEveryWindow()
{
    MainWindowFixture h{MainWindowFixture::NoWindowYet};
    TForm1 &w = h.create();
    QCOMPARE(h.control<QComboBox>("LanguageBox")->currentText(), u"中文"_s);
    QCOMPARE(h.control<QPushButton>("Button12")->text(), u"将数据读入计算机"_s);

    MainWindowFixture::userSelects(h.control<QComboBox>("LanguageBox"), 1);
    QCOMPARE(w.windowTitle(), u"Simple Configuration Tool Varnox FOR Kelto "_s + QStringLiteral(ESP_VERSION));
    QCOMPARE(h.control<QPushButton>("Button12")->text(), u"Read from drive"_s);
    QCOMPARE(h.control<QPushButton>("Button13")->text(), u"Open port"_s);
    // A design text shown while nothing is chosen.
    QCOMPARE(h.control<QComboBox>("ComboBox5")->currentText(), u"Active low"_s);
    // The dialogs are compared without being opened: they must be re-translated along with the
    // window, not when they are next shown.
    QCOMPARE(h.control<TForm4>("Form4")->windowTitle(), u"Internal setpoint"_s);
    QCOMPARE(controlOf<QComboBox>(*h.control<TForm5>("Form5"), "ComboBox1")->currentText(), u"Reserved"_s);
    QCOMPARE(controlOf<QComboBox>(*h.control<TForm5>("Form5"), "ComboBox1")->itemText(1), u"Analog max. equals"_s);
    QCOMPARE(controlOf<QPushButton>(*h.control<TForm3>("Form3"), "Button1")->text(), u"OK"_s);
    QCOMPARE(h.control<QLabel>("SettingsFileLabel")->text(), u"Settings file: "_s + h.iniPath);
    QVERIFY(h.control<QLabel>("Label51")->text().contains(u"open the page \"Monitor\""_s));
    QStringList tabs;
    auto *pages = h.control<QTabWidget>("PageControl1");
    for (int i = 0; i < pages->count(); ++i)
        tabs << pages->tabText(i);
    QCOMPARE(tabs, (QStringList{u"Parameters"_s, u"Monitor"_s, u"Tools"_s, u"Tuning"_s, u"Help"_s}));
    // The pages' captions too, fixed and state-dependent.
    QCOMPARE(w.findChild<QPushButton *>(u"MonitorStart"_s)->text(), u"Start"_s);
    QCOMPARE(w.findChild<QPushButton *>(u"MonitorPause"_s)->text(), u"Pause"_s);
    QCOMPARE(w.findChild<QPushButton *>(u"CompareFile"_s)->text(), u"Compare with file…"_s);
    // A port button painted after the change follows it.
    h.control<QPushButton>("Button13")->click();
    QCOMPARE(h.control<QPushButton>("Button13")->text(), u"Close port"_s);
    QVERIFY(w.close());
    // Kept in a section of its own, beside the serial settings.
    const QSettings stored(h.iniPath, ispIniFormat());
    QCOMPARE(stored.value(u"界面/language"_s).toString(), u"en"_s);
    QCOMPARE(stored.value(u"通信参数/bps"_s).toInt(), 3);

    // A second window over the same settings file, with no choice made in it: English can only
    // come from what the first one stored.
    TForm1 &again = h.create();
    QCOMPARE(h.control<QComboBox>("LanguageBox")->currentIndex(), 1);
    QCOMPARE(h.control<QPushButton>("Button12")->text(), u"Read from drive"_s);

    MainWindowFixture::userSelects(h.control<QComboBox>("LanguageBox"), 0);
    QCOMPARE(h.control<QPushButton>("Button12")->text(), u"将数据读入计算机"_s);
    QCOMPARE(h.control<QComboBox>("ComboBox5")->currentText(), u"低电平有效"_s);
    QCOMPARE(controlOf<QComboBox>(*h.control<TForm5>("Form5"), "ComboBox1")->currentText(), u"保留"_s);
    QCOMPARE(controlOf<QPushButton>(*h.control<TForm3>("Form3"), "Button1")->text(), u"确定"_s);
    QCOMPARE(again.findChild<QPushButton *>(u"MonitorStart"_s)->text(), u"开始监视"_s);
    QCOMPARE(h.control<QTabWidget>("PageControl1")->tabText(2), u"工具"_s);
    // Qt's own texts follow: a message box's button, made after the change.
    QMessageBox chinese(QMessageBox::NoIcon, QString(), QString(), QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(chinese.button(QMessageBox::Ok)->text(), u"确定"_s);
    QCOMPARE(chinese.button(QMessageBox::Cancel)->text(), u"取消"_s);
    // Going back to English checks that Qt's Chinese texts are dropped again, not only that they
    // can be added.
    MainWindowFixture::userSelects(h.control<QComboBox>("LanguageBox"), 1);
    QMessageBox english(QMessageBox::NoIcon, QString(), QString(), QMessageBox::Ok);
    QCOMPARE(english.button(QMessageBox::Ok)->text(), u"OK"_s);
}

QTEST_MAIN(FitTest)
#include "tst_fit.moc"
