#include "session/StepTest.h"

#include "modes/InputModes.h"
#include "monitor/MonitorPlan.h"
#include "params/Conversions.h"
#include "params/Errors.h"
#include "session/DriveSession.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The registers a run changes: what the EEPROM mark names while they differ.
constexpr std::array<quint16, 6> ChangedRegisters = {RegInputMode,    RegHeartbeat,     RegAccelTime,
                                                     RegDecelTime,    RegInternalSpeed, RegInternalSpeed + 1};

// The journal's name of the test's writes, kept in the program's own language.
QString journalSource() { return QStringLiteral("阶跃测试"); }

// An input mode as the selector names it: "速度内部给定".
QString modeName(quint16 mode)
{
    for (const InputMode &m : InputModeTable)
        if (m.code == (mode & 0xFF))
            return QCoreApplication::translate("InputModes", m.name);
    return StepTest::tr("输入模式 %1").arg(mode & 0xFF);
}

} // namespace

StepTest::StepTest(DriveSession &session, QObject *parent)
    : QObject(parent)
    , session_(session)
    , loan_(session, journalSource(),
            {[this] { return borrowedText(); }, [this](const QString &why) { stopEarly(why); },
             [this] { return brokenOff(); }, [this] { gaveUp(tr("站号无效")); }})
{
    steady_.start();
    now_ = [this] { return double(steady_.nsecsElapsed()) / 1e6; };
    connect(&session_, &DriveSession::portStateChanged, this, &StepTest::portClosed);
}

StepTest::~StepTest()
{
    if (!isRunning())
        return;
    // Gone while the motor turns, without a close that waited for the restore: the loan
    // sends the setpoint 0 and the remembered values as plain writes as it goes.
    loan_.drop();
    loan_.cancelPoll();
}

QString StepTest::borrowedText() const
{
    return tr("阶跃测试（输入模式、心跳时间、加减速时间、内部给定速度）");
}

QString StepTest::refusal(const StepPlan &plan) const
{
    if (const QString refused = session_.driveRefusal(); !refused.isEmpty())
        return refused;
    if (session_.monitor().isRunning())
        return tr("请先停止监视：阶跃测试需要独占串口的后台通道");
    if (session_.givingBack())
        return tr("正在关闭，借用的参数正在写回");
    const ParameterImage &image = session_.image();
    const qint64 limit = std::abs(CountToRpm(image.count(RegSpeedLimit), image.speedScale()));
    if (std::abs(qint64(plan.fromRpm)) > limit || std::abs(qint64(plan.toRpm)) > limit)
        return tr("阶跃速度须在 ±%1 rpm（最高转速）之内").arg(limit);
    if (plan.fromRpm == plan.toRpm)
        return tr("起始速度与目标速度相同，没有阶跃可测");
    if (plan.holdMs < MinHoldMs || plan.holdMs > MaxHoldMs)
        return tr("保持时间须在 %1..%2 ms 之间").arg(MinHoldMs).arg(MaxHoldMs);
    if (plan.heartbeatMs < 0 || plan.heartbeatMs > MaxHeartbeatMs)
        return tr("心跳时间须在 0..%1 ms 之间").arg(MaxHeartbeatMs);
    return {};
}

