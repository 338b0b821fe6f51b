/*
 * Runs the tuning as a state machine driven by the step test's signals. start() launches an
 * identifying run; when it finishes, runFinished() hands it to identify(), which either repeats it
 * with half the step or computes gains, and next() queues a proving run whose result prove()
 * judges, until end() records the outcome. The step test is shared with other users, so ours_
 * marks the runs that belong to the tuning, and its borrowed settings are given back after each
 * run. apply() is a separate sequence of queued writes and a read that finishes in applyStep().
 */
#include "session/SpeedTuning.h"

#include "params/Registers.h"
#include "session/DriveSession.h"

#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The journal's name of the result's writes, kept in the program's own language.
QString journalSource() { return QStringLiteral("自动整定"); }

QString ms(double value) { return QString::number(value, 'f', 1); }

} // namespace

// Both of the loan's handlers clear applying_, which applyStep() takes as failure. The first puts
// applyStep() off to the event loop, so that it has returned its text before applyStep() drops the
// loan.
SpeedTuning::SpeedTuning(DriveSession &session, StepTest &test, QObject *parent)
    : QObject(parent)
    , session_(session)
    , test_(test)
    , applier_(session, journalSource(),
               {{}, {},
                [this] {
                    QTimer::singleShot(0, this, [this] { applyStep(); });
                    applying_ = {};
                    return tr("自动整定结果未能写入");
                },
                [this] {
                    applying_ = {};
                    applyStep();
                }})
{
    connect(&test_, &StepTest::sampleArrived, this, &SpeedTuning::sample);
    connect(&test_, &StepTest::runFinished, this, &SpeedTuning::runFinished);
    connect(&test_, &StepTest::runCancelled, this, [this] {
        if (ours_) {
            releaseTest();
            end(Outcome::Cancelled, tr("已取消，未写入任何值"));
        }
    });
}

// Ten target rise times, but at least a second, then held within the step test's limits: a target
// of 50 ms asks for 1000 ms, one of 300 ms for 3000 ms.
int SpeedTuning::holdFor(const ResponseTarget &target)
{
    return std::clamp(int(std::lround(std::max(1000.0, 10 * target.riseMs))), StepTest::MinHoldMs, StepTest::MaxHoldMs);
}

// Checks the tuning's own limits first, then lets the step test judge the first step as it would
// run. A negative step passes the check here; only 0 is refused.
QString SpeedTuning::refusal(const TuningPlan &plan) const
{
    if (isRunning() || state_ == State::Applying || test_.isRunning())
        return tr("正在运行");
    if (plan.stepRpm == 0)
        return tr("阶跃不能为 0");
    if (plan.target.riseMs < MinRiseMs || plan.target.riseMs > MaxRiseMs)
        return tr("目标上升时间须在 %1..%2 ms 之间").arg(MinRiseMs).arg(MaxRiseMs);
    if (plan.target.overshootPercent < 0 || plan.target.overshootPercent > MaxOvershootPercent)
        return tr("超调上限须在 0..%1 % 之间").arg(MaxOvershootPercent);
    if (plan.maxRuns < MinRuns || plan.maxRuns > MaxRuns)
        return tr("最多运行次数须在 %1..%2 之间").arg(MinRuns).arg(MaxRuns);
    return test_.refusal(StepPlan{plan.speedRpm, plan.speedRpm + plan.stepRpm, holdFor(plan.target), plan.heartbeatMs});
}

// Everything left from the last tuning is reset before the first run. runStep() can end the tuning
// before it returns, so the result is read from the state and not assumed to be true.
bool SpeedTuning::start(const TuningPlan &plan)
{
    const QString refused = refusal(plan);
    if (!refused.isEmpty()) {
        session_.report({Notice::Kind::Refused, refused, 0});
        return false;
    }
    plan_ = plan;
    runs_.clear();
    identified_.reset();
    gainsBefore_ = {};
    stepRpm_ = plan.stepRpm;
    halvings_ = 0;
    asked_ = false;
    outcome_ = Outcome::None;
    state_ = State::Identifying;
    setStatus(tr("辨识中"));
    emit stateChanged();
    runStep(stepRpm_, std::nullopt);
    return isRunning();
}

