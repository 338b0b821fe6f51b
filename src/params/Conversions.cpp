/*
 * Does all conversion arithmetic in integers, so a result is exact up to its single rounding.
 * Typed rpm is parsed by StrToInt() and scaled by RpmToCountExact(), and fitsCount() tells whether
 * RpmToCount() would lose bits; shown speeds come back through CountToRpm(), which also sends ties
 * to even.
 */
#include "params/Conversions.h"

#include "params/Errors.h"

#include <QCoreApplication>
#include <limits>

// Doubles the remainder to compare it with half of den: 5 / 2 ties and stays at the even 2, while
// 7 / 2 ties on an odd 3 and becomes 4.
qint64 divRoundHalfEven(qint64 num, qint64 den)
{
    qint64 q = num / den; // truncates toward zero
    const qint64 r = num % den;
    const qint64 twice = (r < 0 ? -r : r) * 2;
    // Taken from num because q may be 0 and carry no sign: -3 / 4 must give -1.
    const qint64 away = num < 0 ? -1 : 1;
    if (twice > den || (twice == den && (q % 2 != 0)))
        q += away;
    return q;
}

qint64 RpmToCountExact(qint32 rpm, quint16 k)
{
    return divRoundHalfEven(static_cast<qint64>(rpm) * 4 * k, 60);
}

qint32 RpmToCount(qint32 rpm, quint16 k)
{
    return static_cast<qint32>(static_cast<quint32>(RpmToCountExact(rpm, k)));
}

bool fitsCount(qint64 count)
{
    return count >= std::numeric_limits<qint32>::min() && count <= std::numeric_limits<qint32>::max();
}

qint64 CountToRpm(qint32 count, quint16 k)
{
    if (k == 0)
        return 0;
    return divRoundHalfEven(static_cast<qint64>(count) * 60, 4 * static_cast<qint64>(k));
}

QString IntegerForm(qint64 value)
{
    return QString::number(value);
}

QString HundredthsForm(qint64 hundredths)
{
    const bool negative = hundredths < 0;
    // Negated as unsigned so the lowest qint64 cannot overflow; with the sign split off, -5 still
    // shows as -0.05.
    const quint64 magnitude = negative ? 0 - static_cast<quint64>(hundredths) : static_cast<quint64>(hundredths);
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

QString DutyForm(quint16 duty)
{
    // duty / 327.68 percent = duty * 625 / 2048 hundredths of a percent, halves up.
    const qint64 hundredths = (static_cast<qint64>(duty) * 625 * 2 + 2048) / (2 * 2048);
    return HundredthsForm(hundredths) + QLatin1Char('%');
}

QString SpeedForm(qint32 count, quint16 k)
{
    return IntegerForm(CountToRpm(count, k));
}

QString HexForm(quint16 value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

QString BitDigits(quint16 value, int highBit, int lowBit)
{
    QString digits;
    for (int bit = highBit; bit >= lowBit; --bit)
        digits += (value >> bit) & 1 ? QLatin1Char('1') : QLatin1Char('0');
    return digits;
}

qint32 StrToInt(const QString &text)
{
    bool ok = false;
    // Fails beyond 32 bits as well, so 3000000000 is reported as not a valid integer.
    const qint32 value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw EConvertError(QCoreApplication::translate("Conversions", "'%1' is not a valid integer value").arg(text));
    return value;
}

qint64 StrToHundredths(const QString &text)
{
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        negative = t[i++] == QLatin1Char('-');

    // Past this clamp further digits no longer count, which keeps value * 10 + d within qint64.
    constexpr qint64 saturated = std::numeric_limits<qint64>::max() / 10 - 10;
    qint64 value = 0; // hundredths, truncated
    int digits = 0;
    int fraction = -1; // digits seen after the point, -1 before it
    int roundDigit = -1; // third decimal
    bool stickyBeyond = false; // any non-zero digit after the third decimal
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char('.') && fraction < 0) {
            fraction = 0;
            continue;
        }
        // isDigit() also accepts digits of other scripts, which subtracting '0' would misread.
        if (!c.isDigit() || c.unicode() > '9')
            break;
        const int d = c.unicode() - '0';
        ++digits;
        if (fraction < 0 || fraction < 2) {
            value = value < saturated ? value * 10 + d : saturated;
            if (fraction >= 0)
                ++fraction;
        } else if (roundDigit < 0) {
            roundDigit = d;
        } else if (d != 0) {
            stickyBeyond = true;
        }
    }
    // Catches a stray character, an empty text and a lone sign or point; "5." and ".5" pass.
    if (i != t.size() || digits == 0)
        throw EConvertError(QCoreApplication::translate("Conversions", "'%1' is not a valid floating point value").arg(text));

    // Pads missing decimals: "1.5" has collected 15 and becomes 150.
    for (int f = fraction < 0 ? 0 : fraction; f < 2; ++f)
        value = value < saturated ? value * 10 : saturated;
    // "1.235" goes up from 123 to 124, "1.245" stays at 124, "1.2451" becomes 125.
    if (roundDigit > 5 || (roundDigit == 5 && (stickyBeyond || value % 2 != 0)))
        ++value;
    return negative ? -value : value;
}
