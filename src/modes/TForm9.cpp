/*
 * Sets up a window with a translated title and fixed size.
 */
#include "modes/TForm9.h"

TForm9::TForm9(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form9"));
    setWindowTitle(tr("内部力矩电流设定"));
    setFixedSize(350, 169);
}
