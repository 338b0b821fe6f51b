/*
 * Gives the mode dialogs their window, control builders, key handling and opening sequence. A
 * derived constructor builds its controls once; each opening then refills them from the image,
 * runs the hook for last preparations and blocks in exec until the dialog closes. Typed characters
 * go through the key filter, and Enter runs the write callback the derived class passed in.
 */
#include "modes/view/ModeDialog.h"

#include "params/view/TranslatedTextView.h"

#include <QEvent>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

ModeDialog::ModeDialog(ModeWriter &writer, const char *objectName, const char *context, const char *caption,
                       QSize clientSize, const QFont &font, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , writer_(writer)
{
    setObjectName(QLatin1String(objectName));
    setTranslatedText(this, context, caption);
    setFont(font);
    setModal(true);
    setFixedSize(clientSize);
    setSizeGripEnabled(false);
}

void ModeDialog::showFromImage()
{
    try {
        fillFromImage();
    } catch (const ReportedError &error) {
        writer_.report(error.notice());
        return;
    }
    aboutToShow();
    // The dialog object is reused, and Qt sets this flag once the window has been moved; left set,
    // it would make the next opening keep the old place.
    setAttribute(Qt::WA_Moved, false); // centred on the main window at every opening
    exec();
}

QLabel *ModeDialog::addLabel(const char *name, const QString &text, QPoint at, QSize size)
{
    auto *label = new QLabel(text, this);
    label->setObjectName(QLatin1String(name));
    label->move(at);
    if (size.isValid())
        label->resize(size);
    else
        label->adjustSize();
    return label;
}

QLabel *ModeDialog::addLabel(const char *name, const char *context, const char *source, QPoint at, QSize size)
{
    QLabel *label = addLabel(name, QString(), at, size);
    // The label was created empty, so sizing it to its text has to wait until the text is set
    // here; a valid size was already applied and stays.
    setTranslatedText(label, context, source, !size.isValid());
    return label;
}

void ModeDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateControls(this);
    QDialog::changeEvent(event);
}

QLineEdit *ModeDialog::addField(const char *name, QRect geometry, std::function<bool(char16_t)> keyPress)
{
    auto *field = new QLineEdit(this);
    field->setObjectName(QLatin1String(name));
    field->setGeometry(geometry);
    FieldKeyFilter::install(field, std::move(keyPress));
    return field;
}

QPushButton *ModeDialog::addButton(const char *name, const QString &text, QRect geometry)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    // Qt makes push buttons in a dialog auto-default, so clearing the default flag alone would
    // still let one take Enter.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

void ModeDialog::addButtons(QRect okGeometry, QRect exitGeometry)
{
    Button1 = addButton("Button1", QString(), okGeometry);
    setTranslatedText(Button1, "ModeDialog", QT_TR_NOOP("确定"));
    Button2 = addButton("Button2", QString(), exitGeometry);
    setTranslatedText(Button2, "ModeDialog", QT_TR_NOOP("退出"));
    // This is set up while a derived constructor runs, but the virtual Button1Click is looked up
    // at the click, when the object is complete.
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, &ModeDialog::Button2Click);
}

void ModeDialog::Button2Click()
{
    close();
}

bool ModeDialog::fieldKey(char16_t key, KeyFilter filter, const std::function<void()> &write)
{
    if (!filter(key))
        return false;
    // Enter writes only if the filter lets 13 through, since a refused key has already returned.
    // The write finishes before the key is reported as accepted.
    if (key == 13)
        write();
    return true;
}
