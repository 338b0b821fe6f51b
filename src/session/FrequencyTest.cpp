/*
 * Drives a frequency-response run as a chain of callbacks on borrowed drive registers, with the
 * phase saying which step is under way. Each sample is one loop: cycle() writes the setpoint,
 * poll() reads the speeds back, and pollArrived() stores the result and calls cycle() again until
 * the phase has what it needs. Settling measures the line's pace, which then decides which
 * frequencies can be swept. Once something may have been written, the normal end and an early stop
 * both go through restore() and putBack() to finish(); only when the drive can't be reached does
 * gaveUp() skip the writing back.
 */
#include "session/FrequencyTest.h"

#include "modes/InputModes.h"
#include "params/Conversions.h"
#include "params/Errors.h"
#include "params/Registers.h"
#include "session/DriveSession.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The registers a run changes: what the EEPROM mark names while they differ.
constexpr std::array<quint16, 6> ChangedRegisters = {RegInputMode, RegHeartbeat,     RegAccelTime,
                                                     RegDecelTime, RegInternalSpeed, RegInternalSpeed + 1};
// The first read: the gains up to the heartbeat, the remembered registers within.
constexpr quint16 RememberAddress = RegSpeedGain;
// Inclusive of both ends, hence the + 1: 0x8008..0x8024 is 29 registers, fetched in one read so
// that the remembered values belong together.
constexpr quint16 RememberCount = RegHeartbeat + 1 - RegSpeedGain;
// The header spells the poll range as plain numbers; this ties them to the register names that
// pollArrived() indexes by. The + 2 takes in both words of the actual speed.
static_assert(FrequencyTest::PollAddress == RegFeedbackCurrent && FrequencyTest::PollCount == RegSpeedActual + 2 - RegFeedbackCurrent,
              "the sample is feedback current .. actual speed");

// The journal's name of the run's writes, kept in the program's own language.
QString journalSource() { return QStringLiteral("频率响应"); }

// Only the low byte selects the mode, so 0x010B is looked up as 11. A code that is not in the
// table is shown by its number.
QString modeName(quint16 mode)
{
    for (const InputMode &m : InputModeTable)
        if (m.code == (mode & 0xFF))
            return QCoreApplication::translate("InputModes", m.name);
    return FrequencyTest::tr("输入模式 %1").arg(mode & 0xFF);
}

QString hzText(double hz) { return QString::number(hz, 'g', 3); }

} // namespace

int FrequencyRun::measured() const
{
    return int(std::count_if(measurements.begin(), measurements.end(), [](const FrequencyMeasurement &m) {
        return m.point.status == FrequencyPoint::Status::Measured;
    }));
}

// Keeps the order of the measurements, which finish() relies on when it copies the phases back by
// index.
std::vector<FrequencyPoint> FrequencyRun::points() const
{
    std::vector<FrequencyPoint> points;
    for (const FrequencyMeasurement &m : measurements)
        points.push_back(m.point);
    return points;
}

FrequencyTest::FrequencyTest(DriveSession &session, QObject *parent)
    : QObject(parent)
    , session_(session)
    , loan_(session, journalSource(),
            {[] { return tr("频率响应测试（输入模式、心跳时间、加减速时间、内部给定速度）"); },
             [this](const QString &why) { stopEarly(why); }, [this] { return brokenOff(); },
             [this] { gaveUp(tr("站号无效")); }})
{
    clock_.start();
    // Milliseconds with their fraction, since sample times feed the sine and the correlation.
    // setClock() can replace this source, so all timing here must go through nowMs().
    now_ = [this] { return double(clock_.nsecsElapsed()) / 1e6; };
    connect(&session_, &DriveSession::portStateChanged, this, [this](bool open) {
        if (!open)
            gaveUp(tr("串口已关闭"));
    });
}

// No result is stored and no signal is sent on this path, unlike finish().
FrequencyTest::~FrequencyTest()
{
    if (!isRunning())
        return;
    // Gone while the motor turns: the loan sends the setpoint 0 and the remembered
    // values as plain writes as it goes.
    loan_.drop();
    loan_.cancelPoll();
}

double FrequencyTest::wireLimit() const { return frequencyWireLimit(session_.link().port().baudRate()); }

