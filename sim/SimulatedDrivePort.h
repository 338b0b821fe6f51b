#pragma once
// The port entry "SIM": a simulated drive served over Modbus RTU on a pseudo-terminal
// of its own, reached through the real serial port, so the program talks to it
// exactly as it talks to a drive on a cable. Any other name goes straight to the
// real port.
#include "link/SerialPort.h"

#include "DriveModel.h"

#include <memory>
#include <vector>

class DriveServer;

class SimulatedDrivePort : public SerialPort {
public:
    static QString simName();

    // storePath: where the simulated drive keeps its EEPROM between runs; empty keeps
    // it in memory.
    SimulatedDrivePort(std::unique_ptr<SerialPort> real, QString storePath);
    ~SimulatedDrivePort() override;

    void setCommName(const QString &name) override { name_ = name; }
    QString commName() const override { return name_; }
    void setBaudRate(quint32 baud) override { real_->setBaudRate(baud); }
    quint32 baudRate() const override { return real_->baudRate(); }
    void startComm() override;
    void stopComm() override { real_->stopComm(); }
    bool writeCommData(const char *data, quint16 length) override { return real_->writeCommData(data, length); }
    void discardInput() override { real_->discardInput(); }
    // "SIM", whatever the machine's ports are.
    QStringList builtInNames() const override { return {simName()}; }

    // Alarms the simulated drive raises on a schedule, from its start at the first
    // opening of "SIM" (set before that).
    void setAlarmSchedule(std::vector<DriveModel::ScheduledAlarm> alarms) { alarms_ = std::move(alarms); }
    // The motor behind it: inertia and load (set before the first opening).
    void setDynamics(const DriveDynamics &dynamics) { dynamics_ = dynamics; }

    // The simulated drive, once "SIM" has been opened; null before.
    DriveModel *model() const { return model_.get(); }
    DriveServer *server() const { return server_.get(); }

private:
    std::unique_ptr<SerialPort> real_;
    QString storePath_;
    QString name_;
    std::vector<DriveModel::ScheduledAlarm> alarms_;
    DriveDynamics dynamics_;
    // Started at the first opening of "SIM" and kept for the whole run, so the drive
    // keeps its registers when the port is closed and opened again.
    std::unique_ptr<DriveModel> model_;
    std::unique_ptr<DriveServer> server_;
};
