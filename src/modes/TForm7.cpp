#include "modes/TForm7.h"

TForm7::TForm7(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(tr("Form7"));
    setFixedSize(292, 137);
}
