// The program's own prompts: a question's buttons read in the order the question
// lists them, whatever order the platform gives the buttons' roles.
#include "app/DialogPrompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QTimer>
#include <QtTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A style that lays out button boxes as one platform does.
class ButtonLayoutStyle : public QProxyStyle {
public:
    explicit ButtonLayoutStyle(QDialogButtonBox::ButtonLayout layout)
        : QProxyStyle(QStyleFactory::create(u"Fusion"_s))
        , layout_(layout)
    {
    }
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // Only the button layout is answered here; other hints come from Fusion, so the rows
        // differ in nothing but the platform's button order.
        if (hint == SH_DialogButtonLayout)
            return layout_;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    QDialogButtonBox::ButtonLayout layout_;
};

} // namespace

// Each row asks the same question under another platform's layout; the order on the screen, the
// default button and the returned index must come out the same.
class PromptsTest : public QObject {
    Q_OBJECT
private slots:
    void questionButtonsKeepTheirOrder_data()
    {
        QTest::addColumn<int>("layout");
        QTest::newRow("Windows") << int(QDialogButtonBox::WinLayout);
        QTest::newRow("macOS") << int(QDialogButtonBox::MacLayout);
        QTest::newRow("KDE") << int(QDialogButtonBox::KdeLayout);
        QTest::newRow("GNOME") << int(QDialogButtonBox::GnomeLayout);
    }
    void questionButtonsKeepTheirOrder()
    {
        QFETCH(int, layout);
        // Set before the window and the box exist, so both are laid out by it. The application
        // takes ownership of the style and frees the one it replaces.
        QApplication::setStyle(new ButtonLayoutStyle(QDialogButtonBox::ButtonLayout(layout)));
        QWidget window;
        window.resize(400, 300);
        window.show();
        DialogPrompts prompts;
        prompts.setWindow(&window);
        const QStringList offered{u"保存后关闭"_s, u"直接关闭"_s, u"取消"_s};

        QStringList shown;
        QString defaultText;
        // question() does not return until it is answered, so the look at the box is queued first
        // and runs inside the box's event loop.
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            QList<QAbstractButton *> buttons = box->buttons();
            // Sorted by place on the screen, left to right, as the list from buttons() need not
            // follow the layout.
            std::sort(buttons.begin(), buttons.end(), [](QAbstractButton *a, QAbstractButton *b) {
                return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
            });
            for (QAbstractButton *button : buttons)
                shown << button->text();
            if (box->defaultButton())
                defaultText = box->defaultButton()->text();
            // Pressed last, since the press ends the question. The button is found by its text, so
            // the answer is 1 wherever it stands; 0 would be the default's.
            for (QAbstractButton *button : buttons) {
                if (button->text() == offered[1])
                    button->click();
            }
        });
        const int chosen = prompts.question(u"有参数尚未保存到EEPROM，断电后将丢失。"_s, offered);
        QCOMPARE(shown, offered);
        QCOMPARE(defaultText, offered[0]);
        QCOMPARE(chosen, 1);
    }
};

QTEST_MAIN(PromptsTest)
#include "tst_prompts.moc"
