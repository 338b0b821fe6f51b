#pragma once
// The commissioning report: what an engineer files after setting up a drive. Built
// as one HTML document from plain data, so the same content goes into the PDF and
// the HTML file and a test can read it without a window.
#include "commands/Compare.h"
#include "journal/Journal.h"
#include "params/ParameterImage.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// A triggered capture of the live monitor, as the report lists it.
struct ReportCapture {
    QDateTime zero;  // its time zero
    QString cause;   // "报警：过流"
    QString trigger; // what the trigger watched
    int before = 0;  // samples before time zero
    int after = 0;   // and after it
};

struct ReportInputs {
    QDateTime when;
    QString programVersion;
    QString port;
    QString baudRate;
    QString terminalNumber;
    ParameterImage image;      // the drive's registers as last read
    bool eepromUnsaved = false;
    QStringList eepromChanges; // "caption：value unit", one per changed parameter
    std::optional<Comparison> comparison;
    QStringList frameLog;      // the most recent lines, oldest first, each with its time
    // This connection's changes from the change journal, newest first; none when the
    // journal is off.
    std::optional<QList<JournalChange>> journalChanges;
    // The monitor's triggered captures of this run, oldest first, and the plot of the
    // newest as PNG (empty with none).
    QList<ReportCapture> captures;
    QByteArray newestCapturePng;
};

// Frame-log lines a report carries.
constexpr int ReportFrameLogLines = 200;

QString reportHtml(const ReportInputs &inputs);
