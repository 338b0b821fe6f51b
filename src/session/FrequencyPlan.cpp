/*
 * Bounds the test frequencies by how fast the line carries one setpoint write plus one sample
 * read, and works out each frequency's duration and sine setpoint.
 */
#include "session/FrequencyPlan.h"

#include "link/LineTiming.h"
#include "params/Registers.h"
#include "tuning/FrequencyResponse.h"

#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;
// The sample read: feedback current .. actual speed.
constexpr int SampleRegisters = RegSpeedActual + 2 - RegFeedbackCurrent;

} // namespace

double frequencyWireLimit(quint32 baud)
{
    const double ms = exchangeMs(baud, writeMultipleLengths(2)) + exchangeMs(baud, readLengths(SampleRegisters));
    // A write and read taking 20 ms together give 50 samples per second.
    return ms > 0 ? 1000.0 / ms : 0;
}

double highestFrequency(quint32 baud) { return MaxShareOfSampleRate * frequencyWireLimit(baud); }

// Rounds down to hundredths; 1e-6 keeps floating-point error from costing a whole step.
double defaultToHz(quint32 baud) { return std::floor(highestFrequency(baud) * 100 + 1e-6) / 100; }

int measuredPeriods(double hz)
{
    using namespace FrequencyRules;
    // Low frequencies get the minimum count, higher ones enough whole periods to fill the minimum
    // time.
    return std::max(MinMeasuredPeriods, int(std::ceil(MinMeasuredSeconds * hz - 1e-9)));
}

// Periods divided by hz give seconds, so hz must not be zero.
double frequencySeconds(double hz) { return (FrequencyRules::SettlePeriods + measuredPeriods(hz)) / hz; }

double sineSetpoint(const FrequencyPlan &plan, double hz, double seconds)
{
    return plan.meanRpm + plan.amplitudeRpm * std::sin(2 * Pi * hz * seconds);
}

std::vector<double> planFrequencies(const FrequencyPlan &plan)
{
    return logSpacedFrequencies(plan.fromHz, plan.toHz, plan.points);
}
