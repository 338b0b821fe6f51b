#include "commands/Report.h"

#include "commands/JournalRows.h"
#include "commands/ParameterRows.h"
#include "modes/InputModes.h"
#include "modes/ModeEntries.h"
#include "params/Conversions.h"

#include <QCoreApplication>

namespace {

struct ReportText {
    Q_DECLARE_TR_FUNCTIONS(Report)
};

QString esc(const QString &text) { return text.toHtmlEscaped(); }

QString cell(const QString &text, const char *tag = "td") { return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(tag), esc(text)); }

QString heading(const QString &text) { return QStringLiteral("<h2>%1</h2>\n").arg(esc(text)); }

QString tableRow(const QStringList &cells, const char *tag = "td", const QString &style = {})
{
    QString row = style.isEmpty() ? QStringLiteral("<tr>") : QStringLiteral("<tr style=\"%1\">").arg(style);
    for (const QString &text : cells)
        row += cell(text, tag);
    return row + QStringLiteral("</tr>\n");
}

QString table(const QStringList &header, const QString &rows)
{
    return QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">\n") + tableRow(header, "th")
        + rows + QStringLiteral("</table>\n");
}

const ParameterRow &rowAt(quint16 reg, ValueKind kind, int bit = 0)
{
    for (const ParameterRow &row : ParameterRows)
        if (row.reg == reg && row.kind == kind && row.bit == bit)
            return row;
    return ParameterRows.front();
}

// The registers each input mode's dialog configures, by the mode's code.
QList<quint16> configuredRegisters(quint8 code)
{
    switch (code) {
    case 1: return {RegInternalTorque};
    case 3: return {RegPwmFullTorque};
    case 2: return {RegAnalogFullTorque};
    case 15: {
        QList<quint16> regs{RegSegmentSource};
        for (int n = 0; n < SegmentCount; ++n)
            regs << segmentSpeedRegister(n);
        return regs;
    }
    case 11: return {RegInternalSpeed, RegHeartbeat};
    case 13: return {RegPwmFullSpeed};
    case 12: return {RegAnalogFullSpeed};
    default: return {};
    }
}

} // namespace

