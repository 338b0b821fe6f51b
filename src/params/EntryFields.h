#pragma once
// The eleven parameter entry fields of the main window: what each may accept,
// how its text becomes a register value, the current limits of Ic and Ip, and the
// write on Enter (send first, stage after, so the image changes on acknowledgement).
#include "params/Errors.h"
#include "params/ParameterImage.h"

#include <QString>
#include <array>
#include <optional>

// The fields, in the order of the table below.
enum class Entry { Cp, Ci, Vp, Vi, Iit, Ic, Ip, VelAccTime, VelDecTime, MaxVelLit, StopVel };

enum class EntryKind {
    Integer,    // the integer itself, one register
    Hundredths, // the decimal number times 100, one register
    Speed,      // rpm converted to a speed count, a register pair
};

struct EntryField {
    Entry entry;
    quint16 reg;      // the register, or the first of the pair
    EntryKind kind;
    bool classLimited; // Ic and Ip: limited by the drive's current-limit class
};

extern const std::array<EntryField, 11> EntryFields;
const EntryField &entryField(Entry entry);

// Key filters: whether a typed character may reach a field. Backspace (8),
// Enter (13) and the digits pass; the decimal filter passes "." as well.
// Everything else is discarded, control characters of shortcuts included.
bool IntegerKeyFilter(char16_t key);
bool DecimalKeyFilter(char16_t key);
// Hundredths fields take a decimal point, the others digits only.
using EntryKeyFilter = bool (*)(char16_t);
EntryKeyFilter keyFilterOf(const EntryField &field);

struct CurrentLimit {
    quint16 limit; // hundredths of an ampere
    QString message;
};
// The limit of a class-limited field's register under a current-limit class, if any.
std::optional<CurrentLimit> currentLimit(quint16 reg, quint8 limitClass);

struct EntryValue {
    quint16 word = 0;  // single-register fields
    qint32 count = 0;  // speed fields
    std::optional<QString> limitMessage; // set when the entry exceeded its class limit
};

// The value a field's text writes, with the image's K and current-limit class.
// Throws EConvertError for text that is not a number and ERangeError for a number
// its register cannot hold. Above a class limit the value is the limit.
EntryValue entryValue(const EntryField &field, const QString &text, const ParameterImage &image);