// The checks run in order and the first that fails gives the text. start() calls this again
// itself, so a caller need not have asked before.
QString FrequencyTest::refusal(const FrequencyPlan &plan) const
{
    using namespace FrequencyRules;
    if (const QString refused = session_.driveRefusal(); !refused.isEmpty())
        return refused;
    if (session_.monitor().isRunning())
        return tr("请先停止监视：频率响应测试需要独占串口的后台通道");
    if (session_.givingBack())
        return tr("正在关闭，借用的参数正在写回");
    const ParameterImage &image = session_.image();
    const qint64 limit = std::abs(CountToRpm(image.count(RegSpeedLimit), image.speedScale()));
    if (plan.amplitudeRpm <= 0)
        return tr("幅值须大于 0 rpm");
    // Widened before abs() so that the lowest int can't overflow. A mean of 1000 or -1000 with an
    // amplitude of 50 needs a limit of at least 1050.
    if (std::abs(qint64(plan.meanRpm)) + plan.amplitudeRpm > limit)
        return tr("平均速度 ± 幅值须在 ±%1 rpm（最高转速）之内").arg(limit);
    if (plan.points < MinPoints || plan.points > MaxPoints)
        return tr("点数须在 %1..%2 之间").arg(MinPoints).arg(MaxPoints);
    // Written as negated comparisons so that a NaN, which fails every comparison, is refused too.
    if (!(plan.fromHz > 0) || !(plan.toHz > plan.fromHz))
        return tr("频率范围须从大于 0 的起始频率到更高的终止频率");
    if (plan.heartbeatMs < 0 || plan.heartbeatMs > MaxHeartbeatMs)
        return tr("心跳时间须在 0..%1 ms 之间").arg(MaxHeartbeatMs);
    return {};
}

// The values to be restored come from the drive's answer, so the text is only meaningful once
// remembered() has filled them in.
QString FrequencyTest::question() const
{
    const FrequencyPlan &plan = run_.plan;
    const quint16 k = session_.image().speedScale();
    // Each line is escaped before the joining, so the line breaks stay markup while the translated
    // text can't become any.
    const auto html = [](const QStringList &lines) {
        QStringList escaped;
        for (const QString &line : lines)
            escaped << line.toHtmlEscaped();
        return escaped.join(QStringLiteral("<br>"));
    };
    QString text = QStringLiteral("<p>")
        + html({tr("频率响应测试将向驱动器写入："), tr("输入模式 → 速度内部给定 (%1)").arg(InternalSpeedMode),
                tr("心跳时间 → %1 ms").arg(plan.heartbeatMs),
                tr("内部给定速度 → %1 rpm，稳定后加速时间 → 0，减速时间 → 0").arg(plan.meanRpm),
                tr("内部给定速度 → %1 ± %2 rpm 的正弦，%3 Hz 到 %4 Hz，%5 个频率点")
                    .arg(plan.meanRpm)
                    .arg(plan.amplitudeRpm)
                    .arg(hzText(plan.fromHz), hzText(plan.toHz))
                    .arg(plan.points)});
    if (plan.heartbeatMs == 0)
        text += QStringLiteral("<br><span style=\"color:#c00000\"><b>%1</b></span>")
                    .arg(tr("心跳为 0：通信中断时电机不会停止").toHtmlEscaped());
    const QString speed = QString::number(CountToRpm(setpointBefore_, k));
    const QString back = (modeBefore_ & 0xFF) == InternalSpeedMode
        ? tr("结束后恢复：%1 %2 rpm").arg(modeName(modeBefore_), speed)
        : tr("结束后恢复：%1 (%2)，内部给定速度 %3 rpm").arg(modeName(modeBefore_)).arg(modeBefore_ & 0xFF).arg(speed);
    text += QStringLiteral("</p><p>")
        + html({back, tr("心跳时间 %1 ms，加速时间 %2 s，减速时间 %3 s；不保存到 EEPROM。")
                          .arg(heartbeatBefore_)
                          .arg(HundredthsForm(accelBefore_), HundredthsForm(decelBefore_))})
        + QStringLiteral("</p><p>") + html({tr("电机将会转动。")}) + QStringLiteral("</p>");
    return text;
}

