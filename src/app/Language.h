#pragma once
// The window's language. The texts in the code are the Chinese texts of the design;
// English comes from translations/espconfig_en.ts, built into the program. Qt's own
// texts (message-box buttons, file dialogs, the reasons Qt gives for a failure) come
// from Qt's translations: Chinese ones are loaded for Chinese, English is Qt's own.
#include <QString>

enum class Language { Chinese, English };

// The value kept in isp.ini ("界面"/"language"): "zh_CN" or "en". Anything else,
// or nothing, is Chinese.
Language languageFromSetting(const QString &value);
QString languageSetting(Language language);

// Replaces the installed translations with those of the language. Every open window
// receives QEvent::LanguageChange before this returns and sets its texts again.
void applyLanguage(Language language);
