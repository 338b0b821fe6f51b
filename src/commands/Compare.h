#pragma once
// A parameter file side by side with what the drive holds: one row for every
// register the download writes and every value the main window shows, each in its
// shown form, with the settings that differ marked. Values the drive reports about
// itself (live values, alarms, identity) are shown for reference and never count as
// a difference: a download cannot make them equal.
#include "params/ParameterImage.h"

#include <QList>
#include <QString>

struct ComparisonRow {
    quint16 reg = 0;
    quint8 words = 1;
    QString caption;
    QString unit;
    QString fileValue;
    QString driveValue;
    bool compared = false; // a setting: its difference counts
    bool differs = false;
};

struct Comparison {
    QString fileName;
    bool driveRead = false; // false: the drive did not answer, driveValue says so
    QList<ComparisonRow> rows;
    int differences = 0;
};

// The rows for a file image and the drive's image after a full read.
Comparison compareWithDrive(const QString &fileName, const ParameterImage &file, const ParameterImage &drive);
// The rows when the drive could not be read: the file's values, "未能读取驱动器" for
// the drive's, and no differences.
Comparison compareWithoutDrive(const QString &fileName, const ParameterImage &file);

// "0x8003", or "0x8017-0x8018" for a register pair.
QString addressText(const ComparisonRow &row);
// One CSV field: quoted when it holds a comma, a quote or a line end.
QString csvField(const QString &text);
// CSV of these rows, the first one the header: UTF-8 with a byte-order mark
// (spreadsheets take the file as Chinese then), CRLF line ends.
QByteArray csvDocument(const QList<QStringList> &rows);
// The comparison as CSV: a header line, then every row; UTF-8 with a byte-order
// mark (spreadsheets take the file as Chinese then), CRLF line ends.
QByteArray comparisonCsv(const Comparison &comparison);
// Writes the CSV through a temporary file renamed into place when complete. Empty on
// success, otherwise the message for the user.
QString saveComparisonCsv(const Comparison &comparison, const QString &fileName);
