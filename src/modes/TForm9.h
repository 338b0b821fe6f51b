#pragma once
// The internal torque dialog: the internal torque current setpoint.
#include <QDialog>

class TForm9 : public QDialog {
    Q_OBJECT
public:
    explicit TForm9(QWidget *parent = nullptr);
};
