#pragma once
// The program's language. The texts in the code are the Chinese texts of the design;
// English comes from translations/espconfig_en.ts, built into the program. Qt's own
// texts (message-box buttons, file dialogs, the reasons Qt gives for a failure) come
// from Qt's translations: Chinese ones are loaded for Chinese, English is Qt's own.
#include <QString>

enum class Language { Chinese, English };

// The value kept in isp.ini ("界面"/"language"): "zh_CN" or "en". Anything else,
// or nothing, is Chinese.
Language languageFromSetting(const QString &value);
QString languageSetting(Language language);

// The language of a program without a settings file (the command line): Chinese when
// the locale's messages are Chinese (LC_ALL, else LC_MESSAGES, else LANG, the order
// the C library takes them in), English otherwise.
Language languageFromEnvironment();

// A text's English form whatever the language installed (the command line takes
// English names beside Chinese ones); the source itself when it has none.
QString englishText(const char *context, const char *source);

// Replaces the installed translations with those of the language. Every open window
// receives QEvent::LanguageChange before this returns and sets its texts again.
void applyLanguage(Language language);
