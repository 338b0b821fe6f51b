#pragma once
// The serial port of a run that a signal can stop: once closed, the gate lets no new
// frame out. The request that was out still gets its reply or its timeout; whatever
// would follow it (the next row of a download, a retry of a read, a save) is held
// back, and the run hears of it once so that it can end the drive there.
#include "link/SerialPort.h"

#include <functional>
#include <memory>

class LineGate : public SerialPort {
public:
    explicit LineGate(std::unique_ptr<SerialPort> port) : port_(std::move(port))
    {
        port_->onReceiveData = [this](const char *data, quint16 length) {
            if (onReceiveData)
                onReceiveData(data, length);
        };
        port_->onPortLost = [this](const QString &reason) {
            if (onPortLost)
                onPortLost(reason);
        };
    }
    ~LineGate() override
    {
        port_->onReceiveData = nullptr;
        port_->onPortLost = nullptr;
    }

    // From now on nothing new goes out; heldBack runs at the first frame held.
    void close(std::function<void()> heldBack)
    {
        closed_ = true;
        heldBack_ = std::move(heldBack);
    }
    bool isClosed() const { return closed_; }

    void setCommName(const QString &name) override { port_->setCommName(name); }
    QString commName() const override { return port_->commName(); }
    void setBaudRate(quint32 baud) override { port_->setBaudRate(baud); }
    quint32 baudRate() const override { return port_->baudRate(); }
    void startComm() override { port_->startComm(); }
    void stopComm() override { port_->stopComm(); }
    void discardInput() override { port_->discardInput(); }
    QStringList builtInNames() const override { return port_->builtInNames(); }
    bool writeCommData(const char *data, quint16 length) override
    {
        if (!closed_)
            return port_->writeCommData(data, length);
        if (auto heldBack = std::exchange(heldBack_, nullptr))
            heldBack();
        return true; // as if sent: the run ends the drive before its timeout matters
    }

private:
    std::unique_ptr<SerialPort> port_;
    bool closed_ = false;
    std::function<void()> heldBack_;
};
