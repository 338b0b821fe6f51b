#pragma once
// One JSON record of the command line: a line a line controller can keep. Every record
// has the same keys for its command whatever the outcome, null where nothing is
// known: the common ones below, then the command's own (CliCommand::recordKeys).
//
//   port        the port as given, or null
//   slave       the drive's address, or null for a record of the whole run (scan)
//   time        when the drive's run began, ISO 8601 with the UTC offset
//   driveType   "0x0304" once a full read brought it, else null
//   revision    likewise
//   file        the file the command reads or writes, or null
//   command     the command's name
//   status      the exit status this drive gives (ExitStatus)
//   statusName  its name (statusName()), or "not-tried" for a drive never reached
//   messages    what was said about this drive on standard error, in order
#include "cli/CliCommands.h"
#include "cli/ExitStatus.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <optional>

extern const QStringList CommonRecordKeys;

class CliRecord {
public:
    CliRecord(const CliCommand &command, const QString &port, std::optional<int> slave);

    // A key of the command's own, or "file". A key the command does not declare is a
    // fault of the build: std::logic_error.
    void set(const QString &key, const QJsonValue &value);
    void setDrive(quint16 driveType, quint16 revision);

    // The record as it goes out, with the outcome; statusName empty: the status's own.
    QJsonObject finish(ExitStatus status, const QStringList &messages, const QString &name = {}) const;

private:
    const CliCommand &command_;
    QJsonObject object_;
};
