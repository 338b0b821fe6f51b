#pragma once
// Monitor samples as CSV: a few "#" lines naming the run, a header row, then one row
// per sample with an ISO-8601 time in milliseconds, the seconds since the start and
// one column per channel, always with "." as the decimal point. Files are UTF-8 with a
// byte-order mark and CRLF line ends, as a spreadsheet on a Chinese Windows reads them.
#include "monitor/SampleRing.h"

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>
#include <memory>

struct CsvMeta {
    QString program;   // name and version
    QString port;
    quint32 baud = 0;
    int slave = 0;
    QString driveType; // hex form of RegDriveType
    QDateTime start;
    QString period;    // "最快" or "20 ms"
    QStringList extra; // further "#" lines, each without "# " and the line end
};

QString csvHead(const CsvMeta &meta);
QString csvRow(const Sample &sample);

// Writes every sample of the ring to path. Empty on success, else the message.
QString exportCsv(const QString &path, const CsvMeta &meta, const SampleRing &ring);

// Streams samples to a file while the monitor runs, flushed at least once a second so
// a crash loses at most the last second.
class CsvRecorder {
public:
    CsvRecorder();
    ~CsvRecorder();
    // Empty on success, else the message ("记录文件 <file> 无法写入：<reason>").
    QString open(const QString &path, const CsvMeta &meta);
    // Empty while the file takes what is written. Else the message ("记录文件 <file>
    // 写入失败，记录已停止：<reason>"): the recording has ended, the file holds the
    // rows written before.
    QString append(const Sample &sample);
    // Writes what is still held and closes; empty or the message, as append.
    QString close();
    bool isOpen() const { return file_ != nullptr; }
    QString fileName() const;

    static constexpr qint64 FlushEveryMs = 1000;

private:
    // Hands the held rows to the file and flushes; on failure ends the recording.
    QString writeHeld();

    std::unique_ptr<QFile> file_;
    QString pending_;
    qint64 lastFlushMs_ = 0;
};
