#pragma once
// The values the command line names for get and set: every row of the parameter
// registry, by its short name (the main window's control, or the registry's own name
// where that is no name for a script), its Chinese caption or its English one. set takes the entry
// fields of the main window, the input mode, the three signal polarities and the
// internal set speed; every other value is the drive's report or a setting left to
// the window's dialogs.
#include "commands/ParameterRows.h"
#include "modes/InputModes.h"
#include "params/SettingCombos.h"
#include "params/WindowFields.h"

#include <QList>
#include <QString>
#include <vector>

struct NamedValue {
    enum class Setter { None, EntryField, InputMode, Polarity, InternalSpeed };
    const ParameterRow *row = nullptr;
    QString name;                         // empty: known by its captions only
    QString control;                      // the window's control, when it is not the name
    Setter setter = Setter::None;
    const WindowField *field = nullptr;   // EntryField
    Polarity polarity = Polarity::Enable; // Polarity
    // The drive reports it (a live value, an alarm, its identity): no one sets it.
    bool readOnly() const { return !row->setting; }
    // The name to show: the short name, or the caption in the current language.
    QString shownName() const;
};

// One per row of ParameterRows, in its order.
const std::vector<NamedValue> &namedValues();

// The values a name means: its short name, Chinese or English caption, letters in
// any case. None: no such name; several: a caption more than one row has ("保留").
QList<const NamedValue *> findNamed(const QString &name);

// What a set writes, once its text has passed every check.
struct PlannedWrite {
    const NamedValue *value = nullptr;
    QString text; // as typed
    int item = -1; // the combo item of an input mode or a polarity
};

// Checks the text a set gives a value against the drive as read (its K, its class,
// the input modes it offers). Throws ReportedError (EConvertError, ERangeError
// among them) with the reason: text that is no number, a value out of its range or
// above the class limit (refused, never clamped), a mode or polarity that is none.
PlannedWrite planWrite(const NamedValue &value, const QString &text, const ParameterImage &image,
                       const InputModeSelector &selector);

// The lines of set --list: name, caption, unit and the values taken, tab-separated,
// in the current language.
QStringList settableList();
