/*
 * Sets up the multi-speed window with a translated title and fixed size.
 */
#include "modes/TForm5.h"

TForm5::TForm5(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(tr("多段速模式一(译码方式)"));
    setFixedSize(543, 367);
}
