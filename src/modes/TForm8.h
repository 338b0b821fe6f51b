#pragma once
// The PWM torque dialog: the torque current at 100 % duty of the PWM input.
#include <QDialog>

class TForm8 : public QDialog {
    Q_OBJECT
public:
    explicit TForm8(QWidget *parent = nullptr);
};
