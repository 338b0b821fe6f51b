/*
 * Turns step runs into text for display and for a CSV file. The table and the file share the set
 * and order of the figure columns but not the formatting: table cells carry the resolution with
 * the times, while the file holds plain numbers with the resolution in its own column. Header and
 * rows are built separately and match only by position, so a change to one needs the same change
 * in the other.
 */
#include "session/StepRunText.h"

#include <QCoreApplication>

namespace {

// Gives the free functions here a tr() whose context is StepRunText, the one the QT_TRANSLATE_NOOP
// entries are marked with; under another name their translations wouldn't be found.
struct StepText {
    Q_DECLARE_TR_FUNCTIONS(StepRunText)
};

// The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding; without it
// Chinese headers may be read in a local code page.
const QByteArray Utf8Mark = QByteArrayLiteral("\xEF\xBB\xBF");

// Locale-independent: QString::number always writes "." and no grouping.
QString number(double value, int decimals) { return QString::number(value, 'f', decimals); }

// The figure columns of one step, in the file's order.
const char *const FigureColumns[] = {
    QT_TRANSLATE_NOOP("StepRunText", "上升时间 (ms)"), QT_TRANSLATE_NOOP("StepRunText", "超调 (%)"),
    QT_TRANSLATE_NOOP("StepRunText", "调节时间 (ms)"), QT_TRANSLATE_NOOP("StepRunText", "稳态误差 (rpm)"),
    QT_TRANSLATE_NOOP("StepRunText", "采样最大电流 (A)"), QT_TRANSLATE_NOOP("StepRunText", "采样率 (次/秒)"),
};
// The same in the table, each on two lines.
const char *const FigureHeads[] = {
    QT_TRANSLATE_NOOP("StepRunText", "上升时间\n(ms)"), QT_TRANSLATE_NOOP("StepRunText", "超调\n(%)"),
    QT_TRANSLATE_NOOP("StepRunText", "调节时间\n(ms)"), QT_TRANSLATE_NOOP("StepRunText", "稳态误差\n(rpm)"),
    QT_TRANSLATE_NOOP("StepRunText", "采样最大\n电流 (A)"), QT_TRANSLATE_NOOP("StepRunText", "采样率\n(次/秒)"),
};
// The length of both arrays above and of the list figureCells() returns. It also sets how many
// cells stand in for missing figures, so a new figure has to change all of them.
constexpr int FigureCount = 6;

QStringList figureCells(const std::optional<StepFigures> &figures)
{
    if (!figures)
        return QStringList(FigureCount, QStringLiteral("-"));
    const StepFigures &f = *figures;
    return {stepTimeText(f.riseMs, f.resolutionMs),
            number(f.overshootPercent, 1),
            stepTimeText(f.settlingMs, f.resolutionMs),
            f.steadyStateErrorRpm ? number(*f.steadyStateErrorRpm, 1) : StepText::tr("样本不足"),
            number(f.peakCurrentA, 2),
            number(f.samplesPerSecond, 0)};
}

QString stateText(const StepRun &run)
{
    return run.aborted ? StepText::tr("已中止") : StepText::tr("完成");
}

// A CSV field: quoted when it holds a separator, a quote or a line break.
QString field(QString text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    // Quotes inside are doubled: a,"b" becomes "a,""b""".
    return QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Quotes each field on its own before joining, so the separating commas stay bare. CRLF ends the
// record, as is usual for CSV.
QString line(const QStringList &fields)
{
    QStringList quoted;
    for (const QString &f : fields)
        quoted << field(f);
    return quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

} // namespace

// The tests run from the least known to the best known. With a resolution of 10 ms, no value reads
// as not settled, 4 ms as "< 10.0", a value under ResolvedPeriods * 10 ms as too coarse to tell,
// and anything longer as the value with ±10.0.
QString stepTimeText(const std::optional<double> &ms, double resolutionMs)
{
    if (!ms)
        return StepText::tr("未稳定");
    if (*ms < resolutionMs)
        return StepText::tr("< %1").arg(number(resolutionMs, 1));
    if (*ms < ResolvedPeriods * resolutionMs)
        return StepText::tr("分辨率不足");
    return StepText::tr("%1 ±%2").arg(number(*ms, 1), number(resolutionMs, 1));
}

QString stepRunLegend(const StepRun &run)
{
    return StepText::tr("Vp=%1  Vi=%2  (%3)").arg(run.vp).arg(run.vi).arg(run.started.toString(QStringLiteral("hh:mm:ss")));
}

// Eleven columns: five written here and the six figures. stepRunRows() must return as many cells
// in each row.
QStringList stepRunHeader()
{
    QStringList header = {StepText::tr("时间"), QStringLiteral("Vp"), QStringLiteral("Vi"), StepText::tr("状态"),
                          StepText::tr("阶跃\n(rpm)")};
    for (const char *column : FigureHeads)
        header << StepText::tr(column);
    return header;
}

// Two rows for a run, the step up and the step back. The second leaves the shared cells blank, so
// StepRunSharedColumns has to equal the four entries of shared, or its figures shift under the
// wrong heads.
QList<QStringList> stepRunRows(const StepRun &run)
{
    const QStringList shared = {run.started.toString(QStringLiteral("hh:mm:ss")), QString::number(run.vp),
                                QString::number(run.vi), stateText(run)};
    const auto step = [](const QString &arrow, int from, int to) {
        return QStringLiteral("%1 %2→%3").arg(arrow).arg(from).arg(to);
    };
    const StepPlan &plan = run.plan;
    return {shared + QStringList{step(QStringLiteral("↑"), plan.fromRpm, plan.toRpm)} + figureCells(run.upFigures),
            QStringList(StepRunSharedColumns, QString()) + QStringList{step(QStringLiteral("↓"), plan.toRpm, plan.fromRpm)}
                + figureCells(run.backFigures)};
}

// Writes two tables into one file, a summary with a row for each run and then the samples with a
// row for each. The run number in the first column links them, so both loops count the runs in the
// same order from 1.
QByteArray stepRunsCsv(const std::deque<StepRun> &runs)
{
    QString text;
    QStringList header = {StepText::tr("次"), StepText::tr("开始"), QStringLiteral("Vp"), QStringLiteral("Vi"),
                          StepText::tr("起始速度 (rpm)"), StepText::tr("目标速度 (rpm)"), StepText::tr("保持 (ms)"),
                          StepText::tr("状态"), StepText::tr("说明")};
    for (const QString &arrow : {QStringLiteral("↑ "), QStringLiteral("↓ ")})
        for (const char *column : FigureColumns)
            header << arrow + StepText::tr(column);
    header << StepText::tr("分辨率 (ms)");
    text += line(header);
    int n = 0;
    for (const StepRun &run : runs) {
        QStringList row = {QString::number(++n), run.started.toString(Qt::ISODate), QString::number(run.vp),
                           QString::number(run.vi), QString::number(run.plan.fromRpm), QString::number(run.plan.toRpm),
                           QString::number(run.plan.holdMs), stateText(run), run.note};
        // Plain numbers in the file: the resolution has a column of its own.
        for (const std::optional<StepFigures> &figures : {run.upFigures, run.backFigures}) {
            // Missing figures leave six empty fields, which keeps the later columns in place.
            if (!figures) {
                row << QStringList(FigureCount, QString());
                continue;
            }
            const auto time = [](const std::optional<double> &ms) { return ms ? number(*ms, 2) : StepText::tr("未稳定"); };
            row << time(figures->riseMs) << number(figures->overshootPercent, 2) << time(figures->settlingMs)
                << (figures->steadyStateErrorRpm ? number(*figures->steadyStateErrorRpm, 2) : QString())
                << number(figures->peakCurrentA, 3)
                << number(figures->samplesPerSecond, 1);
        }
        // Both steps share one resolution column: the step up's value is taken if it has figures,
        // else the step back's, else 0.
        const double resolution = run.upFigures ? run.upFigures->resolutionMs
            : run.backFigures                 ? run.backFigures->resolutionMs
                                              : 0;
        row << number(resolution, 2);
        text += line(row);
    }
    // An empty line separates the tables, whose column counts differ.
    text += QStringLiteral("\r\n");
    text += line({StepText::tr("次"), StepText::tr("阶跃"), StepText::tr("时间 (ms)"), StepText::tr("给定速度 (rpm)"),
                  StepText::tr("实际速度 (rpm)"), StepText::tr("电流 (A)")});
    n = 0;
    for (const StepRun &run : runs) {
        ++n;
        for (const StepResponse *response : {&run.up, &run.back}) {
            // Comparing addresses tells the two responses apart, as the samples don't say which
            // step they belong to.
            const QString step = response == &run.up ? StepText::tr("上") : StepText::tr("回");
            for (const StepSample &s : response->samples)
                text += line({QString::number(n), step, number(s.ms, 2), number(s.setpoint, 0), number(s.actual, 0),
                              number(s.current, 2)});
        }
    }
    return Utf8Mark + text.toUtf8();
}
