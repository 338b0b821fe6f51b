#include "params/view/TranslatedTextView.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QVariant>

namespace {

// Dynamic properties rather than a table beside the window: the dialogs, the pages
// other parts add and the main window all carry their texts the same way.
constexpr const char *ContextKey = "espTrContext";
constexpr const char *SourceKey = "espTrSource";
constexpr const char *SizedKey = "espTrSized";
constexpr const char *ShownKey = "espTrShown";
constexpr const char *ItemsKey = "espTrItems";
constexpr const char *DesignKey = "espTrDesign";
constexpr const char *DesignShownKey = "espTrDesignShown";

QString translated(const QByteArray &context, const QByteArray &source)
{
    return QCoreApplication::translate(context.constData(), source.constData());
}

// As large as the text, ink included: a glyph that overhangs its advance (the last
// stroke of an italic or a CJK colon in some fonts) would lose its edge otherwise.
void sizeToText(QLabel *label)
{
    label->adjustSize();
    int ink = 0;
    for (const QString &line : label->text().split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            ink = qMax(ink, label->fontMetrics().tightBoundingRect(line).right() + 1);
    }
    const QMargins margins = label->contentsMargins();
    const int width = ink + margins.left() + margins.right() + 2 * label->margin() + qMax(label->indent(), 0);
    if (width > label->width())
        label->resize(width, label->height());
}

QString currentText(const QWidget *widget)
{
    if (widget->isWindow())
        return widget->windowTitle();
    if (auto *group = qobject_cast<const QGroupBox *>(widget))
        return group->title();
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    return QString();
}

void applyText(QWidget *widget, const QString &text)
{
    widget->setProperty(ShownKey, text);
    if (widget->isWindow())
        widget->setWindowTitle(text);
    else if (auto *group = qobject_cast<QGroupBox *>(widget))
        group->setTitle(text);
    else if (auto *button = qobject_cast<QAbstractButton *>(widget))
        button->setText(text);
    else if (auto *label = qobject_cast<QLabel *>(widget)) {
        label->setText(text);
        if (label->property(SizedKey).toBool())
            sizeToText(label);
    }
}

void showDesignText(QComboBox *combo)
{
    const QByteArray design = combo->property(DesignKey).toByteArray();
    if (design.isEmpty())
        return;
    const QString text = translated(combo->property(ContextKey).toByteArray(), design);
    combo->setProperty(DesignShownKey, text);
    combo->setEditText(text);
}

void retranslateOne(QWidget *widget)
{
    const QByteArray context = widget->property(ContextKey).toByteArray();
    if (context.isEmpty())
        return;
    // A control whose text was since set by other means (a value, a computed line)
    // keeps it: its owner paints it again.
    const QByteArray source = widget->property(SourceKey).toByteArray();
    if (!source.isEmpty() && currentText(widget) == widget->property(ShownKey).toString())
        applyText(widget, translated(context, source));
    auto *combo = qobject_cast<QComboBox *>(widget);
    if (!combo)
        return;
    const QByteArrayList items = combo->property(ItemsKey).value<QByteArrayList>();
    for (int i = 0; i < items.size() && i < combo->count(); ++i)
        combo->setItemText(i, translated(context, items[i]));
    // Only a field that still shows the design text gets it anew: a text the user
    // typed or the display put there stays.
    if (combo->currentIndex() < 0 && combo->currentText() == combo->property(DesignShownKey).toString())
        showDesignText(combo);
}

void walk(QWidget *widget)
{
    retranslateOne(widget);
    for (QObject *child : widget->children()) {
        auto *inner = qobject_cast<QWidget *>(child);
        if (inner && !inner->isWindow())
            walk(inner);
    }
}

} // namespace

void setTranslatedText(QWidget *widget, const char *context, const char *source, bool sizedToText)
{
    widget->setProperty(ContextKey, QByteArray(context));
    widget->setProperty(SourceKey, QByteArray(source));
    if (sizedToText)
        widget->setProperty(SizedKey, true);
    applyText(widget, QCoreApplication::translate(context, source));
}

void setTranslatedItems(QComboBox *combo, const char *context, const std::vector<const char *> &items,
                        const char *designText)
{
    combo->setProperty(ContextKey, QByteArray(context));
    QByteArrayList sources;
    combo->clear();
    for (const char *item : items) {
        sources << QByteArray(item);
        combo->addItem(QCoreApplication::translate(context, item));
    }
    combo->setProperty(ItemsKey, QVariant::fromValue(sources));
    if (designText) {
        combo->setProperty(DesignKey, QByteArray(designText));
        combo->setCurrentIndex(-1);
        showDesignText(combo);
    }
}

void forgetTranslatedItems(QComboBox *combo)
{
    combo->setProperty(ItemsKey, QVariant());
}

QString translatedDesignText(const QComboBox *combo)
{
    const QByteArray design = combo->property(DesignKey).toByteArray();
    return design.isEmpty() ? QString() : translated(combo->property(ContextKey).toByteArray(), design);
}

void retranslateControls(QWidget *root)
{
    walk(root);
}
