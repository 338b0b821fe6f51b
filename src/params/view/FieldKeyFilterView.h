#pragma once
// Puts a key-press handler in front of a line edit. Every key press is mapped to
// the character it types (Backspace 8, Return and Enter 13) and handed to the
// handler, which may discard it (return false): then it never reaches the field.
// A handler typically passes the character through a key filter and, on Enter,
// runs the field's write; the Enter then goes on to the field. Shortcuts with
// Ctrl type control characters and are handed over as such; pasting by other
// means is refused (the context menu and drops are turned off too).
#include <QObject>
#include <functional>

class QLineEdit;

// Whether a typed character may reach the field (IntegerKeyFilter and the like).
using KeyFilter = bool (*)(char16_t);

class FieldKeyFilter : public QObject {
    Q_OBJECT
public:
    // The filter is owned by the field.
    using KeyPress = std::function<bool(char16_t key)>;
    static FieldKeyFilter *install(QLineEdit *field, KeyPress keyPress);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FieldKeyFilter(QLineEdit *field, KeyPress keyPress);

    KeyPress keyPress_;
};
