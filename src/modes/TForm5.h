#pragma once
// The multi-speed dialog: eight speed segments picked by the inputs X1, X2, X3.
#include <QDialog>

class TForm5 : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(QWidget *parent = nullptr);
};
