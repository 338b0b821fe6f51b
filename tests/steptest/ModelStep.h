#pragma once
// The simulated drive's model stepped directly, without a line: its own response to
// a step of the internal setpoint, the figures the step test must come close to.
#include "DriveModel.h"
#include "params/Conversions.h"
#include "session/StepTest.h"
#include "tuning/StepMetrics.h"

// A drive at rest in the internal-setpoint mode, its speed loop with no history: no
// ramp, setpoint 0 for a second.
inline void atRest(DriveModel &m, quint16 vi)
{
    m.setWord(RegAccelTime, 0);
    m.setWord(RegDecelTime, 0);
    m.setWord(RegSpeedIntegral, vi);
    m.setWord(RegInputMode, StepTest::InternalSpeedMode);
    m.writeRegisters(RegInternalSpeed, {0, 0});
    m.advance(1.0);
}

// The model's own step response, sampled every inner step: a model like the bench's
// at rest in the internal-setpoint mode, its setpoint stepped to toRpm.
inline StepFigures modelFigures(quint16 vi, int toRpm, double holdMs)
{
    DriveModel m;
    atRest(m, vi);
    const qint32 count = RpmToCount(toRpm, 1000);
    m.writeRegisters(RegInternalSpeed, {quint16(count & 0xFFFF), quint16(quint32(count) >> 16)});
    StepResponse response;
    response.toRpm = toRpm;
    response.holdMs = holdMs;
    for (double t = 0; t <= holdMs; t += DriveModel::InnerStep * 1000) {
        const qint32 actual = qint32(quint32(m.word(RegSpeedActual)) | quint32(m.word(RegSpeedActual + 1)) << 16);
        response.samples.push_back({t, double(toRpm), double(CountToRpm(actual, 1000)), 0});
        m.advance(DriveModel::InnerStep);
    }
    return *stepFigures(response);
}

