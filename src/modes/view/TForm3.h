#pragma once
// The PWM speed dialog: the speed at 100 % duty of the PWM input.
#include "modes/view/SingleFieldDialog.h"

class TForm3 : public SingleFieldDialog {
    Q_OBJECT
public:
    TForm3(ModeWriter &writer, QWidget *parent = nullptr);

protected:
    QString shownValue() const override;
};