void SpeedTuning::abort(const QString &why)
{
    if (!isRunning())
        return;
    const QString reason = why.isEmpty() ? tr("用户停止") : why;
    // With a run under way, the step test has to stop first and put the drive's values back.
    // Between runs there is nothing to stop, and the tuning ends right here.
    if (ours_ && test_.isRunning()) {
        test_.abort(reason); // its runFinished ends the tuning
        return;
    }
    end(Outcome::Stopped, tr("已中止：%1").arg(reason));
}

QString SpeedTuning::tuningQuestion(const QString &stepQuestion) const
{
    const QStringList lines = {
        tr("自动整定：先以驱动器现在的增益做一次阶跃以辨识电机，再按计算出的速度增益 Vp 和积分增益 Vi "
           "做阶跃验证，最多运行 %1 次。")
            .arg(plan_.maxRuns),
        tr("Vp、Vi 将被改写为整定计算的值（整数 1..65535，每次不超过上一次的 4 倍，不低于 1/4）；"
           "每次运行结束都写回驱动器原来的增益，不按“应用整定结果”就保持原值。"),
        tr("超调超过上限的三倍（至少 30 %）或速度在保持时间内穿越给定超过 4 次时立即停止。")};
    // Only the tuning's own lines are escaped; stepQuestion is appended as it stands.
    QStringList escaped;
    for (const QString &line : lines)
        escaped << line.toHtmlEscaped();
    return QStringLiteral("<p>") + escaped.join(QStringLiteral("<br>")) + QStringLiteral("</p>") + stepQuestion;
}

// Without gains the run uses those the drive has; with them, they must already fit 16 bits, as the
// casts don't check. The plan is tested again for each run, because the step may have been halved
// and the session may have changed since start().
void SpeedTuning::runStep(int stepRpm, const std::optional<SpeedGains> &gains)
{
    const StepPlan plan{plan_.speedRpm, plan_.speedRpm + stepRpm, holdFor(plan_.target), plan_.heartbeatMs};
    std::optional<std::pair<quint16, quint16>> runGains;
    if (gains)
        runGains = std::make_pair(quint16(gains->vp), quint16(gains->vi));
    const QString refused = test_.refusal(plan);
    if (!refused.isEmpty()) {
        end(Outcome::Stopped, tr("已中止：%1").arg(refused));
        return;
    }
    // The step test asks once, for the whole tuning, with what the tuning adds; the
    // runs after the first are already agreed to. Its own question is back once the
    // run has ended.
    ownConfirmation_ = test_.confirmation();
    test_.setConfirmation([this](const QString &question) {
        if (asked_)
            return true;
        asked_ = true;
        if (ask_)
            return ask_(tuningQuestion(question));
        return ownConfirmation_ ? ownConfirmation_(tuningQuestion(question)) : true;
    });
    // A proof's small integral gain takes up the load at the working point slowly.
    test_.setSteadyGiveUpMs(std::max(StepTest::SteadyGiveUpMs, int(SteadyRises * plan_.target.riseMs)));
    unsafe_.clear();
    // Set before start(), so that signals sent from within it are already taken as the tuning's.
    ours_ = true;
    if (!test_.start(plan, runGains)) {
        releaseTest();
        end(Outcome::Stopped, tr("已中止：阶跃测试未能开始"));
    }
}

// Undoes what runStep() borrowed. It must run before end() or another runStep(): a listener to
// finished() may use the step test at once, and runStep() would otherwise save the tuning's own
// question as the step test's.
void SpeedTuning::releaseTest()
{
    ours_ = false;
    test_.setSteadyGiveUpMs(StepTest::SteadyGiveUpMs);
    test_.setConfirmation(ownConfirmation_);
    ownConfirmation_ = nullptr;
}

