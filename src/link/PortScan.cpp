/*
 * Puts serial port names in order and finds out which of them exist by opening each one.
 * portListOrder builds on naturalPortOrder and then groups by kind; scanPorts does no sorting, so
 * its result keeps the order of its candidates.
 */
#include "link/PortScan.h"

#include <QRegularExpression>
#include <algorithm>

QStringList naturalPortOrder(QStringList names)
{
    // The lazy first group leaves the whole trailing digit run to the second: "ttyUSB10" gives
    // "ttyUSB" and "10".
    static const QRegularExpression split(QStringLiteral("^(.*?)(\\d*)$"));
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const auto ma = split.match(a);
        const auto mb = split.match(b);
        const int stem = QString::compare(ma.captured(1), mb.captured(1));
        if (stem != 0)
            return stem < 0;
        const QString na = ma.captured(2);
        const QString nb = mb.captured(2);
        // Digits are compared as text, so no length overflows; "9" precedes "10" by being shorter,
        // but a zero-padded "010" follows "10".
        if (na.size() != nb.size())
            return na.size() < nb.size(); // no digits first, then by magnitude
        return na < nb;
    });
    return names;
}

QStringList portListOrder(const QStringList &names)
{
    static const QLatin1String kinds[] = {QLatin1String("ttyUSB"), QLatin1String("ttyACM"), QLatin1String("ttyS")};
    auto rank = [](const QString &name) {
        int i = 0;
        for (const QLatin1String &kind : kinds) {
            // "ttyS" must not take "ttySAC0" and the like: the kind is followed by digits only.
            if (name.startsWith(kind) && name.size() > kind.size()
                && std::all_of(name.begin() + kind.size(), name.end(), [](QChar c) { return c.isDigit(); }))
                return i;
            ++i;
        }
        return i;
    };
    QStringList ordered = naturalPortOrder(names);
    // Stability keeps the natural order within a rank; names of no listed kind get rank 3 and come
    // last.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&](const QString &a, const QString &b) { return rank(a) < rank(b); });
    return ordered;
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
            // Only a missing port is dropped; one that exists but fails to open stays listed.
            if (error.reason() == ECommsError::Reason::NoSuchPort)
                continue;
            port.stopComm();
            listed << name;
        }
    }
    return listed;
}
