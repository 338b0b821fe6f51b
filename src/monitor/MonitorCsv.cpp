#include "monitor/MonitorCsv.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>

namespace {

struct CsvText {
    Q_DECLARE_TR_FUNCTIONS(MonitorCsv)
};

// Locale-independent: QString::number always writes "." and no grouping.
QString number(double value, int decimals) { return QString::number(value, 'f', decimals); }

} // namespace

QString csvHead(const CsvMeta &meta)
{
    QString head;
    head += QStringLiteral("# program: %1\n").arg(meta.program);
    head += QStringLiteral("# port: %1\n").arg(meta.port);
    head += QStringLiteral("# baud: %1\n").arg(meta.baud);
    head += QStringLiteral("# slave address: %1\n").arg(meta.slave);
    head += QStringLiteral("# drive type: %1\n").arg(meta.driveType);
    head += QStringLiteral("# start: %1\n").arg(meta.start.toString(Qt::ISODateWithMs));
    head += QStringLiteral("# period: %1\n").arg(meta.period);
    head += QStringLiteral("time,seconds");
    for (const ChannelInfo &channel : Channels)
        head += QStringLiteral(",%1 (%2)").arg(CsvText::tr(channel.name), QString::fromLatin1(channel.unit));
    head += QStringLiteral(",alarms,inputs,hall\n");
    return head;
}

QString csvRow(const Sample &sample)
{
    QString row = QDateTime::fromMSecsSinceEpoch(sample.wallMs).toString(Qt::ISODateWithMs);
    row += QLatin1Char(',') + number(sample.seconds, 3);
    for (int c = 0; c < ChannelCount; ++c)
        row += QLatin1Char(',') + number(sample.values[std::size_t(c)], c < 2 ? 0 : 2);
    row += QStringLiteral(",%1,%2,%3\n").arg(sample.alarms).arg(sample.inputs).arg(sample.hall);
    return row;
}

QString exportCsv(const QString &path, const CsvMeta &meta, const SampleRing &ring)
{
    QSaveFile file(path);
    const auto failed = [&](const QString &reason) {
        return CsvText::tr("CSV文件 %1 保存失败：%2").arg(QDir::toNativeSeparators(path), reason);
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    QByteArray bytes = csvHead(meta).toUtf8();
    for (std::size_t i = 0; i < ring.size(); ++i)
        bytes += csvRow(ring.at(i)).toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit())
        return failed(file.errorString());
    return {};
}

CsvRecorder::CsvRecorder() = default;
CsvRecorder::~CsvRecorder() { close(); }

QString CsvRecorder::open(const QString &path, const CsvMeta &meta)
{
    close();
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        return CsvText::tr("记录文件 %1 无法写入：%2").arg(QDir::toNativeSeparators(path), file->errorString());
    const QByteArray head = csvHead(meta).toUtf8();
    if (file->write(head) != head.size() || !file->flush())
        return CsvText::tr("记录文件 %1 无法写入：%2").arg(QDir::toNativeSeparators(path), file->errorString());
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
    if (file_->write(bytes) == bytes.size() && file_->flush())
        return {};
    // A full disk or a vanished drive: what follows would be lost as well, and a
    // recording with a hole in it looks complete.
    const QString failure = CsvText::tr("记录文件 %1 写入失败，记录已停止：%2")
                                .arg(QDir::toNativeSeparators(file_->fileName()), file_->errorString());
    file_->close();
    file_.reset();
    return failure;
}

QString CsvRecorder::fileName() const { return file_ ? file_->fileName() : QString(); }
