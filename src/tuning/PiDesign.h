#pragma once
// The speed loop's PI gains for a response asked in rise time and overshoot, on the
// plant a step identified: the motor as an integrator, dω/dt = a·(i - i_load). The rule,
// its units and a worked example are in docs/tuning.md.
//
// A PI on an integrator closes to
//     ω/r = (2ζωn·s + ωn²) / (s² + 2ζωn·s + ωn²),   2ζωn = a·Kp,  ωn² = a·Ki,
// whose step response in the time ωn·t depends on ζ alone. The zero at -ωn/(2ζ) makes
// it overshoot at every damping (13.5 % at ζ = 1, 4.8 % at ζ = 2), so ζ is chosen for
// the overshoot with the zero, from the closed form, and ωn for the rise time then.
#include <optional>

struct StepFigures;

// What the engineer asks of a step: its 10..90 % rise and the overshoot it may have.
struct ResponseTarget {
    double riseMs = 100;
    double overshootPercent = 5;
};

// Gains as the drive's registers hold them: Vp 1 is 1/160 A per 1000 rpm of error,
// Vi 1 is 1 A/s per 1000 rpm.
struct SpeedGains {
    int vp = 0;
    int vi = 0;
};
constexpr double AmperesPerRpmPerVp = 1.0 / 160000;        // Kp of Vp 1, A per rpm
constexpr double AmperesPerSecondPerRpmPerVi = 1.0 / 1000; // Ki of Vi 1, A/s per rpm
constexpr int MinGain = 1;
constexpr int MaxGain = 65535;

// The dampings the rule works within: 0.4 overshoots by 37 %, beyond any ceiling
// asked; 6 by 0.65 %, and a higher one buys little but an integral that takes ages to
// take up a load.
constexpr double MinDamping = 0.4;
constexpr double MaxDamping = 6.0;
// The rule aims at this share of the overshoot ceiling, so that a loop a little
// livelier than its model (the drive's delays) still keeps under it.
constexpr double OvershootAim = 0.75;

// The closed loop's step response at the time ωn·t (0 at the step, 1 at the setpoint).
double piStepResponse(double damping, double normalisedTime);
// Its peak above 1 in % of the step, and its 10..90 % rise in units of 1/ωn.
double piOvershootPercent(double damping);
double piNormalisedRise(double damping);
// The damping whose overshoot is this, within [MinDamping, highest].
double dampingForOvershoot(double percent, double highest = MaxDamping);

// ζ and ωn (rad/s) of a loop.
struct LoopShape {
    double damping = 0;
    double naturalFrequency = 0;
};
// The shape the rule aims at for a target: ζ for OvershootAim of its ceiling, ωn for
// its rise.
LoopShape shapeForTarget(const ResponseTarget &target);

// Gains for the target on a plant with this acceleration constant (rpm/s per A),
// unrounded: Vp = 2ζωn/a per AmperesPerRpmPerVp, Vi = ωn²/a per AmperesPerSecondPerRpmPerVi.
struct ExactGains {
    double vp = 0;
    double vi = 0;
};
ExactGains designGains(double accelerationPerAmpere, const ResponseTarget &target);

// Whole gains within 1..65535 and, when there was a previous run, within a quarter and
// four times of its gains (a previous gain of 0 counts as 1). Where a bound cuts, both
// gains give way together so that the loop keeps its damping and only its bandwidth
// changes (Vp·s, Vi·s²): a Vi that would round to 0 makes the loop faster than asked
// rather than livelier.
SpeedGains boundedGains(const ExactGains &gains, const std::optional<SpeedGains> &previous = std::nullopt);
