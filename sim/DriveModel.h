#pragma once
// A simulated drive: its holding registers 0x8000..0x8075, the commands it obeys and a
// small motor model that moves the live registers. Safe to use from several threads.
//
// The motor: a rotor of inertia J (RotorInertia times the bench's inertia factor) driven
// by the torque Kt·i against a load torque Kt·L (L: the bench's load current) that
// opposes the motion and holds the rotor at rest while the drive asks for less:
//     dω/dt = a·(i - L),  a = Kt/J  (1000 rad/s² per A, 9549 rpm/s per A, at factor 1).
// The drive runs its speed loop every millisecond, as a drive's firmware does: it ramps
// its setpoint at the accel/decel rates (a time of 0 is a step), measures the speed
// (the value it has is one loop period old: ω 1 ms ago), and runs a PI on the error
// e = ramped setpoint - measured speed: i* = Kp·e + Σ Ki·e·T, limited to the peak
// current Ip, the sum held while the limit clips in the error's direction (and kept as
// current, so a new Vi does not kick the motor). The current follows its command i*
// with a first-order lag of 0.5 ms (τ di/dt = i* - i), the current loop's bandwidth.
// The speed the drive reports is the one its loop measured. Delay, lag and the loop's
// hold are what make high gains ring (SpeedLoopEquations.h has them in the frequency
// domain); without them (and without load and limit) the loop is
//     J·s·w = Kt·(Kp + Ki/s)·(r - w):   w/r = (2ζωn·s + ωn²) / (s² + 2ζωn·s + ωn²),
//     ωn² = Kt·Ki/J,  2ζωn = Kt·Kp/J.
// At the factory gains (Vp 800, Vi 40) ζ is 1.22 and ωn 19.5 rad/s. The whole model at
// the factory gains against the factory load of 1.5 A, ramps at 0, sampled every
// millisecond (tests/sim measures these figures, which the README quotes):
//   - from rest to 1000 rpm, the step test's default: rise (10..90 %) 75.5 ms, no
//     overshoot, within ±2 % after 206 ms (the load holds the rotor until the integral
//     has taken it up, so the speed creeps into place);
//   - a running motor from 500 to 1500 rpm: rise 30.0 ms, overshoot 10.8 % (the PI's
//     zero), within ±2 % after 285 ms.
//
// The state moves in fixed steps of InnerStep whatever the intervals advance() is
// given, carrying the remainder; within a step the current and the speed are
// integrated exactly (the command is held between loop ticks), so the model is the
// sampled-data system its equations describe, not an approximation of it.
#include "params/ParameterImage.h"

#include <QString>
#include <QtGlobal>
#include <array>
#include <mutex>
#include <optional>
#include <vector>

// Modbus exception codes the drive answers with.
constexpr quint8 ExIllegalFunction = 0x01;
constexpr quint8 ExIllegalAddress = 0x02;
constexpr quint8 ExIllegalValue = 0x03;
constexpr quint8 ExDeviceFailure = 0x04;

// What the bench puts behind the drive, and how its loop sees the motor. The defaults
// are the drive as shipped on the bench; tests set the delays to 0 to compare the loop
// with its continuous equations, and a gain unit other than 1 to stand for a drive whose
// Vp or Vi does not mean what its manual says.
struct DriveDynamics {
    double inertiaFactor = 1;        // J = RotorInertia × this
    double loadAmps = 1.5;           // L, the load current
    double measurementDelay = 0.001; // s, in whole loop periods
    double currentLag = 0.0005;      // s, the current's time constant; 0: none
    double vpUnitScale = 1;          // what Vp 1 really is, in documented Vp units
    double viUnitScale = 1;          // likewise for Vi
};

class DriveModel {
public:
    using Words = std::array<quint16, ImageWords>;

    static constexpr double TorqueConstant = 0.05; // Kt, N·m per A
    static constexpr double RotorInertia = 5e-5;   // J, kg·m², rotor and coupled load
    // Speed-loop gains per register unit: Vp 1 is 1/160 A per 1000 rpm of error, Vi 1 is
    // 1 A per second per 1000 rpm of error.
    static constexpr double RadPerSecondPerRpm = 3.14159265358979323846 / 30;
    static constexpr double AmperesPerVp = 1.0 / 160000 / RadPerSecondPerRpm; // A per rad/s
    static constexpr double AmperesPerVi = 1.0 / 1000 / RadPerSecondPerRpm;   // A per rad
    static constexpr double InnerStep = 0.0005;  // s
    static constexpr double LoopPeriod = 0.001;  // s, the speed loop's: two inner steps

    using Dynamics = DriveDynamics;
    static constexpr double MaxInertiaFactor = 1000;
    static constexpr double MaxLoadAmps = 100;
    static constexpr double MaxGainUnitScale = 100;
    // Bench options as typed ("--inertia 4", "--load 0.5", "--vp-unit 2"): a number within
    // (0, MaxInertiaFactor], [0, MaxLoadAmps] and [1/MaxGainUnitScale, MaxGainUnitScale].
    static bool parseInertiaFactor(const QString &text, double &factor);
    static bool parseLoadAmps(const QString &text, double &amps);
    static bool parseGainUnitScale(const QString &text, double &scale);
    // a = Kt/J of this bench in rpm/s per A: the acceleration one ampere beyond the load
    // gives the rotor, the constant a tuning identifies.
    static double accelerationPerAmpere(const Dynamics &dynamics);

