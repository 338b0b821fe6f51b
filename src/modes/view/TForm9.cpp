/*
 * Ties the setpoint field to RegInternalTorque by handing layout and register to TorqueDialog, and
 * adds no behaviour of its own.
 */
#include "modes/view/TForm9.h"

namespace {
const SingleFieldLayout Layout{
    "Form9", QT_TRANSLATE_NOOP("TForm9", "内部力矩电流设定"), {350, 169}, "Tahoma",
    QT_TRANSLATE_NOOP("TForm9", "内部给定力矩电流："), {66, 63}, {111, 17},
    {205, 63, 73, 21}, "A", {284, 66}, {}, {98, 108, 70, 22}, {200, 108, 70, 22}};
} // namespace

TForm9::TForm9(ModeWriter &writer, QWidget *parent) : TorqueDialog(writer, Layout, "TForm9", RegInternalTorque, parent) {}
