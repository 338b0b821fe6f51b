#pragma once
// The speed loop's frequency response from samples taken over a serial line: at each
// test frequency, the actual speed against the speed command the drive reports, both
// sampled at whatever times the line allowed. Pure functions; the run that wrote the
// sine and read the samples is none of their business.
//
// At a frequency f each signal is fitted, by least squares over whole periods, with
// an offset and a sine at f, each sample weighted by the time it stands for (half the
// way to each neighbour, no more than five times the usual spacing, so the samples
// beside a lost stretch do not stand in for it). On evenly spaced samples this is the
// correlation with cos and sin at f; on uneven ones it is the same correlation made
// exact, so neither the jitter of the line nor a missing stretch bends the result. The
// ratio of the two sines is the loop's gain and phase; the command is the drive's own
// report of it, so the hold of the tool between its writes divides out.
#include <optional>
#include <vector>

struct SineSample {
    double seconds = 0; // the sample's own time
    double command = 0; // rpm, the speed command the drive reports
    double actual = 0;  // rpm
};

// Above a fifth of the achieved sample rate a sine has too few samples a period to be
// measured: such a frequency is skipped.
constexpr double MaxShareOfSampleRate = 0.2;
// A point whose fundamental explains less of the response's variance than this was
// spoiled (by the current limit, noise or lost samples): drawn hollow, left out of the
// bandwidth.
constexpr double MinCoherence = 0.8;

struct FrequencyPoint {
    enum class Status {
        Measured,
        AboveSampleRate, // the frequency exceeds MaxShareOfSampleRate of the sample rate
        TooShort,        // less than one whole period, or too few samples in it
        NoCommand,       // the command did not move at this frequency
    };
    Status status = Status::Measured;
    double hz = 0;
    double gainDb = 0;
    double phaseDeg = 0;  // (-180, 180]; see unwrapPhases()
    double coherence = 0; // share of the response's variance the fundamental explains
    int periods = 0;      // whole periods measured
    int samples = 0;      // samples within them
    double sampleRate = 0; // achieved, samples per second
    bool counts() const { return status == Status::Measured && coherence >= MinCoherence; }
};

// n frequencies from fromHz to toHz, equally spaced on a log scale (n >= 2; one
// point is fromHz).
std::vector<double> logSpacedFrequencies(double fromHz, double toHz, int n);

// The response at hz over the whole periods that fit from the first sample on (the
// caller leaves out the periods the loop needed to settle). Samples in time order.
FrequencyPoint correlateAt(const std::vector<SineSample> &samples, double hz);

// Phases of points in ascending frequency made continuous: each moved by whole turns
// to lie within half a turn of the previous measured one, so a loop that lags beyond
// -180 ° reads so.
void unwrapPhases(std::vector<FrequencyPoint> &points);

// The frequency at which the gain (dB) or the phase (°) first passes level, going up
// in frequency over the points that count, interpolated linearly on a log frequency
// axis; empty when it never does in the band or already has at its first point.
enum class ResponseQuantity { GainDb, PhaseDeg };
std::optional<double> frequencyWhere(const std::vector<FrequencyPoint> &points, ResponseQuantity quantity,
                                     double level);

// The loop's bandwidth in one number: the -3 dB frequency, and the peak of the gain.
struct Bandwidth {
    enum class Kind {
        Found,
        AboveRange, // the gain never fell to -3 dB in the band ("out of range")
        BelowRange, // it was below -3 dB at the lowest frequency already
        NoPoints,   // no point counts
    };
    Kind kind = Kind::NoPoints;
    double hz = 0;       // with Found
    double peakDb = 0;   // the largest gain among the points that count
    double peakHz = 0;
};
constexpr double BandwidthLevelDb = -3;
Bandwidth bandwidthOf(const std::vector<FrequencyPoint> &points);
