#pragma once
// A simulated drive: its holding registers 0x8000..0x8075, the commands it obeys and a
// small motor model that moves the live registers. Safe to use from several threads.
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
    // nothing when it refuses.
    quint8 readRegisters(quint16 address, quint16 count, std::vector<quint16> &values) const;
    quint8 writeRegister(quint16 address, quint16 value);
    quint8 writeRegisters(quint16 address, const std::vector<quint16> &values);

    // Moves the motor and the measured values on by this much time.
    void advance(double seconds);

    // Input side of the bench: levels of the control inputs (RegInputState bits 0..5),
    // analog input in hundredths of a volt, PWM duty (32768 = 100 %), the motor's load in
    // hundredths of an ampere, and drive faults (RegAlarm bits 0..5) raised on demand.
    void setInputLevels(quint16 bits);
    void setAnalogInput(quint16 hundredthsOfVolt);
    void setPwmInput(quint16 duty);
    void setLoadCurrent(quint16 hundredthsOfAmpere);
    void raiseAlarm(quint16 bits);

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
    int noise(int amplitude);
    qint32 speedSetpoint() const;
    qint32 torqueSetpoint() const;
    bool motorEnabled() const;

    mutable std::mutex mutex_;
    ParameterImage regs_;
    QString storePath_;
    Words store_{};
    quint32 random_;
    std::optional<bool> lastUnlock_;

    quint16 inputLevels_;
    quint16 analogInput_ = 250;
    quint16 pwmInput_ = 16384;
    quint16 loadCurrent_ = 150;
    double speed_ = 0;       // actual speed, counts
    double current_ = 0;     // feedback current, hundredths of an ampere
    double rotorTurns_ = 0;  // mechanical revolutions since power-up
};
