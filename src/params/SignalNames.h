#pragma once
// The names of the drive's alarm bits (RegAlarm) and input levels (RegInputState):
// one list for every place that names them apart from the main page's own labels
// (the monitor's lamps and trigger, a capture's cause, the parameter rows), translated
// in one context of their own.
#include <QString>

// The untranslated name, for a view that keeps its source to translate it again when
// the language changes; nullptr for a bit that has no name.
const char *alarmSource(int bit);
const char *inputSource(int bit);
constexpr const char *SignalNamesContext = "SignalNames";

// The name in the current language; "位N" for a bit that has none.
QString alarmName(int bit);
QString inputName(int bit);
