#pragma once
// The speed loop the tuning rule assumes, integrated finely in the drive's own units,
// independent of the rule's closed form: a motor dω/dt = a·i (rpm/s, the load balanced
// by the integral before the step), a PI i = Kp·e + Ki·∫e with Kp = Vp·unit/160000 A per
// rpm and Ki = Vi·unit/1000 A/s per rpm, no delay and no limit.
#include "tuning/StepMetrics.h"

struct IdealLoop {
    double accelerationPerAmpere = 1000; // a, rpm/s per A
    double vpUnit = 1;                   // what Vp 1 is worth, in documented units
    double viUnit = 1;

    // The step from fromRpm to toRpm under these gains, sampled every sampleMs for holdMs.
    StepResponse step(double vp, double vi, double fromRpm, double toRpm, double holdMs, double sampleMs = 0.1) const
    {
        const double kp = vp * vpUnit / 160000;
        const double ki = vi * viUnit / 1000;
        const double a = accelerationPerAmpere;
        // RK4 on (ω, I): ω' = a·(Kp·e + I), I' = Ki·e, e = r - ω.
        const auto derivative = [&](double w, double integral, double &dw, double &di) {
            const double e = toRpm - w;
            dw = a * (kp * e + integral);
            di = ki * e;
        };
        StepResponse response;
        response.fromRpm = fromRpm;
        response.toRpm = toRpm;
        response.holdMs = holdMs;
        constexpr int Substeps = 50;
        const double h = sampleMs / 1000 / Substeps;
        double w = fromRpm, integral = 0;
        for (double t = 0; t <= holdMs + 1e-9; t += sampleMs) {
            response.samples.push_back({t, toRpm, w, kp * (toRpm - w) + integral});
            for (int s = 0; s < Substeps; ++s) {
                double k1w, k1i, k2w, k2i, k3w, k3i, k4w, k4i;
                derivative(w, integral, k1w, k1i);
                derivative(w + h / 2 * k1w, integral + h / 2 * k1i, k2w, k2i);
                derivative(w + h / 2 * k2w, integral + h / 2 * k2i, k3w, k3i);
                derivative(w + h * k3w, integral + h * k3i, k4w, k4i);
                w += h / 6 * (k1w + 2 * k2w + 2 * k3w + k4w);
                integral += h / 6 * (k1i + 2 * k2i + 2 * k3i + k4i);
            }
        }
        return response;
    }
};
