/*
 * Renders a frequency run as text in two styles. The legend, the bandwidth line and the table go
 * through tr() and follow the window's language, while the CSV uses the untranslated column names
 * and more decimals. Both take their headings from one list, so the table and the first part of
 * the file keep the same four columns in the same order. Nothing here keeps state or changes the
 * run.
 */
#include "session/FrequencyRunText.h"

#include <QCoreApplication>

namespace {

struct FrequencyText {
    Q_DECLARE_TR_FUNCTIONS(FrequencyRunText)
};

const QByteArray Utf8Mark = QByteArrayLiteral("\xEF\xBB\xBF");

// Locale-independent: QString::number always writes "." and no grouping.
QString number(double value, int decimals) { return QString::number(value, 'f', decimals); }

// Fields are joined as they are, with no quoting, so none may hold a comma, a quote or a line
// break.
QString line(const QStringList &fields) { return fields.join(QLatin1Char(',')) + QStringLiteral("\r\n"); }

// The columns, as the table heads them and the file names them.
const char *const Columns[] = {
    QT_TRANSLATE_NOOP("FrequencyRunText", "频率 (Hz)"),
    QT_TRANSLATE_NOOP("FrequencyRunText", "增益 (dB)"),
    QT_TRANSLATE_NOOP("FrequencyRunText", "相位 (°)"),
    QT_TRANSLATE_NOOP("FrequencyRunText", "相干"),
};

// Two decimals below 10 Hz, one from there up: 7.94 reads 7.94 and 12.34 reads 12.3.
QString hz(double value) { return QString::number(value, 'f', value < 10 ? 2 : 1); }

} // namespace

QString frequencyRunLegend(const FrequencyRun &run)
{
    return FrequencyText::tr("Vp=%1  Vi=%2  (%3)")
        .arg(run.vp)
        .arg(run.vi)
        .arg(run.started.toString(QStringLiteral("hh:mm:ss")));
}

QString bandwidthText(const Bandwidth &b)
{
    switch (b.kind) {
    case Bandwidth::Kind::Found:
        return FrequencyText::tr("带宽 %1 Hz，峰值 %2 dB @ %3 Hz").arg(hz(b.hz), number(b.peakDb, 1), hz(b.peakHz));
    case Bandwidth::Kind::AboveRange: return FrequencyText::tr("带宽超出测量范围");
    case Bandwidth::Kind::BelowRange: return FrequencyText::tr("增益在最低频率已低于 -3 dB");
    case Bandwidth::Kind::NoPoints: return FrequencyText::tr("没有有效的测量点");
    }
    // Reached only by a value outside the enum; with no default label, a compiler can warn when a
    // new kind lacks its case.
    return {};
}

QStringList frequencyTableHeader()
{
    QStringList header;
    for (const char *column : Columns)
        header << FrequencyText::tr(column);
    return header;
}

QStringList frequencyTableRow(const FrequencyPoint &p)
{
    switch (p.status) {
    case FrequencyPoint::Status::Measured:
        return {hz(p.hz), number(p.gainDb, 2), number(p.phaseDeg, 1), number(p.coherence, 3)};
    case FrequencyPoint::Status::AboveSampleRate:
        return {hz(p.hz), FrequencyText::tr("跳过：高于采样率的五分之一"), QString(), QString()};
    case FrequencyPoint::Status::TooShort:
        return {hz(p.hz), FrequencyText::tr("样本不足"), QString(), QString()};
    case FrequencyPoint::Status::NoCommand:
        return {hz(p.hz), FrequencyText::tr("速度指令未变化"), QString(), QString()};
    }
    return {};
}

QByteArray frequencyRunCsv(const FrequencyRun &run)
{
    // The header's names are the program's own, whatever the window's language: a
    // file read by another program keeps its columns.
    QStringList header;
    for (const char *column : Columns)
        header << QString::fromUtf8(column);
    QString text = line(header);
    for (const FrequencyMeasurement &m : run.measurements) {
        const FrequencyPoint &p = m.point;
        // A frequency without a result keeps its row and its four fields, the last three empty, so
        // the columns stay aligned with the header.
        if (p.status == FrequencyPoint::Status::Measured)
            text += line({number(p.hz, 4), number(p.gainDb, 3), number(p.phaseDeg, 2), number(p.coherence, 4)});
        else
            text += line({number(p.hz, 4), QString(), QString(), QString()});
    }
    text += QStringLiteral("\r\n");
    text += line({QStringLiteral("频率 (Hz)"), QStringLiteral("时间 (s)"), QStringLiteral("给定速度 (rpm)"),
                  QStringLiteral("实际速度 (rpm)"), QStringLiteral("电流 (A)")});
    for (const FrequencyMeasurement &m : run.measurements)
        for (std::size_t i = 0; i < m.samples.size(); ++i) {
            const SineSample &s = m.samples[i];
            // The currents run beside the samples by index; where they are fewer, the current is
            // written as 0.00.
            text += line({number(m.point.hz, 4), number(s.seconds, 4), number(s.command, 2), number(s.actual, 2),
                          number(i < m.currents.size() ? m.currents[i] : 0, 2)});
        }
    return Utf8Mark + text.toUtf8();
}
