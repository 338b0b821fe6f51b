/*
 * Builds the JSON object that reports one drive, or one whole run, with a fixed set of keys. The
 * constructor fills in what is known at the start, set and setDrive add values as the command goes
 * on, and finish returns the object with its outcome added.
 */
#include "cli/CliRecord.h"

#include "params/Conversions.h"

#include <QDateTime>
#include <QJsonArray>

#include <stdexcept>

const QStringList CommonRecordKeys = {
    QStringLiteral("port"),       QStringLiteral("slave"),      QStringLiteral("time"),
    QStringLiteral("driveType"),  QStringLiteral("revision"),   QStringLiteral("file"),
    QStringLiteral("command"),    QStringLiteral("status"),     QStringLiteral("statusName"),
    QStringLiteral("messages"),
};

// The record keeps a reference to the command, which must outlive it.
CliRecord::CliRecord(const CliCommand &command, const QString &port, std::optional<int> slave)
    : command_(command)
{
    // Nulls go in first and known values over them, so a run that fails early still has its full
    // set of keys.
    for (const QString &key : CommonRecordKeys + command.recordKeys)
        object_.insert(key, QJsonValue::Null);
    if (!port.isEmpty())
        object_.insert(QStringLiteral("port"), port);
    if (slave)
        object_.insert(QStringLiteral("slave"), *slave);
    // Local time with its offset: a log read in another time zone stays unambiguous.
    const QDateTime now = QDateTime::currentDateTime();
    object_.insert(QStringLiteral("time"), now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs));
    object_.insert(QStringLiteral("command"), command.name);
}

void CliRecord::set(const QString &key, const QJsonValue &value)
{
    // Besides "file", the common keys are refused here; they are filled by the constructor,
    // setDrive and finish.
    if (key != QLatin1String("file") && !command_.recordKeys.contains(key))
        throw std::logic_error("the record of " + command_.name.toStdString() + " has no key " + key.toStdString());
    object_.insert(key, value);
}

void CliRecord::setDrive(quint16 driveType, quint16 revision)
{
    object_.insert(QStringLiteral("driveType"), QStringLiteral("0x") + HexForm(driveType));
    object_.insert(QStringLiteral("revision"), QStringLiteral("0x") + HexForm(revision));
}

QJsonObject CliRecord::finish(ExitStatus status, const QStringList &messages, const QString &name) const
{
    // Works on a copy, so the record itself keeps its null status.
    QJsonObject object = object_;
    object.insert(QStringLiteral("status"), int(status));
    object.insert(QStringLiteral("statusName"), name.isEmpty() ? statusName(status) : name);
    object.insert(QStringLiteral("messages"), QJsonArray::fromStringList(messages));
    return object;
}
