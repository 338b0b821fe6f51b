#include "session/StepTest.h"

#include "modes/InputModes.h"
#include "monitor/MonitorPlan.h"
#include "params/Conversions.h"
#include "params/Errors.h"
#include "session/DriveSession.h"

#include <QCoreApplication>
#include <QPointer>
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
{
    steady_.start();
    now_ = [this] { return double(steady_.nsecsElapsed()) / 1e6; };
    connect(&session_, &DriveSession::portStateChanged, this, &StepTest::portClosed);
}

StepTest::~StepTest()
{
    if (!isRunning())
        return;
    // Gone while the motor turns, without a close that waited for the restore: the
    // setpoint 0 and the remembered values go out as plain writes, which need nothing
    // of this object, and nobody waits for their echoes.
    ++serial_;
    if (pollOut_)
        session_.link().cancel(pollTicket_);
    const bool writing = wroteAny_ && !putBack_ && session_.portIsOpen();
    session_.returned(*this, !wroteAny_ || putBack_);
    if (!writing)
        return;
    session_.writesFrom(journalSource());
    session_.handle([this] {
        StagedWrites &writes = session_.stagedWrites();
        writes.writeStagedCount(RegInternalSpeed, 0);
        for (const auto &[reg, value] : restoreWords()) {
            if (reg == RegInternalSpeed)
                writes.writeStagedCount(RegInternalSpeed, setpointBefore_);
            else
                writes.writeStaged(reg, value);
        }
    });
}

QString StepTest::borrowedText() const
{
    return tr("阶跃测试（输入模式、心跳时间、加减速时间、内部给定速度）");
}

