#include "tuning/StepMetrics.h"

#include <algorithm>
#include <cmath>

namespace {

// The speed as the fraction of the step covered: 0 at the old setpoint, 1 at the new.
double progress(const StepResponse &response, const StepSample &sample)
{
    return (sample.actual - response.fromRpm) / (response.toRpm - response.fromRpm);
}

// Where the straight line between (t0, y0) and (t1, y1) meets level.
double crossing(double t0, double y0, double t1, double y1, double level)
{
    if (y1 == y0)
        return t1;
    return t0 + (t1 - t0) * (level - y0) / (y1 - y0);
}

// The first time the progress reaches level, interpolated; empty when it never does.
std::optional<double> firstReach(const StepResponse &response, double level)
{
    const auto &s = response.samples;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double y = progress(response, s[i]);
        if (y < level)
            continue;
        if (i == 0)
            return s[0].ms;
        return crossing(s[i - 1].ms, progress(response, s[i - 1]), s[i].ms, y, level);
    }
    return std::nullopt;
}

std::optional<double> settling(const StepResponse &response)
{
    const auto &s = response.samples;
    const auto outside = [&](std::size_t i) { return std::abs(progress(response, s[i]) - 1) > SettlingBand; };
    if (outside(s.size() - 1))
        return std::nullopt;
    std::size_t last = s.size(); // the last sample outside the band
    for (std::size_t i = s.size(); i-- > 0;) {
        if (outside(i)) {
            last = i;
            break;
        }
    }
    if (last == s.size())
        return s.front().ms;
    // Into the band between the last sample outside and the first one inside: through
    // its upper edge from above, its lower edge from below.
    const double y0 = progress(response, s[last]);
    const double edge = y0 > 1 ? 1 + SettlingBand : 1 - SettlingBand;
    return crossing(s[last].ms, y0, s[last + 1].ms, progress(response, s[last + 1]), edge);
}

} // namespace

std::optional<StepFigures> stepFigures(const StepResponse &response)
{
    const auto &s = response.samples;
    if (s.size() < 2 || response.toRpm == response.fromRpm)
        return std::nullopt;
    StepFigures figures;
    const double span = s.back().ms - s.front().ms;
    figures.resolutionMs = span / double(s.size() - 1);
    figures.samplesPerSecond = span > 0 ? 1000.0 * double(s.size() - 1) / span : 0;

    const auto low = firstReach(response, RiseLow);
    const auto high = firstReach(response, RiseHigh);
    if (low && high)
        figures.riseMs = *high - *low;

    double peak = 0;
    double peakCurrent = 0;
    for (const StepSample &sample : s) {
        peak = std::max(peak, progress(response, sample));
        peakCurrent = std::max(peakCurrent, std::abs(sample.current));
    }
    figures.overshootPercent = std::max(0.0, (peak - 1) * 100);
    figures.peakCurrentA = peakCurrent;
    figures.settlingMs = settling(response);

    // The last fifth of the hold, when enough samples fell into it.
    const double tailFrom = response.holdMs * (1 - SteadyStateShare);
    double sum = 0;
    int count = 0;
    for (const StepSample &sample : s) {
        if (sample.ms >= tailFrom) {
            sum += sample.actual;
            ++count;
        }
    }
    if (count >= SteadyStateMinSamples)
        figures.steadyStateErrorRpm = response.toRpm - sum / count;
    return figures;
}
