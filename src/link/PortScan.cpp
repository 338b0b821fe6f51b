#include "link/PortScan.h"

#include "link/Errors.h"

#include <QFile>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <algorithm>

namespace {

// ttyS0..ttyS31 exist whether or not a UART is fitted; sysfs gives the UART type,
// 0 when there is none.
bool hasUart(const QString &name)
{
    QFile type(QStringLiteral("/sys/class/tty/%1/type").arg(name));
    if (!type.open(QIODevice::ReadOnly))
        return false;
    return type.readAll().trimmed().toInt() != 0;
}

bool isCandidate(const QString &name)
{
    if (name.startsWith(QLatin1String("ttyUSB")) || name.startsWith(QLatin1String("ttyACM")))
        return true;
    return name.startsWith(QLatin1String("ttyS")) && hasUart(name);
}

} // namespace

QStringList naturalPortOrder(QStringList names)
{
    static const QRegularExpression split(QStringLiteral("^(.*?)(\\d*)$"));
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const auto ma = split.match(a);
        const auto mb = split.match(b);
        const int stem = QString::compare(ma.captured(1), mb.captured(1));
        if (stem != 0)
            return stem < 0;
        const QString na = ma.captured(2);
        const QString nb = mb.captured(2);
        if (na.size() != nb.size())
            return na.size() < nb.size(); // no digits first, then by magnitude
        return na < nb;
    });
    return names;
}

QStringList systemPortCandidates()
{
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        if (isCandidate(info.portName()))
            names << info.portName();
    }
    names.removeDuplicates();
    return naturalPortOrder(names);
}

QStringList scanPorts(SerialPort &port, const QStringList &candidates)
{
    QStringList listed;
    for (const QString &name : candidates) {
        port.setCommName(name);
        try {
            port.startComm();
            port.stopComm();
            listed << name;
        } catch (const ECommsError &error) {
            if (error.reason() == ECommsError::Reason::NoSuchPort)
                continue;
            port.stopComm();
            listed << name;
        }
    }
    return listed;
}
