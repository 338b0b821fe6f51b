#pragma once
// Number conversions between what the engineer types or sees and register values.
// Conversions into registers round to nearest, ties to even; shown values round
// halves away from zero.
#include <QString>
#include <QtGlobal>

// num / den rounded to the nearest integer, ties to even; den > 0.
qint64 divRoundHalfEven(qint64 num, qint64 den);

// rpm -> speed count with scale K: round(rpm * 4K / 60). The exact count, which may
// not fit 32 bits; RpmToCount keeps its low 32 bits as the drive's register pair does.
qint64 RpmToCountExact(qint32 rpm, quint16 k);
qint32 RpmToCount(qint32 rpm, quint16 k);
bool fitsCount(qint64 count);
// speed count -> rpm: round(count * 60 / 4K). Not defined for K = 0; gives 0 then.
qint64 CountToRpm(qint32 count, quint16 k);

// Shown forms.
QString IntegerForm(qint64 value);
QString HundredthsForm(qint64 hundredths);   // 5 -> "0.05", -100 -> "-1.00"
QString DutyForm(quint16 duty);              // 32768 = 100 %: 1024 -> "3.13%"
QString SpeedForm(qint32 count, quint16 k);  // CountToRpm in decimal
QString HexForm(quint16 value);              // four uppercase digits
QString BitDigits(quint16 value, int highBit, int lowBit); // "101": highBit first

// Typed text -> number. Both throw EConvertError on text that is not a number.
qint32 StrToInt(const QString &text);
// Decimal text with "." as the point, times 100, rounded ties to even, exactly.
// Saturates at the qint64 limits for absurdly long numbers; callers range-check.
qint64 StrToHundredths(const QString &text);
