#pragma once
// Captures on disk: each one is written as it completes, without a question, as a CSV
// in the monitor's format with the trigger, its cause, time zero and the user writes
// of the window among the "#" lines. The file is named by the date and time of time
// zero and the cause, so a folder of captures sorts by time and reads at a glance.
#include "monitor/MonitorCsv.h"
#include "monitor/MonitorTrigger.h"

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

class LiveMonitor;

// ~/.local/share/espconfig/captures: the program's data folder.
QString defaultCaptureFolder();
// "2026-12-16_22-10-05.123_报警-过流": no character a file system refuses.
QString captureBaseName(const Capture &capture);
// The "#" lines a capture adds to the run's (without "# " and the line end).
QStringList captureHeadLines(const Capture &capture);
// The whole file: UTF-8 with a byte-order mark, CRLF.
QByteArray captureCsv(const Capture &capture, CsvMeta meta);
// Writes the capture as <folder>/<base name>.csv, whole or not at all, creating the
// folder. Empty on success, else the message.
QString saveCaptureCsv(const Capture &capture, const CsvMeta &meta, const QString &path);

// Saves every capture the monitor completes into a folder, at once (once the event
// loop is back from the sample that completed it).
class CaptureSaver : public QObject {
    Q_OBJECT
public:
    // meta: what the run's CSV files say about it, asked for at each capture.
    CaptureSaver(LiveMonitor &monitor, std::function<CsvMeta()> meta, QObject *parent = nullptr);

    void setFolder(const QString &folder) { folder_ = folder; }
    // The folder chosen, or the default when none is.
    QString folder() const { return folder_.isEmpty() ? defaultCaptureFolder() : folder_; }
    QString chosenFolder() const { return folder_; }
    CsvMeta meta() const { return meta_(); }
    // Captures completed and not written yet.
    bool writing() const { return !queued_.empty(); }
    // Writes every capture still to be written, now (a close that cannot wait for
    // the event loop).
    void flush();

signals:
    // The capture is on disk at csvPath.
    void saved(const std::shared_ptr<const Capture> &capture, const QString &csvPath);
    // It could not be written; it stays in memory.
    void saveFailed(const std::shared_ptr<const Capture> &capture, const QString &message);

private:
    void queue(const std::shared_ptr<const Capture> &capture);
    void save(const std::shared_ptr<const Capture> &capture);

    std::function<CsvMeta()> meta_;
    QString folder_;
    std::vector<std::shared_ptr<const Capture>> queued_;
};
