#pragma once
// How a step test's runs read: a figure with its resolution, a run's legend, the
// table's rows, and every run's figures and samples as one CSV file (UTF-8 with its
// mark, CRLF).
#include "session/StepTest.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

// A time is shown as a number only once it is at least this many sample periods: a
// sample period is its uncertainty.
constexpr double ResolvedPeriods = 3;

// "72.5 ±3.1"; "< 38.9" for a time below one sample period, "分辨率不足" for one below
// ResolvedPeriods of them; "未稳定" for a time that was never reached within the hold.
QString stepTimeText(const std::optional<double> &ms, double resolutionMs);
// "Vp=800  Vi=40  (14:03:12)"
QString stepRunLegend(const StepRun &run);
// The table: a header of its own (two lines a column, so that the figures fit the
// page), and two rows per run, the step up and the step back.
QStringList stepRunHeader();
constexpr int StepRunRows = 2;
// The columns of a run only its first row fills: time, Vp, Vi and state.
constexpr int StepRunSharedColumns = 4;
QList<QStringList> stepRunRows(const StepRun &run);
// The figures of every run, an empty line, then every sample of every run.
QByteArray stepRunsCsv(const std::deque<StepRun> &runs);
