#include "app/SerialSettings.h"

#include <QFile>
#include <QSettings>
#include <QStringList>

namespace {

// Section names are file content, not UI text: never translated.
const QString comnuberKey = QStringLiteral("通信参数/comnuber");
const QString bpsKey = QStringLiteral("通信参数/bps");
const QString rtunoKey = QStringLiteral("终端地址/rtuno");

int iniInteger(const QSettings &ini, const QString &key, int fallback)
{
    bool ok = false;
    const int value = ini.value(key).toString().trimmed().toInt(&ok);
    return ok ? value : fallback;
}

// An INI text as it stands. QSettings reads an unquoted comma as a list separator.
QString iniText(const QSettings &ini, const QString &key, const QString &fallback)
{
    const QVariant value = ini.value(key);
    if (!value.isValid())
        return fallback;
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

} // namespace

SerialSettings readSerialSettings(const QSettings &ini)
{
    const SerialSettings defaults;
    SerialSettings s;
    s.comnuber = iniInteger(ini, comnuberKey, defaults.comnuber);
    s.bps = iniInteger(ini, bpsKey, defaults.bps);
    s.rtuno = iniText(ini, rtunoKey, defaults.rtuno);
    return s;
}

namespace {

QSettings::Status writeSettings(const QString &path, const SerialSettings &settings)
{
    QSettings ini(path, QSettings::IniFormat);
    ini.setValue(comnuberKey, settings.comnuber);
    ini.setValue(bpsKey, settings.bps);
    ini.setValue(rtunoKey, settings.rtuno);
    ini.sync();
    return ini.status();
}

} // namespace

bool storeSerialSettings(const QString &path, const SerialSettings &settings)
{
    QSettings::Status status = writeSettings(path, settings);
    // QSettings finds a file it cannot parse when it merges before writing, and
    // then leaves the file as it is.
    if (status == QSettings::FormatError && QFile::remove(path))
        status = writeSettings(path, settings);
    return status == QSettings::NoError;
}
