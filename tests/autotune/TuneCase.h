#pragma once
// One automatic tuning of the simulated drive's model on a fake port, answered frame by
// frame on the drive's own clock (tests/steptest/ModelLine.h): the whole tuning in a
// moment, the same on every machine. The drive starts at rest in the analog mode, with
// the gains given.
#include "ModelLine.h"
#include "SessionFixture.h"
#include "session/SpeedTuning.h"

struct TuneCase {
    DriveDynamics dynamics;
    SpeedGains start{800, 40};
    TuningPlan plan;
};

struct TuneOutcome {
    SpeedTuning::Outcome outcome = SpeedTuning::Outcome::None;
    QString status;
    std::vector<TuningRun> runs;
    std::optional<MotorIdentification> identified;
    std::optional<TuningRun> result;
    QStringList frames; // every request of the tuning, polls collapsed
};

inline TuneOutcome runTuneCase(const TuneCase &c, const std::function<void(ModelLine &)> &prepare = {})
{
    SessionFixture f;
    ModelLine line{*f.port, c.dynamics};
    line.model.setWord(RegInputMode, 12);
    line.model.setAnalogInput(0);
    line.model.setWord(RegSpeedGain, quint16(c.start.vp));
    line.model.setWord(RegSpeedIntegral, quint16(c.start.vi));
    if (prepare)
        prepare(line);
    f->readAll();
    line.run();
    StepTest test(*f.session);
    test.setClock([&line] { return line.nowMs; });
    SpeedTuning tuning(*f.session, test);
    const int mark = int(f.port->written.size());
    TuneOutcome out;
    if (tuning.start(c.plan))
        line.run([&] { return !tuning.isRunning(); });
    line.run();
    out.outcome = tuning.outcome();
    out.status = tuning.status();
    out.runs = tuning.runs();
    out.identified = tuning.identified();
    if (const TuningRun *r = tuning.result())
        out.result = *r;
    out.frames = line.frames(mark);
    return out;
}
