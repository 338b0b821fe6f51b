/*
 * Supplies the texts, places and register of one torque dialog; TorqueDialog does the filling, key
 * handling and writing.
 */
#include "modes/TForm7.h"

namespace {
const TorqueLayout Layout{
    "Form7", QT_TRANSLATE_NOOP("TForm7", "Form7"), {292, 137},
    QT_TRANSLATE_NOOP("TForm7", "模拟输入5V\n对应的力矩电流："), {38, 26, 111, 31},
    {161, 33, 73, 21}, {240, 36}, {54, 78, 70, 22}, {156, 78, 70, 22},
    RegAnalogFullTorque};
} // namespace

TForm7::TForm7(ModbusLink &link, QWidget *parent) : TorqueDialog(link, Layout, "TForm7", parent) {}
