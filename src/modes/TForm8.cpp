/*
 * Names and titles the window and fixes its size.
 */
#include "modes/TForm8.h"

TForm8::TForm8(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form8"));
    setWindowTitle(tr("Form8"));
    setFixedSize(297, 148);
}
