#include "DriveModel.h"

#include "DriveUnlockConstants.h"
#include "link/ModbusFrames.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

// Largest register counts a Modbus request may carry.
constexpr quint16 MaxReadCount = 125;
constexpr quint16 MaxWriteCount = 123;

constexpr quint16 AlarmFaultBits = 0x003F;
constexpr quint16 AlarmDisableBit = 0x0040;

// Input modes: where the setpoint comes from.
constexpr quint8 ModeTorqueInternal = 1;
constexpr quint8 ModeTorqueAnalog = 2;
constexpr quint8 ModeTorquePwm = 3;
constexpr quint8 ModeSpeedInternal = 11;
constexpr quint8 ModeSpeedAnalog = 12;
constexpr quint8 ModeSpeedPwm = 13;
constexpr quint8 ModeSpeedInputs = 15;

constexpr double AnalogFullScale = 500;  // 5.00 V
constexpr double PwmFullScale = 32768;   // 100 %
constexpr quint16 BusVoltage = 2400;     // 24.00 V supply

constexpr qint64 InnerStepNs = 500000;
static_assert(InnerStepNs == qint64(DriveModel::InnerStep * 1e9 + 0.5), "one inner step, two spellings");
// The speed loop runs at every second inner step; the current and the rotor in between.
constexpr qint64 StepsPerTick = 2;
static_assert(StepsPerTick * InnerStepNs == qint64(DriveModel::LoopPeriod * 1e9 + 0.5), "a loop period is two inner steps");
constexpr double LongestAdvance = 3600; // s; a longer gap counts as this long, the loop settled long before
constexpr double TwoPi = 2 * 3.14159265358979323846;

// Channels of the measurement noise.
constexpr int NoiseCurrent = 0;
constexpr int NoiseBus = 1;
constexpr int NoiseAnalog = 2;

static_assert(DriveUnlockOffset >= 0 && DriveUnlockOffset <= 0xFFFF, "ESP_UNLOCK_OFFSET must be a 16-bit value");
static_assert(DriveUnlockMask >= 0 && DriveUnlockMask <= 0xFFFF, "ESP_UNLOCK_MASK must be a 16-bit value");

// Hall codes per electrical sixth of a turn, for the two sensor arrangements.
constexpr std::array<quint16, 6> Hall120 = {0b001, 0b011, 0b010, 0b110, 0b100, 0b101};
constexpr std::array<quint16, 6> Hall240 = {0b000, 0b001, 0b011, 0b111, 0b110, 0b100};

// Control inputs at rest: enable high, brake high (released), direction low (forward).
constexpr quint16 RestingInputs = 0b000011;

bool inRange(quint16 address, quint16 count)
{
    return count >= 1 && address >= RegFirst && int(address) + count - 1 <= RegLast;
}

bool driveOnly(quint16 reg)
{
    const RegisterInfo *row = registerInfo(reg);
    return row && row->writer == Writer::Drive;
}

void putCount(DriveModel::Words &w, quint16 reg, qint32 count)
{
    const std::size_t i = reg - RegFirst;
    w[i] = static_cast<quint16>(quint32(count) & 0xFFFF);
    w[i + 1] = static_cast<quint16>(quint32(count) >> 16);
}

double scaled(qint32 fullScale, double input, double inputFullScale)
{
    return fullScale * input / inputFullScale;
}

} // namespace

