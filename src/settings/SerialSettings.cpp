/*
 * Loads and stores the program's serial, language and capture settings through QSettings, using an
 * INI format with its own reader and writer. The format turns each "key=value" line into a flat
 * "section/key" entry and splits it again on writing, so the key constants here must match the
 * section and key names in the file. Text is decoded as UTF-8 with GBK as the fallback, and
 * written back as UTF-8.
 */
#include "settings/SerialSettings.h"

#include <QIODevice>
#include <QMap>
#include <QStringDecoder>
#include <QStringList>
#include <QStringTokenizer>

namespace {

// Section names are file content, not UI text: never translated.
const QString comnuberKey = QStringLiteral("通信参数/comnuber");
const QString bpsKey = QStringLiteral("通信参数/bps");
const QString rtunoKey = QStringLiteral("终端地址/rtuno");
const QString comnameKey = QStringLiteral("通信参数/comname");
const QString languageKey = QStringLiteral("界面/language");
const QString capturesKey = QStringLiteral("监视/captures");

// A missing key yields an empty string, which fails to parse just as "96x" does, so both give the
// fallback; " 9600 " is trimmed and gives 9600.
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
    s.comname = iniText(ini, comnameKey, defaults.comname);
    s.language = iniText(ini, languageKey, defaults.language);
    s.captureFolder = iniText(ini, capturesKey, defaults.captureFolder);
    return s;
}

// Keys already in the file that are not set here survive, but its comment lines do not, since
// readIni drops them before the rewrite.
bool storeSerialSettings(const QString &path, const SerialSettings &settings)
{
    QSettings ini(path, ispIniFormat());
    ini.setValue(comnuberKey, settings.comnuber);
    ini.setValue(bpsKey, settings.bps);
    ini.setValue(rtunoKey, settings.rtuno);
    ini.setValue(comnameKey, settings.comname);
    // An empty language or capture folder leaves the file's present entry as it is instead of
    // clearing it.
    if (!settings.language.isEmpty())
        ini.setValue(languageKey, settings.language);
    if (!settings.captureFolder.isEmpty())
        ini.setValue(capturesKey, settings.captureFolder);
    // setValue only changes memory; the status says nothing about the write until sync has run.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

namespace {

QString decodeIni(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end count as an error too, instead of being held
    // for more input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError()) {
        QStringDecoder gbk("GBK");
        // Without a GBK codec in Qt, the UTF-8 result stays, replacement characters included.
        if (gbk.isValid())
            text = gbk(bytes);
    }
    // A byte order mark left in place would keep the first line from starting with "[", losing its
    // section.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

bool readIni(QIODevice &device, QSettings::SettingsMap &map)
{
    QString section;
    const QString text = decodeIni(device.readAll());
    for (QStringView line : QStringTokenizer(text, u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2).trimmed().toString();
            continue;
        }
        // Split at the first "=": "a=b=c" gives key "a" and value "b=c". Quotes and commas stay in
        // the value untouched, and a repeated key keeps its last value.
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed().toString();
        const QString value = line.mid(equals + 1).trimmed().toString();
        map.insert(section.isEmpty() ? key : section + QLatin1Char('/') + key, value);
    }
    return true;
}

QString iniValue(const QVariant &value)
{
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

bool writeIni(QIODevice &device, const QSettings::SettingsMap &map)
{
    // Keys without a section first, then one block per section.
    QString general;
    QMap<QString, QString> sections;
    QStringList order;
    for (auto it = map.begin(); it != map.end(); ++it) {
        // Only the first slash separates the section: "a/b/c" is written as "b/c=" under [a] and
        // reads back as the same key.
        const qsizetype slash = it.key().indexOf(QLatin1Char('/'));
        const QString line = (slash < 0 ? it.key() : it.key().mid(slash + 1)) + QLatin1Char('=')
            + iniValue(it.value()) + QLatin1Char('\n');
        if (slash < 0) {
            general += line;
            continue;
        }
        const QString section = it.key().left(slash);
        if (!sections.contains(section))
            order << section;
        sections[section] += line;
    }
    QString text = general;
    for (const QString &section : order) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += QLatin1Char('[') + section + QStringLiteral("]\n") + sections.value(section);
    }
    const QByteArray bytes = text.toUtf8();
    return device.write(bytes) == bytes.size();
}

} // namespace

QSettings::Format ispIniFormat()
{
    // Registered once, on first use: every registration takes another of Qt's limited custom
    // format slots.
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("ini"), readIni, writeIni);
    return format;
}
