#pragma once
// The names of the drive's alarm bits (RegAlarm) and input levels (RegInputState):
// one list for every place that names them (the main page's labels, the monitor's
// lamps and trigger, a capture's cause, the parameter rows), translated in one
// context of their own. Each signal has its name and the captions the main page
// puts beside its value, lamp or combo, each in the form the page's design has.
#include <QString>

constexpr const char *SignalNamesContext = "SignalNames";

// The untranslated name, for a view that keeps its source to translate it again when
// the language changes; nullptr for a bit that has no name.
const char *alarmSource(int bit);
const char *inputSource(int bit);

// The name in the current language; "位N" for a bit that has none.
QString alarmName(int bit);
QString inputName(int bit);

// The untranslated captions of the main page, colon included; nullptr for a bit
// that has none. Beside an alarm's lamp ("短路："), an input's level ("使能信号:")
// and its polarity combo ("使能信号：").
const char *alarmCaptionSource(int bit);
const char *levelCaptionSource(int bit);
const char *polarityCaptionSource(int bit);