DriveModel::Words DriveModel::defaults()
{
    Words w{};
    auto set = [&w](quint16 reg, quint16 value) { w[reg - RegFirst] = value; };
    set(RegCommand, 0x0123);          // identity: current-limit class 1
    set(RegCurrentGain, 300);
    set(RegCurrentIntegral, 50);
    set(RegPeakCurrent, 1500);        // 15.00 A
    set(RegContinuousCurrent, 800);   // 8.00 A
    set(RegI2tTime, 2000);            // ms
    set(RegBusVoltage, BusVoltage);
    set(RegSpeedGain, 800);
    set(RegSpeedIntegral, 40);
    set(RegDriveType, 0x0441);
    putCount(w, RegAnalogFullSpeed, 200000);  // 3000 rpm at K = 1000
    putCount(w, RegInternalSpeed, 66667);     // 1000 rpm
    set(RegMotorConfig, 0x0004);      // Deg_120, 4 pole pairs
    set(RegInputMode, ModeSpeedInternal);
    putCount(w, RegSpeedLimit, 200000);       // 3000 rpm
    set(RegAccelTime, 100);           // 1.00 s from standstill to the speed limit
    set(RegDecelTime, 50);            // 0.50 s from the speed limit to standstill
    // Words the tool only carries along; the firmware keeps tuning constants there.
    const std::array<quint16, 8> reserved = {500, 20, 0, 1, 0, 0, 300, 0};
    std::copy(reserved.begin(), reserved.end(), w.begin() + (0x801B - RegFirst));
    set(RegHeartbeat, 0);             // ms; none: a drive left alone keeps running
    set(RegInternalTorque, 200);      // 2.00 A
    set(RegAnalogFullTorque, 800);
    set(RegInputState, RestingInputs);
    set(RegSignalPolarity, 0);
    putCount(w, RegThresholdSpeed, 3333);     // 50 rpm
    set(RegPwmFullTorque, 800);
    putCount(w, RegPwmFullSpeed, 200000);
    set(RegRevision, 0x0102);
    set(RegSpeedScale, 1000);
    for (int n = 0; n < 8; ++n)
        putCount(w, quint16(RegSegmentSpeed0 + 2 * n), 20000 * (n + 1)); // 300 rpm steps
    return w;
}

DriveModel::DriveModel(const QString &storePath, quint32 noiseSeed, const Dynamics &dynamics)
    : storePath_(storePath)
    , random_(noiseSeed ? noiseSeed : 1)
    , noiseSeed_(noiseSeed)
    , inputLevels_(RestingInputs)
    , dynamics_(dynamics)
    , loadCurrent_(dynamics.loadAmps)
{
    // The speeds measured at the last ticks, as far back as the measurement lags.
    const long delayTicks = std::max(0L, std::lround(dynamics_.measurementDelay / LoopPeriod));
    measurements_.assign(std::size_t(delayTicks) + 1, 0.0);
    const Words factory = defaults();
    for (int i = 0; i < ImageWords; ++i)
        regs_.setWord(quint16(RegFirst + i), factory[i]);
    store_ = factory;
    loadStore();
    for (int i = 0; i < ImageWords; ++i) {
        const auto reg = quint16(RegFirst + i);
        if (isParameter(reg))
            regs_.setWord(reg, store_[i]);
    }
    newUnlockSeed();
}

namespace {

bool parseNumber(const QString &text, double low, double high, bool lowOpen, double &value)
{
    bool ok = false;
    const double parsed = text.trimmed().toDouble(&ok);
    // The comparisons also turn away NaN and the infinities.
    if (!ok || !(lowOpen ? parsed > low : parsed >= low) || !(parsed <= high))
        return false;
    value = parsed;
    return true;
}

} // namespace

bool DriveModel::parseInertiaFactor(const QString &text, double &factor)
{
    return parseNumber(text, 0, MaxInertiaFactor, true, factor);
}

bool DriveModel::parseLoadAmps(const QString &text, double &amps)
{
    return parseNumber(text, 0, MaxLoadAmps, false, amps);
}

bool DriveModel::parseGainUnitScale(const QString &text, double &scale)
{
    return parseNumber(text, 1 / MaxGainUnitScale, MaxGainUnitScale, false, scale);
}

double DriveModel::accelerationPerAmpere(const Dynamics &dynamics)
{
    return TorqueConstant / (RotorInertia * dynamics.inertiaFactor) / RadPerSecondPerRpm;
}

bool DriveModel::isParameter(quint16 reg)
{
    return reg != RegCommand && reg != RegAlarm && !driveOnly(reg);
}

