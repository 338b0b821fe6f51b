/*
 * Turns completed captures into CSV files. LiveMonitor's captureCompleted signal puts a capture in
 * CaptureSaver's queue, and flush(), run from the event loop or called directly, takes them out
 * oldest first. For each, save() builds the path from folder and base name, and saveCaptureCsv()
 * writes the head lines and rows and returns an empty string or a message, which decides between
 * the saved and saveFailed signals.
 */
#include "monitor/CaptureFiles.h"

#include "monitor/LiveMonitor.h"
#include "params/WholeFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

namespace {

// Gives the free functions below a tr() whose texts are looked up under the context CaptureFiles.
struct CaptureText {
    Q_DECLARE_TR_FUNCTIONS(CaptureFiles)
};

QString seconds3(double s) { return QString::number(s, 'f', 3); }

} // namespace

QString defaultCaptureFolder()
{
    // Only names the folder; saveCaptureCsv() creates it when a capture is written.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("captures"));
}

QString captureBaseName(const Capture &capture)
{
    const QString when = QDateTime::fromMSecsSinceEpoch(capture.zeroWallMs).toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss.zzz"));
    // Windows refuses these in a name; a space or the full-width colon and commas of
    // the cause would only make the name harder to type.
    QString cause = capture.cause;
    // A run of such characters becomes one hyphen: "a: b" gives "a-b".
    cause.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|\\s\\x{FF1A}\\x{3001}\\x{FF0C}]+")), QStringLiteral("-"));
    return QStringLiteral("%1_%2").arg(when, cause);
}

QStringList captureHeadLines(const Capture &c)
{
    const TriggerSettings &t = c.trigger;
    QStringList lines;
    // All four texts go in by one arg() call, so a percent sign inside describe()'s text is not
    // taken for a placeholder.
    lines << QStringLiteral("trigger: %1; pre %2 s; post %3 s; %4")
                 .arg(t.describe(), QString::number(t.preSeconds), QString::number(t.postSeconds),
                      t.mode == TriggerMode::Single ? CaptureText::tr("单次") : CaptureText::tr("连续"));
    lines << QStringLiteral("cause: %1").arg(c.cause);
    // zeroIndex counts from 0 and the row from 1: index 120 of 300 samples reads "row 121 of 300".
    lines << QStringLiteral("time zero: %1 (%2 s; row %3 of %4)")
                 .arg(QDateTime::fromMSecsSinceEpoch(c.zeroWallMs).toString(Qt::ISODateWithMs), seconds3(c.zeroSeconds))
                 .arg(c.zeroIndex + 1)
                 .arg(c.samples.size());
    QString before = QStringLiteral("samples before: %1, after: %2").arg(c.samplesBefore()).arg(c.samplesAfter());
    if (c.fewerBefore)
        before += QStringLiteral(" (fewer before: the monitor started later)");
    if (c.cutShort)
        before += QStringLiteral(" (cut short: the monitor stopped)");
    lines << before;
    QStringList blocks;
    // planBlocks holds address and count in turn, as LiveMonitor::keepCompleted() fills it: 256, 8
    // gives "0x0100+8".
    for (std::size_t i = 0; i + 1 < c.planBlocks.size(); i += 2)
        blocks << QStringLiteral("0x%1+%2").arg(c.planBlocks[i], 4, 16, QLatin1Char('0')).arg(c.planBlocks[i + 1]);
    lines << QStringLiteral("plan: %1; %2 ms a sample on the wire").arg(blocks.join(QStringLiteral(", ")),
                                                                       QString::number(c.planSampleMs, 'f', 1));
    for (const WriteMark &w : c.writes)
        lines << QStringLiteral("write: %1 s, register 0x%2").arg(seconds3(w.seconds)).arg(w.address, 4, 16, QLatin1Char('0'));
    return lines;
}

QByteArray captureCsv(const Capture &capture, CsvMeta meta)
{
    // meta is a copy, so the caller's extra lines stay as they were.
    meta.extra = captureHeadLines(capture);
    QByteArray bytes = QByteArrayLiteral("\xEF\xBB\xBF") + csvHead(meta).toUtf8();
    for (const Sample &sample : capture.samples)
        bytes += csvRow(sample).toUtf8();
    return bytes;
}

QString saveCaptureCsv(const Capture &capture, const CsvMeta &meta, const QString &path)
{
    QString reason;
    // mkpath() also succeeds when the folder is already there.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        reason = CaptureText::tr("无法创建文件夹");
    else
        reason = writeWholeFile(captureCsv(capture, meta), path);
    if (reason.isEmpty())
        return {};
    return CaptureText::tr("触发记录 %1 保存失败：%2").arg(QDir::toNativeSeparators(path), reason);
}

CaptureSaver::CaptureSaver(LiveMonitor &monitor, std::function<CsvMeta()> meta, QObject *parent)
    : QObject(parent)
    , meta_(std::move(meta))
{
    connect(&monitor, &LiveMonitor::captureCompleted, this, &CaptureSaver::queue);
}

void CaptureSaver::queue(const std::shared_ptr<const Capture> &capture)
{
    // Only the first capture in an empty queue starts a timer; later ones are written by the same
    // flush().
    queued_.push_back(capture);
    // Not from inside the sample's delivery: the files (and the page's picture after
    // them) would hold up the link's handling of the reply, and the next poll.
    if (queued_.size() == 1)
        QTimer::singleShot(0, this, &CaptureSaver::flush);
}

void CaptureSaver::flush()
{
    // What a save's listeners do (a message box and its event loop) may queue more:
    // each capture is taken off before it is written.
    while (!queued_.empty()) {
        // The copy keeps the capture alive after its queue entry is erased.
        const std::shared_ptr<const Capture> capture = queued_.front();
        queued_.erase(queued_.begin());
        save(capture);
    }
}

void CaptureSaver::save(const std::shared_ptr<const Capture> &capture)
{
    // Folder and meta are asked for now, so a folder set after the capture was queued already
    // counts.
    const QString path = QDir(folder()).filePath(captureBaseName(*capture) + QStringLiteral(".csv"));
    const QString failure = saveCaptureCsv(*capture, meta_(), path);
    if (failure.isEmpty())
        emit saved(capture, path);
    else
        emit saveFailed(capture, failure);
}
