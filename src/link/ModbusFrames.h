#pragma once
// Modbus RTU request frames (function codes 03, 06, 16) and the CRC-16/MODBUS.
// Multi-byte fields are big-endian on the wire; the CRC goes low byte first.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

constexpr quint8 FnReadHolding = 0x03;
constexpr quint8 FnWriteSingle = 0x06;
constexpr quint8 FnWriteMultiple = 0x10;
// A slave that refuses a request answers with the function code's high bit set,
// one exception code and the CRC.
constexpr quint8 FnExceptionBit = 0x80;
constexpr int ExceptionReplyLength = 5;
// One write-multiple request carries at most this many registers (a 101-byte frame).
constexpr quint16 MaxWriteRegisters = 46;

// CRC over count bytes; a count of zero or less yields 0xFFFF. Over a whole frame
// including its CRC the result is 0.
quint16 ModbusCrc16(const quint8 *data, qsizetype count);
quint16 ModbusCrc16(const QByteArray &bytes);

QByteArray readHoldingFrame(quint8 slave, quint16 address, quint16 count);
QByteArray writeSingleFrame(quint8 slave, quint16 address, quint16 value);
// Throws std::invalid_argument for more than MaxWriteRegisters words.
QByteArray writeMultipleFrame(quint8 slave, quint16 address, const quint16 *words, quint16 count);

// What a Modbus exception code means ("非法数据地址"), "未知异常" for codes outside 01..04.
QString exceptionMeaning(quint8 code);

// "01 03 80 00 " - two uppercase digits and a blank per byte, as the frame log shows it.
QString frameLogText(const QByteArray &frame);
