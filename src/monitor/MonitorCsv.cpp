#include "monitor/MonitorCsv.h"

#include "params/SystemReason.h"
#include "params/WholeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>

namespace {

struct CsvText {
    Q_DECLARE_TR_FUNCTIONS(MonitorCsv)
};

// A spreadsheet on a Chinese Windows takes a file without the mark for the local
// code page and garbles the Chinese headers.
const QByteArray Utf8Mark = QByteArrayLiteral("\xEF\xBB\xBF");

// Locale-independent: QString::number always writes "." and no grouping.
QString number(double value, int decimals) { return QString::number(value, 'f', decimals); }

} // namespace

QString csvHead(const CsvMeta &meta)
{
    QString head;
    head += QStringLiteral("# program: %1\r\n").arg(meta.program);
    head += QStringLiteral("# port: %1\r\n").arg(meta.port);
    head += QStringLiteral("# baud: %1\r\n").arg(meta.baud);
    head += QStringLiteral("# slave address: %1\r\n").arg(meta.slave);
    head += QStringLiteral("# drive type: %1\r\n").arg(meta.driveType);
    head += QStringLiteral("# start: %1\r\n").arg(meta.start.toString(Qt::ISODateWithMs));
    head += QStringLiteral("# period: %1\r\n").arg(meta.period);
    for (const QString &line : meta.extra)
        head += QStringLiteral("# %1\r\n").arg(line);
    head += QStringLiteral("time,seconds");
    for (const ChannelInfo &channel : Channels)
        head += QStringLiteral(",%1 (%2)").arg(QCoreApplication::translate("Monitor", channel.name), QString::fromLatin1(channel.unit));
    head += QStringLiteral(",alarms,inputs,hall\r\n");
    return head;
}

QString csvRow(const Sample &sample)
{
    QString row = QDateTime::fromMSecsSinceEpoch(sample.wallMs).toString(Qt::ISODateWithMs);
    row += QLatin1Char(',') + number(sample.seconds, 3);
    for (int c = 0; c < ChannelCount; ++c)
        row += QLatin1Char(',') + number(sample.values[std::size_t(c)], c < 2 ? 0 : 2);
    row += QStringLiteral(",%1,%2,%3\r\n").arg(sample.alarms).arg(sample.inputs).arg(sample.hall);
    return row;
}

QString exportCsv(const QString &path, const CsvMeta &meta, const SampleRing &ring)
{
    QSaveFile file(path);
    const auto failed = [&](const QString &reason) {
        return CsvText::tr("CSV文件 %1 保存失败：%2").arg(QDir::toNativeSeparators(path), reason);
    };
    if (const QString refusal = outputFileRefusal(path); !refusal.isEmpty())
        return failed(refusal);
    if (!file.open(QIODevice::WriteOnly))
        return failed(systemReason(file));
    QByteArray bytes = Utf8Mark + csvHead(meta).toUtf8();
    for (std::size_t i = 0; i < ring.size(); ++i)
        bytes += csvRow(ring.at(i)).toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit())
        return failed(systemReason(file));
    return {};
}

CsvRecorder::CsvRecorder() = default;
CsvRecorder::~CsvRecorder() { close(); }

QString CsvRecorder::open(const QString &path, const CsvMeta &meta)
{
    close();
    if (const QString refusal = outputFileRefusal(path); !refusal.isEmpty())
        return CsvText::tr("记录文件 %1 无法写入：%2").arg(QDir::toNativeSeparators(path), refusal);
    auto file = std::make_unique<QFile>(path);
    // Unbuffered: a write that the file takes only in part says so at once, so that
    // the part can be cut back to whole rows.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return CsvText::tr("记录文件 %1 无法写入：%2").arg(QDir::toNativeSeparators(path), systemReason(*file));
    const QByteArray head = Utf8Mark + csvHead(meta).toUtf8();
    if (file->write(head) != head.size() || !file->flush())
        return CsvText::tr("记录文件 %1 无法写入：%2").arg(QDir::toNativeSeparators(path), systemReason(*file));
    file_ = std::move(file);
    lastFlushMs_ = QDateTime::currentMSecsSinceEpoch();
    return {};
}

QString CsvRecorder::append(const Sample &sample)
{
    if (!file_)
        return {};
    pending_ += csvRow(sample);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - lastFlushMs_ < FlushEveryMs)
        return {};
    lastFlushMs_ = now;
    return writeHeld();
}

QString CsvRecorder::close()
{
    if (!file_)
        return {};
    const QString failure = writeHeld();
    if (file_) {
        file_->close();
        file_.reset();
    }
    return failure;
}

QString CsvRecorder::writeHeld()
{
    const QByteArray bytes = pending_.toUtf8();
    pending_.clear();
    const qint64 start = file_->size();
    qint64 written = 0;
    while (written < bytes.size()) {
        // A write the file takes in part (the disk filled up midway) reports no
        // error; the next one, which it takes none of, says why.
        const qint64 step = file_->write(bytes.constData() + written, bytes.size() - written);
        if (step <= 0)
            break;
        written += step;
    }
    if (written == bytes.size())
        return {};
    // A full disk or a vanished drive: what follows would be lost as well, and a
    // recording with a hole in it looks complete. The file keeps the whole rows
    // written; a row cut off midway would be read as a sample.
    const QString reason = systemReason(*file_);
    const qsizetype rowsEnd = written > 0 ? bytes.lastIndexOf('\n', qsizetype(written - 1)) + 1 : 0;
    file_->resize(start + rowsEnd);
    const QString failure = CsvText::tr("记录文件 %1 写入失败，记录已停止：%2")
                                .arg(QDir::toNativeSeparators(file_->fileName()), reason);
    file_->close();
    file_.reset();
    return failure;
}

QString CsvRecorder::fileName() const { return file_ ? file_->fileName() : QString(); }