QString StepTest::question() const
{
    const StepPlan &plan = run_.plan;
    const quint16 k = session_.image().speedScale();
    const auto html = [](const QStringList &lines) {
        QStringList escaped;
        for (const QString &line : lines)
            escaped << line.toHtmlEscaped();
        return escaped.join(QStringLiteral("<br>"));
    };
    QString text = QStringLiteral("<p>")
        + html({tr("阶跃测试将向驱动器写入："), tr("输入模式 → 速度内部给定 (%1)").arg(InternalSpeedMode),
                tr("心跳时间 → %1 ms").arg(plan.heartbeatMs),
                tr("加速时间 → 0，减速时间 → 0（阶跃不经过驱动器的斜坡）"),
                tr("内部给定速度 → %1 rpm，然后 %2 rpm，保持 %3 ms，再回到 %1 rpm")
                    .arg(plan.fromRpm)
                    .arg(plan.toRpm)
                    .arg(plan.holdMs)});
    if (gains_)
        text += QStringLiteral("<br>")
            + html({tr("速度增益 Vp → %1，积分增益 Vi → %2").arg(gains_->first).arg(gains_->second)});
    if (plan.heartbeatMs == 0)
        text += QStringLiteral("<br><span style=\"color:#c00000\"><b>%1</b></span>")
                    .arg(tr("心跳为 0：通信中断时电机不会停止").toHtmlEscaped());
    // What "停止" and the end bring back: in the internal-setpoint mode the motor runs
    // up to the remembered setpoint again.
    const QString speed = QString::number(CountToRpm(setpointBefore_, k));
    QString back = (modeBefore_ & 0xFF) == InternalSpeedMode
        ? tr("结束后恢复：%1 %2 rpm").arg(modeName(modeBefore_), speed)
        : tr("结束后恢复：%1 (%2)，内部给定速度 %3 rpm").arg(modeName(modeBefore_)).arg(modeBefore_ & 0xFF).arg(speed);
    if (gains_)
        back += tr("，速度增益 Vp %1，积分增益 Vi %2").arg(gainsBefore_.first).arg(gainsBefore_.second);
    text += QStringLiteral("</p><p>")
        + html({back, tr("心跳时间 %1 ms，加速时间 %2 s，减速时间 %3 s；不保存到 EEPROM。")
                          .arg(heartbeatBefore_)
                          .arg(HundredthsForm(accelBefore_), HundredthsForm(decelBefore_))})
        + QStringLiteral("</p><p>") + html({tr("电机将会转动。")}) + QStringLiteral("</p>");
    return text;
}

bool StepTest::start(const StepPlan &plan, const std::optional<std::pair<quint16, quint16>> &gains)
{
    if (isRunning())
        return false;
    const QString refused = refusal(plan);
    if (!refused.isEmpty()) {
        session_.notify({Notice::Kind::Refused, refused, 0});
        return false;
    }
    run_ = StepRun{};
    run_.plan = plan;
    gains_ = gains;
    run_.started = QDateTime::currentDateTime();
    run_.up.fromRpm = run_.back.toRpm = plan.fromRpm;
    run_.up.toRpm = run_.back.fromRpm = plan.toRpm;
    run_.up.holdMs = run_.back.holdMs = plan.holdMs;
    stopping_ = false;
    missedInARow_ = 0;
    std::vector<quint16> changed(ChangedRegisters.begin(), ChangedRegisters.end());
    if (gains) {
        changed.push_back(RegSpeedGain);
        changed.push_back(RegSpeedIntegral);
    }
    loan_.open(std::move(changed));
    beginPhase(Phase::Reading);
    loan_.read(RememberAddress, RememberCount, [this](const Reply &reply) { remembered(reply); });
    return true;
}

void StepTest::abort(const QString &why) { stopEarly(why.isEmpty() ? tr("用户停止") : why); }

// ---- Requests ----

void StepTest::write(quint16 reg, quint16 value, std::function<void()> next) { loan_.write(reg, value, std::move(next)); }

void StepTest::writeCount(qint32 count, std::function<void()> next, std::function<void()> onSent)
{
    loan_.writeCount(count, std::move(next), std::move(onSent));
}

qint32 StepTest::countOf(int rpm) const { return RpmToCount(rpm, session_.image().speedScale()); }

// ---- The run ----

void StepTest::remembered(const Reply &reply)
{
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
    setpointBefore_ = qint32(quint32(at(RegInternalSpeed)) | quint32(at(RegInternalSpeed + 1)) << 16);
    gainsBefore_ = {run_.vp, run_.vi};
    if (gains_) {
        run_.vp = gains_->first;
        run_.vi = gains_->second;
    }
    loan_.setRemembered(restoreWords());
    beginPhase(Phase::Confirming);
    if (!ask_) {
        prepare();
        return;
    }
    // The question is modal: asked once the link is done with this reply.
    const quint64 serial = loan_.serial();
    QTimer::singleShot(0, this, [this, serial] {
        if (serial != loan_.serial() || phase_ != Phase::Confirming)
            return;
        const bool go = ask_(question());
        // Whatever ended the run while the question was out (the port, a close) stands.
        if (serial == loan_.serial() && phase_ == Phase::Confirming)
            confirmed(go);
    });
}

void StepTest::confirmed(bool go)
{
    if (go) {
        prepare();
        return;
    }
    loan_.drop();
    phase_ = Phase::Idle;
    setStatus(tr("已取消，未写入任何值"));
    loan_.close();
    emit phaseChanged();
    emit runCancelled();
}

