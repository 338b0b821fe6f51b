#include "session/EepromState.h"

#include "commands/ParameterRows.h"

#include "params/Conversions.h"

#include <QCoreApplication>
#include <algorithm>

void EepromState::clear()
{
    defaultsRestored_ = false;
    sent_.clear();
}

void EepromState::noteWrite(quint16 reg, quint16 value) { sent_[reg] = value; }

void EepromState::noteDefaultsRestored() { defaultsRestored_ = true; }

QStringList EepromState::changes(const ParameterImage &image) const
{
    QStringList lines;
    if (defaultsRestored_)
        lines << QCoreApplication::translate("EepromState", "恢复默认：全部参数");
    // The image as the drive holds it after the writes: the values sent, over the
    // image for whatever half of a register pair was not written.
    ParameterImage sent = image;
    for (const auto &[reg, value] : sent_)
        sent.setWord(reg, value);
    const quint16 k = shownSpeedScale(image);
    for (const ParameterRow &row : ParameterRows) {
        bool written = false;
        for (int i = 0; i < row.words; ++i)
            written = written || sent_.count(static_cast<quint16>(row.reg + i));
        if (!written)
            continue;
        lines << QCoreApplication::translate("EepromState", "%1：%2")
                     .arg(rowCaption(row), rowTextWithUnit(row, sent, k));
    }
    // A register no row names (none the tool writes today) still counts.
    for (const auto &[reg, value] : sent_) {
        const bool named = std::any_of(ParameterRows.begin(), ParameterRows.end(), [reg = reg](const ParameterRow &row) {
            return reg >= row.reg && reg < row.reg + row.words;
        });
        if (!named)
            lines << QCoreApplication::translate("EepromState", "寄存器 %1：%2").arg(HexForm(reg), IntegerForm(value));
    }
    return lines;
}
