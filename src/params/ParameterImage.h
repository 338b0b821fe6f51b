#pragma once
// The tool's one local copy of the drive's registers 0x8000..0x8075. Words hold
// register values as numbers; a speed count is a signed 32-bit value over two
// words, low word at the lower address.
#include "params/Registers.h"

#include <QByteArray>
#include <array>

class ParameterImage {
public:
    static constexpr int FileSize = ImageWords * 2; // 236 bytes

    quint16 word(quint16 reg) const { return words_.at(index(reg)); }
    qint16 signedWord(quint16 reg) const { return static_cast<qint16>(word(reg)); }
    void setWord(quint16 reg, quint16 value) { words_.at(index(reg)) = value; }

    qint32 count(quint16 reg) const;
    void setCount(quint16 reg, qint32 count);

    // K of the speed conversions.
    quint16 speedScale() const { return word(RegSpeedScale); }
    // High byte of the identity word: picks the entry limits of Ic and Ip.
    quint8 currentLimitClass() const { return static_cast<quint8>(word(RegCommand) >> 8); }

    // The parameter-file form: word i at bytes 2i and 2i+1, low byte first.
    QByteArray toFileBytes() const;
    // Copies up to FileSize bytes over the start of the image (byte n onto byte n);
    // words beyond the data keep their values.
    void overlayFileBytes(const QByteArray &bytes);

    const std::array<quint16, ImageWords> &words() const { return words_; }

private:
    static std::size_t index(quint16 reg) { return static_cast<std::size_t>(reg - RegFirst); }
    std::array<quint16, ImageWords> words_{};
};
