#pragma once
// The analog torque dialog: the torque current at 5 V on the analog input.
#include "modes/view/SingleFieldDialog.h"

class TForm7 : public TorqueDialog {
    Q_OBJECT
public:
    TForm7(ModeWriter &writer, QWidget *parent = nullptr);
};
