#include "app/SerialSettings.h"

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

void writeSerialSettings(QSettings &ini, const SerialSettings &settings)
{
    ini.setValue(comnuberKey, settings.comnuber);
    ini.setValue(bpsKey, settings.bps);
    ini.setValue(rtunoKey, settings.rtuno);
}
