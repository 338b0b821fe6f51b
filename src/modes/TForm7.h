#pragma once
// The analog torque dialog: the torque current at 5 V on the analog input.
#include <QDialog>

class TForm7 : public QDialog {
    Q_OBJECT
public:
    explicit TForm7(QWidget *parent = nullptr);
};