void SpeedTuning::sample(bool back, const StepSample &)
{
    // Gains of the tuning's that bring the loop near instability end it at once, during
    // the step that shows it. The identifying step runs with the gains the drive runs
    // with anyway: a lively loop there is what the tuning is for.
    if (!ours_ || back || state_ != State::Proving || !unsafe_.isEmpty() || !test_.current())
        return;
    const StepResponse &up = test_.current()->up;
    const auto figures = stepFigures(up);
    if (!figures)
        return;
    const RunVerdict verdict = runVerdict(up, *figures, plan_.target);
    if (verdict.safe())
        return;
    // The reason is stored before the abort because runFinished() reads it to tell an unsafe run
    // from one stopped otherwise. Once set, it also keeps later samples from aborting again. By
    // the limits the question names, a ceiling of 5 % stops at 30 % and one of 15 % at 45 %.
    if (verdict.kind == RunVerdict::Kind::Overshoot)
        unsafe_ = tr("超调 %1 % 超过 %2 %")
                      .arg(QString::number(verdict.overshootPercent, 'f', 1))
                      .arg(std::max(RunawayOvershootFactor * plan_.target.overshootPercent, RunawayOvershootFloorPercent));
    else
        unsafe_ = tr("速度穿越给定 %1 次").arg(verdict.crossings);
    test_.abort(unsafe_);
}

// Sorts a finished run: an aborted one ends the tuning, a complete one is recorded and passed on
// by state. The state has to be read before next() changes it, since it alone tells an identifying
// run from a proof.
void SpeedTuning::runFinished()
{
    if (!ours_)
        return;
    releaseTest();
    const StepRun &run = test_.runs().back();
    if (run.aborted) {
        QString text = unsafe_.isEmpty() ? tr("已中止：%1").arg(run.note)
                                         : tr("已停止：%1，内部给定已置 0，增益已写回").arg(unsafe_);
        // Replaces either text above: when the gains weren't put back, the user must learn which
        // ones the drive still holds.
        if (!run.restored)
            text = tr("已中止：%1；驱动器保持最后写入的增益 Vp=%2 Vi=%3").arg(run.note).arg(run.vp).arg(run.vi);
        // Of the aborted runs, only those stopped for instability are recorded, with figures
        // computed from the samples taken so far.
        if (!unsafe_.isEmpty()) {
            TuningRun tuningRun;
            tuningRun.identification = state_ == State::Identifying;
            tuningRun.stepRpm = run.plan.toRpm - run.plan.fromRpm;
            tuningRun.gains = {run.vp, run.vi};
            tuningRun.figures = stepFigures(run.up);
            runs_.push_back(tuningRun);
        }
        // Instability takes precedence over a silent drive, and that over the general outcome.
        end(!unsafe_.isEmpty() ? Outcome::Unsafe : run.driveSilent ? Outcome::Silent : Outcome::Stopped, text);
        return;
    }
    TuningRun tuningRun;
    tuningRun.identification = state_ == State::Identifying;
    tuningRun.stepRpm = run.plan.toRpm - run.plan.fromRpm;
    tuningRun.gains = {run.vp, run.vi};
    tuningRun.figures = run.upFigures;
    tuningRun.met = !tuningRun.identification && run.upFigures && targetMet(*run.upFigures, plan_.target);
    runs_.push_back(tuningRun);
    if (tuningRun.identification)
        identify(run);
    else
        prove(run);
}

// The identifying run used the drive's own gains, so its Vp and Vi are the values to remember and
// the base that bounds the first proposal.
void SpeedTuning::identify(const StepRun &run)
{
    gainsBefore_ = {run.vp, run.vi};
    // The register counts hundredths of an ampere: 1250 is 12.5 A.
    const double peakAmps = session_.image().word(RegPeakCurrent) / 100.0;
    const auto id = identifyMotor(run.up, peakAmps);
    // A step that reached the peak current is halved and repeated: 200 rpm becomes 100, then 50,
    // and a third saturated run gives up. Repeats count against maxRuns, and the proofs keep the
    // reduced step.
    if (id && id->saturated()) {
        if (halvings_ == MaxHalvings || int(runs_.size()) >= plan_.maxRuns) {
            end(Outcome::NotIdentified, tr("阶跃过大：电流已达峰值，请减小阶跃"));
            return;
        }
        ++halvings_;
        stepRpm_ /= 2;
        setStatus(tr("辨识中（电流已达峰值，阶跃减半为 %1 rpm）").arg(stepRpm_));
        emit stateChanged();
        // Queued, because this is still inside the step test's runFinished signal. The tuning may
        // be aborted before the timer fires, hence the check.
        QTimer::singleShot(0, this, [this] {
            if (isRunning())
                runStep(stepRpm_, std::nullopt);
        });
        return;
    }
    if (!id) {
        end(Outcome::NotIdentified, tr("无法辨识：阶跃中速度与电流的变化不足"));
        return;
    }
    identified_ = id;
    next(boundedGains(designGains(id->accelerationPerAmpere, plan_.target), gainsBefore_));
}

