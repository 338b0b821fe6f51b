#pragma once
// The dialogs of one entry field: a prompt, the field, its unit, "确定" writing the
// field as Enter does, and "退出" closing. The PWM speed dialog and the three
// torque dialogs are this form; they differ in texts, places, font, the characters
// the field takes and how its text becomes a register value.
#include "modes/view/ModeDialog.h"

struct SingleFieldLayout {
    const char *objectName;
    const char *caption;     // translated in the dialog's own context, as the prompt
    QSize clientSize;
    const char *fontFamily;
    const char *prompt;      // Label1
    QPoint promptAt;
    QSize promptSize;        // invalid: as large as the text
    QRect fieldGeometry;     // Edit1
    const char *unit;        // Label2
    QPoint unitAt;
    QSize unitSize;          // invalid: as large as the text
    QRect okGeometry;        // Button1 "确定"
    QRect exitGeometry;      // Button2 "退出"
};

class SingleFieldDialog : public ModeDialog {
    Q_OBJECT
public:
    bool Edit1KeyPress(char16_t key);
    void Button1Click() override; // writes the field as Enter does; the dialog stays open

protected:
    SingleFieldDialog(ModeWriter &writer, const SingleFieldLayout &layout, const char *context, KeyFilter filter,
                      ModeField field, QWidget *parent);
    // The field's text for the image's value; may throw a ReportedError.
    virtual QString shownValue() const = 0;

    const ModeField field_;

private:
    void fillFromImage() final;
    void writeField();

    KeyFilter filter_;
    QLabel *Label1 = nullptr, *Label2 = nullptr;
    QLineEdit *Edit1 = nullptr;
};

// The torque dialogs: a current in amperes with two decimals for one signed
// register of hundredths.
class TorqueDialog : public SingleFieldDialog {
    Q_OBJECT
protected:
    TorqueDialog(ModeWriter &writer, const SingleFieldLayout &layout, const char *context, quint16 reg,
                 QWidget *parent);
    QString shownValue() const override;
};
