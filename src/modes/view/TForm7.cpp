/*
 * Feeds TorqueDialog a fixed layout in A and the register RegAnalogFullTorque; the base class
 * supplies the rest of the dialog.
 */
#include "modes/view/TForm7.h"

namespace {
const SingleFieldLayout Layout{
    "Form7", QT_TRANSLATE_NOOP("TForm7", "Form7"), {292, 137}, "Tahoma",
    QT_TRANSLATE_NOOP("TForm7", "模拟输入5V\n对应的力矩电流："), {38, 26}, {111, 31},
    {161, 33, 73, 21}, "A", {240, 36}, {}, {54, 78, 70, 22}, {156, 78, 70, 22}};
} // namespace

TForm7::TForm7(ModeWriter &writer, QWidget *parent) : TorqueDialog(writer, Layout, "TForm7", RegAnalogFullTorque, parent) {}
