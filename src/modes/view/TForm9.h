#pragma once
// The internal torque dialog: the internal torque current setpoint.
#include "modes/view/SingleFieldDialog.h"

class TForm9 : public TorqueDialog {
    Q_OBJECT
public:
    TForm9(ModeWriter &writer, QWidget *parent = nullptr);
};