// True means only that the run has begun; how it went is told later by runFinished() or
// runCancelled(). The state of the last run is cleared before the first read is asked for, as its
// callbacks work on it.
bool FrequencyTest::start(const FrequencyPlan &plan)
{
    if (isRunning())
        return false;
    const QString refused = refusal(plan);
    if (!refused.isEmpty()) {
        session_.notify({Notice::Kind::Refused, refused, 0});
        return false;
    }
    run_ = FrequencyRun{};
    run_.plan = plan;
    run_.started = QDateTime::currentDateTime();
    run_.wireLimit = wireLimit();
    frequencies_ = planFrequencies(plan);
    index_ = 0;
    stopping_ = false;
    writeOut_ = false;
    putBackDue_ = false;
    missedInARow_ = 0;
    sweepSamples_ = 0;
    sweepSeconds_ = 0;
    skipped_ = 0;
    loan_.open(std::vector<quint16>(ChangedRegisters.begin(), ChangedRegisters.end()));
    beginPhase(Phase::Reading);
    loan_.read(RememberAddress, RememberCount, [this](const Reply &reply) { remembered(reply); });
    return true;
}

void FrequencyTest::abort(const QString &why) { stopEarly(why.isEmpty() ? tr("用户停止") : why); }

// With a speed scale of 1500 this is 4 · 1500 / 60 = 100 counts per rpm, so 1000.25 rpm is written
// as 100025.
double FrequencyTest::countsPerRpm() const { return 4.0 * session_.image().speedScale() / 60; }

// The sine is finer than whole rpm: its count is rounded, not its rpm.
qint32 FrequencyTest::countOf(double rpm) const { return qint32(std::lround(rpm * countsPerRpm())); }

// ---- The run ----

void FrequencyTest::remembered(const Reply &reply)
{
    // Nothing has been written yet, so stopEarly() goes straight to finish() without a restore.
    if (reply.registerCount() < RememberCount) {
        stopEarly(tr("驱动器的应答不完整"));
        return;
    }
    const auto at = [&](quint16 reg) { return reply.registerAt(reg - RememberAddress); };
    run_.vp = at(RegSpeedGain);
    run_.vi = at(RegSpeedIntegral);
    modeBefore_ = at(RegInputMode);
    heartbeatBefore_ = at(RegHeartbeat);
    accelBefore_ = at(RegAccelTime);
    decelBefore_ = at(RegDecelTime);
    // The low word comes first, and the halves are joined unsigned before the sign is read: 0xFC18
    // and 0xFFFF give -1000.
    setpointBefore_ = qint32(quint32(at(RegInternalSpeed)) | quint32(at(RegInternalSpeed + 1)) << 16);
    // The ramps first, so that the remembered setpoint is reached at the drive's own
    // rates; the mode last, as it was the first to change.
    loan_.setRemembered({{RegAccelTime, accelBefore_, false},
                         {RegDecelTime, decelBefore_, false},
                         {RegInternalSpeed, setpointBefore_, true},
                         {RegHeartbeat, heartbeatBefore_, false},
                         {RegInputMode, modeBefore_, false}});
    beginPhase(Phase::Confirming);
    if (!ask_) {
        prepare();
        return;
    }
    // The question is asked from the event loop, and ask_ may itself run a nested one. The run can
    // end meanwhile, so serial and phase are checked before and after, and an answer for a run
    // that is gone is dropped.
    const quint64 serial = loan_.serial();
    QTimer::singleShot(0, this, [this, serial] {
        if (serial != loan_.serial() || phase_ != Phase::Confirming)
            return;
        const bool go = ask_(question());
        if (serial == loan_.serial() && phase_ == Phase::Confirming)
            confirmed(go);
    });
}

void FrequencyTest::confirmed(bool go)
{
    if (go) {
        prepare();
        return;
    }
    // A refusal to go on bypasses finish(): no run is added to the history, and runCancelled() is
    // sent in place of runFinished().
    loan_.drop();
    phase_ = Phase::Idle;
    setStatus(tr("已取消，未写入任何值"));
    loan_.close();
    emit phaseChanged();
    emit runCancelled();
}

void FrequencyTest::prepare()
{
    // Marked before the first write goes out, not after its answer: a write that fails may still
    // have reached the drive, so from here on an early stop must restore.
    loan_.markWritten();
    beginPhase(Phase::Preparing);
    const int heartbeat = run_.plan.heartbeatMs;
    loan_.write(RegInputMode, InternalSpeedMode, [this, heartbeat] {
        // The cast loses nothing, as refusal() has held the heartbeat to 0..65535.
        loan_.write(RegHeartbeat, quint16(heartbeat), [this] {
            // The mean is reached at the drive's own ramps; while it settles the mean is
            // written as the sine will be, so the line's pace is the sweep's.
            beginPhase(Phase::Settling);
            settleStartMs_ = nowMs();
            // -1 stands for not yet, here and in settleFirstMs_, because 0 is a possible clock
            // time.
            steadySinceMs_ = -1;
            settleSamples_ = 0;
            settleFirstMs_ = -1;
            cycle();
        });
    });
}

