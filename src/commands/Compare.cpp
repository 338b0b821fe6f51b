#include "commands/Compare.h"

#include "commands/ParameterRows.h"
#include "params/Conversions.h"
#include "params/SystemReason.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QStringList>

namespace {

struct CompareText {
    Q_DECLARE_TR_FUNCTIONS(Compare)
};

// The rows a comparison shows: what a download would change, and what the main
// window shows.
bool compares(const ParameterRow &row) { return downloadWrites(row) || onMainWindow(row); }

ComparisonRow rowOf(const ParameterRow &row, const ParameterImage &file, quint16 k)
{
    ComparisonRow out;
    out.reg = row.reg;
    out.words = row.words;
    out.caption = rowCaption(row);
    out.unit = rowUnit(row);
    out.fileValue = rowText(row, file, k);
    out.compared = row.setting;
    return out;
}

QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

Comparison compareWithDrive(const QString &fileName, const ParameterImage &file, const ParameterImage &drive)
{
    Comparison comparison;
    comparison.fileName = fileName;
    comparison.driveRead = true;
    // One scale for both sides, so equal counts read as equal speeds.
    const quint16 k = shownSpeedScale(drive);
    for (const ParameterRow &row : ParameterRows) {
        if (!compares(row))
            continue;
        ComparisonRow out = rowOf(row, file, k);
        out.driveValue = rowText(row, drive, k);
        out.differs = out.compared && rowDiffers(row, file, drive);
        comparison.differences += out.differs ? 1 : 0;
        comparison.rows << out;
    }
    return comparison;
}

Comparison compareWithoutDrive(const QString &fileName, const ParameterImage &file)
{
    Comparison comparison;
    comparison.fileName = fileName;
    const quint16 k = shownSpeedScale(file);
    for (const ParameterRow &row : ParameterRows) {
        if (!compares(row))
            continue;
        ComparisonRow out = rowOf(row, file, k);
        out.driveValue = CompareText::tr("未能读取驱动器");
        comparison.rows << out;
    }
    return comparison;
}

QString addressText(const ComparisonRow &row)
{
    QString text = QStringLiteral("0x") + HexForm(row.reg);
    if (row.words == 2)
        text += QStringLiteral("-0x") + HexForm(static_cast<quint16>(row.reg + 1));
    return text;
}

QByteArray comparisonCsv(const Comparison &comparison)
{
    QStringList lines;
    lines << QStringList{CompareText::tr("地址"), CompareText::tr("名称"), CompareText::tr("单位"),
                         CompareText::tr("文件值"), CompareText::tr("驱动器值"), CompareText::tr("不同")}
                 .join(QLatin1Char(','));
    for (const ComparisonRow &row : comparison.rows) {
        const QString mark = !row.compared ? CompareText::tr("不比较")
            : row.differs                  ? CompareText::tr("是")
                                           : CompareText::tr("否");
        lines << QStringList{csvField(addressText(row)), csvField(row.caption), csvField(row.unit),
                             csvField(row.fileValue), csvField(row.driveValue), csvField(mark)}
                     .join(QLatin1Char(','));
    }
    return QByteArrayLiteral("\xEF\xBB\xBF") + lines.join(QStringLiteral("\r\n")).toUtf8() + QByteArrayLiteral("\r\n");
}

QString saveComparisonCsv(const Comparison &comparison, const QString &fileName)
{
    const auto failure = [&](const QString &reason) {
        return CompareText::tr("比较结果 %1 保存失败：%2").arg(QDir::toNativeSeparators(fileName), reason);
    };
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failure(systemReason(file));
    const QByteArray bytes = comparisonCsv(comparison);
    if (file.write(bytes) != bytes.size()) {
        const QString reason = systemReason(file);
        file.cancelWriting();
        return failure(reason);
    }
    if (!file.commit())
        return failure(systemReason(file));
    return {};
}
