#pragma once
// The entry fields of the main window (the rows of WindowFields with a key filter):
// how a field's text becomes a register value, the current limits of Ic and Ip, and
// the key filters.
#include "params/Errors.h"
#include "params/KeyFilters.h"
#include "params/ParameterImage.h"
#include "params/WindowFields.h"

#include <QString>
#include <optional>
#include <utility>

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

// The value an entry field's text writes, with the image's K and current-limit
// class. Throws EConvertError for text that is not a number and ERangeError for a
// number its register cannot hold. Above a class limit the value is the limit.
EntryValue entryValue(const WindowField &field, const QString &text, const ParameterImage &image);

// The conversions of the integer and speed fields, for fields of other windows that
// take text the same way; each throws as entryValue does.
quint16 wordFromInteger(const QString &text);        // 0..65535
qint32 countFromRpm(const QString &text, quint16 k); // the count must fit 32 bits
// The rpm a speed field takes at the scale k: those whose count fits 32 bits.
std::pair<qint64, qint64> speedEntryRange(quint16 k);
