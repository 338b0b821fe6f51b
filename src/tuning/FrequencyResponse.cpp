#include "tuning/FrequencyResponse.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>

namespace {

constexpr double Pi = 3.14159265358979323846;
// Fewer samples than this in the measured periods fit no sine worth a figure.
constexpr int MinSamples = 6;
// A command that moved less than this (rpm) at the frequency did not move.
constexpr double NoCommandAmplitude = 1e-6;
// A gap between samples longer than this many median spacings is samples lost.
constexpr double MaxGapShare = 5;

// A weighted least-squares fit of offset + c·cos ωt + s·sin ωt: the sine as the
// phasor c - j·s, and the share of the variance about the mean it leaves unexplained.
struct SineFit {
    std::complex<double> phasor;
    double unexplained = 1;
};

SineFit fitSine(const std::vector<double> &t, const std::vector<double> &x, const std::vector<double> &w, double omega)
{
    // Normal equations M·p = v over the regressors (1, cos, sin).
    std::array<std::array<double, 3>, 3> m{};
    std::array<double, 3> v{};
    double weight = 0, mean = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const std::array<double, 3> r = {1, std::cos(omega * t[i]), std::sin(omega * t[i])};
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 3; ++b)
                m[a][b] += w[i] * r[a] * r[b];
            v[a] += w[i] * r[a] * x[i];
        }
        weight += w[i];
        mean += w[i] * x[i];
    }
    mean /= weight;
    // Cramer's rule: three unknowns.
    const auto det3 = [](const std::array<std::array<double, 3>, 3> &a) {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0])
            + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    const double det = det3(m);
    std::array<double, 3> p{};
    for (int c = 0; c < 3; ++c) {
        auto replaced = m;
        for (int r = 0; r < 3; ++r)
            replaced[r][c] = v[r];
        p[c] = det != 0 ? det3(replaced) / det : 0;
    }
    double residual = 0, spread = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const double model = p[0] + p[1] * std::cos(omega * t[i]) + p[2] * std::sin(omega * t[i]);
        residual += w[i] * (x[i] - model) * (x[i] - model);
        spread += w[i] * (x[i] - mean) * (x[i] - mean);
    }
    SineFit fit;
    fit.phasor = {p[1], -p[2]};
    fit.unexplained = spread > 0 ? residual / spread : 1;
    return fit;
}

// The time each sample stands for: half the way to each neighbour, a gap counted up to
// MaxGapShare times the median spacing (beyond that it is a lost stretch, which no
// sample stands for).
std::vector<double> timeShares(const std::vector<double> &t)
{
    const std::size_t n = t.size();
    std::vector<double> gaps;
    for (std::size_t i = 0; i + 1 < n; ++i)
        gaps.push_back(t[i + 1] - t[i]);
    std::vector<double> sorted = gaps;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double cap = MaxGapShare * sorted[sorted.size() / 2];
    std::vector<double> shares(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const double before = i > 0 ? std::min(gaps[i - 1], cap) : 0;
        const double after = i + 1 < n ? std::min(gaps[i], cap) : 0;
        shares[i] = (before + after) / 2;
    }
    return shares;
}

} // namespace

std::vector<double> logSpacedFrequencies(double fromHz, double toHz, int n)
{
    std::vector<double> hz;
    if (!(fromHz > 0) || !(toHz > 0) || n < 1)
        return hz;
    if (n == 1)
        return {fromHz};
    for (int i = 0; i < n; ++i)
        hz.push_back(fromHz * std::pow(toHz / fromHz, double(i) / (n - 1)));
    return hz;
}

FrequencyPoint correlateAt(const std::vector<SineSample> &samples, double hz)
{
    FrequencyPoint point;
    point.hz = hz;
    point.status = FrequencyPoint::Status::TooShort;
    if (samples.size() < 2 || !(hz > 0))
        return point;
    const double t0 = samples.front().seconds;
    point.periods = int(std::floor((samples.back().seconds - t0) * hz + 1e-9));
    if (point.periods < 1)
        return point;
    // The whole periods from the first sample; a sample on the last period's end counts.
    const double end = t0 + point.periods / hz;
    std::vector<double> t, command, actual;
    for (const SineSample &s : samples) {
        if (s.seconds > end + 1e-9)
            break;
        t.push_back(s.seconds - t0);
        command.push_back(s.command);
        actual.push_back(s.actual);
    }
    point.samples = int(t.size());
    if (point.samples < MinSamples || !(t.back() > 0))
        return point;
    point.sampleRate = (point.samples - 1) / t.back();
    if (hz > MaxShareOfSampleRate * point.sampleRate) {
        point.status = FrequencyPoint::Status::AboveSampleRate;
        return point;
    }
    const std::vector<double> w = timeShares(t);
    const double omega = 2 * Pi * hz;
    const SineFit in = fitSine(t, command, w, omega);
    if (std::abs(in.phasor) < NoCommandAmplitude) {
        point.status = FrequencyPoint::Status::NoCommand;
        return point;
    }
    const SineFit out = fitSine(t, actual, w, omega);
    const std::complex<double> ratio = out.phasor / in.phasor;
    point.status = FrequencyPoint::Status::Measured;
    point.gainDb = 20 * std::log10(std::abs(ratio));
    point.phaseDeg = std::arg(ratio) * 180 / Pi;
    point.coherence = std::clamp(1 - out.unexplained, 0.0, 1.0);
    return point;
}

void unwrapPhases(std::vector<FrequencyPoint> &points)
{
    const FrequencyPoint *previous = nullptr;
    for (FrequencyPoint &p : points) {
        if (p.status != FrequencyPoint::Status::Measured)
            continue;
        if (previous)
            p.phaseDeg += 360 * std::round((previous->phaseDeg - p.phaseDeg) / 360);
        previous = &p;
    }
}

std::optional<double> frequencyWhere(const std::vector<FrequencyPoint> &points, ResponseQuantity quantity,
                                     double level)
{
    const auto value = [quantity](const FrequencyPoint &p) {
        return quantity == ResponseQuantity::GainDb ? p.gainDb : p.phaseDeg;
    };
    const FrequencyPoint *previous = nullptr;
    for (const FrequencyPoint &p : points) {
        if (!p.counts())
            continue;
        if (value(p) < level) {
            if (!previous)
                return std::nullopt; // below already at the band's start
            const double share = (level - value(*previous)) / (value(p) - value(*previous));
            return std::exp(std::log(previous->hz) + share * (std::log(p.hz) - std::log(previous->hz)));
        }
        previous = &p;
    }
    return std::nullopt;
}

Bandwidth bandwidthOf(const std::vector<FrequencyPoint> &points)
{
    Bandwidth bandwidth;
    const FrequencyPoint *first = nullptr;
    for (const FrequencyPoint &p : points) {
        if (!p.counts())
            continue;
        if (!first)
            first = &p;
        if (bandwidth.kind == Bandwidth::Kind::NoPoints || p.gainDb > bandwidth.peakDb) {
            bandwidth.peakDb = p.gainDb;
            bandwidth.peakHz = p.hz;
        }
        bandwidth.kind = Bandwidth::Kind::AboveRange;
    }
    if (!first)
        return bandwidth;
    if (first->gainDb < BandwidthLevelDb) {
        bandwidth.kind = Bandwidth::Kind::BelowRange;
        return bandwidth;
    }
    if (const auto hz = frequencyWhere(points, ResponseQuantity::GainDb, BandwidthLevelDb)) {
        bandwidth.kind = Bandwidth::Kind::Found;
        bandwidth.hz = *hz;
    }
    return bandwidth;
}
