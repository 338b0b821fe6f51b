#include "modes/TForm3.h"

TForm3::TForm3(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(tr("PWM输入"));
    setFixedSize(367, 116);
}
