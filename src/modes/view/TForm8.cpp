/*
 * Binds a one-field layout to RegPwmFullTorque; reading, showing and writing the value are left to
 * TorqueDialog, with nothing overridden here.
 */
#include "modes/view/TForm8.h"

namespace {
const SingleFieldLayout Layout{
    "Form8", QT_TRANSLATE_NOOP("TForm8", "Form8"), {297, 148}, "Tahoma",
    QT_TRANSLATE_NOOP("TForm8", "PWM输入占空比100%对应的力矩电流："), {28, 16}, {213, 14},
    {91, 36, 73, 21}, "A", {174, 39}, {}, {54, 78, 70, 22}, {156, 78, 70, 22}};
} // namespace

TForm8::TForm8(ModeWriter &writer, QWidget *parent) : TorqueDialog(writer, Layout, "TForm8", RegPwmFullTorque, parent) {}