void FrequencyTest::cycle()
{
    double rpm = run_.plan.meanRpm;
    // The sine is evaluated at the moment of writing, not on a fixed grid, so an uneven line
    // doesn't bend its frequency. At 1 Hz, 0.25 s in, a mean of 1000 and an amplitude of 50 give
    // 1050.
    if (phase_ == Phase::Sweeping)
        rpm = sineSetpoint(run_.plan, frequencies_[index_], (nowMs() - sineStartMs_) / 1000);
    writeOut_ = true;
    // The first write of the mean is the run's change of the setpoint in the journal;
    // the sine's writes after it are not, and the putting back is again.
    if (phase_ == Phase::Sweeping || settleSamples_ > 0)
        loan_.setRecorded(false);
    loan_.writeCount(countOf(rpm), [this] {
        writeOut_ = false;
        // A restore was asked for while this write was out; it takes over here, and the sampling
        // loop ends.
        if (putBackDue_) {
            putBack();
            return;
        }
        poll();
    });
}

void FrequencyTest::poll()
{
    // pollSentMs_ dates the sample; pollArrived() uses it rather than its own time, so the wait
    // for the reply isn't counted into the phase.
    loan_.poll(PollAddress, PollCount, [this] { pollSentMs_ = nowMs(); },
               [this](const Reply &reply) { pollArrived(reply); },
               [this](const LinkFailure &failure) { pollFailed(failure); });
}

void FrequencyTest::pollArrived(const Reply &reply)
{
    // Any reply clears the count, so only misses in a row end the run.
    missedInARow_ = 0;
    if (reply.registerCount() < PollCount) {
        stopEarly(tr("驱动器的应答不完整"));
        return;
    }
    // The speeds to a fraction of an rpm: a small response rounded to whole rpm would
    // carry the rounding as noise.
    const auto at = [&](quint16 reg) { return reply.registerAt(reg - PollAddress); };
    const auto rpm = [&](quint16 reg) {
        return double(qint32(quint32(at(reg)) | quint32(at(quint16(reg + 1))) << 16)) / countsPerRpm();
    };
    const double command = rpm(RegSpeedCommand);
    const double actual = rpm(RegSpeedActual);
    // Signed hundredths of an ampere: 0xFF9C is -1.00 A.
    const double current = qint16(at(RegFeedbackCurrent)) / 100.0;

    if (phase_ == Phase::Settling) {
        if (settleFirstMs_ < 0)
            settleFirstMs_ = pollSentMs_;
        ++settleSamples_;
        // With an amplitude of 50 the band is 10 rpm, so around a mean of 1000 the speed must stay
        // within 990..1010 for 200 ms; one sample outside starts the wait afresh.
        const double band = SteadyShare * run_.plan.amplitudeRpm;
        if (std::abs(actual - run_.plan.meanRpm) <= band) {
            if (steadySinceMs_ < 0)
                steadySinceMs_ = pollSentMs_;
            if (pollSentMs_ - steadySinceMs_ >= SteadyForMs) {
                settled();
                return;
            }
        } else {
            steadySinceMs_ = -1;
        }
        if (nowMs() - settleStartMs_ >= SteadyGiveUpMs) {
            stopEarly(tr("速度未能稳定"));
            return;
        }
        cycle();
        return;
    }
    // A reply that comes in during another phase must neither be stored nor start a new cycle.
    if (phase_ != Phase::Sweeping)
        return;
    const double hz = frequencies_[index_];
    const double seconds = (pollSentMs_ - sineStartMs_) / 1000;
    ++sweepSamples_;
    // The first periods are the loop settling into the new sine: left out.
    if (seconds >= FrequencyRules::SettlePeriods / hz) {
        // At 2 Hz the first 2 / 2 = 1 s is dropped, and then 4 periods, or 2 s, must lie between
        // the first and last sample kept. Times stay relative to the sine's start, which keeps the
        // phase.
        measuring_.samples.push_back({seconds, command, actual});
        measuring_.currents.push_back(current);
    }
    const auto &s = measuring_.samples;
    // The small tolerance keeps a rounding error in the times from costing another sample.
    if (!s.empty() && s.back().seconds - s.front().seconds >= measuredPeriods(hz) / hz - 1e-9) {
        // Counted from the sine's start, settling periods included, just as sweepSamples_ is, so
        // that their quotient is the line's pace.
        sweepSeconds_ += seconds;
        frequencyMeasured();
        return;
    }
    cycle();
}

