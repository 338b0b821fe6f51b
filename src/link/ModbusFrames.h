#pragma once
// Modbus RTU request frames (function codes 03, 06, 16) and the CRC-16/MODBUS.
// Multi-byte fields are big-endian on the wire; the CRC goes low byte first.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

constexpr quint8 FnReadHolding = 0x03;
constexpr quint8 FnWriteSingle = 0x06;
constexpr quint8 FnWriteMultiple = 0x10;
// One write-multiple request carries at most this many registers (a 101-byte frame).
constexpr quint16 MaxWriteRegisters = 46;

// CRC over count bytes; a count of zero or less yields 0xFFFF. Over a whole frame
// including its CRC the result is 0.
quint16 ModbusCrc16(const quint8 *data, qint16 count);
quint16 ModbusCrc16(const QByteArray &bytes);

QByteArray readHoldingFrame(quint8 slave, quint16 address, quint16 count);
QByteArray writeSingleFrame(quint8 slave, quint16 address, quint16 value);
// Throws std::invalid_argument for more than MaxWriteRegisters words.
QByteArray writeMultipleFrame(quint8 slave, quint16 address, const quint16 *words, quint16 count);

// "01 03 80 00 " - two uppercase digits and a blank per byte, as the frame log shows it.
QString frameLogText(const QByteArray &frame);
