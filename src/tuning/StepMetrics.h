#pragma once
// The figures of one step of the speed loop, from its sampled response alone: rise
// time, overshoot, settling time, steady-state error, peak current and the sampling
// rate. Pure functions; the run that produced the samples is none of their business.
//
// Times are in milliseconds since the step. A crossing is placed by linear
// interpolation between the two samples around it, so its error is below one sample
// period; the figures carry that period as their resolution.
#include <optional>
#include <vector>

struct StepSample {
    double ms = 0;       // since the step
    double setpoint = 0; // rpm, as the drive reports its speed command
    double actual = 0;   // rpm
    double current = 0;  // A
};

// A step from one speed to another, held holdMs.
struct StepResponse {
    double fromRpm = 0;
    double toRpm = 0;
    double holdMs = 0;
    std::vector<StepSample> samples; // ascending times
};

struct StepFigures {
    // Rise time 10 % .. 90 % of the step; empty when the speed never reaches 90 %.
    std::optional<double> riseMs;
    // How far the speed passed the new setpoint, in % of the step; 0 without overshoot.
    double overshootPercent = 0;
    // The time from which the speed stays within ±2 % of the step around the new
    // setpoint; empty when it is still outside at the end of the hold ("未稳定").
    std::optional<double> settlingMs;
    // New setpoint minus the mean speed over the last 20 % of the hold, rpm; empty
    // with fewer than SteadyStateMinSamples samples there, too few for a mean.
    std::optional<double> steadyStateErrorRpm;
    // The largest current magnitude among the samples of the hold, A: the true peak
    // may fall between two samples.
    double peakCurrentA = 0;
    double samplesPerSecond = 0;
    // The mean sample period: the uncertainty of every time above, ms.
    double resolutionMs = 0;
};

constexpr double RiseLow = 0.10;
constexpr double RiseHigh = 0.90;
constexpr double SettlingBand = 0.02;
constexpr double SteadyStateShare = 0.20;
constexpr int SteadyStateMinSamples = 5;

// The figures of a response; empty with fewer than two samples or a step of 0 rpm.
std::optional<StepFigures> stepFigures(const StepResponse &response);
