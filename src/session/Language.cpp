/*
 * Chooses the program's language and swaps the Qt translators that carry it. The translators in
 * use are kept in one list shared by install(), which adds to it, and applyLanguage(), which
 * empties it before loading the next set. Lookups of English text use a separate translator that
 * is never installed, so they don't depend on that list.
 */
#include "session/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include <vector>

namespace {

std::vector<QPointer<QTranslator>> installed;

// A translator enters the list only when both loading and installing succeeded; otherwise it is
// deleted here. The application object is its parent, so it may be destroyed with the application,
// which is why the list holds QPointers.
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

Language languageFromEnvironment()
{
    // The first variable that isn't empty decides alone: LC_ALL=en_US.UTF-8 with LANG=zh_CN.UTF-8
    // gives English.
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value.startsWith(QLatin1String("zh")) ? Language::Chinese : Language::English;
    }
    return Language::English;
}

QString englishText(const char *context, const char *source)
{
    // Loaded once, at the first call. If loading fails, the lookups find nothing and callers get
    // the source text back.
    static QTranslator *const english = [] {
        auto *translator = new QTranslator(QCoreApplication::instance());
        if (!translator->load(QStringLiteral("espconfig_en"), QStringLiteral(":/i18n")))
            qWarning("the English translation is missing from the program");
        return translator;
    }();
    const QString text = english->translate(context, source);
    return text.isEmpty() ? QString::fromUtf8(source) : text;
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