quint8 DriveModel::check(quint8 function, quint16 address, quint16 count)
{
    switch (function) {
    case FnReadHolding:
        if (count < 1 || count > MaxReadCount)
            return ExIllegalValue;
        return inRange(address, count) ? 0 : ExIllegalAddress;
    case FnWriteSingle:
    case FnWriteMultiple:
        if (count < 1 || count > MaxWriteCount || (function == FnWriteSingle && count != 1))
            return ExIllegalValue;
        if (!inRange(address, count))
            return ExIllegalAddress;
        for (int r = address; r < address + count; ++r)
            if (driveOnly(quint16(r)))
                return ExIllegalAddress;
        return 0;
    default:
        return ExIllegalFunction;
    }
}

void DriveModel::noteRequest() const
{
    lastRequestNs_ = steps_ * InnerStepNs + carryNs_;
}

quint8 DriveModel::readRegisters(quint16 address, quint16 count, std::vector<quint16> &values) const
{
    if (const quint8 ex = check(FnReadHolding, address, count))
        return ex;
    std::lock_guard<std::mutex> lock(mutex_);
    noteRequest();
    values.clear();
    for (int r = address; r < address + count; ++r)
        values.push_back(regs_.word(quint16(r)));
    return 0;
}

quint8 DriveModel::writeRegister(quint16 address, quint16 value)
{
    if (const quint8 ex = check(FnWriteSingle, address, 1))
        return ex;
    std::lock_guard<std::mutex> lock(mutex_);
    noteRequest();
    applyWrite(address, value);
    return 0;
}

quint8 DriveModel::writeRegisters(quint16 address, const std::vector<quint16> &values)
{
    if (values.size() > MaxWriteCount)
        return ExIllegalValue;
    if (const quint8 ex = check(FnWriteMultiple, address, quint16(values.size())))
        return ex;
    std::lock_guard<std::mutex> lock(mutex_);
    noteRequest();
    for (std::size_t i = 0; i < values.size(); ++i)
        applyWrite(quint16(address + i), values[i]);
    return 0;
}

void DriveModel::applyWrite(quint16 reg, quint16 value)
{
    if (reg == RegCommand) {
        // The identity word reads back unchanged: writes to it are commands.
        command(value);
    } else if (reg == RegAlarm) {
        // 0 clears the latched faults and enables; otherwise only the disable bit is taken.
        const quint16 faults = value == 0 ? 0 : regs_.word(RegAlarm) & AlarmFaultBits;
        regs_.setWord(RegAlarm, quint16(faults | (value & AlarmDisableBit)));
    } else {
        regs_.setWord(reg, value);
    }
}

void DriveModel::command(quint16 value)
{
    if (value == expectedUnlockAnswer(regs_.word(RegUnlockSeed))) {
        lastUnlock_ = true;
        newUnlockSeed();
    } else if (value == CmdSaveEeprom) {
        saveStore();
    } else if (value == CmdRestoreDefaults) {
        const Words factory = defaults();
        for (int i = 0; i < ImageWords; ++i)
            if (isParameter(quint16(RegFirst + i)))
                regs_.setWord(quint16(RegFirst + i), factory[i]);
    } else {
        // Anything else is taken as a wrong answer: the seed is spent all the same.
        lastUnlock_ = false;
        newUnlockSeed();
    }
}

quint16 DriveModel::expectedUnlockAnswer(quint16 seed)
{
    // The firmware subtracts its offset from the seed (mod 2^16) and XORs the mask in.
    const auto lowered = static_cast<quint16>((seed + 0x10000 - DriveUnlockOffset) & 0xFFFF);
    return static_cast<quint16>(lowered ^ DriveUnlockMask);
}

void DriveModel::newUnlockSeed()
{
    // A seed whose answer looks like a command would make that command unlock instead.
    const quint16 old = regs_.word(RegUnlockSeed);
    quint16 seed;
    do {
        seed = static_cast<quint16>(nextRandom() >> 16);
    } while (seed == old || expectedUnlockAnswer(seed) == CmdSaveEeprom
             || expectedUnlockAnswer(seed) == CmdRestoreDefaults);
    regs_.setWord(RegUnlockSeed, seed);
}

