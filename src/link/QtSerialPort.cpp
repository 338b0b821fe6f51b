#include "link/QtSerialPort.h"


#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

QtSerialPort::QtSerialPort()
{
    QObject::connect(&port_, &QSerialPort::readyRead, &port_, [this] { deliverAvailable(); });
    QObject::connect(&port_, &QSerialPort::errorOccurred, &port_,
                     [this](QSerialPort::SerialPortError error) { handleError(error); });
}

QtSerialPort::~QtSerialPort()
{
    onReceiveData = nullptr;
    onPortLost = nullptr;
    port_.close();
}

void QtSerialPort::startComm()
{
    if (port_.isOpen())
        return;
    // No name names no port ("/dev/" itself would otherwise be tried).
    if (name_.trimmed().isEmpty())
        throw ECommsError::opening(ECommsError::Reason::NoSuchPort, QString());
    port_.setPortName(name_);
    port_.setBaudRate(static_cast<qint32>(baud_));
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!port_.open(QIODevice::ReadWrite)) {
        // The system's reason goes to the user: a missing device, a permission
        // (on Debian: not in the group dialout), a device held by another program.
        ECommsError::Reason reason = ECommsError::Reason::Other;
        QString systemReason = port_.errorString();
        if (port_.error() == QSerialPort::DeviceNotFoundError) {
            reason = ECommsError::Reason::NoSuchPort;
        } else if (port_.error() == QSerialPort::PermissionError) {
            // Qt reports a device another program holds (its lock) as a permission
            // error too; only a device this user may not open is one.
            // QSerialPort takes a bare name as a device in /dev.
            const QString location = name_.startsWith(QLatin1Char('/')) ? name_ : QStringLiteral("/dev/") + name_;
            const QByteArray device = QFile::encodeName(location);
            if (::faccessat(AT_FDCWD, device.constData(), R_OK | W_OK, AT_EACCESS) != 0) {
                reason = ECommsError::Reason::PermissionDenied;
                systemReason = QString::fromLocal8Bit(std::strerror(errno));
            } else {
                systemReason = QCoreApplication::translate("QtSerialPort", "设备正被其他程序使用");
            }
        }
        port_.clearError();
        throw ECommsError::opening(reason, systemReason);
    }
    // Pseudo-terminals have no modem lines; the drive's adapters do. A refusal here
    // is not an opening failure.
    port_.setDataTerminalReady(true);
    port_.setRequestToSend(true);
    port_.clearError();
}

void QtSerialPort::stopComm()
{
    if (!port_.isOpen())
        return;
    // Output still queued is dropped, as the opening sequence expects: it waits
    // for its wake-up byte to leave before it closes.
    port_.clear(QSerialPort::Output);
    port_.close();
}

bool QtSerialPort::writeCommData(const char *data, quint16 length)
{
    if (!port_.isOpen())
        return false;
    // A frame fits the driver's output buffer, so it is handed to the descriptor at
    // once. QSerialPort's own path would arm and disarm a write notifier in the
    // event loop for every frame; it takes over only when bytes are still queued
    // or the driver took part of the frame, and it reports a failed write.
    if (port_.bytesToWrite() == 0) {
        ssize_t written;
        do
            written = ::write(static_cast<int>(port_.handle()), data, length);
        while (written < 0 && errno == EINTR);
        if (written == length)
            return true;
        if (written > 0) {
            data += written;
            length = static_cast<quint16>(length - written);
        }
    }
    port_.write(data, length);
    // QSerialPort writes from the event loop; flushing hands the bytes to the
    // driver now, so a blocking wait after this call still lets them leave.
    port_.flush();
    return true;
}

void QtSerialPort::discardInput()
{
    // The driver's queue and whatever QSerialPort has read into its own buffer.
    if (port_.isOpen())
        port_.clear(QSerialPort::Input);
}

void QtSerialPort::deliverAvailable()
{
    // One byte per receive event. The handler may run a nested event loop (a
    // message box) or close the port, so the buffer is drained a byte at a time.
    while (port_.isOpen() && port_.bytesAvailable() > 0) {
        char byte = 0;
        if (!port_.getChar(&byte))
            break;
        if (onReceiveData)
            onReceiveData(&byte, 1);
    }
}

void QtSerialPort::handleError(QSerialPort::SerialPortError error)
{
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
        return;
    if (!port_.isOpen())
        return;
    // A vanished device keeps reporting the error for as long as it stays open.
    const QString reason = port_.errorString();
    port_.close();
    port_.clearError();
    // Reported from the event loop, not from inside the notifier that failed.
    QMetaObject::invokeMethod(
        &port_,
        [this, reason] {
            if (onPortLost)
                onPortLost(reason);
        },
        Qt::QueuedConnection);
}