    // storePath: file of the non-volatile store (the 236-byte image form); empty keeps the
    // store in memory. A store file that exists is loaded over the defaults. noiseSeed
    // makes the measured values and the unlock seeds repeatable.
    explicit DriveModel(const QString &storePath = {}, quint32 noiseSeed = 1, const Dynamics &dynamics = {});
    const Dynamics &dynamics() const { return dynamics_; }

    // The factory image of the drive, live registers at rest.
    static Words defaults();

    // 0 when a request with this function and register range would be served, otherwise
    // the exception code it earns. Does not look at values.
    static quint8 check(quint8 function, quint16 address, quint16 count);

    // Requests as the drive serves them; each returns 0 or an exception code and changes
    // nothing when it refuses. Each one served restarts the heartbeat: in the internal
    // speed mode a non-zero RegHeartbeat (ms) sets the internal setpoint to 0 once no
    // request has been served for that long.
    quint8 readRegisters(quint16 address, quint16 count, std::vector<quint16> &values) const;
    quint8 writeRegister(quint16 address, quint16 value);
    quint8 writeRegisters(quint16 address, const std::vector<quint16> &values);

    // Moves the motor and the measured values on by this much time.
    void advance(double seconds);
    // The drive's answer to its unlock seed: its own copy of the firmware's rule.
    static quint16 expectedUnlockAnswer(quint16 seed);

    // Input side of the bench: levels of the control inputs (RegInputState bits 0..5),
    // analog input in hundredths of a volt, PWM duty (32768 = 100 %), the motor's load in
    // hundredths of an ampere (over the Dynamics' load), and drive faults (RegAlarm bits
    // 0..5) raised on demand.
    void setInputLevels(quint16 bits);
    void setAnalogInput(quint16 hundredthsOfVolt);
    void setPwmInput(quint16 duty);
    void setLoadCurrent(quint16 hundredthsOfAmpere);
    void raiseAlarm(quint16 bits);

    // Faults raised on a schedule, for demonstrations and tests: at a time since
    // power-up (the model's own clock, moved by advance()), for a while or, with a
    // duration of 0, latched until the master clears them (0 to RegAlarm). While the
    // over-current bit is set the feedback current shows a spike.
    struct ScheduledAlarm {
        double atSeconds = 0;
        quint16 bits = 0;       // RegAlarm bits 0..5
        double durationSeconds = 0;
    };
    static constexpr quint16 OverCurrentBit = 0x0008;
    static constexpr double OverCurrentSpike = 30.0; // A on top of the motor's current
    void scheduleAlarm(const ScheduledAlarm &alarm);
    // "SECONDS:BITS[:DURATION]" (BITS decimal or 0x..); false for anything else.
    static bool parseAlarmAt(const QString &text, ScheduledAlarm &alarm);
    // Seconds since power-up on the model's clock.
    double modelSeconds() const;

    // Whole register set, and direct setting of it (no checks, no commands).
    Words snapshot() const;
    void setSnapshot(const Words &words);
    quint16 word(quint16 reg) const;
    void setWord(quint16 reg, quint16 value);

    // Outcome of the last unlock answer written to RegCommand; empty before the first.
    std::optional<bool> lastUnlockAccepted() const;
    // What the non-volatile store holds now.
    Words storedWords() const;

private:
    // Registers the store keeps and the defaults command restores.
    static bool isParameter(quint16 reg);
    void applyWrite(quint16 reg, quint16 value);
    void command(quint16 value);
    void saveStore();
    void loadStore();
    void newUnlockSeed();
    quint32 nextRandom();
    int noise(int amplitude, int channel) const;
    void noteRequest() const;
    void step();
    void runSchedule();
    void rampReference(qint32 command);
    void runSpeedLoop(double countsPerRadian);
    void measureSpeed();
    void restartAt(double speed);
    void turnRotor(double countsPerRadian);
    qint32 speedSetpoint() const;
    qint32 torqueSetpoint() const;
    bool motorEnabled() const;

    mutable std::mutex mutex_;
    ParameterImage regs_;
    QString storePath_;
    Words store_{};
    quint32 random_;
    quint32 noiseSeed_;
    std::optional<bool> lastUnlock_;

    quint16 inputLevels_;
    quint16 analogInput_ = 250;
    quint16 pwmInput_ = 16384;
    Dynamics dynamics_;
    double loadCurrent_;     // A
    double speed_ = 0;       // the rotor's speed, counts
    double measured_ = 0;    // the speed the loop measured at its last tick, counts
    std::vector<double> measurements_; // the rotor's speed at the last ticks, oldest first
    double reference_ = 0;   // the setpoint after the ramp, counts
    double integral_ = 0;    // the speed loop's integral part, A
    double demand_ = 0;      // the current the loop asks for, A, held between ticks
    double current_ = 0;     // motor current, A
    double rotorTurns_ = 0;  // mechanical revolutions since power-up
    qint64 steps_ = 0;       // inner steps since power-up
    qint64 carryNs_ = 0;     // time given to advance() not yet stepped
    struct Pending {
        ScheduledAlarm alarm;
        bool raised = false;
    };
    std::vector<Pending> schedule_; // alarms still to raise, or to clear
    mutable qint64 lastRequestNs_ = 0; // model time of the last request
};