void DriveModel::saveStore()
{
    for (int i = 0; i < ImageWords; ++i)
        if (isParameter(quint16(RegFirst + i)))
            store_[i] = regs_.word(quint16(RegFirst + i));
    if (storePath_.isEmpty())
        return;
    ParameterImage image;
    for (int i = 0; i < ImageWords; ++i)
        image.setWord(quint16(RegFirst + i), store_[i]);
    QSaveFile file(storePath_);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(image.toFileBytes());
        file.commit();
    }
}

void DriveModel::loadStore()
{
    if (storePath_.isEmpty())
        return;
    QFile file(storePath_);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    if (bytes.size() != ParameterImage::FileSize)
        return; // not a store this drive wrote: keep the defaults
    ParameterImage image;
    image.overlayFileBytes(bytes);
    for (int i = 0; i < ImageWords; ++i)
        if (isParameter(quint16(RegFirst + i)))
            store_[i] = image.word(quint16(RegFirst + i));
}

quint32 DriveModel::nextRandom()
{
    // xorshift32: the same sequence on every platform.
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    return random_;
}

int DriveModel::noise(int amplitude, int channel) const
{
    // A hash of the seed, the inner step and the channel: the noise a sample shows
    // depends on when it is taken, not on how the time up to it was handed out.
    quint64 x = (quint64(noiseSeed_) << 40) ^ (quint64(steps_) << 2) ^ quint64(channel);
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    x ^= x >> 31;
    return int(x % quint64(2 * amplitude + 1)) - amplitude;
}

bool DriveModel::motorEnabled() const
{
    const quint16 polarity = regs_.word(RegSignalPolarity);
    const bool enableActive = ((inputLevels_ & 1) != 0) != ((polarity & 1) != 0);
    const bool braking = ((inputLevels_ >> 1) & 1) == ((polarity >> 1) & 1);
    return regs_.word(RegAlarm) == 0 && enableActive && !braking;
}

qint32 DriveModel::torqueSetpoint() const
{
    switch (regs_.word(RegInputMode) & 0xFF) {
    case ModeTorqueInternal:
        return regs_.signedWord(RegInternalTorque);
    case ModeTorqueAnalog:
        return qint32(std::lround(scaled(regs_.signedWord(RegAnalogFullTorque), analogInput_, AnalogFullScale)));
    case ModeTorquePwm:
        return qint32(std::lround(scaled(regs_.signedWord(RegPwmFullTorque), pwmInput_, PwmFullScale)));
    default:
        return 0;
    }
}

qint32 DriveModel::speedSetpoint() const
{
    const qint32 limit = std::abs(regs_.count(RegSpeedLimit));
    double target = 0;
    switch (regs_.word(RegInputMode) & 0xFF) {
    case ModeSpeedInternal:
        target = regs_.count(RegInternalSpeed);
        break;
    case ModeSpeedAnalog:
        target = scaled(regs_.count(RegAnalogFullSpeed), analogInput_, AnalogFullScale);
        break;
    case ModeSpeedPwm:
        target = scaled(regs_.count(RegPwmFullSpeed), pwmInput_, PwmFullScale);
        break;
    case ModeSpeedInputs:
        target = regs_.count(quint16(RegSegmentSpeed0 + 2 * ((inputLevels_ >> 3) & 7)));
        break;
    case ModeTorqueInternal:
    case ModeTorqueAnalog:
    case ModeTorquePwm: {
        // A torque-driven motor runs up until its load balances; shown as a share of the limit.
        const int peak = regs_.word(RegPeakCurrent);
        target = peak ? double(limit) * torqueSetpoint() / peak : 0;
        break;
    }
    default:
        break;
    }
    const quint16 polarity = regs_.word(RegSignalPolarity);
    const bool forward = ((inputLevels_ >> 2) & 1) == ((polarity >> 2) & 1);
    if (!forward)
        target = -target;
    return qint32(std::lround(std::clamp(target, -double(limit), double(limit))));
}

