/*
 * Gives SingleFieldDialog what the PWM speed field needs: layout, key filter, target register and
 * the text shown.
 */
#include "modes/view/TForm3.h"

namespace {
const SingleFieldLayout Layout{
    "Form3", QT_TRANSLATE_NOOP("TForm3", "PWM输入"), {367, 116}, "MS Sans Serif",
    QT_TRANSLATE_NOOP("TForm3", "PWM 占空比100%对应:"), {28, 28}, {},
    {168, 24, 109, 21}, "RPM", {288, 28}, {24, 13}, {60, 76, 101, 21}, {188, 76, 93, 21}};
} // namespace

TForm3::TForm3(ModeWriter &writer, QWidget *parent)
    : SingleFieldDialog(writer, Layout, "TForm3", IntegerKeyFilter, {ModeField::Speed, RegPwmFullSpeed}, parent)
{
}

QString TForm3::shownValue() const
{
    // Runs before shownSpeed(), the same order the other speed dialogs keep.
    requireSpeedScale(writer_.image());
    return shownSpeed(writer_.image(), RegPwmFullSpeed);
}