QString StepTest::refusal(const StepPlan &plan) const
{
    try {
        session_.requireOpen();
        session_.requireRead();
    } catch (const ReportedError &error) {
        return error.message();
    }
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
    if (plan.heartbeatMs == 0)
        text += QStringLiteral("<br><span style=\"color:#c00000\"><b>%1</b></span>")
                    .arg(tr("心跳为 0：通信中断时电机不会停止").toHtmlEscaped());
    // What "停止" and the end bring back: in the internal-setpoint mode the motor runs
    // up to the remembered setpoint again.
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

bool StepTest::start(const StepPlan &plan)
{
    if (isRunning())
        return false;
    const QString refused = refusal(plan);
    if (!refused.isEmpty()) {
        session_.showMessage(refused);
        return false;
    }
    ++serial_;
    run_ = StepRun{};
    run_.plan = plan;
    run_.started = QDateTime::currentDateTime();
    run_.up.fromRpm = run_.back.toRpm = plan.fromRpm;
    run_.up.toRpm = run_.back.fromRpm = plan.toRpm;
    run_.up.holdMs = run_.back.holdMs = plan.holdMs;
    wroteAny_ = false;
    stopping_ = false;
    putBack_ = false;
    pollOut_ = false;
    missedInARow_ = 0;
    notedBefore_.clear();
    for (quint16 reg : ChangedRegisters)
        if (session_.eeprom_.noted(reg))
            notedBefore_.push_back(reg);
    session_.lend(*this);
    beginPhase(Phase::Reading);

    Request read;
    read.function = FnReadHolding;
    read.address = RememberAddress;
    read.count = RememberCount;
    submitUser(std::move(read), [this](const Reply &reply) { remembered(reply); });
    return true;
}

void StepTest::abort(const QString &why) { stopEarly(why.isEmpty() ? tr("用户停止") : why); }

// ---- Requests ----

void StepTest::submitUser(Request request, std::function<void(const Reply &)> onReply,
                          std::function<void()> onSent)
{
    QPointer<StepTest> self(this);
    const quint64 serial = serial_;
    request.lane = Lane::User;
    request.ackName = "StepTestNext";
    request.onReply = [self, serial, onReply = std::move(onReply)](const Reply &reply) {
        if (self && serial == self->serial_)
            onReply(reply);
    };
    if (onSent)
        request.onSent = [self, serial, staged = std::move(request.onSent), onSent = std::move(onSent)] {
            if (staged)
                staged();
            if (self && serial == self->serial_)
                onSent();
        };
    // A timeout, a refusal or a garbled echo breaks the chain off; the link shows its
    // reason with this note, and the test goes on to restore or gives up.
    request.onTimeout = session_.link().chainTimeout([self, serial] {
        return self && serial == self->serial_ ? self->brokenOff() : QString();
    });
    if (request.function != FnReadHolding)
        session_.writesFrom(journalSource());
    const bool sent = session_.handle([&] { session_.link().submit(std::move(request)); });
    if (!sent) // the terminal number gives no address: nothing can go out
        QTimer::singleShot(0, this, [this, serial] {
            if (serial == serial_)
                gaveUp(tr("站号无效"));
        });
}

void StepTest::write(quint16 reg, quint16 value, std::function<void()> next)
{
    Request request = session_.stagedWrites().wordRequest(reg, value);
    submitUser(std::move(request), [next = std::move(next)](const Reply &) { next(); });
}

void StepTest::writeCount(qint32 count, std::function<void()> next, std::function<void()> onSent)
{
    Request request = session_.stagedWrites().countRequest(RegInternalSpeed, count);
    submitUser(std::move(request), [next = std::move(next)](const Reply &) { next(); }, std::move(onSent));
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
    beginPhase(Phase::Confirming);
    if (!ask_) {
        prepare();
        return;
    }
    // The question is modal: asked once the link is done with this reply.
    const quint64 serial = serial_;
    QTimer::singleShot(0, this, [this, serial] {
        if (serial != serial_ || phase_ != Phase::Confirming)
            return;
        const bool go = ask_(question());
        // Whatever ended the run while the question was out (the port, a close) stands.
        if (serial == serial_ && phase_ == Phase::Confirming)
            confirmed(go);
    });
}

void StepTest::confirmed(bool go)
{
    if (go) {
        prepare();
        return;
    }
    ++serial_;
    phase_ = Phase::Idle;
    setStatus(tr("已取消，未写入任何值"));
    session_.returned(*this);
    emit phaseChanged();
    emit runCancelled();
}

void StepTest::prepare()
{
    // From here on the drive may hold something of the test's: every way out restores.
    wroteAny_ = true;
    beginPhase(Phase::Preparing);
    const int heartbeat = run_.plan.heartbeatMs;
    write(RegInputMode, InternalSpeedMode, [this, heartbeat] {
        write(RegHeartbeat, quint16(heartbeat), [this] {
            // The first speed is reached at the drive's own ramps.
            writeCount(countOf(run_.plan.fromRpm), [this] {
                beginPhase(Phase::Settling);
                steadySinceMs_ = -1;
                restartClock();
                poll();
            });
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
    QPointer<StepTest> self(this);
    const quint64 serial = serial_;
    const auto mine = [self, serial] { return self && serial == self->serial_; };
    Request request;
    request.lane = Lane::Background;
    request.function = FnReadHolding;
    request.address = PollAddress;
    request.count = PollCount;
    request.onSent = [this, mine] {
        if (mine())
            pollSentMs_ = elapsed();
    };
    request.onReply = [this, mine](const Reply &reply) {
        if (mine())
            pollArrived(reply);
    };
    request.onFailure = [this, mine](const LinkFailure &failure) {
        if (mine())
            pollFailed(failure);
    };
    request.onDropped = [this, mine] {
        if (mine())
            pollOut_ = false;
    };
    pollOut_ = true;
    pollTicket_ = session_.link().submit(std::move(request));
}

void StepTest::pollArrived(const Reply &reply)
{
    pollOut_ = false;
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
        if (elapsed() >= SteadyGiveUpMs) {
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
    pollOut_ = false;
    if (failure.kind == LinkFailure::Kind::Refused) {
        stopEarly(tr("驱动器拒绝了读取：%1").arg(failure.text));
        return;
    }
    if (++missedInARow_ >= MissedPollLimit) {
        stopEarly(tr("驱动器无应答"));
        return;
    }
    poll();
}

// ---- The ways out ----

QString StepTest::brokenOff()
{
    const quint64 serial = serial_;
    if (phase_ == Phase::Restoring) {
        // Nothing more can be put back: the heartbeat is the drive's last guard.
        QTimer::singleShot(0, this, [this, serial] {
            if (serial == serial_)
                gaveUp(tr("通信中断"));
        });
        return leftToHeartbeat(tr("通信中断"));
    }
    QTimer::singleShot(0, this, [this, serial] {
        if (serial == serial_)
            stopEarly(tr("通信中断"));
    });
    return wroteAny_ ? tr("阶跃测试已中止：内部给定置 0，写回原值") : tr("阶跃测试已中止");
}

void StepTest::stopEarly(const QString &reason)
{
    // A restore under way (the end of a whole run, or an earlier way out) puts back
    // everything already.
    if (!isRunning() || stopping_ || phase_ == Phase::Restoring)
        return;
    stopping_ = true;
    run_.note = reason;
    if (!wroteAny_) {
        ++serial_;
        if (pollOut_)
            session_.link().cancel(pollTicket_);
        finish();
        return;
    }
    restore(true);
}

std::vector<std::pair<quint16, quint16>> StepTest::restoreWords() const
{
    // The ramps first, so that the remembered setpoint is reached at the drive's own
    // rates; the mode last, as it was the first to change.
    return {{RegAccelTime, accelBefore_},
            {RegDecelTime, decelBefore_},
            {RegInternalSpeed, 0}, // the remembered setpoint's count
            {RegHeartbeat, heartbeatBefore_},
            {RegInputMode, modeBefore_}};
}

void StepTest::restore(bool zeroFirst)
{
    // Requests of the run so far do nothing more, whatever becomes of them.
    ++serial_;
    if (pollOut_)
        session_.link().cancel(pollTicket_);
    pollOut_ = false;
    beginPhase(Phase::Restoring);
    restoreNext_ = 0;
    if (zeroFirst)
        writeCount(0, [this] { restoreStep(); });
    else
        restoreStep();
}

void StepTest::restoreStep()
{
    // One write after another, each on the echo of the one before.
    const auto words = restoreWords();
    if (restoreNext_ == words.size()) {
        restored();
        return;
    }
    const auto [reg, value] = words[restoreNext_++];
    if (reg == RegInternalSpeed)
        writeCount(setpointBefore_, [this] { restoreStep(); });
    else
        write(reg, value, [this] { restoreStep(); });
}

void StepTest::restored()
{
    putBack_ = true;
    // The drive holds again what it held before: the test's writes leave the EEPROM
    // list, unless something else had put them there.
    bool changed = false;
    for (quint16 reg : ChangedRegisters) {
        if (std::find(notedBefore_.begin(), notedBefore_.end(), reg) == notedBefore_.end()
            && session_.eeprom_.noted(reg)) {
            session_.eeprom_.forget(reg);
            changed = true;
        }
    }
    if (changed)
        emit session_.eepromStateChanged();
    finish();
}

void StepTest::gaveUp(const QString &why)
{
    if (!isRunning())
        return;
    ++serial_;
    if (pollOut_)
        session_.link().cancel(pollTicket_);
    stopping_ = true;
    run_.note = wroteAny_ ? leftToHeartbeat(why) : why;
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
    pollOut_ = false;
    run_.aborted = stopping_;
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
    session_.returned(*this, !wroteAny_ || putBack_);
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