void DriveModel::advance(double seconds)
{
    if (!(seconds > 0))
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    carryNs_ += std::llround(std::min(seconds, LongestAdvance) * 1e9);
    for (; carryNs_ >= InnerStepNs; carryNs_ -= InnerStepNs)
        step();

    const bool enabled = motorEnabled();
    regs_.setCount(RegSpeedCommand, enabled ? speedSetpoint() : 0);
    // The drive reports the speed its loop works with, as measured for its last tick.
    regs_.setCount(RegSpeedActual, qint32(std::lround(measured_)));
    long current = std::lround(current_ * 100) + (enabled ? noise(2, NoiseCurrent) : 0);
    if (regs_.word(RegAlarm) & OverCurrentBit)
        current += std::lround(OverCurrentSpike * 100);
    regs_.setWord(RegFeedbackCurrent, quint16(qint16(current)));

    // The supply sags a little under load.
    const long bus = long(BusVoltage) + noise(3, NoiseBus) - std::lround(std::abs(current_) * 2);
    regs_.setWord(RegBusVoltage, quint16(std::max(0L, bus)));
    regs_.setWord(RegAnalogInputVoltage, quint16(std::max(0, int(analogInput_) + noise(1, NoiseAnalog))));
    regs_.setWord(RegPwmDuty, pwmInput_);

    // Rotor position: hall sensors by electrical sixth, the turn counter on the bench.
    const int polePairs = std::max(1, regs_.word(RegMotorConfig) & 0xFF);
    const double sixths = std::floor(rotorTurns_ * polePairs * 6);
    const int sector = int(std::fmod(std::fmod(sixths, 6) + 6, 6));
    const auto &halls = (regs_.word(RegMotorConfig) >> 8) == 1 ? Hall240 : Hall120;
    regs_.setWord(RegHallState, halls[std::size_t(sector)]);

    // The bench wires the multi-speed inputs to a turn counter (one step per ten turns) so
    // that they move with the motor; in the digital-input speed mode they select the
    // segment and hold the levels that were set.
    quint16 levels = inputLevels_ & 0x3F;
    if ((regs_.word(RegInputMode) & 0xFF) != ModeSpeedInputs) {
        const auto step = quint16(qint64(std::floor(std::abs(rotorTurns_) / 10)) & 7);
        levels = quint16((levels & 0b000111) | step << 3);
    }
    regs_.setWord(RegInputState, levels);
}

void DriveModel::step()
{
    ++steps_;
    if (!schedule_.empty())
        runSchedule();
    const quint16 heartbeat = regs_.word(RegHeartbeat);
    if (heartbeat && (regs_.word(RegInputMode) & 0xFF) == ModeSpeedInternal
        && steps_ * InnerStepNs - lastRequestNs_ >= qint64(heartbeat) * 1000000 && regs_.count(RegInternalSpeed) != 0)
        regs_.setCount(RegInternalSpeed, 0); // the master is gone: stop

    // Speed counts are 4K per revolution per second.
    const quint16 k = regs_.word(RegSpeedScale) ? regs_.word(RegSpeedScale) : 1000;
    const double countsPerRadian = 4.0 * k / TwoPi;
    const bool enabled = motorEnabled();
    if (!enabled) {
        // The bridge is off: no current, and nothing for the loop to hold on to.
        demand_ = 0;
        current_ = 0;
        integral_ = 0;
    }
    turnRotor(countsPerRadian);
    if (steps_ % StepsPerTick != 0)
        return;
    // A tick of the speed loop: its command holds until the next one.
    measureSpeed();
    if (enabled) {
        rampReference(speedSetpoint());
        runSpeedLoop(countsPerRadian);
    } else {
        // The loop starts again from the speed the motor has when it is enabled.
        reference_ = measured_;
    }
}

void DriveModel::measureSpeed()
{
    // The loop gets the speed of delay ticks ago, as a drive whose speed comes from a
    // filtered count of sensor edges does.
    std::rotate(measurements_.begin(), measurements_.begin() + 1, measurements_.end());
    measurements_.back() = speed_;
    measured_ = measurements_.front();
}