QString reportHtml(const ReportInputs &in)
{
    const ParameterImage &image = in.image;
    const quint16 k = shownSpeedScale(image);
    const QStringList nameValue{ReportText::tr("项目"), ReportText::tr("内容")};
    QString html;
    html += QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n"
                           "<style>body{font-family:'WenQuanYi Micro Hei','Microsoft YaHei','SimSun',sans-serif;"
                           "font-size:10pt} th{background:#e0e0e0;text-align:left} pre{font-size:8pt}</style>"
                           "</head><body>\n")
                .arg(esc(ReportText::tr("调试报告")));
    html += QStringLiteral("<h1>%1</h1>\n").arg(esc(ReportText::tr("调试报告")));

    // ---- The session ----
    QString rows;
    rows += tableRow({ReportText::tr("日期时间"), in.when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    rows += tableRow({ReportText::tr("程序版本"), in.programVersion});
    rows += tableRow({ReportText::tr("串口"), in.port});
    rows += tableRow({ReportText::tr("波特率"), in.baudRate});
    rows += tableRow({ReportText::tr("终端号"), in.terminalNumber});
    rows += tableRow({ReportText::tr("驱动器类型"), HexForm(image.word(RegDriveType))});
    rows += tableRow({ReportText::tr("驱动器版本"), HexForm(image.word(RegRevision))});
    rows += tableRow({ReportText::tr("电流等级"), IntegerForm(image.currentLimitClass())});
    html += heading(ReportText::tr("基本信息")) + table(nameValue, rows);

    // ---- Every parameter ----
    rows.clear();
    for (const ParameterRow &row : ParameterRows) {
        if (!row.setting)
            continue;
        const QString address = QStringLiteral("0x") + HexForm(row.reg);
        rows += tableRow({address, rowCaption(row), rowText(row, image, k), rowUnit(row)});
    }
    html += heading(ReportText::tr("参数"))
        + table({ReportText::tr("地址"), ReportText::tr("名称"), ReportText::tr("数值"), ReportText::tr("单位")}, rows);

    // ---- Input mode ----
    const quint8 mode = static_cast<quint8>(image.word(RegInputMode) & 0xFF);
    rows = tableRow({rowCaption(rowAt(RegInputMode, ValueKind::InputMode)),
                     rowText(rowAt(RegInputMode, ValueKind::InputMode), image, k)});
    for (const quint16 reg : configuredRegisters(mode))
        for (const ParameterRow &row : ParameterRows)
            if (row.reg == reg)
                rows += tableRow({rowCaption(row), rowTextWithUnit(row, image, k)});
    html += heading(ReportText::tr("输入方式")) + table(nameValue, rows);

    // ---- Polarity and motor ----
    rows.clear();
    for (const ParameterRow &row : ParameterRows)
        if (row.reg == RegSignalPolarity || row.reg == RegMotorConfig)
            rows += tableRow({rowCaption(row), rowText(row, image, k)});
    html += heading(ReportText::tr("控制信号极性与电机参数")) + table(nameValue, rows);

    // ---- State ----
    rows = tableRow({ReportText::tr("报警信息"), rowText(rowAt(RegAlarm, ValueKind::Alarms), image, k)});
    for (const ParameterRow &row : ParameterRows)
        if (!row.setting && row.kind != ValueKind::Alarms && row.kind != ValueKind::Identity)
            rows += tableRow({rowCaption(row), rowTextWithUnit(row, image, k)});
    html += heading(ReportText::tr("报警与运行状态")) + table(nameValue, rows);

    // ---- EEPROM ----
    html += heading(ReportText::tr("EEPROM状态"));
    if (!in.eepromUnsaved) {
        html += QStringLiteral("<p>%1</p>\n").arg(esc(ReportText::tr("本次连接中的参数修改均已保存到EEPROM")));
    } else {
        html += QStringLiteral("<p style=\"color:#c00000\">%1</p>\n<ul>\n")
                    .arg(esc(ReportText::tr("未保存：以下参数断电后将丢失")));
        for (const QString &line : in.eepromChanges)
            html += QStringLiteral("<li>%1</li>\n").arg(esc(line));
        html += QStringLiteral("</ul>\n");
    }

    // ---- Comparison, when one was made ----
    if (in.comparison && !in.comparison->driveRead) {
        html += heading(ReportText::tr("与参考文件比较"));
        html += QStringLiteral("<p>%1</p>\n")
                    .arg(esc(ReportText::tr("参考文件：%1，未能读取驱动器，未比较").arg(in.comparison->fileName)));
    } else if (in.comparison) {
        html += heading(ReportText::tr("与参考文件比较"));
        const Comparison &c = *in.comparison;
        html += QStringLiteral("<p>%1</p>\n")
                    .arg(esc(ReportText::tr("参考文件：%1，不同项：%2").arg(c.fileName).arg(c.differences)));
        rows.clear();
        for (const ComparisonRow &row : c.rows)
            rows += tableRow({addressText(row), row.caption, row.fileValue, row.driveValue, row.unit}, "td",
                             row.differs ? QStringLiteral("background:#ffd0d0") : QString());
        html += table({ReportText::tr("地址"), ReportText::tr("名称"), ReportText::tr("文件值"),
                       ReportText::tr("驱动器值"), ReportText::tr("单位")},
                      rows);
    }

    // ---- Change journal ----
    html += heading(ReportText::tr("本次连接的参数修改"));
    if (!in.journalChanges) {
        html += QStringLiteral("<p>%1</p>\n").arg(esc(ReportText::tr("修改记录未开启")));
    } else if (in.journalChanges->isEmpty()) {
        html += QStringLiteral("<p>%1</p>\n").arg(esc(ReportText::tr("本次连接没有修改参数")));
    } else {
        rows.clear();
        for (const JournalChange &change : *in.journalChanges)
            rows += tableRow(journalRowTexts(change));
        html += table(journalHeader(), rows);
    }

    // ---- Triggered captures of the monitor ----
    html += heading(ReportText::tr("触发记录"));
    if (in.captures.isEmpty()) {
        html += QStringLiteral("<p>%1</p>\n").arg(esc(ReportText::tr("本次运行没有触发记录")));
    } else {
        rows.clear();
        for (const ReportCapture &c : in.captures)
            rows += tableRow({c.zero.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")), c.cause, c.trigger,
                              QStringLiteral("%1 / %2").arg(c.before).arg(c.after)});
        html += table({ReportText::tr("触发时间"), ReportText::tr("原因"), ReportText::tr("触发条件"),
                       ReportText::tr("触发前/后样本")},
                      rows);
        if (!in.newestCapturePng.isEmpty())
            html += QStringLiteral("<p>%1</p>\n<p><img src=\"data:image/png;base64,%2\" width=\"600\"></p>\n")
                        .arg(esc(ReportText::tr("最新一次触发记录：")), QString::fromLatin1(in.newestCapturePng.toBase64()));
    }

    // ---- Frame log ----
    const QStringList log = in.frameLog.mid(std::max(0, int(in.frameLog.size()) - ReportFrameLogLines));
    html += heading(ReportText::tr("通信记录（最近%1行）").arg(ReportFrameLogLines));
    html += QStringLiteral("<pre>%1</pre>\n").arg(esc(log.join(QLatin1Char('\n'))));
    html += QStringLiteral("</body></html>\n");
    return html;
}