// The order matters: a met target ends the tuning first, and the figures must exist before the
// verdict and the correction use them. The correction starts from the gains this run used, not
// from the first design.
void SpeedTuning::prove(const StepRun &run)
{
    const TuningRun &last = runs_.back();
    if (last.met) {
        end(Outcome::Met, tr("达到目标：%1").arg(runFigures(last)));
        return;
    }
    if (!run.upFigures) {
        end(Outcome::Stopped, tr("已中止：阶跃的响应无法计算"));
        return;
    }
    // The whole hold seen: a loop that rang late ends the tuning as well.
    const RunVerdict verdict = runVerdict(run.up, *run.upFigures, plan_.target);
    if (!verdict.safe()) {
        unsafe_ = verdict.kind == RunVerdict::Kind::Overshoot
            ? tr("超调 %1 % 超过 %2 %")
                  .arg(QString::number(verdict.overshootPercent, 'f', 1))
                  .arg(std::max(RunawayOvershootFactor * plan_.target.overshootPercent, RunawayOvershootFloorPercent))
            : tr("速度穿越给定 %1 次").arg(verdict.crossings);
        end(Outcome::Unsafe, tr("已停止：%1，增益已写回").arg(unsafe_));
        return;
    }
    if (int(runs_.size()) >= plan_.maxRuns) {
        end(Outcome::NotMet, tr("%1 次运行内未达到目标").arg(plan_.maxRuns));
        return;
    }
    next(nextGains(last.gains, *run.upFigures, plan_.target));
}

// The limit is checked here too, since identification can use it up: with maxRuns 2, one saturated
// run and its repeat leave no run for a proof, and the tuning ends as not met.
void SpeedTuning::next(const SpeedGains &gains)
{
    if (int(runs_.size()) >= plan_.maxRuns) {
        end(Outcome::NotMet, tr("%1 次运行内未达到目标").arg(plan_.maxRuns));
        return;
    }
    state_ = State::Proving;
    // Counts the proofs done plus the one to come: two identifying runs and one proof make this
    // the second proof.
    int proofs = 1;
    for (const TuningRun &run : runs_)
        proofs += run.identification ? 0 : 1;
    setStatus(tr("验证第 %1 次").arg(proofs));
    emit stateChanged();
    // Once the step test is done with the run that ended.
    QTimer::singleShot(0, this, [this, gains] {
        if (isRunning())
            runStep(stepRpm_, gains);
    });
}

// State, outcome and status are set before the signals, because a listener may read them or call
// apply() or start() from its slot.
void SpeedTuning::end(Outcome outcome, const QString &status)
{
    state_ = State::Idle;
    outcome_ = outcome;
    setStatus(status);
    emit stateChanged();
    emit finished();
}

void SpeedTuning::setStatus(const QString &text) { status_ = text; }

QString SpeedTuning::identifiedText() const
{
    if (!identified_)
        return {};
    return tr("加速度常数 %1 rpm/s/A，负载电流 %2 A")
        .arg(QString::number(identified_->accelerationPerAmpere, 'f', 1))
        .arg(QString::number(identified_->loadAmps, 'f', 2));
}

// The pointer goes into runs_ and is valid until that changes; start() clears it.
const TuningRun *SpeedTuning::result() const
{
    // The run that met the target; else the proof closest to it: its rise's distance
    // beyond the tolerance and its overshoot beyond the ceiling, each in its own scale.
    const TuningRun *best = nullptr;
    double bestMiss = std::numeric_limits<double>::infinity();
    for (const TuningRun &run : runs_) {
        if (run.identification || !run.figures)
            continue;
        if (run.met)
            return &run;
        // A run without a rise time can't be ranked. Skipping it also lets resultText() use the
        // rise time of an unmet result unchecked.
        if (!run.figures->riseMs)
            continue;
        // Example for a target of 100 ms and 5 % with a tolerance of 0.2: 130 ms and 8 % miss by
        // 0.1 + 0.6 = 0.7, 150 ms and 4 % by 0.3 + 0, so the second is closer. On a tie the
        // earlier run stays.
        const double rise = std::abs(*run.figures->riseMs / plan_.target.riseMs - 1) - RiseTolerance;
        // The divisor is at least 1, so a ceiling of 0 % doesn't divide by zero.
        const double over = (run.figures->overshootPercent - plan_.target.overshootPercent)
            / std::max(plan_.target.overshootPercent, 1.0);
        const double miss = std::max(rise, 0.0) + std::max(over, 0.0);
        if (miss < bestMiss) {
            bestMiss = miss;
            best = &run;
        }
    }
    return best;
}