void FrequencyTest::pollFailed(const LinkFailure &failure)
{
    // A refusal is an answer that trying again won't change, so it ends the run at once; other
    // failures are borne until the third in a row.
    if (failure.kind == LinkFailure::Kind::Refused) {
        stopEarly(tr("驱动器拒绝了读取：%1").arg(failure.text));
        return;
    }
    if (++missedInARow_ >= MissedPollLimit) {
        stopEarly(tr("驱动器无应答"));
        return;
    }
    // A sample lost: the correlation takes the stretch as missing.
    cycle();
}

void FrequencyTest::settled()
{
    const double span = (pollSentMs_ - settleFirstMs_) / 1000;
    // Samples less one, because n samples enclose n - 1 intervals: 21 over one second is 20 per
    // second. A single sample has no span and gives 0.
    settleRate_ = span > 0 ? (settleSamples_ - 1) / span : 0;
    // The sine is the loop's response, not the ramp's.
    loan_.write(RegAccelTime, 0, [this] {
        loan_.write(RegDecelTime, 0, [this] {
            index_ = 0;
            nextFrequency();
        });
    });
}

void FrequencyTest::nextFrequency()
{
    while (index_ < frequencies_.size()) {
        const double hz = frequencies_[index_];
        // The rate so far: the sweep's own once it has one, the settling's before.
        const double rate = sweepSeconds_ > 0 ? sweepSamples_ / sweepSeconds_ : settleRate_;
        // The limit follows the achieved rate, not the wire's: with a share of one fifth, 50
        // samples a second allow up to 10 Hz.
        if (hz <= MaxShareOfSampleRate * rate)
            break;
        // A skipped frequency still gets its entry, so the measurements stay in the plan's order
        // and a listener to pointFinished() finds it at the back.
        FrequencyMeasurement skipped;
        skipped.point.hz = hz;
        skipped.point.status = FrequencyPoint::Status::AboveSampleRate;
        skipped.point.sampleRate = rate;
        run_.measurements.push_back(skipped);
        ++skipped_;
        ++index_;
        emit pointFinished();
    }
    if (index_ == frequencies_.size()) {
        restore(false);
        return;
    }
    measuring_ = FrequencyMeasurement{};
    measuring_.point.hz = frequencies_[index_];
    beginPhase(Phase::Sweeping);
    // Taken after beginPhase(), whose listeners may take time, so that the sine starts close to
    // the mean and doesn't jump.
    sineStartMs_ = nowMs();
    cycle();
}

void FrequencyTest::frequencyMeasured()
{
    const double hz = frequencies_[index_];
    FrequencyMeasurement m = std::move(measuring_);
    m.point = correlateAt(m.samples, hz);
    // The correlation can still find the rate too low for this frequency from the samples' own
    // times; that counts as skipped as well.
    if (m.point.status == FrequencyPoint::Status::AboveSampleRate)
        ++skipped_;
    run_.measurements.push_back(std::move(m));
    ++index_;
    emit pointFinished();
    nextFrequency();
}

// ---- The ways out ----

QString FrequencyTest::brokenOff()
{
    // Whatever of the run's was on its way has ended.
    writeOut_ = false;
    // The follow-up is put off to the event loop so that the loan has its text back before its
    // state is changed. The serial keeps it from touching a later run.
    const quint64 serial = loan_.serial();
    // The values were already being put back, so there is no further restore to try.
    if (phase_ == Phase::Restoring && !putBackDue_) {
        QTimer::singleShot(0, this, [this, serial] {
            if (serial == loan_.serial())
                gaveUp(tr("通信中断"));
        });
        return leftToHeartbeat(tr("通信中断"));
    }
    if (putBackDue_) {
        // The sine's write the restore waited for broke off: the restore goes on.
        QTimer::singleShot(0, this, [this, serial] {
            // Checked again, since the restore may have gone ahead or been given up in the
            // meantime.
            if (serial == loan_.serial() && putBackDue_)
                putBack();
        });
        return tr("频率响应测试已中止：内部给定置 0，写回原值");
    }
    QTimer::singleShot(0, this, [this, serial] {
        if (serial == loan_.serial())
            stopEarly(tr("通信中断"));
    });
    return loan_.written() ? tr("频率响应测试已中止：内部给定置 0，写回原值") : tr("频率响应测试已中止");
}

