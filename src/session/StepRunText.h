#pragma once
// How a step test's runs read: a figure with its resolution, a run's legend, and
// every run's figures and samples as one CSV file (UTF-8 with its mark, CRLF).
#include "session/StepTest.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

// "72.5 ±3.1"; "未稳定" for a time that was never reached within the hold.
QString stepTimeText(const std::optional<double> &ms, double resolutionMs);
// "Vp=800  Vi=40  (14:03:12)"
QString stepRunLegend(const StepRun &run);
// The table's header and one run's cells, the step up's figures before the step back's.
QStringList stepRunHeader();
QStringList stepRunCells(const StepRun &run);
// The figures of every run, an empty line, then every sample of every run.
QByteArray stepRunsCsv(const std::deque<StepRun> &runs);