void DriveModel::rampReference(qint32 command)
{
    // The accel and decel times are for the whole span from standstill to the limit.
    const double span = std::max(1.0, std::abs(double(regs_.count(RegSpeedLimit))));
    const quint16 accelTime = regs_.word(RegAccelTime);
    const quint16 decelTime = regs_.word(RegDecelTime);
    if (reference_ == command)
        return;
    const bool slowing = (reference_ > 0 && command < reference_) || (reference_ < 0 && command > reference_);
    const quint16 time = slowing ? decelTime : accelTime;
    // Stop at standstill when reversing, so each side uses its own rate.
    const bool reversing = slowing && ((reference_ > 0 && command < 0) || (reference_ < 0 && command > 0));
    const double goal = reversing ? 0.0 : double(command);
    const double stepSize = time ? span / (time / 100.0) * LoopPeriod : std::abs(goal - reference_);
    if (std::abs(goal - reference_) <= stepSize)
        reference_ = goal;
    else
        reference_ += goal > reference_ ? stepSize : -stepSize;
}

void DriveModel::runSpeedLoop(double countsPerRadian)
{
    const double error = (reference_ - measured_) / countsPerRadian; // rad/s
    const double kp = regs_.word(RegSpeedGain) * AmperesPerVp * dynamics_.vpUnitScale;
    const double ki = regs_.word(RegSpeedIntegral) * AmperesPerVi * dynamics_.viUnitScale;
    const double peak = regs_.word(RegPeakCurrent) / 100.0;

    // The integral part is kept as the current it contributes, so that a new Vi acts on
    // the error from then on and does not kick the motor. An integral gain of 0 leaves
    // no integrator to wind up.
    double integral = ki > 0 ? integral_ + ki * error * LoopPeriod : 0;
    double demand = kp * error + integral;
    if (std::abs(demand) > peak && (demand > 0) == (error > 0)) {
        // Clipped at the limit: integrating further would only wind up.
        integral = ki > 0 ? integral_ : 0;
        demand = kp * error + integral;
    }
    integral_ = integral;
    demand_ = std::clamp(demand, -peak, peak);
}

void DriveModel::turnRotor(double countsPerRadian)
{
    // The current approaches its command exponentially; over the step it averages
    // what the exact solution gives, so the rotor gets the charge it really got.
    const double lag = dynamics_.currentLag;
    double mean = demand_;
    if (lag > 0) {
        const double decay = std::exp(-InnerStep / lag);
        mean = demand_ + (current_ - demand_) * lag / InnerStep * (1 - decay);
        current_ = demand_ + (current_ - demand_) * decay;
    } else {
        current_ = demand_;
    }
    // The load opposes the motion; at rest it holds the rotor until the drive asks for more.
    const double load = loadCurrent_;
    double net = 0; // A that accelerate the rotor
    if (speed_ != 0)
        net = mean - std::copysign(load, speed_);
    else if (std::abs(mean) > load)
        net = mean - std::copysign(load, mean);
    const double perAmpere = TorqueConstant / (RotorInertia * dynamics_.inertiaFactor); // rad/s² per A
    const double next = speed_ + net * perAmpere * InnerStep * countsPerRadian;
    // The load brakes the rotor to rest; it never turns it backwards.
    const bool stops = speed_ != 0 && (next > 0) != (speed_ > 0) && std::abs(mean) <= load;
    speed_ = stops ? 0.0 : next;
    rotorTurns_ += speed_ / countsPerRadian / TwoPi * InnerStep;
}

void DriveModel::setInputLevels(quint16 bits)
{
    std::lock_guard<std::mutex> lock(mutex_);
    inputLevels_ = bits & 0x3F;
    regs_.setWord(RegInputState, inputLevels_);
}

void DriveModel::setAnalogInput(quint16 hundredthsOfVolt)
{
    std::lock_guard<std::mutex> lock(mutex_);
    analogInput_ = hundredthsOfVolt;
}