// The run must have figures; both callers pass only such runs.
QString SpeedTuning::runFigures(const TuningRun &run) const
{
    const StepFigures &f = *run.figures;
    return tr("Vp=%1 Vi=%2：上升 %3 ms，超调 %4 %，调节 %5")
        .arg(run.gains.vp)
        .arg(run.gains.vi)
        .arg(f.riseMs ? ms(*f.riseMs) : tr("—"))
        .arg(QString::number(f.overshootPercent, 'f', 1))
        .arg(f.settlingMs ? tr("%1 ms").arg(ms(*f.settlingMs)) : tr("未稳定"));
}

QString SpeedTuning::resultText() const
{
    const TuningRun *run = result();
    if (!run)
        return {};
    if (run->met)
        return tr("建议增益 %1").arg(runFigures(*run));
    const StepFigures &f = *run->figures;
    QStringList why;
    if (std::abs(*f.riseMs - plan_.target.riseMs) > RiseTolerance * plan_.target.riseMs)
        why << tr("上升时间不在 %1 ms ±20 % 之内").arg(plan_.target.riseMs);
    if (f.overshootPercent > plan_.target.overshootPercent)
        why << tr("超调超过 %1 %").arg(plan_.target.overshootPercent);
    return tr("未达到目标，最接近的一次 %1（%2）").arg(runFigures(*run), why.join(tr("，")));
}

// Returns false without calling done when nothing can be applied. Otherwise the outcome comes
// later, through applied() and done.
bool SpeedTuning::apply(std::function<void(bool ok)> done)
{
    const TuningRun *run = result();
    if (isRunning() || state_ == State::Applying || test_.isRunning() || !run)
        return false;
    applying_ = run->gains;
    applyDone_ = std::move(done);
    state_ = State::Applying;
    setStatus(tr("写入整定结果…"));
    emit stateChanged();
    applier_.drop();
    // Two entries, as typing them into Vp and Vi would make, then the drive read back.
    const SpeedGains gains = applying_;
    // Each request is made only when the one before has succeeded. The gains are captured by
    // value, since the loan's handlers may clear applying_ meanwhile.
    applier_.write(RegSpeedGain, quint16(gains.vp), [this, gains] {
        applier_.write(RegSpeedIntegral, quint16(gains.vi), [this, gains] {
            applier_.read(RegSpeedGain, 2, [this, gains](const Reply &reply) {
                // The count is checked first, so a short reply counts as a mismatch and its
                // missing registers aren't read. The comparison relies on Vi's register directly
                // following Vp's.
                const bool same = reply.registerCount() >= 2 && reply.registerAt(0) == gains.vp
                    && reply.registerAt(1) == gains.vi;
                if (!same)
                    applying_ = {};
                applyStep();
            });
        });
    });
    return true;
}

void SpeedTuning::applyStep()
{
    // The end of apply(): applying_ holds the gains when the drive read back as written,
    // nothing when a write or the read failed.
    if (state_ != State::Applying)
        return;
    applier_.drop();
    // Zero can serve as the mark of failure because the tuning's gains start at 1.
    const bool ok = applying_.vp != 0;
    state_ = State::Idle;
    setStatus(ok ? tr("已应用 Vp=%1 Vi=%2（未保存到 EEPROM）").arg(applying_.vp).arg(applying_.vi)
                 : tr("整定结果未能写入或读回不符"));
    // The callback is moved out before the signals, since a listener may call apply() again and
    // store a new one.
    auto done = std::move(applyDone_);
    applyDone_ = nullptr;
    emit stateChanged();
    emit applied(ok);
    if (done)
        done(ok);
}
