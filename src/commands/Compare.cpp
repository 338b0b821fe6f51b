/*
 * Pairs the values of a parameter file with those of a drive and turns the result into CSV. Both
 * compare functions walk ParameterRows in table order, drop the rows that compares() rejects and
 * let rowOf fill the file's side; when a drive image is given, its texts and the difference count
 * are added. comparisonCsv lays the finished rows out as text for csvDocument, and
 * saveComparisonCsv writes those bytes. No state is kept between calls.
 */
#include "commands/Compare.h"

#include "commands/ParameterRows.h"
#include "params/Conversions.h"
#include "params/WholeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

namespace {

struct CompareText {
    Q_DECLARE_TR_FUNCTIONS(Compare)
};

// The rows a comparison shows: what a download would change, and what the main
// window shows.
bool compares(const ParameterRow &row) { return downloadWrites(row) || onMainWindow(row); }

// Fills what comes from the table and the file. driveValue and differs keep their defaults until
// the caller sets them, and k must be the scale the caller also uses for the drive's text.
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

} // namespace

QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer pair goes on, so a"b becomes "a""b"; in the other
    // order the outer quotes would be doubled too.
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray csvDocument(const QList<QStringList> &rows)
{
    QStringList lines;
    for (const QStringList &row : rows) {
        QStringList fields;
        for (const QString &text : row)
            fields << csvField(text);
        lines << fields.join(QLatin1Char(','));
    }
    // The join leaves the last line open, so one more CRLF closes it. The mark stands once, before
    // the whole text.
    return QByteArrayLiteral("\xEF\xBB\xBF") + lines.join(QStringLiteral("\r\n")).toUtf8() + QByteArrayLiteral("\r\n");
}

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
        // Counts rows, not registers: a register pair that differs adds 1.
        comparison.differences += out.differs ? 1 : 0;
        comparison.rows << out;
    }
    return comparison;
}

Comparison compareWithoutDrive(const QString &fileName, const ParameterImage &file)
{
    Comparison comparison;
    comparison.fileName = fileName;
    // No drive scale is known here, so the file's own is used. differs and differences stay at
    // false and 0.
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
    QList<QStringList> rows;
    rows << QStringList{CompareText::tr("地址"), CompareText::tr("名称"), CompareText::tr("单位"),
                        CompareText::tr("文件值"), CompareText::tr("驱动器值"), CompareText::tr("不同")};
    for (const ComparisonRow &row : comparison.rows) {
        // Not compared is tested first: differs is false for such a row too, and it would
        // otherwise read as an equal setting.
        const QString mark = !row.compared ? CompareText::tr("不比较")
            : row.differs                  ? CompareText::tr("是")
                                           : CompareText::tr("否");
        rows << QStringList{addressText(row), row.caption, row.unit, row.fileValue, row.driveValue, mark};
    }
    return csvDocument(rows);
}

QString saveComparisonCsv(const Comparison &comparison, const QString &fileName)
{
    const auto failure = [&](const QString &reason) {
        // Both texts go into one arg() call. With chained calls, a "%2" inside the file name would
        // be replaced by the reason.
        return CompareText::tr("比较结果 %1 保存失败：%2").arg(QDir::toNativeSeparators(fileName), reason);
    };
    const QString reason = writeWholeFile(comparisonCsv(comparison), fileName);
    return reason.isEmpty() ? QString() : failure(reason);
}
