#pragma once
// The serial port on QSerialPort: 8N1, DTR and RTS on while open, no flow control.
// Received bytes reach onReceiveData one byte per call on the UI thread. A port
// that goes away while open (adapter pulled, pty peer gone) is closed at the
// first read or resource error and reported once through onPortLost.
#include "link/SerialPort.h"

#include <QSerialPort>

class QtSerialPort : public SerialPort {
public:
    QtSerialPort();
    ~QtSerialPort() override;

    void setCommName(const QString &name) override { name_ = name; }
    QString commName() const override { return name_; }
    void setBaudRate(quint32 baud) override { baud_ = baud; }
    quint32 baudRate() const override { return baud_; }

    void startComm() override;
    void stopComm() override;
    bool writeCommData(const char *data, quint16 length) override;
    void discardInput() override;

    bool isOpen() const { return port_.isOpen(); }

private:
    void deliverAvailable();
    void handleError(QSerialPort::SerialPortError error);

    QSerialPort port_;
    QString name_;
    quint32 baud_ = 9600;
};
