#pragma once
// How a frequency-response run reads: its legend, its table's rows, its bandwidth in
// one line, and the run as one CSV file (UTF-8 with its mark, CRLF): one row per
// frequency under the header, then the samples.
#include "session/FrequencyTest.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// "Vp=800  Vi=40  (14:03:12)"
QString frequencyRunLegend(const FrequencyRun &run);
// "带宽 7.9 Hz，峰值 0.4 dB @ 2.1 Hz", "带宽超出测量范围", ...
QString bandwidthText(const Bandwidth &bandwidth);
// The table: Hz, gain dB, phase °, coherence; a skipped point says why.
QStringList frequencyTableHeader();
QStringList frequencyTableRow(const FrequencyPoint &point);
QByteArray frequencyRunCsv(const FrequencyRun &run);
