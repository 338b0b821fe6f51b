#include "modes/TForm4.h"

TForm4::TForm4(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(tr("内部给定设置"));
    setFixedSize(282, 168);
}
