#pragma once
// The serial component as the program uses it: a port name, a baud rate, open,
// close, a queued write and a receive event. Nothing else of a serial library
// reaches the rest of the code.
#include "params/Errors.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

// The serial port could not be opened. The message starts with "Error opening
// serial port" and goes on with the system's reason.
class ECommsError : public ReportedError {
public:
    enum class Reason { NoSuchPort, PermissionDenied, Other };
    ECommsError(QString message, Reason reason)
        : ReportedError(std::move(message), Notice::Kind::PortFailed), reason_(reason)
    {
    }
    Reason reason() const { return reason_; }

    // "Error opening serial port", then the system's reason on the next line, and for
    // a permission error how a Linux user gets access to serial devices.
    static ECommsError opening(Reason reason, const QString &systemReason);

private:
    Reason reason_;
};

class SerialPort {
public:
    virtual ~SerialPort() = default;

    virtual void setCommName(const QString &name) = 0;
    virtual QString commName() const = 0;
    virtual void setBaudRate(quint32 baud) = 0;
    virtual quint32 baudRate() const = 0;

    // Opens with 8N1, DTR and RTS on, no flow control. Throws ECommsError.
    virtual void startComm() = 0;
    // Releases the port, discarding output not yet sent. Harmless when closed.
    virtual void stopComm() = 0;
    // Queues a copy of the bytes and returns at once; false when the port is closed.
    virtual bool writeCommData(const char *data, quint16 length) = 0;
    // Drops what has been received and not yet delivered: bytes that waited on the
    // line before the port opened (another master's traffic, a drive's start-up
    // noise) would be taken for the start of the first reply.
    virtual void discardInput() {}

    // Names this port serves by itself, without a device behind them: the port list
    // offers them after the ports found on the machine.
    virtual QStringList builtInNames() const { return {}; }

    // Received bytes, on the UI thread, in the order of reception.
    std::function<void(const char *data, quint16 length)> onReceiveData;
    // The port went away while open (adapter pulled, peer gone). The port is
    // already closed when this runs.
    std::function<void(const QString &reason)> onPortLost;
};
