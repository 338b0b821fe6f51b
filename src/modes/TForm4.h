#pragma once
// The internal setpoint dialog: the internal speed setpoint and the heartbeat time.
#include <QDialog>

class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(QWidget *parent = nullptr);
};
