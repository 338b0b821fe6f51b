#include "link/PortScan.h"

#include <QRegularExpression>
#include <algorithm>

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
