#pragma once
// A serial port that records every operation and lets a test deliver bytes.
#include "link/SerialPort.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QStringList>

class FakeSerialPort : public SerialPort {
public:
    void setCommName(const QString &name) override { name_ = name; ops << QStringLiteral("name ") + name; }
    QString commName() const override { return name_; }
    void setBaudRate(quint32 baud) override { baud_ = baud; ops << QStringLiteral("baud %1").arg(baud); }
    quint32 baudRate() const override { return baud_; }
    void startComm() override
    {
        ops << QStringLiteral("open");
        if (failOpen)
            throw ECommsError(QStringLiteral("Error opening serial port"), failReason);
        if (failingNames.contains(name_))
            throw ECommsError(QStringLiteral("Error opening serial port"), failingNames.value(name_));
        open = true;
    }
    void stopComm() override
    {
        ops << QStringLiteral("close");
        open = false;
    }
    bool writeCommData(const char *data, quint16 length) override
    {
        const QByteArray bytes(data, length);
        ops << QStringLiteral("write ") + QString::fromLatin1(bytes.toHex(' ').toUpper());
        if (!open)
            return false;
        written << bytes;
        return true;
    }

    // Deliver bytes from the drive as one receive event.
    void deliver(const QByteArray &bytes)
    {
        if (onReceiveData)
            onReceiveData(bytes.constData(), static_cast<quint16>(bytes.size()));
    }

    bool open = false;
    bool failOpen = false;
    ECommsError::Reason failReason = ECommsError::Reason::Other;
    QHash<QString, ECommsError::Reason> failingNames; // ports that fail to open, and why
    QStringList ops;        // every operation, in order
    QList<QByteArray> written; // frames that left an open port

private:
    QString name_;
    quint32 baud_ = 9600;
};
