#pragma once
// The three torque dialogs share one form: a current field in amperes with two
// decimals for one signed register of hundredths, "确定" writing it as Enter does,
// and "退出" closing. Only the texts, places and the register differ.
#include "modes/ModeDialog.h"

struct TorqueLayout {
    const char *objectName;
    const char *caption;  // translated in the dialog's own context
    QSize clientSize;
    const char *prompt;   // Label1
    QRect promptGeometry;
    QRect fieldGeometry;  // Edit1
    QPoint unitAt;        // Label2 "A"
    QRect okGeometry;     // Button1 "确定"
    QRect exitGeometry;   // Button2 "退出"
    quint16 reg;
};

class TorqueDialog : public ModeDialog {
    Q_OBJECT
public:
    bool Edit1KeyPress(char16_t key);
    void Button1Click(); // writes the field as Enter does; the dialog stays open
    void Button2Click(); // closes

    QLabel *Label1 = nullptr, *Label2 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr;

protected:
    TorqueDialog(ModbusLink &link, const TorqueLayout &layout, const char *context, QWidget *parent);
    void fillFromImage() override;

private:
    void writeCurrent();

    quint16 reg_;
};
