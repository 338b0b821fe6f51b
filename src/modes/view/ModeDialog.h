#pragma once
// What the six input-mode dialogs share: built once and reused, modal, centred on
// the main window, a fixed client area, entry fields behind key filters, and
// buttons that Enter never presses (a line edit's Enter would otherwise also
// click the dialog's default button).
#include "modes/ModeWriter.h"
#include "params/view/FieldKeyFilterView.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class ModeDialog : public QDialog {
    Q_OBJECT
public:
    // The opener: fills the fields from the image, then shows the dialog modally
    // and returns when it is closed. A fill that fails reports its error and the
    // dialog is not shown.
    void showFromImage();

    // "确定" and "退出" at the foot of every mode dialog; "退出" closes.
    virtual void Button1Click() = 0;
    void Button2Click();

protected:
    // caption and every text given as context and source keep their source, so that
    // a change of language sets them again (TranslatedTextView.h).
    ModeDialog(ModeWriter &writer, const char *objectName, const char *context, const char *caption,
               QSize clientSize, const QFont &font, QWidget *parent);
    void changeEvent(QEvent *event) override;

    // Puts the image's values into the fields; may throw a ReportedError.
    virtual void fillFromImage() = 0;
    // Runs once the fields are filled, just before the dialog shows.
    virtual void aboutToShow() {}

    QLabel *addLabel(const char *name, const QString &text, QPoint at, QSize size = {});
    // A label of a translated text, sized to it when size is invalid.
    QLabel *addLabel(const char *name, const char *context, const char *source, QPoint at, QSize size = {});
    QLineEdit *addField(const char *name, QRect geometry, std::function<bool(char16_t)> keyPress);
    QPushButton *addButton(const char *name, const QString &text, QRect geometry);
    void addButtons(QRect okGeometry, QRect exitGeometry);

    // A key press in a field: the filter decides; Enter also runs the write.
    bool fieldKey(char16_t key, KeyFilter filter, const std::function<void()> &write);

    ModeWriter &writer_;

private:
    QPushButton *Button1 = nullptr, *Button2 = nullptr;
};
