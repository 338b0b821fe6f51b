#pragma once
// The PWM torque dialog: the torque current at 100 % duty of the PWM input.
#include "modes/view/SingleFieldDialog.h"

class TForm8 : public TorqueDialog {
    Q_OBJECT
public:
    TForm8(ModeWriter &writer, QWidget *parent = nullptr);
};
