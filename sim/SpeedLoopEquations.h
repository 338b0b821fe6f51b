#pragma once
// The simulated drive's speed loop as equations, for benches and tests that compare a
// measured frequency response with what the drive must give: the model's equations
// solved in the frequency domain, not the model run.
//
// Every loop period T the drive samples its setpoint r and the speed y it measured m
// periods ago, and holds the current command
//     u_k = Kp·e_k + Ki·T·Σ e_j,   e_k = r_k - ω_(k-m)
// until the next tick. The current follows u with the lag τ, the rotor integrates it:
//     τ di/dt = u - i,   dω/dt = a·i   (a = Kt/J; the load is a constant and drops out).
// Exactly, over one period with u held (E = e^(-T/τ)):
//     i_(k+1) = E·i_k + (1 - E)·u_k
//     ω_(k+1) = ω_k + a·τ(1 - E)·i_k + a·(T - τ(1 - E))·u_k
// so the rotor's pulse transfer function is
//     P(z) = a·[τ(1 - E)²/(z - E) + T - τ(1 - E)] / (z - 1),
// the controller's C(z) = Kp + Ki·T·z/(z - 1), and the sampled rotor speed follows the
// sampled setpoint by ω/r = C·P / (1 + z^-m·C·P). The drive reports y_k = ω_(k-m),
// held for a period; the fundamental of a held sequence is the sequence's times
// (1 - e^(-jωT))/(jωT). Its speed command is the setpoint itself, so what a tool that
// correlates the reported speed with the reported command sees is
//     H(jω) = z^-m·C·P/(1 + z^-m·C·P) · (1 - z^-1)/(jωT),   z = e^(jωT),
// exact for the linear loop (current below its limit, speed away from zero) and a
// setpoint that changes much slower than the loop samples it.
#include "DriveModel.h"

#include <complex>

class SpeedLoopEquations {
public:
    SpeedLoopEquations(const DriveDynamics &dynamics, quint16 vp, quint16 vi);

    // The reported actual speed against the reported speed command at hz.
    std::complex<double> closedLoop(double hz) const;
    // The loop's own gain: measured speed against error, z^-m·C·P (the hold of the
    // report not included). Its margins are the loop's.
    std::complex<double> openLoop(double hz) const;

private:
    double a_;   // rad/s² per A
    double kp_;  // A per rad/s
    double ki_;  // A per rad
    double lag_; // s
    int delayTicks_;
};
