#pragma once
// The motor and its load from one step of the speed loop: the rotor as an integrator of
// the current beyond the load,
//     dω/dt = a·(i - i_load),
// fitted by least squares. a (rpm/s per A) is what the drive's gains act through; the
// rest of the loop is the drive's own.
//
// The fit is made on the equation integrated from the step's first sample on,
//     ω(t) - ω(t0) = a·∫i dt - a·i_load·(t - t0),
// the charge ∫i dt taken over the samples by the trapezoid rule at their own times.
// Differences of successive samples would pair each current with the acceleration it
// caused, and a drive reports its speed later than its current (the speed is measured
// over a window, and the loop holds its last value): a falling current read against
// an acceleration from a moment earlier finds a too large by that moment over the
// current's time constant, easily 10 %. Integrated, a is in effect the speed gained
// over the charge beyond the load, which a lag changes little; the lag is fitted too,
// to first order (it adds -a·lag·i), and an offset takes up what is left at the start.
// Between the sample at the step and the next nothing says when the current jumped:
// the trapezoid takes it as halfway, and a jump at either end of that interval moves a
// by half the interval over the current's time constant.
//
// Past a few rise times the speed stands still and the charge only gathers the
// current's noise, which makes a look small: the fit stops there.
//
// Samples whose current sits at the peak limit are left out: there the drive's current
// loop may be out of voltage, and the current it reports is what it asks, not what
// flows. The fit then takes the longest stretch off the limit, integrated from its own
// first sample; one that starts as the current leaves the limit cannot tell the lag
// from a (the decay is one exponential, its charge a straight function of the current)
// and reads a high by about the lag over the decay's time constant: fromStep says which
// it was. A step during which the current sat at the limit for most of the rise
// measured the limit, not the motor, and says so.
#include "tuning/StepMetrics.h"

#include <optional>

struct MotorIdentification {
    double accelerationPerAmpere = 0; // a, rpm/s per A
    double loadAmps = 0;              // i_load, A, with the sign of the motion
    double fit = 0;                   // share of the speed's variance the fit explains
    double speedLagMs = 0;            // how much later the speed is reported than the current
    bool fromStep = true;             // fitted from the step's first sample on, the lag with it
    int samplesUsed = 0;
    // Share of the rise (from the step to 90 % of it) the current spent at the limit.
    double saturatedShare = 0;
    bool saturated() const { return saturatedShare > 0.5; }
};

// A current within this much of the limit counts as at it: the reported current's
// resolution and noise.
constexpr double PeakCurrentMargin = 0.05; // A
// Fewer samples than this fit nothing worth a gain.
constexpr int MinIdentificationSamples = 8;
// The fit ends this many times the time to 90 % of the step after the step, or this
// long after its first sample, whichever is later.
constexpr double FitHorizonRises = 6;
constexpr double MinFitHorizonMs = 50;

// The fit over a step's samples (times in ms since the step, speed in rpm, current in
// A), the speed on one side of zero. Empty when too few samples are usable, when the
// current did not vary (a and i_load cannot be told apart) or when no positive a fits.
std::optional<MotorIdentification> identifyMotor(const StepResponse &response, double peakAmps);
