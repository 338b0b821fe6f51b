#pragma once
// The PWM speed dialog: the speed at 100 % duty of the PWM input.
#include <QDialog>

class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget *parent = nullptr);
};
