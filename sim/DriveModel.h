#pragma once
// A simulated drive: its holding registers 0x8000..0x8075, the commands it obeys and a
// small motor model that moves the live registers. Safe to use from several threads.
//
// The motor: a rotor of inertia J driven by the torque Kt·i against a load torque Kt·L
// (L: the bench's load current) that opposes the motion and holds the rotor at rest
// while the drive asks for less. The drive ramps its setpoint at the accel/decel rates
// (a time of 0 is a step) and runs a PI speed loop on the error e = ramped setpoint -
// speed: i = Kp·e + Ki·∫e, limited to the peak current Ip, the integral held while the
// limit clips in the error's direction. Without load and limit the loop is
//     J·s·w = Kt·(Kp + Ki/s)·(r - w):   w/r = (2ζωn·s + ωn²) / (s² + 2ζωn·s + ωn²),
//     ωn² = Kt·Ki/J,  2ζωn = Kt·Kp/J.
// At the factory gains (Vp 800, Vi 40) ζ is 1.22 and ωn 19.5 rad/s: a step overshoots by
// 10 % through the PI's zero and settles within 2 % in 0.29 s. The state moves in fixed
// steps of InnerStep whatever the intervals advance() is given, carrying the remainder.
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
    static constexpr double InnerStep = 0.0005; // s

    // storePath: file of the non-volatile store (the 236-byte image form); empty keeps the
    // store in memory. A store file that exists is loaded over the defaults. noiseSeed
    // makes the measured values and the unlock seeds repeatable.
    explicit DriveModel(const QString &storePath = {}, quint32 noiseSeed = 1);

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
    // hundredths of an ampere, and drive faults (RegAlarm bits 0..5) raised on demand.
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
    quint16 loadCurrent_ = 150;
    double speed_ = 0;       // actual speed, counts
    double reference_ = 0;   // the setpoint after the ramp, counts
    double integral_ = 0;    // the speed loop's integrated error, rad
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