void FrequencyTest::stopEarly(const QString &reason)
{
    // The first reason stands, and a restore under way is not started over.
    if (!isRunning() || stopping_ || phase_ == Phase::Restoring)
        return;
    stopping_ = true;
    run_.note = reason;
    if (!loan_.written()) {
        loan_.drop();
        loan_.cancelPoll();
        finish();
        return;
    }
    restore(true);
}

void FrequencyTest::restore(bool zeroFirst)
{
    // Cancelled first, so that no late reply starts another cycle() while the values are put back.
    loan_.cancelPoll();
    beginPhase(Phase::Restoring);
    zeroFirst_ = zeroFirst;
    putBackDue_ = true;
    // A write of the sine on its way is let finish first: its echo must not stand for
    // the setpoint 0's, nor the last remembered value go out unanswered at a close.
    if (!writeOut_)
        putBack();
}

void FrequencyTest::putBack()
{
    putBackDue_ = false;
    writeOut_ = false;
    loan_.putBack(zeroFirst_, [this] { finish(); });
}

// Unlike stopEarly(), this also ends a run that is restoring, and it writes nothing.
void FrequencyTest::gaveUp(const QString &why)
{
    if (!isRunning())
        return;
    putBackDue_ = false;
    loan_.drop();
    loan_.cancelPoll();
    stopping_ = true;
    run_.note = loan_.written() ? leftToHeartbeat(why) : why;
    finish();
}

QString FrequencyTest::leftToHeartbeat(const QString &why) const
{
    if (run_.plan.heartbeatMs <= 0)
        return tr("%1：原值未能写回，心跳时间为 0，驱动器不会自行停下").arg(why);
    return tr("%1：原值未能写回，驱动器收不到请求 %2 ms 后由心跳把内部给定置 0").arg(why).arg(run_.plan.heartbeatMs);
}

void FrequencyTest::finish()
{
    run_.aborted = stopping_;
    std::vector<FrequencyPoint> points = run_.points();
    // Phases are unwrapped along the whole sequence, so this waits until the run is over; the
    // results go back by index.
    unwrapPhases(points);
    for (std::size_t i = 0; i < points.size(); ++i)
        run_.measurements[i].point.phaseDeg = points[i].phaseDeg;
    run_.bandwidth = bandwidthOf(points);
    run_.sampleRate = sweepSeconds_ > 0 ? sweepSamples_ / sweepSeconds_ : settleRate_;
    // How many points it measured, and why the others were not.
    QStringList notes;
    if (!run_.note.isEmpty())
        notes << run_.note;
    notes << tr("测得 %1/%2 点").arg(run_.measured()).arg(frequencies_.size());
    if (skipped_ > 0)
        notes << tr("%1 点高于采样率 (%2 次/秒) 的五分之一，已跳过").arg(skipped_).arg(run_.sampleRate, 0, 'f', 0);
    run_.note = notes.join(tr("；"));
    runs_.push_back(run_);
    // The ninth run pushes out the oldest.
    if (runs_.size() > MaxRuns)
        runs_.pop_front();
    setStatus(run_.aborted ? tr("已中止：%1").arg(run_.note) : tr("测试完成，原值已写回：%1").arg(run_.note));
    // Idle and closed before the signals go out, so a listener sees isRunning() false and the
    // finished run at the back of runs().
    phase_ = Phase::Idle;
    loan_.close();
    emit phaseChanged();
    emit runFinished();
}

void FrequencyTest::beginPhase(Phase phase)
{
    phase_ = phase;
    switch (phase) {
    case Phase::Reading: setStatus(tr("读取驱动器的原值…")); break;
    case Phase::Confirming: setStatus(tr("等待确认…")); break;
    case Phase::Preparing: setStatus(tr("写入测试设置…")); break;
    case Phase::Settling: setStatus(tr("等待速度稳定在 %1 rpm…").arg(run_.plan.meanRpm)); break;
    case Phase::Sweeping:
        // Needs index_ to be within the plan, which nextFrequency() has checked before it begins
        // this phase.
        setStatus(tr("第 %1/%2 点 %3 Hz").arg(index_ + 1).arg(frequencies_.size()).arg(hzText(frequencies_[index_])));
        break;
    case Phase::Restoring: setStatus(tr("写回原值…")); break;
    case Phase::Idle: break;
    }
    emit phaseChanged();
}

void FrequencyTest::setStatus(const QString &text) { status_ = text; }
