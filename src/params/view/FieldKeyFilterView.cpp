#include "params/view/FieldKeyFilterView.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {
constexpr char16_t Backspace = 8;
constexpr char16_t Enter = 13;
} // namespace

FieldKeyFilter *FieldKeyFilter::install(QLineEdit *field, KeyPress keyPress)
{
    auto *keyFilter = new FieldKeyFilter(field, std::move(keyPress));
    field->installEventFilter(keyFilter);
    field->setContextMenuPolicy(Qt::NoContextMenu);
    field->setAcceptDrops(false);
    return keyFilter;
}

FieldKeyFilter::FieldKeyFilter(QLineEdit *field, KeyPress keyPress)
    : QObject(field)
    , keyPress_(std::move(keyPress))
{
}

bool FieldKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);

    // Paste without Ctrl (Shift+Insert) types no character but would bypass the filter.
    if (key->matches(QKeySequence::Paste))
        return true;

    char16_t typed = 0;
    switch (key->key()) {
    case Qt::Key_Backspace:
        typed = Backspace;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        typed = Enter;
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return false; // focus moves on; nothing is typed
    default:
        if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
            // Ctrl+letter types that letter's control character (Ctrl+V is 22).
            const int k = key->key();
            typed = k >= Qt::Key_A && k <= Qt::Key_Z ? static_cast<char16_t>(k - Qt::Key_A + 1) : 0;
            break;
        }
        if (key->text().isEmpty() || key->key() == Qt::Key_Delete)
            return false; // moves the cursor or deletes: no character is typed
        typed = key->text().at(0).unicode();
        break;
    }
    if (typed == 0)
        return true; // a shortcut that types nothing a filter could pass
    return !keyPress_(typed);
}
