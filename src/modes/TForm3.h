#pragma once
// The PWM speed dialog: the speed at 100 % duty of the PWM input.
#include "modes/ModeDialog.h"

class TForm3 : public ModeDialog {
    Q_OBJECT
public:
    TForm3(ModbusLink &link, QWidget *parent = nullptr);

    bool Edit1KeyPress(char16_t key);
    void Button1Click(); // writes the field as Enter does; the dialog stays open
    void Button2Click(); // closes

    QLabel *Label1 = nullptr, *Label2 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr;

protected:
    void fillFromImage() override;

private:
    void writeSpeed();
};
