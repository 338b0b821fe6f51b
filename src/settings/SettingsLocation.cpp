/*
 * Picks the path of isp.ini from the program's folder and a per-user one. The folder's own state
 * decides whether it may take the file, but an isp.ini already there wins even when that test
 * fails.
 */
#include "settings/SettingsLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
const QString FileName = QStringLiteral("isp.ini");
}

QString settingsFilePath(const QString &programDir, const QString &perUserDir, bool programDirTakesSettings)
{
    const QString beside = QDir(programDir).filePath(FileName);
    if (QFileInfo::exists(beside) || programDirTakesSettings)
        return beside;
    // QSettings writes into an existing folder only; a first start has none.
    QDir().mkpath(perUserDir);
    return QDir(perUserDir).filePath(FileName);
}

bool folderTakesSettings(const QString &dir)
{
    const QFileInfo info(dir);
    if (!info.isDir() || !info.isWritable())
        return false;
    // cleanPath drops a trailing slash, so one is added back: /usr itself then matches the prefix
    // below, while a sibling such as /usrdata does not.
    const QString path = QDir::cleanPath(info.absoluteFilePath()) + QLatin1Char('/');
    return !path.startsWith(QLatin1String("/usr/"));
}

QString programSettingsFilePath()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString perUser = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                                .filePath(QStringLiteral("espconfig"));
    return settingsFilePath(programDir, perUser, folderTakesSettings(programDir));
}
