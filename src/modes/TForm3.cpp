/*
 * Shows the PWM input's speed register in rpm and converts the edited text back to a count for the
 * same register.
 */
#include "modes/TForm3.h"

#include "link/ModbusLink.h"

#include <QLineEdit>

namespace {
const SingleFieldLayout Layout{
    "Form3", QT_TRANSLATE_NOOP("TForm3", "PWM输入"), {367, 116}, "MS Sans Serif",
    QT_TRANSLATE_NOOP("TForm3", "PWM 占空比100%对应:"), {28, 28}, {},
    {168, 24, 109, 21}, "RPM", {288, 28}, {24, 13}, {60, 76, 101, 21}, {188, 76, 93, 21}};
} // namespace

TForm3::TForm3(ModbusLink &link, QWidget *parent) : SingleFieldDialog(link, Layout, "TForm3", IntegerKeyFilter, parent) {}

void TForm3::fillFromImage()
{
    // Comes before the field is touched, so a K of 0 stops the opening with the old text still in
    // place.
    requireSpeedScale(link_.image());
    Edit1->setText(shownSpeed(link_.image(), RegPwmFullSpeed));
}

EntryWrite TForm3::fieldWrite() const
{
    return speedEntry(link_.image(), RegPwmFullSpeed, Edit1->text());
}