void DriveModel::setPwmInput(quint16 duty)
{
    std::lock_guard<std::mutex> lock(mutex_);
    pwmInput_ = duty;
}

void DriveModel::setLoadCurrent(quint16 hundredthsOfAmpere)
{
    std::lock_guard<std::mutex> lock(mutex_);
    loadCurrent_ = hundredthsOfAmpere / 100.0;
}

void DriveModel::raiseAlarm(quint16 bits)
{
    std::lock_guard<std::mutex> lock(mutex_);
    regs_.setWord(RegAlarm, quint16(regs_.word(RegAlarm) | (bits & AlarmFaultBits)));
}

void DriveModel::scheduleAlarm(const ScheduledAlarm &alarm)
{
    std::lock_guard<std::mutex> lock(mutex_);
    schedule_.push_back({alarm, false});
}

double DriveModel::modelSeconds() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return double(steps_ * InnerStepNs) / 1e9;
}

void DriveModel::runSchedule()
{
    const qint64 nowNs = steps_ * InnerStepNs;
    const auto due = [nowNs](double seconds) { return nowNs >= std::llround(seconds * 1e9); };
    for (Pending &p : schedule_) {
        if (!p.raised && due(p.alarm.atSeconds)) {
            regs_.setWord(RegAlarm, quint16(regs_.word(RegAlarm) | (p.alarm.bits & AlarmFaultBits)));
            p.raised = true;
        }
        if (p.raised && p.alarm.durationSeconds > 0 && due(p.alarm.atSeconds + p.alarm.durationSeconds)) {
            regs_.setWord(RegAlarm, quint16(regs_.word(RegAlarm) & ~(p.alarm.bits & AlarmFaultBits)));
            p.alarm.durationSeconds = 0; // done
        }
    }
    schedule_.erase(std::remove_if(schedule_.begin(), schedule_.end(),
                                   [](const Pending &p) { return p.raised && p.alarm.durationSeconds <= 0; }),
                    schedule_.end());
}

bool DriveModel::parseAlarmAt(const QString &text, ScheduledAlarm &alarm)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    bool ok = false;
    ScheduledAlarm parsed;
    parsed.atSeconds = parts[0].toDouble(&ok);
    if (!ok || !(parsed.atSeconds >= 0))
        return false;
    const uint bits = parts[1].toUInt(&ok, 0);
    if (!ok || bits == 0 || (bits & ~uint(AlarmFaultBits)) != 0)
        return false;
    parsed.bits = quint16(bits);
    if (parts.size() == 3) {
        parsed.durationSeconds = parts[2].toDouble(&ok);
        if (!ok || !(parsed.durationSeconds > 0))
            return false;
    }
    alarm = parsed;
    return true;
}

DriveModel::Words DriveModel::snapshot() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return regs_.words();
}

void DriveModel::setSnapshot(const Words &words)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (int i = 0; i < ImageWords; ++i)
        regs_.setWord(quint16(RegFirst + i), words[i]);
    restartAt(regs_.count(RegSpeedActual));
    integral_ = 0;
    current_ = regs_.signedWord(RegFeedbackCurrent) / 100.0;
    demand_ = current_;
}

quint16 DriveModel::word(quint16 reg) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return regs_.word(reg);
}

void DriveModel::setWord(quint16 reg, quint16 value)
{
    std::lock_guard<std::mutex> lock(mutex_);
    regs_.setWord(reg, value);
    if (reg == RegSpeedActual || reg == RegSpeedActual + 1)
        restartAt(regs_.count(RegSpeedActual));
}

void DriveModel::restartAt(double speed)
{
    // A motor that has turned at this speed for a while, measured so too.
    speed_ = speed;
    measured_ = speed;
    std::fill(measurements_.begin(), measurements_.end(), speed);
    reference_ = speed;
}

std::optional<bool> DriveModel::lastUnlockAccepted() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lastUnlock_;
}

DriveModel::Words DriveModel::storedWords() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return store_;
}
