#include "tuning/Identification.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int MaxUnknowns = 4;
using Row = std::array<double, MaxUnknowns>;

bool atLimit(double current, double peakAmps)
{
    return std::abs(current) >= peakAmps - PeakCurrentMargin;
}

// The share of the samples from the step to the first reach of 90 % (to the end when
// the speed never got there) whose current is at the limit.
double saturatedShare(const StepResponse &response, double peakAmps)
{
    const double step = response.toRpm - response.fromRpm;
    int during = 0;
    int limited = 0;
    for (const StepSample &sample : response.samples) {
        if (step != 0 && (sample.actual - response.fromRpm) / step >= RiseHigh)
            break;
        ++during;
        if (atLimit(sample.current, peakAmps))
            ++limited;
    }
    return during ? double(limited) / during : 0.0;
}

// Solves the first n equations of m·p = v by Gaussian elimination with partial
// pivoting; false when they are singular to working precision.
bool solve(std::array<Row, MaxUnknowns> m, Row v, int n, Row &p)
{
    const int Unknowns = n;
    double scale = 0;
    for (int i = 0; i < Unknowns; ++i)
        scale = std::max(scale, std::abs(m[i][i]));
    for (int c = 0; c < Unknowns; ++c) {
        int pivot = c;
        for (int r = c + 1; r < Unknowns; ++r)
            if (std::abs(m[r][c]) > std::abs(m[pivot][c]))
                pivot = r;
        if (!(std::abs(m[pivot][c]) > 1e-12 * scale))
            return false;
        std::swap(m[c], m[pivot]);
        std::swap(v[c], v[pivot]);
        for (int r = c + 1; r < Unknowns; ++r) {
            const double f = m[r][c] / m[c][c];
            for (int k = c; k < Unknowns; ++k)
                m[r][k] -= f * m[c][k];
            v[r] -= f * v[c];
        }
    }
    for (int c = Unknowns - 1; c >= 0; --c) {
        double sum = v[c];
        for (int k = c + 1; k < Unknowns; ++k)
            sum -= m[c][k] * p[k];
        p[c] = sum / m[c][c];
    }
    return true;
}

} // namespace

std::optional<MotorIdentification> identifyMotor(const StepResponse &response, double peakAmps)
{
    const auto &s = response.samples;
    // The longest stretch of samples with the current off the limit; the one from the
    // step on, when it is as long as any.
    std::size_t first = 0, end = 0;
    for (std::size_t k = 0; k < s.size();) {
        if (atLimit(s[k].current, peakAmps)) {
            ++k;
            continue;
        }
        std::size_t stop = k;
        while (stop < s.size() && !atLimit(s[stop].current, peakAmps))
            ++stop;
        if (stop - k > end - first) {
            first = k;
            end = stop;
        }
        k = stop;
    }
    const bool fromStep = first == 0;
    if (end - first < std::size_t(MinIdentificationSamples))
        return std::nullopt;

    // The horizon: a few rise times after the step.
    double horizonMs = s[end - 1].ms;
    const double step = response.toRpm - response.fromRpm;
    for (std::size_t k = 0; step != 0 && k < s.size(); ++k) {
        if ((s[k].actual - response.fromRpm) / step >= RiseHigh) {
            horizonMs = std::max(s[first].ms + MinFitHorizonMs, FitHorizonRises * s[k].ms);
            break;
        }
    }
    while (end - first > std::size_t(MinIdentificationSamples) && s[end - 1].ms > horizonMs)
        --end;

    // ω_k - ω_first = a·Q_k - b·t_k + e - c·i_k over the stretch: Q the charge since its
    // first sample, b = a·i_load, e what the lag leaves over at the start, c = a·(the
    // speed's lag behind the current). The lag can be told from a only when the stretch
    // starts at the step, from the steady current before it: a current that decays from
    // the limit is one exponential, whose charge is a straight function of the current.
    const int unknowns = fromStep ? 4 : 3;
    std::array<Row, MaxUnknowns> m{};
    Row v{};
    double dd = 0, dsum = 0;
    double charge = 0;
    const int n = int(end - first);
    for (std::size_t k = first; k < end; ++k) {
        if (k > first)
            charge += (s[k - 1].current + s[k].current) / 2 * (s[k].ms - s[k - 1].ms) / 1000;
        const Row x = {charge, -(s[k].ms - s[first].ms) / 1000, 1, fromStep ? -s[k].current : 0};
        const double d = s[k].actual - s[first].actual;
        for (int i = 0; i < unknowns; ++i) {
            for (int j = 0; j < unknowns; ++j)
                m[i][j] += x[i] * x[j];
            v[i] += x[i] * d;
        }
        dd += d * d;
        dsum += d;
    }
    Row p{};
    // A current that never changed leaves a and a·i_load indistinguishable.
    if (!solve(m, v, unknowns, p) || !(p[0] > 0))
        return std::nullopt;
    MotorIdentification id;
    id.accelerationPerAmpere = p[0];
    id.loadAmps = p[1] / p[0];
    id.speedLagMs = p[3] / p[0] * 1000;
    id.fromStep = fromStep;
    id.samplesUsed = n;
    // The residual Σ(d - p·x)² = Σd² - 2 p·v + p·M·p.
    double residual = dd;
    for (int i = 0; i < unknowns; ++i) {
        residual -= 2 * p[i] * v[i];
        for (int j = 0; j < unknowns; ++j)
            residual += p[i] * m[i][j] * p[j];
    }
    const double spread = dd - dsum * dsum / n;
    id.fit = spread > 0 ? std::clamp(1 - residual / spread, 0.0, 1.0) : 0.0;
    id.saturatedShare = saturatedShare(response, peakAmps);
    return id;
}
