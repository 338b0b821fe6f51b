#include "app/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include <vector>

namespace {

std::vector<QPointer<QTranslator>> installed;

void install(const QString &name, const QString &dir)
{
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(name, dir) && QCoreApplication::installTranslator(translator))
        installed.emplace_back(translator);
    else
        delete translator; // a missing Qt catalogue leaves Qt's texts in English
}

} // namespace

Language languageFromSetting(const QString &value)
{
    return value.trimmed() == QLatin1String("en") ? Language::English : Language::Chinese;
}

QString languageSetting(Language language)
{
    return language == Language::English ? QStringLiteral("en") : QStringLiteral("zh_CN");
}

void applyLanguage(Language language)
{
    for (const QPointer<QTranslator> &translator : installed) {
        if (translator) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
    installed.clear();
    if (language == Language::English) {
        install(QStringLiteral("espconfig_en"), QStringLiteral(":/i18n"));
    } else {
        const QString qtDir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        install(QStringLiteral("qtbase_zh_CN"), qtDir);
        install(QStringLiteral("qtserialport_zh_CN"), qtDir);
    }
    // The application passes the change on to its windows through posted events;
    // delivered now, every window shows the new language when this returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}
