#include "tuning/PiDesign.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace {

using Complex = std::complex<double>;
constexpr double Pi = 3.14159265358979323846;

// Around ζ = 1 the two poles meet and the general form divides by their distance.
constexpr double CriticalBand = 1e-6;

// The time ωn·t of the response's first peak: the first zero of its slope.
double peakTime(double damping)
{
    if (std::abs(damping - 1) < CriticalBand)
        return 2;
    if (damping < 1) {
        // Slope e^(-ζτ)·(2ζ·cos βτ + (1 - 2ζ²)/β·sin βτ): zero where βτ = π/2 + φ.
        const double beta = std::sqrt(1 - damping * damping);
        return (Pi / 2 + std::atan2((1 - 2 * damping * damping) / beta, 2 * damping)) / beta;
    }
    // Two real poles p1 > p2: the slope c1·e^(p1τ) - c2·e^(p2τ) over (p1 - p2), c = 2ζp + 1.
    const double root = std::sqrt(damping * damping - 1);
    const double p1 = -damping + root;
    const double p2 = -damping - root;
    return std::log((2 * damping * p2 + 1) / (2 * damping * p1 + 1)) / (p1 - p2);
}

// The first time the response reaches level (below its peak), by bisection: the
// response rises monotonically up to its first peak.
double reach(double damping, double level)
{
    double low = 0;
    double high = peakTime(damping);
    for (int i = 0; i < 100; ++i) {
        const double mid = (low + high) / 2;
        (piStepResponse(damping, mid) < level ? low : high) = mid;
    }
    return (low + high) / 2;
}

} // namespace

double piStepResponse(double damping, double t)
{
    if (t <= 0)
        return 0;
    if (std::abs(damping - 1) < CriticalBand)
        return 1 - std::exp(-t) * (1 - t);
    // Partial fractions of (2ζs + 1) / (s·(s - p1)·(s - p2)), p1·p2 = 1; complex poles
    // below ζ = 1 give a real sum.
    const Complex root = std::sqrt(Complex(damping * damping - 1));
    const Complex p1 = -damping + root;
    const Complex p2 = -damping - root;
    const Complex y = 1.0 + (2 * damping * p1 + 1.0) / (p1 * (p1 - p2)) * std::exp(p1 * t)
        + (2 * damping * p2 + 1.0) / (p2 * (p2 - p1)) * std::exp(p2 * t);
    return y.real();
}

double piOvershootPercent(double damping)
{
    return 100 * (piStepResponse(damping, peakTime(damping)) - 1);
}

double piNormalisedRise(double damping)
{
    return reach(damping, 0.9) - reach(damping, 0.1);
}

double dampingForOvershoot(double percent, double highest)
{
    // The overshoot falls as ζ grows: bisect on it.
    if (!(percent < piOvershootPercent(MinDamping)))
        return MinDamping;
    if (!(percent > piOvershootPercent(highest)))
        return highest;
    double low = MinDamping;
    double high = highest;
    for (int i = 0; i < 100; ++i) {
        const double mid = (low + high) / 2;
        (piOvershootPercent(mid) > percent ? low : high) = mid;
    }
    return (low + high) / 2;
}

LoopShape shapeForTarget(const ResponseTarget &target)
{
    LoopShape shape;
    shape.damping = dampingForOvershoot(OvershootAim * target.overshootPercent);
    shape.naturalFrequency = piNormalisedRise(shape.damping) / (target.riseMs / 1000);
    return shape;
}

ExactGains designGains(double accelerationPerAmpere, const ResponseTarget &target)
{
    const LoopShape shape = shapeForTarget(target);
    const double w = shape.naturalFrequency;
    ExactGains gains;
    gains.vp = 2 * shape.damping * w / accelerationPerAmpere / AmperesPerRpmPerVp;
    gains.vi = w * w / accelerationPerAmpere / AmperesPerSecondPerRpmPerVi;
    return gains;
}

SpeedGains boundedGains(const ExactGains &gains, const std::optional<SpeedGains> &previous)
{
    // The range each gain may take: whole, 1..65535, and within a quarter and four times
    // of the previous run's. A quarter of an odd gain is no whole number: the bounds
    // are rounded inward, so that they hold.
    struct Range {
        double low = MinGain;
        double high = MaxGain;
    };
    const auto range = [&previous](int SpeedGains::*gain) {
        Range r;
        if (previous) {
            const int base = std::max((*previous).*gain, MinGain);
            r.low = std::max(r.low, std::ceil(base / 4.0));
            r.high = std::min(r.high, 4.0 * base);
        }
        return r;
    };
    const Range p = range(&SpeedGains::vp);
    const Range i = range(&SpeedGains::vi);
    const auto within = [](double value, const Range &r) { return int(std::clamp(std::round(value), r.low, r.high)); };
    // No number at all (a plant of 0) asks for nothing: the least the bounds allow, each.
    const auto none = [](double value) { return std::isnan(value) || value <= 0; };
    if (none(gains.vp) || none(gains.vi))
        return {within(none(gains.vp) ? p.low : gains.vp, p), within(none(gains.vi) ? i.low : gains.vi, i)};

    // Clipping one gain alone would change the loop's damping: a Vp held back while Vi
    // is not makes a loop that rings. The gains are moved together instead, along
    // Vp·s, Vi·s², which scales ωn by s and keeps ζ: the s nearest 1 that both ranges
    // allow. When no s fits both, Vp sets the bandwidth and Vi follows it as far as
    // its range lets it.
    const double pLow = p.low / gains.vp, pHigh = p.high / gains.vp;
    const double iLow = std::sqrt(i.low / gains.vi), iHigh = std::sqrt(i.high / gains.vi);
    const double low = std::max(pLow, iLow), high = std::min(pHigh, iHigh);
    const double scale = low <= high ? std::clamp(1.0, low, high) : std::clamp(1.0, pLow, pHigh);
    return {within(gains.vp * scale, p), within(gains.vi * scale * scale, i)};
}
