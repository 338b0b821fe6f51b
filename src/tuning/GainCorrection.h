#pragma once
// What a tuning does with a run it measured: whether the run met its target, whether
// it was safe to go on, and the gains of the next run, corrected from what was
// measured rather than from the model alone.
#include "tuning/PiDesign.h"
#include "tuning/StepMetrics.h"

// Met: the rise within ±20 % of the target and the overshoot at most the ceiling.
constexpr double RiseTolerance = 0.20;
bool targetMet(const StepFigures &figures, const ResponseTarget &target);

// The gains for the target given a run's gains and its figures. The run is read as
// the loop the rule assumes (PI on an integrator): its overshoot gives the damping it
// really had, its rise then the natural frequency, and the two say how much 2ζωn and
// ωn² each gain unit really bought on this drive (so a Vp or Vi unit other than the
// manual's, a wrong identification or an inertia that changed are all taken up). The
// next gains buy the target's shape at those rates. A run that never reached 90 %
// doubles the bandwidth at the same damping. Unbounded: see nextGains().
ExactGains correctedGains(const SpeedGains &ran, const StepFigures &measured, const ResponseTarget &target);
// A run reads as damped as this at most (0.24 % overshoot). Beyond the rule's own range:
// a run the drive's units made firmer than any the rule would ask is still read for
// what it was. Firmer still, the response is all but first order, its rise says what
// Vp bought and nothing says what Vi did.
constexpr double MaxInferredDamping = 10;
// The same, whole and within a quarter and four times of the run's gains.
SpeedGains nextGains(const SpeedGains &ran, const StepFigures &measured, const ResponseTarget &target);

// A run that shows the loop near instability ends the tuning: an overshoot above three
// times the ceiling (and above 30 % in any case), or a speed that crosses the setpoint
// more than four times in the hold.
constexpr double RunawayOvershootFactor = 3;
constexpr double RunawayOvershootFloorPercent = 30;
constexpr int MaxSetpointCrossings = 4;

// How often the speed passed through the new setpoint: from below the settling band
// around it to above, or back. The band keeps a settled speed's noise from counting.
int setpointCrossings(const StepResponse &response);

struct RunVerdict {
    enum class Kind { Safe, Overshoot, Ringing };
    Kind kind = Kind::Safe;
    double overshootPercent = 0;
    int crossings = 0;
    bool safe() const { return kind == Kind::Safe; }
};
RunVerdict runVerdict(const StepResponse &response, const StepFigures &figures, const ResponseTarget &target);
