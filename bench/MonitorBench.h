#pragma once
// The live monitor's figures, each printed against its goal as a ratio:
//   sample rate at 9600..115200 baud against drive-sim keeping a real line's pace,
//   against the plan's line limit and against a plain libmodbus master polling the
//   same plan; CPU of this process while monitoring with the page shown and hidden
//   (drive-sim runs in its own process, so its CPU is not counted); resident memory
//   across ring wraps; the plot's replot time with 6 x 100,000 points.
// And the soak: monitoring against an in-process drive with random faults while a
// script edits, downloads and saves, for a number of minutes.
#include <QString>
#include <cstddef>

struct MonitorBenchOptions {
    QString driveSim;            // the drive-sim executable
    int rateSeconds = 3;         // measured per baud rate and side, after a warm-up
    int cpuSeconds = 5;          // per CPU figure
    std::size_t ringCapacity = 0; // for the memory figure; 0: the program's own ring
    int replots = 200;           // timed replots of the full plot
};

// Prints the figures; throws std::runtime_error when a run fails.
void runMonitorBench(const MonitorBenchOptions &options);

// Only the monitor's CPU per sample against a plain libmodbus master.
void runMonitorCpuPerSample(const MonitorBenchOptions &options);

// The main window on the monitor page after ten seconds of a simulated drive,
// saved as an image (the README's screenshot), in Chinese or in English.
int saveMonitorScreenshot(const QString &path, bool english = false);
// The page showing the capture of a trip of the simulated drive (the README's picture).
int saveCaptureScreenshot(const QString &path);

// Prints the soak's counts; returns 0 when nothing went wrong, 1 otherwise.
int runMonitorSoak(double minutes);
