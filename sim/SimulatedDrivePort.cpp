/*
 * Chooses the line by name: with any name but SIM the real port opens as it is, while SIM first
 * starts a drive model and its server and then opens the real port on the server's
 * pseudo-terminal. Received data and port losses come up through the same two callbacks either
 * way.
 */
#include "SimulatedDrivePort.h"

#include "DriveModel.h"
#include "DriveServer.h"

#include <QDir>
#include <QFileInfo>

QString SimulatedDrivePort::simName()
{
    return QStringLiteral("SIM");
}

SimulatedDrivePort::SimulatedDrivePort(std::unique_ptr<SerialPort> real, QString storePath)
    : real_(std::move(real))
    , storePath_(std::move(storePath))
{
    real_->onReceiveData = [this](const char *data, quint16 length) {
        if (onReceiveData)
            onReceiveData(data, length);
    };
    real_->onPortLost = [this](const QString &reason) {
        if (onPortLost)
            onPortLost(reason);
    };
}

SimulatedDrivePort::~SimulatedDrivePort()
{
    // The port lets go of the pseudo-terminal before the server behind it stops.
    real_->stopComm();
    if (server_)
        server_->stop();
}

void SimulatedDrivePort::startComm()
{
    if (name_ != simName()) {
        real_->setCommName(name_);
        real_->startComm();
        return;
    }
    if (!server_) {
        if (!storePath_.isEmpty())
            QDir().mkpath(QFileInfo(storePath_).absolutePath());
        auto model = std::make_unique<DriveModel>(storePath_, 1, dynamics_);
        for (const DriveModel::ScheduledAlarm &alarm : alarms_)
            model->scheduleAlarm(alarm);
        auto server = std::make_unique<DriveServer>(*model);
        // Thrown before the members are set, so a failed start leaves server_ null and the next
        // call builds model and server anew.
        if (!server->start())
            throw ECommsError::opening(ECommsError::Reason::Other, server->errorString());
        model_ = std::move(model);
        server_ = std::move(server);
    }
    // The simulated drive answers at the pace of a real line at the chosen rate.
    server_->setLineRate(int(real_->baudRate()));
    real_->setCommName(server_->path());
    real_->startComm();
}
