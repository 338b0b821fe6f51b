/*
 * Turns gains and dynamics into the constants of a linear model once, in the constructor, and then
 * evaluates it one frequency at a time, closedLoop() building on the gain openLoop() returns.
 */
#include "SpeedLoopEquations.h"

#include <cmath>

namespace {

constexpr double TwoPi = 2 * 3.14159265358979323846;
using Complex = std::complex<double>;

} // namespace

// The delay is rounded to whole loop ticks, 1 ms at a 1 kHz loop giving 1, and a negative one
// counts as 0.
SpeedLoopEquations::SpeedLoopEquations(const DriveDynamics &dynamics, quint16 vp, quint16 vi)
    : a_(DriveModel::TorqueConstant / (DriveModel::RotorInertia * dynamics.inertiaFactor))
    , kp_(vp * DriveModel::AmperesPerVp * dynamics.vpUnitScale)
    , ki_(vi * DriveModel::AmperesPerVi * dynamics.viUnitScale)
    , lag_(dynamics.currentLag)
    , delayTicks_(int(std::max(0L, std::lround(dynamics.measurementDelay / DriveModel::LoopPeriod))))
{
}

std::complex<double> SpeedLoopEquations::openLoop(double hz) const
{
    const double period = DriveModel::LoopPeriod;
    // hz must not be 0: z would be 1 and the divisor z - 1 zero.
    const Complex z = std::polar(1.0, TwoPi * hz * period);
    // Without a lag the current is its command: E = 0 and τ(1 - E) = 0.
    const double decay = lag_ > 0 ? std::exp(-period / lag_) : 0.0;
    // With a lag of 0 the rotor term below shrinks to a·T/(z - 1).
    const double charge = lag_ > 0 ? lag_ * (1 - decay) : 0.0; // τ(1 - E)
    const Complex rotor = a_ * (charge * (1 - decay) / (z - decay) + (period - charge)) / (z - 1.0);
    const Complex controller = kp_ + ki_ * period * z / (z - 1.0);
    return std::pow(z, -delayTicks_) * controller * rotor;
}

std::complex<double> SpeedLoopEquations::closedLoop(double hz) const
{
    const double period = DriveModel::LoopPeriod;
    const double w = TwoPi * hz;
    const Complex z = std::polar(1.0, w * period);
    const Complex loop = openLoop(hz);
    const Complex hold = (1.0 - 1.0 / z) / Complex(0, w * period);
    return loop / (1.0 + loop) * hold;
}
