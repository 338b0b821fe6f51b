/*
 * Judges a measured step run and derives the next run's gains from it. The correction turns
 * overshoot and rise into the damping and natural frequency the run had, scales the gains by
 * wanted over measured, and leaves the bounding to a separate step. The verdict tests overshoot
 * before crossings, so a run with both faults reads as Overshoot.
 */
#include "tuning/GainCorrection.h"

#include <algorithm>
#include <cmath>

bool targetMet(const StepFigures &figures, const ResponseTarget &target)
{
    return figures.riseMs && std::abs(*figures.riseMs - target.riseMs) <= RiseTolerance * target.riseMs
        && figures.overshootPercent <= target.overshootPercent;
}

ExactGains correctedGains(const SpeedGains &ran, const StepFigures &measured, const ResponseTarget &target)
{
    const LoopShape wanted = shapeForTarget(target);
    const double vp = std::max(ran.vp, MinGain);
    const double vi = std::max(ran.vi, MinGain);
    // With no rise to read, Vp doubles and Vi quadruples: ωn² follows Vi, so ωn doubles, and 2ζωn
    // follows Vp, so ζ stays.
    if (!measured.riseMs || !(*measured.riseMs > 0))
        return {2 * vp, 4 * vi};
    // The loop the run had, as the rule would see it.
    const double damping = dampingForOvershoot(measured.overshootPercent, MaxInferredDamping);
    const double natural = piNormalisedRise(damping) / (*measured.riseMs / 1000);
    // 2ζωn = gp·Vp and ωn² = gi·Vi: keep gp and gi, ask for the wanted ζ and ωn.
    ExactGains next;
    // At equal damping, a run at half the wanted ωn gets twice the Vp and four times the Vi.
    next.vp = vp * (wanted.damping * wanted.naturalFrequency) / (damping * natural);
    next.vi = vi * (wanted.naturalFrequency * wanted.naturalFrequency) / (natural * natural);
    return next;
}

SpeedGains nextGains(const SpeedGains &ran, const StepFigures &measured, const ResponseTarget &target)
{
    return boundedGains(correctedGains(ran, measured, target), ran);
}

int setpointCrossings(const StepResponse &response)
{
    const double step = response.toRpm - response.fromRpm;
    if (step == 0)
        return 0;
    int side = 0; // -1 below the band, +1 above, 0 not yet out of it
    int crossings = 0;
    for (const StepSample &sample : response.samples) {
        // 0 at the old speed and 1 at the new, in either direction: from 1000 to 500 rpm, 450 rpm
        // gives 1.1.
        const double progress = (sample.actual - response.fromRpm) / step;
        const int now = progress < 1 - SettlingBand ? -1 : progress > 1 + SettlingBand ? 1 : 0;
        if (now != 0 && side != 0 && now != side)
            ++crossings;
        // Samples inside the band leave side alone, so below, inside, above counts once and below,
        // inside, below not at all.
        if (now != 0)
            side = now;
    }
    return crossings;
}

RunVerdict runVerdict(const StepResponse &response, const StepFigures &figures, const ResponseTarget &target)
{
    RunVerdict verdict;
    verdict.overshootPercent = figures.overshootPercent;
    verdict.crossings = setpointCrossings(response);
    // A 5 % ceiling gives the floor of 30 %, a 20 % ceiling gives 60 %.
    const double runaway = std::max(RunawayOvershootFactor * target.overshootPercent, RunawayOvershootFloorPercent);
    if (figures.overshootPercent > runaway)
        verdict.kind = RunVerdict::Kind::Overshoot;
    else if (verdict.crossings > MaxSetpointCrossings)
        verdict.kind = RunVerdict::Kind::Ringing;
    return verdict;
}