void StepTest::prepare()
{
    // From here on the drive may hold something of the test's: every way out restores.
    loan_.markWritten();
    beginPhase(Phase::Preparing);
    const int heartbeat = run_.plan.heartbeatMs;
    // The first speed is reached at the drive's own ramps, with the run's gains.
    const auto settle = [this] {
        writeCount(countOf(run_.plan.fromRpm), [this] {
            beginPhase(Phase::Settling);
            steadySinceMs_ = -1;
            restartClock();
            poll();
        });
    };
    write(RegInputMode, InternalSpeedMode, [this, heartbeat, settle] {
        write(RegHeartbeat, quint16(heartbeat), [this, settle] {
            if (!gains_) {
                settle();
                return;
            }
            write(RegSpeedGain, run_.vp, [this, settle] { write(RegSpeedIntegral, run_.vi, settle); });
        });
    });
}

void StepTest::step(Phase phase)
{
    const int rpm = phase == Phase::StepUp ? run_.plan.toRpm : run_.plan.fromRpm;
    beginPhase(phase);
    // The response's time starts as the setpoint's frame goes out.
    writeCount(countOf(rpm), [this] { poll(); }, [this] { restartClock(); });
}

void StepTest::poll()
{
    loan_.poll(PollAddress, PollCount, [this] { pollSentMs_ = elapsed(); },
               [this](const Reply &reply) { pollArrived(reply); },
               [this](const LinkFailure &failure) { pollFailed(failure); });
}

void StepTest::pollArrived(const Reply &reply)
{
    missedInARow_ = 0;
    if (reply.registerCount() < PollCount) {
        stopEarly(tr("驱动器的应答不完整"));
        return;
    }
    ParameterImage live;
    live.setWord(RegSpeedScale, session_.image().speedScale());
    for (int i = 0; i < PollCount; ++i)
        live.setWord(quint16(PollAddress + i), reply.registerAt(i));
    const Sample sample = sampleOf(live);
    StepSample point;
    point.ms = pollSentMs_;
    point.setpoint = sample.values[std::size_t(Channel::SpeedCommand)];
    point.actual = sample.values[std::size_t(Channel::SpeedActual)];
    point.current = sample.values[std::size_t(Channel::FeedbackCurrent)];

    if (phase_ == Phase::Settling) {
        const double band = SteadyShare * std::abs(run_.plan.toRpm - run_.plan.fromRpm);
        if (std::abs(point.actual - run_.plan.fromRpm) <= band) {
            if (steadySinceMs_ < 0)
                steadySinceMs_ = pollSentMs_;
            if (pollSentMs_ - steadySinceMs_ >= SteadyForMs) {
                // Steady: from here on the setpoint steps instead of ramping, so that
                // the figures are the speed loop's and not the ramp's.
                write(RegAccelTime, 0, [this] {
                    write(RegDecelTime, 0, [this] { step(Phase::StepUp); });
                });
                return;
            }
        } else {
            steadySinceMs_ = -1;
        }
        if (elapsed() >= steadyGiveUpMs_) {
            stopEarly(tr("速度未能稳定"));
            return;
        }
        poll();
        return;
    }
    const bool back = phase_ == Phase::StepBack;
    StepResponse &response = back ? run_.back : run_.up;
    response.samples.push_back(point);
    emit sampleArrived(back, point);
    // Whoever watches the samples may have ended the run (a tuning that saw its loop
    // ring): the restore under way is all that follows.
    if (stopping_ || phase_ != (back ? Phase::StepBack : Phase::StepUp))
        return;
    if (point.ms < run_.plan.holdMs) {
        poll();
        return;
    }
    if (back)
        restore(false);
    else
        step(Phase::StepBack);
}

void StepTest::pollFailed(const LinkFailure &failure)
{
    if (failure.kind == LinkFailure::Kind::Refused) {
        stopEarly(tr("驱动器拒绝了读取：%1").arg(failure.text));
        return;
    }
    if (++missedInARow_ >= MissedPollLimit) {
        run_.driveSilent = true;
        stopEarly(tr("驱动器无应答"));
        return;
    }
    poll();
}

// ---- The ways out ----

