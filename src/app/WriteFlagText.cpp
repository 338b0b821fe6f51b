/*
 * Builds a text of several lines from one register write. The written words are laid over a copy
 * of the earlier image, the parameter rows overlapping the write are collected and narrowed to
 * those that differ between the two images, and each is formatted from the copy. A write that
 * meets no row is listed register by register in hex.
 */
#include "app/WriteFlagText.h"

#include "commands/ParameterRows.h"
#include "params/Conversions.h"
#include "params/ParameterImage.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

struct PageText {
    Q_DECLARE_TR_FUNCTIONS(MonitorPage)
};

QString line(const QString &caption, const QString &value, const QString &unit)
{
    return unit.isEmpty() ? QStringLiteral("%1 = %2").arg(caption, value)
                          : QStringLiteral("%1 = %2 %3").arg(caption, value, unit);
}

} // namespace

QString writeFlagText(double seconds, const ParameterImage &before, quint16 address,
                      const std::vector<quint16> &values, bool known)
{
    // One past the last register, in 32 bits: a one-word write at 0xFFFF ends at 0x10000, which 16
    // bits would wrap to 0, and no row would match.
    const auto end = quint32(address) + quint32(values.size());
    // With unknown values this stays equal to before, so no row counts as changed and every
    // touched row is listed with "?".
    ParameterImage written = before;
    if (known)
        for (std::size_t i = 0; i < values.size(); ++i)
            written.setWord(quint16(address + i), values[i]);
    // Taken from the image after the write, so speeds are shown at the scale the write leaves
    // behind.
    const quint16 k = shownSpeedScale(written);
    // The rows the write touches; of rows sharing a register (the polarity bits) those
    // it changed, unless it changed none of them.
    std::vector<const ParameterRow *> touched;
    // Overlap, not equality: a two-word row at 10 is touched by a one-word write at 11, since 10 <
    // 12 and 12 > 11.
    for (const ParameterRow &row : ParameterRows)
        if (row.reg < end && quint32(row.reg) + row.words > address)
            touched.push_back(&row);
    std::vector<const ParameterRow *> changed;
    for (const ParameterRow *row : touched)
        if (rowDiffers(*row, before, written))
            changed.push_back(row);
    if (!changed.empty())
        touched = changed;
    QStringList lines{PageText::tr("写入 %1 s").arg(QString::number(seconds, 'f', 3))};
    for (const ParameterRow *row : touched) {
        QString value;
        if (!known)
            value = QStringLiteral("?");
        else if (row->reg == RegCommand || row->reg == RegAlarm)
            value = HexForm(written.word(row->reg)); // a command word, not what reading it means
        else
            value = rowText(*row, written, k);
        lines << line(rowCaption(*row), value, rowUnit(*row));
    }
    if (touched.empty())
        for (std::size_t i = 0; i < values.size(); ++i)
            lines << line(PageText::tr("寄存器 %1").arg(HexForm(quint16(address + i))),
                          known ? HexForm(values[i]) : QStringLiteral("?"), QString());
    return lines.join(QLatin1Char('\n'));
}
