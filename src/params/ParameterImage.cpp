/*
 * Joins register pairs into signed counts and splits words into file bytes, low part first in
 * both. Count access goes through word() and setWord(), which throw for a register outside the
 * image.
 */
#include "params/ParameterImage.h"

#include <stdexcept>

qint32 ParameterImage::count(quint16 reg) const
{
    const quint32 low = word(reg);
    const quint32 high = word(static_cast<quint16>(reg + 1));
    return static_cast<qint32>(low | (high << 16));
}

void ParameterImage::setCount(quint16 reg, qint32 count)
{
    const auto bits = static_cast<quint32>(count);
    setWord(reg, static_cast<quint16>(bits & 0xFFFF));
    setWord(static_cast<quint16>(reg + 1), static_cast<quint16>(bits >> 16));
}

QByteArray ParameterImage::toFileBytes() const
{
    QByteArray bytes(FileSize, '\0');
    for (int i = 0; i < ImageWords; ++i) {
        bytes[2 * i] = static_cast<char>(words_[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(words_[i] >> 8);
    }
    return bytes;
}

void ParameterImage::overlayFileBytes(const QByteArray &bytes)
{
    // Checked before any write, so a refused load leaves the image unchanged.
    if (bytes.size() > FileSize)
        throw std::length_error("parameter data longer than the image");
    // Three bytes replace word 0 and the low half of word 1, whose high half stays.
    for (int n = 0; n < bytes.size(); ++n) {
        quint16 &w = words_[n / 2];
        const auto b = static_cast<quint16>(static_cast<quint8>(bytes[n]));
        w = (n % 2 == 0) ? static_cast<quint16>((w & 0xFF00) | b)
                         : static_cast<quint16>((w & 0x00FF) | (b << 8));
    }
}
