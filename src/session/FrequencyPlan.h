#pragma once
// What a frequency-response run of the speed loop does, before it does it: the
// frequencies, the sine written at each, how long each is settled and measured, and
// how many samples a second the line can carry while it writes and reads.
//
// One sample of the run is two exchanges: the internal setpoint written (16, two
// registers) and 0x8006..0x800D read back (current, speed command, actual speed). The
// line's rate for that pair bounds the band: a sine needs MaxShareOfSampleRate of the
// sample rate or less to be measured.
#include <QtGlobal>
#include <vector>

struct FrequencyPlan {
    double fromHz = 0.5;
    double toHz = 10;
    int points = 12;
    int meanRpm = 1000;
    int amplitudeRpm = 50;
    int heartbeatMs = 500;
};

namespace FrequencyRules {
constexpr int MinPoints = 3;
constexpr int MaxPoints = 40;
constexpr int DefaultPoints = 12;
constexpr double DefaultFromHz = 0.5;
constexpr int DefaultMeanRpm = 1000;
constexpr int DefaultAmplitudeRpm = 50;
// The loop settles for this many periods of a new frequency before it is measured...
constexpr int SettlePeriods = 2;
// ...then whole periods are measured, at least this many and for at least this long.
constexpr int MinMeasuredPeriods = 4;
constexpr double MinMeasuredSeconds = 1.0;
constexpr int MaxHeartbeatMs = 65535;
} // namespace FrequencyRules

// Samples per second the line carries at this rate with one write of the setpoint
// and one read of 0x8006..0x800D a sample, frames and silences on the wire only.
double frequencyWireLimit(quint32 baud);
// The highest frequency the run can measure at this rate: MaxShareOfSampleRate of
// the wire limit; FreqTo's default.
double highestFrequency(quint32 baud);
// The same to the hundredth of a hertz below: what FreqTo and the command line's --to
// start at.
double defaultToHz(quint32 baud);

// Whole periods measured at hz: MinMeasuredPeriods, and enough to last
// MinMeasuredSeconds.
int measuredPeriods(double hz);
// The seconds a frequency takes: the periods it settles and the periods it measures.
double frequencySeconds(double hz);

// The setpoint, in rpm, t seconds into a frequency: mean + amplitude·sin(2π·hz·t).
double sineSetpoint(const FrequencyPlan &plan, double hz, double seconds);

// The plan's frequencies, log-spaced from fromHz to toHz.
std::vector<double> planFrequencies(const FrequencyPlan &plan);
