/*
 * Builds the request frames and supplies the checksum, exception texts and log text that go with
 * them. Each builder starts with slave, function and address, appends its own words high byte
 * first, and calls withCrc last, because the CRC covers every byte before it. The checksum reads
 * two tables filled on first use; the calls share nothing else.
 */
#include "link/ModbusFrames.h"

#include <QCoreApplication>

#include <array>
#include <stdexcept>

namespace {

struct CrcTables {
    std::array<quint8, 256> low{};
    std::array<quint8, 256> high{};
};

// The two byte tables published with the Modbus serial-line guide, computed once
// from the reflected polynomial.
CrcTables makeTables()
{
    CrcTables t;
    for (unsigned i = 0; i < 256; ++i) {
        unsigned x = i;
        for (int bit = 0; bit < 8; ++bit)
            x = (x & 1) ? (x >> 1) ^ 0xA001 : x >> 1;
        // Entry 1 works out to 0xC0C1, stored as low 0xC1 and high 0xC0.
        t.low[i] = static_cast<quint8>(x & 0xFF);
        t.high[i] = static_cast<quint8>(x >> 8);
    }
    return t;
}

const CrcTables &tables()
{
    static const CrcTables t = makeTables();
    return t;
}

void appendWord(QByteArray &frame, quint16 value)
{
    frame.append(static_cast<char>(value >> 8));
    frame.append(static_cast<char>(value & 0xFF));
}

QByteArray withCrc(QByteArray frame)
{
    const quint16 crc = ModbusCrc16(frame);
    // Low byte first, so that a CRC run over the whole frame cancels to 0, which is how the link
    // checks replies.
    frame.append(static_cast<char>(crc & 0xFF));
    frame.append(static_cast<char>(crc >> 8));
    return frame;
}

QByteArray header(quint8 slave, quint8 function, quint16 address)
{
    QByteArray frame;
    frame.append(static_cast<char>(slave));
    frame.append(static_cast<char>(function));
    appendWord(frame, address);
    return frame;
}

} // namespace

quint16 ModbusCrc16(const quint8 *data, qsizetype count)
{
    const CrcTables &t = tables();
    quint8 low = 0xFF;
    quint8 high = 0xFF;
    for (qsizetype n = 0; n < count; ++n) {
        const quint8 index = data[n] ^ low;
        // One step shifts the CRC right by a byte: the old high byte moves into low, so low must
        // be computed before high is overwritten.
        low = t.low[index] ^ high;
        high = t.high[index];
    }
    return static_cast<quint16>(high << 8 | low);
}

quint16 ModbusCrc16(const QByteArray &bytes)
{
    return ModbusCrc16(reinterpret_cast<const quint8 *>(bytes.constData()), bytes.size());
}

QByteArray readHoldingFrame(quint8 slave, quint16 address, quint16 count)
{
    QByteArray frame = header(slave, FnReadHolding, address);
    appendWord(frame, count);
    return withCrc(frame);
}

QByteArray writeSingleFrame(quint8 slave, quint16 address, quint16 value)
{
    QByteArray frame = header(slave, FnWriteSingle, address);
    appendWord(frame, value);
    return withCrc(frame);
}

QByteArray writeMultipleFrame(quint8 slave, quint16 address, const quint16 *words, quint16 count)
{
    if (count > MaxWriteRegisters)
        throw std::invalid_argument("write-multiple request longer than 46 registers");
    QByteArray frame = header(slave, FnWriteMultiple, address);
    appendWord(frame, count);
    // The byte count has one byte on the wire; the limit above keeps it at 92 or less, so the mask
    // cuts nothing off.
    frame.append(static_cast<char>((2 * count) & 0xFF));
    for (quint16 i = 0; i < count; ++i)
        appendWord(frame, words[i]);
    return withCrc(frame);
}

QString exceptionMeaning(quint8 code)
{
    // The standard's codes for the requests this master sends.
    static const char *const meanings[] = {
        QT_TRANSLATE_NOOP("ModbusFrames", "非法功能码"),
        QT_TRANSLATE_NOOP("ModbusFrames", "非法数据地址"),
        QT_TRANSLATE_NOOP("ModbusFrames", "非法数据值"),
        QT_TRANSLATE_NOOP("ModbusFrames", "从站设备故障"),
    };
    // The range check comes before the lookup, as code 0 would index -1. The table holds source
    // texts; translation happens at each call.
    const char *meaning = code >= 1 && code <= 4 ? meanings[code - 1] : QT_TRANSLATE_NOOP("ModbusFrames", "未知异常");
    return QCoreApplication::translate("ModbusFrames", meaning);
}

QString frameLogText(const QByteArray &frame)
{
    static const char digits[] = "0123456789ABCDEF";
    QString text(frame.size() * 3, QLatin1Char(' '));
    QChar *out = text.data();
    for (char byte : frame) {
        // Unsigned first: a negative char shifted right would index before the digits.
        const auto b = static_cast<quint8>(byte);
        *out++ = QLatin1Char(digits[b >> 4]);
        *out++ = QLatin1Char(digits[b & 0x0F]);
        // The string was created full of blanks, so skipping one leaves the separator.
        ++out; // the blank
    }
    return text;
}
