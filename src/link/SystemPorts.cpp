#include "link/PortScan.h"

#include <QFile>
#include <QSerialPortInfo>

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

QStringList systemPortCandidates(QHash<QString, QString> *descriptions)
{
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        if (!isCandidate(info.portName()))
            continue;
        names << info.portName();
        if (descriptions)
            descriptions->insert(info.portName(),
                                 QStringList{info.description(), info.manufacturer()}.join(QLatin1Char(' ')).trimmed());
    }
    names.removeDuplicates();
    return portListOrder(names);
}

