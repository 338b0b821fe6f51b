#include "link/PortScan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>

namespace {

// Where the kernel lists its tty devices, one entry each.
const QString TtyClass = QStringLiteral("/sys/class/tty");

QByteArray attribute(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

// ttyS0..ttyS31 exist whether or not a UART is fitted; sysfs gives the UART type,
// 0 when there is none.
bool hasUart(const QString &name) { return attribute(TtyClass + QStringLiteral("/%1/type").arg(name)).toInt() != 0; }

bool isCandidate(const QString &name)
{
    if (name.startsWith(QLatin1String("ttyUSB")) || name.startsWith(QLatin1String("ttyACM")))
        return true;
    return name.startsWith(QLatin1String("ttyS")) && hasUart(name);
}

// An adapter's product and maker as its USB device reports them: the nearest folder
// above the port's device that carries them. An on-board UART has none.
QString usbDescription(const QString &name)
{
    QDir device(QFileInfo(TtyClass + QStringLiteral("/%1/device").arg(name)).canonicalFilePath());
    for (int up = 0; up < 4 && !device.isRoot(); ++up, device.cdUp()) {
        if (!device.exists(QStringLiteral("idVendor")))
            continue;
        const QString product = QString::fromUtf8(attribute(device.filePath(QStringLiteral("product"))));
        const QString maker = QString::fromUtf8(attribute(device.filePath(QStringLiteral("manufacturer"))));
        return QStringList{product, maker}.join(QLatin1Char(' ')).trimmed();
    }
    return {};
}

} // namespace

QStringList systemPortCandidates(QHash<QString, QString> *descriptions)
{
    // One read of the kernel's list, where QSerialPortInfo resolves every tty's path
    // and reads its device data (hundreds of file operations for the consoles and
    // pseudo-terminals alone, tens of milliseconds at every start).
    const QDir ttys(TtyClass);
    if (!ttys.exists()) { // not Linux's sysfs: the system's own enumeration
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
    QStringList names;
    const QStringList patterns = {QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*"), QStringLiteral("ttyS*")};
    for (const QString &name : ttys.entryList(patterns, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (!isCandidate(name))
            continue;
        names << name;
        if (descriptions)
            descriptions->insert(name, usbDescription(name));
    }
    return portListOrder(names);
}
