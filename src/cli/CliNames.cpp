/*
 * Turns the parameter registry into names a command line can use, and checks the text given for
 * them. Each registry row becomes one NamedValue that carries its way of being set; findNamed
 * looks a typed name up among these, and planWrite follows that way to check a text against the
 * drive's image and offered modes. Checking only yields a PlannedWrite or an exception and sends
 * nothing. settableList walks the same values to describe what each accepts.
 */
#include "cli/CliNames.h"

#include "modes/ModeEntries.h"
#include "params/Conversions.h"
#include "params/EntryFields.h"
#include "params/Errors.h"
#include "params/KeyFilters.h"
#include "session/Language.h"

#include <QCoreApplication>

#include <map>
#include <vector>

namespace {

struct NameText {
    Q_DECLARE_TR_FUNCTIONS(CliNames)
};

using V = ValueKind;
using Setter = NamedValue::Setter;

// Chooses the setter from the row's own data: a key filter first, then the kind, then the internal
// speed register. A row matching none of them keeps Setter::None and can only be read.
NamedValue named(const ParameterRow &row)
{
    NamedValue value;
    value.row = &row;
    // A row's own name, with the window's control as a second one (ComboBox5 is no
    // name for a script to write); otherwise the one control that shows the row.
    const std::vector<const char *> &controls = row.window.controls;
    // Only a single control identifies the row; with none or several the string stays empty.
    const QString control = controls.size() == 1 ? QLatin1String(controls.front()) : QString();
    if (row.name) {
        value.name = QLatin1String(row.name);
        value.control = control;
    } else {
        // May be empty too; such a row is found by its captions, and shownName falls back to the
        // caption.
        value.name = control;
    }
    if (row.window.keyFilter) {
        value.setter = Setter::EntryField;
        value.field = &windowField(controls.front());
    } else if (row.kind == V::Polarity) {
        value.setter = Setter::Polarity;
        // The row's bit is the index into PolarityCombos; at() throws if a row is added with a bit
        // beyond that table.
        value.polarity = PolarityCombos.at(std::size_t(row.bit)).polarity;
    } else if (row.kind == V::InputMode) {
        value.setter = Setter::InputMode;
    } else if (row.reg == RegInternalSpeed) {
        value.setter = Setter::InternalSpeed;
    }
    return value;
}

std::vector<NamedValue> build()
{
    std::vector<NamedValue> values;
    for (const ParameterRow &row : ParameterRows)
        values.push_back(named(row));
    return values;
}

// The characters the window's field would let through: a sign or a point its filter
// discards cannot reach the drive from here either.
void requireTypable(const QString &text, EntryKeyFilter filter)
{
    // Spaces around the text are forgiven, while those inside it have to pass the filter. Text of
    // spaces only skips the loop and is refused below as no number.
    const QString typed = text.trimmed();
    for (const QChar c : typed)
        if (!filter(c.unicode()))
            throw EConvertError(NameText::tr("'%1' 含有该输入框不接受的字符").arg(text));
    if (typed.isEmpty())
        throw EConvertError(NameText::tr("'%1' 不是数值").arg(text));
}

bool same(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// A polarity's or a mode's item as typed: its number, or its text in either language.
bool itemMatches(const QString &typed, const char *context, const char *source, int number)
{
    // Numbers are compared as text, so "1" matches item 1 but "01" does not.
    return typed == QString::number(number) || same(typed, QString::fromUtf8(source))
        || same(typed, englishText(context, source));
}

QString polarityItems(int bit)
{
    return QStringLiteral("%1 (0) | %2 (1)")
        .arg(QCoreApplication::translate(ParameterRowsContext, polarityItemSource(bit, 0)),
             QCoreApplication::translate(ParameterRowsContext, polarityItemSource(bit, 1)));
}

// Expects a selector already built: each item below offeredCount is dereferenced without a test.
QString offeredModes(const InputModeSelector &selector)
{
    QStringList modes;
    for (int item = 0; item < selector.offeredCount; ++item) {
        const InputMode &mode = InputModeTable.at(std::size_t(*selector.entryForItem(item)));
        modes << QStringLiteral("%1 (%2)").arg(QCoreApplication::translate("InputModes", mode.name)).arg(mode.code);
    }
    return modes.join(QStringLiteral(" | "));
}

} // namespace

QString NamedValue::shownName() const { return name.isEmpty() ? rowCaption(*row) : name; }

const std::vector<NamedValue> &namedValues()
{
    static const std::vector<NamedValue> values = build();
    return values;
}

QList<const NamedValue *> findNamed(const QString &name)
{
    const QString wanted = name.trimmed();
    QList<const NamedValue *> found;
    // The conditions are joined in one test, so a row that matches by name and caption is still
    // listed once. The isEmpty checks keep an empty argument from matching every row that lacks a
    // name or control.
    for (const NamedValue &value : namedValues()) {
        if ((!value.name.isEmpty() && same(wanted, value.name)) || (!value.control.isEmpty() && same(wanted, value.control))
            || same(wanted, QString::fromUtf8(value.row->caption))
            || same(wanted, englishText(ParameterRowsContext, value.row->caption)))
            found << &value;
    }
    return found;
}

PlannedWrite planWrite(const NamedValue &value, const QString &text, const ParameterImage &image,
                       const InputModeSelector &selector)
{
    // Item -1 means no match yet; the mode and polarity branches refuse the text if it is still -1
    // after their loop.
    PlannedWrite write{&value, text, -1};
    switch (value.setter) {
    case Setter::EntryField: {
        requireTypable(text, value.field->keyFilter);
        // When limitMessage is set, entry.word holds the limit itself, in hundredths: 1250 is
        // reported as 0.00 ~ 12.50.
        const EntryValue entry = entryValue(*value.field, text, image);
        // The window writes the class limit instead; a script asked for this value
        // and gets a refusal that names the limit.
        if (entry.limitMessage)
            throw ERangeError(NameText::tr("%1（允许范围 %2 ~ %3）")
                                  .arg(*entry.limitMessage, HundredthsForm(0), HundredthsForm(entry.word)));
        break;
    }
    case Setter::InternalSpeed:
        requireTypable(text, IntegerKeyFilter); // the dialog's field takes digits only
        // Called for its check alone: the image is const and the result is not kept.
        modeFieldWrite(image, ModeField{ModeField::Speed, RegInternalSpeed}, text);
        break;
    case Setter::InputMode:
        for (int item = 0; item < selector.offeredCount; ++item) {
            const InputMode &mode = InputModeTable.at(std::size_t(*selector.entryForItem(item)));
            // A typed number is compared with the mode's code, but what is stored is the position
            // in the selector. Code 7 offered as the third mode gives item 2.
            if (itemMatches(text.trimmed(), "InputModes", mode.name, mode.code))
                write.item = item;
        }
        if (write.item < 0)
            throw ReportedError(NameText::tr("'%1' 不是驱动器提供的输入方式：%2").arg(text, offeredModes(selector)));
        break;
    case Setter::Polarity: {
        const int bit = polarityCombo(value.polarity).bit;
        for (int item = 0; item < 2; ++item)
            if (itemMatches(text.trimmed(), ParameterRowsContext, polarityItemSource(bit, item), item))
                write.item = item;
        if (write.item < 0)
            throw ReportedError(NameText::tr("'%1' 不是以下之一：%2").arg(text, polarityItems(bit)));
        break;
    }
    // A programming error rather than a user's: callers must turn away values with Setter::None
    // before planning.
    case Setter::None:
        throw std::logic_error("planWrite of a value set does not take");
    }
    return write;
}

QStringList settableList()
{
    // The ranges at the scale every full read sets, and the modes the main window offers.
    InputModeSelector selector;
    // Must come before offeredModes, which reads the items this builds. No drive is consulted for
    // the list.
    selector.BuildModeSelector(OfferedModeMask, 0);
    const qint64 high = speedEntryRange(1000).second;
    QStringList lines;
    for (const NamedValue &value : namedValues()) {
        if (value.setter == Setter::None)
            continue;
        QString range;
        switch (value.setter) {
        case Setter::EntryField:
            switch (value.field->kind) {
            case V::Integer:
                range = QStringLiteral("0 ~ 65535");
                break;
            case V::Hundredths:
                if (value.field->classLimited) {
                    // The limits by class, as the drive's identity word gives it.
                    std::map<quint16, QStringList> classes;
                    // Tries each value a byte can hold and groups the classes by limit. If classes
                    // 3 and 7 both allow 1250, they share one entry, "12.50" with "3,7"; classes
                    // without a limit are left out, and the map sorts the entries by rising limit.
                    for (int limitClass = 0; limitClass < 256; ++limitClass)
                        if (const auto limit = currentLimit(value.field->reg, quint8(limitClass)))
                            classes[limit->limit] << QString::number(limitClass);
                    QStringList parts;
                    for (const auto &[limit, names] : classes)
                        parts << NameText::tr("%1（电流等级 %2）").arg(HundredthsForm(limit), names.join(QLatin1Char(',')));
                    // The lower bound is written once; each part after a " | " is another upper
                    // bound.
                    range = QStringLiteral("0.00 ~ ") + parts.join(QStringLiteral(" | "));
                } else {
                    // The largest 16-bit word, 65535, read as hundredths.
                    range = QStringLiteral("0.00 ~ 655.35");
                }
                break;
            default: // speeds, typed without a sign
                range = QStringLiteral("0 ~ %1").arg(high);
            }
            break;
        case Setter::InternalSpeed:
            range = QStringLiteral("0 ~ %1").arg(high);
            break;
        case Setter::InputMode:
            range = offeredModes(selector);
            break;
        case Setter::Polarity:
            range = polarityItems(polarityCombo(value.polarity).bit);
            break;
        case Setter::None:
            break;
        }
        // Empty fields keep their tabs, so each line has four columns even for a value without a
        // short name or unit.
        lines << QStringList{value.name, rowCaption(*value.row), rowUnit(*value.row), range}.join(QLatin1Char('\t'));
    }
    return lines;
}