QString StepTest::brokenOff()
{
    const quint64 serial = loan_.serial();
    if (phase_ == Phase::Restoring) {
        // Nothing more can be put back: the heartbeat is the drive's last guard.
        QTimer::singleShot(0, this, [this, serial] {
            if (serial == loan_.serial())
                gaveUp(tr("通信中断"));
        });
        return leftToHeartbeat(tr("通信中断"));
    }
    QTimer::singleShot(0, this, [this, serial] {
        if (serial == loan_.serial())
            stopEarly(tr("通信中断"));
    });
    return loan_.written() ? tr("阶跃测试已中止：内部给定置 0，写回原值") : tr("阶跃测试已中止");
}

void StepTest::stopEarly(const QString &reason)
{
    // A restore under way (the end of a whole run, or an earlier way out) puts back
    // everything already.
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

std::vector<LoanWord> StepTest::restoreWords() const
{
    // The gains first, so that the drive's own loop brings the motor to rest or back;
    // the ramps next, so that the remembered setpoint is reached at the drive's own
    // rates; the mode last, as it was the first to change.
    std::vector<LoanWord> words;
    if (gains_)
        words = {{RegSpeedGain, gainsBefore_.first}, {RegSpeedIntegral, gainsBefore_.second}};
    const std::vector<LoanWord> rest = {{RegAccelTime, accelBefore_},
                                        {RegDecelTime, decelBefore_},
                                        {RegInternalSpeed, setpointBefore_, true},
                                        {RegHeartbeat, heartbeatBefore_},
                                        {RegInputMode, modeBefore_}};
    words.insert(words.end(), rest.begin(), rest.end());
    return words;
}

void StepTest::restore(bool zeroFirst)
{
    // Requests of the run so far do nothing more, whatever becomes of them.
    loan_.drop();
    loan_.cancelPoll();
    beginPhase(Phase::Restoring);
    loan_.putBack(zeroFirst, [this] { finish(); });
}

void StepTest::gaveUp(const QString &why)
{
    if (!isRunning())
        return;
    loan_.drop();
    loan_.cancelPoll();
    stopping_ = true;
    run_.note = loan_.written() ? leftToHeartbeat(why) : why;
    finish();
}

void StepTest::portClosed(bool open)
{
    if (!open)
        gaveUp(tr("串口已关闭"));
}

QString StepTest::leftToHeartbeat(const QString &why) const
{
    if (run_.plan.heartbeatMs <= 0)
        return tr("%1：原值未能写回，心跳时间为 0，驱动器不会自行停下").arg(why);
    return tr("%1：原值未能写回，驱动器收不到请求 %2 ms 后由心跳把内部给定置 0")
        .arg(why)
        .arg(run_.plan.heartbeatMs);
}

void StepTest::finish()
{
    run_.aborted = stopping_;
    run_.restored = !loan_.written() || loan_.isPutBack();
    // A step that did not hold its whole time has no figures: they would describe a
    // response cut off anywhere.
    const auto held = [](const StepResponse &r) { return !r.samples.empty() && r.samples.back().ms >= r.holdMs; };
    run_.upFigures = held(run_.up) ? stepFigures(run_.up) : std::nullopt;
    run_.backFigures = held(run_.back) ? stepFigures(run_.back) : std::nullopt;
    runs_.push_back(run_);
    if (runs_.size() > MaxRuns)
        runs_.pop_front();
    setStatus(run_.aborted ? tr("已中止：%1").arg(run_.note) : tr("测试完成，原值已写回"));
    phase_ = Phase::Idle;
    loan_.close();
    emit phaseChanged();
    emit runFinished();
}

void StepTest::beginPhase(Phase phase)
{
    phase_ = phase;
    switch (phase) {
    case Phase::Reading: setStatus(tr("读取驱动器的原值…")); break;
    case Phase::Confirming: setStatus(tr("等待确认…")); break;
    case Phase::Preparing: setStatus(tr("写入测试设置…")); break;
    case Phase::Settling: setStatus(tr("等待速度稳定在 %1 rpm…").arg(run_.plan.fromRpm)); break;
    case Phase::StepUp: setStatus(tr("阶跃：%1 → %2 rpm").arg(run_.plan.fromRpm).arg(run_.plan.toRpm)); break;
    case Phase::StepBack: setStatus(tr("阶跃：%1 → %2 rpm").arg(run_.plan.toRpm).arg(run_.plan.fromRpm)); break;
    case Phase::Restoring: setStatus(tr("写回原值…")); break;
    case Phase::Idle: break;
    }
    emit phaseChanged();
}

void StepTest::setStatus(const QString &text) { status_ = text; }
