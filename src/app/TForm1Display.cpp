// The read button, the display of a full read, the entry fields, the setting combos
// and the input-mode selector: the session's tables mapped onto the window's
// controls once, and painted from the session's image.
#include "app/Shape.h"
#include "app/TForm1.h"
#include "app/TForm1Bindings.h"
#include "params/FieldKeyFilterView.h"
#include "params/ReadBack.h"
#include "params/TranslatedTextView.h"
#include "session/DriveSession.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <optional>

#include <array>
#include <stdexcept>
#include <utility>

namespace {


// A selection made by the display is no user choice: no selection event, and no
// item leaves the text empty. A combo that already shows the item is left alone
// (QComboBox lays its field out again even for the same index).
void selectFromCode(QComboBox *combo, int item)
{
    if (combo->currentIndex() == item && combo->currentText() == (item < 0 ? QString() : combo->itemText(item)))
        return;
    const QSignalBlocker quiet(combo);
    combo->setCurrentIndex(item);
    if (item < 0)
        combo->setEditText(QString());
}

// Value labels and entry fields alike. A field that already shows the text is left
// alone: QLineEdit redoes its layout and repaints even for the same text, and the
// caret of an engineer typing there stays where it is.
void showText(QWidget *widget, const QString &text)
{
    if (auto *field = qobject_cast<QLineEdit *>(widget)) {
        if (field->text() != text)
            field->setText(text);
    } else if (auto *label = qobject_cast<QLabel *>(widget)) {
        label->setText(text);
    }
}

template <typename Control>
Control *required(Control *control, const char *what)
{
    // A control the tables name but the window lacks is a fault of the build, in
    // every build: better at start-up than as a crash in the middle of a read.
    if (!control)
        throw std::logic_error(std::string("main window lacks the control for ") + what);
    return control;
}

} // namespace

void TForm1::bindControls()
{
    bound_ = std::make_unique<Bindings>();
    Bindings &b = *bound_;
    using T = DisplayTarget;
    const std::pair<T, QWidget *> shown[] = {
        {T::Cp, Cp},           {T::Ci, Ci},           {T::Vp, Vp},           {T::Vi, Vi},
        {T::Ip, Ip},           {T::Ic, Ic},           {T::Iit, Iit},         {T::VelAccTime, VelAccTime},
        {T::VelDecTime, VelDecTime}, {T::MaxVelLit, MaxVelLit}, {T::StopVel, StopVel}, {T::Vbus, Vbus},
        {T::VelCmd, VelCmd},   {T::ActVel, ActVel},   {T::ExAnlInput, ExAnlInput}, {T::PWM_input, PWM_input},
        {T::Label56, Label56}, {T::Label28, Label28}, {T::Label27, Label27},
    };
    for (const auto &[target, widget] : shown)
        b.shown[std::size_t(target)] = required(widget, "a displayed value");
    for (const DisplayRow &row : DisplayRows) {
        const bool oneText = row.kind != DisplayKind::ModeSelector && row.kind != DisplayKind::HallArrangement
            && row.kind != DisplayKind::PolePairs && row.kind != DisplayKind::Alarms
            && row.kind != DisplayKind::Polarity && row.kind != DisplayKind::InputLevels;
        if (oneText)
            required(b.shown[std::size_t(row.target)], "a display row");
    }

    const std::pair<Entry, QLineEdit *> entries[] = {
        {Entry::Cp, Cp},   {Entry::Ci, Ci},   {Entry::Vp, Vp},
        {Entry::Vi, Vi},   {Entry::Iit, Iit}, {Entry::Ic, Ic},
        {Entry::Ip, Ip},   {Entry::VelAccTime, VelAccTime}, {Entry::VelDecTime, VelDecTime},
        {Entry::MaxVelLit, MaxVelLit}, {Entry::StopVel, StopVel},
    };
    for (const auto &[entry, field] : entries)
        b.entries[std::size_t(entry)] = required(field, "an entry field");

    b.polarity = {required(ComboBox5, "enable polarity"), required(ComboBox7, "brake polarity"),
                  required(ComboBox6, "direction polarity")};
    b.alarms = {{{Label37, Shape1}, {Label38, Shape2}, {Label39, Shape3}, {Label40, Shape4}, {Label41, Shape5},
                 {Label42, Shape6}, {Label54, Shape8}}};
    for (const auto &[label, lamp] : b.alarms) {
        required(label, "an alarm label");
        required(lamp, "an alarm lamp");
    }
    b.levels = {required(Label12, "the enable level"), required(Label26, "the brake level"),
                required(Label25, "the direction level")};
    int i = 0;
    for (QComboBox *combo : {ComboBox4, ComboBox5, ComboBox6, ComboBox7, HallPolar, PolePairNum})
        b.settingCombos[std::size_t(i++)] = {required(combo, "a setting combo"), combo->currentText()};
}

void TForm1::showSettingCombos()
{
    if (!session_->displayValid()) {
        for (const auto &[combo, designText] : bound_->settingCombos) {
            const QSignalBlocker quiet(combo);
            combo->setCurrentIndex(-1);
            combo->setEditText(designText);
        }
        return;
    }
    const ParameterImage &image = session_->image();
    BuildModeSelector();
    selectFromCode(HallPolar, hallItemOf(image.word(RegMotorConfig)));
    selectFromCode(PolePairNum, polePairItemOf(image.word(RegMotorConfig)));
    for (const PolarityCombo &polarity : PolarityCombos)
        selectFromCode(bound_->polarity[std::size_t(polarity.polarity)],
                       (image.word(RegSignalPolarity) >> polarity.bit) & 1);
}

// ---- Read-back and display ----

void TForm1::Button12Click() { session_->readAll(); }

void TForm1::ServoPrarDisplay()
{
    if (session_->lastReadSupported())
        ServoReadWriteData_PrarDisplay();
    else
        eec->setText(QStringLiteral("1"));
}

void TForm1::ServoReadWriteData_PrarDisplay()
{
    const ParameterImage &image = session_->image();
    for (const DisplayRow &row : DisplayRows)
        paintDisplayRow(image, row);
}

void TForm1::paintLiveValues(const ParameterImage &live)
{
    // Only what the drive measures and reports: the fields and the setting combos keep
    // what the user typed or chose, though a poll brings some of their registers too.
    for (const DisplayRow &row : DisplayRows)
        if (isLiveValue(row.target))
            paintDisplayRow(live, row);
}

void TForm1::paintDisplayRow(const ParameterImage &image, const DisplayRow &row)
{
    const Bindings &b = *bound_;
    const quint16 word = image.word(row.reg);
    switch (row.kind) {
    case DisplayKind::ModeSelector:
        BuildModeSelector();
        break;
    case DisplayKind::HallArrangement:
        selectFromCode(HallPolar, hallItemOf(word));
        break;
    case DisplayKind::PolePairs:
        selectFromCode(PolePairNum, polePairItemOf(word));
        break;
    case DisplayKind::Alarms:
        for (int bit = 0; bit < AlarmBits; ++bit) {
            const bool active = (word >> bit) & 1;
            b.alarms[std::size_t(bit)].first->setText(alarmText(active));
            b.alarms[std::size_t(bit)].second->setFillColor(active ? AlarmLampOn : AlarmLampOff);
        }
        break;
    case DisplayKind::Polarity:
        for (const PolarityCombo &polarity : PolarityCombos)
            selectFromCode(b.polarity[std::size_t(polarity.polarity)], (word >> polarity.bit) & 1);
        break;
    case DisplayKind::InputLevels:
        for (std::size_t i = 0; i < LevelBits.size(); ++i)
            b.levels[i]->setText(levelText((word >> LevelBits[i]) & 1));
        break;
    default:
        showText(b.shown[std::size_t(row.target)], displayText(image, row));
        break;
    }
}

// ---- Editing ----

bool TForm1::EntryKeyPress(Entry entry, char16_t key)
{
    if (!keyFilterOf(entryField(entry))(key))
        return false;
    if (key == 13) {
        QLineEdit *field = bound_->entries[std::size_t(entry)];
        if (const std::optional<QString> shown = session_->enterField(entry, field->text()))
            field->setText(*shown);
    }
    return true;
}

void TForm1::SignalPolarityClick(Polarity polarity, int item)
{
    if (!session_->choosePolarity(polarity, item))
        showSettingCombos();
}

void TForm1::HallPolarSelect()
{
    if (!session_->chooseMotorConfig(HallPolar->currentIndex(), PolePairNum->currentIndex()))
        showSettingCombos();
}

void TForm1::PolePairNumSelect()
{
    HallPolarSelect(); // one word from both combos, whichever changed
}

// ---- Input-mode selector ----

void TForm1::BuildModeSelector()
{
    const ModeSelectorItems &built = session_->modeSelectorItems();
    const QSignalBlocker quiet(ComboBox4);
    // Every read rebuilds the list, nearly always with the items it has; refilling
    // the combo's model costs more than the rest of the display together.
    // The mode table's names end in a line break; shown, it would make every row of
    // the list two lines high.
    QStringList items = built.items;
    for (QString &item : items)
        item = item.trimmed();
    // Named in the current language, which may have changed since the read.
    for (int i = 0; i < items.size(); ++i) {
        if (const std::optional<int> entry = session_->modeSelector().entryForItem(i))
            items[i] = QCoreApplication::translate("InputModes", InputModeTable[std::size_t(*entry)].name);
    }
    forgetTranslatedItems(ComboBox4); // the design's items are gone
    QStringList held;
    for (int i = 0; i < ComboBox4->count(); ++i)
        held << ComboBox4->itemText(i);
    if (held != items) {
        ComboBox4->clear();
        ComboBox4->addItems(items);
    }
    // As after a refill: the field shows the chosen item, or nothing.
    const QString shownText = built.chosen < 0 ? QString() : items[built.chosen];
    if (ComboBox4->currentIndex() == built.chosen && ComboBox4->currentText() == shownText)
        return;
    ComboBox4->setCurrentIndex(built.chosen);
    ComboBox4->setEditText(shownText);
}

// After a change of language: the port button, the setting combos' design texts,
// and what the last read put into words (the mode names, the alarm rows' "是"/"否").
// Values and fields stay as they are: a field may hold an edit not yet sent.
void TForm1::retranslateState()
{
    paintPortState(session_->portIsOpen());
    if (!bound_)
        return; // still being built
    for (auto &[combo, designText] : bound_->settingCombos)
        designText = translatedDesignText(combo);
    if (!session_->displayValid())
        return;
    BuildModeSelector();
    if (!session_->lastReadSupported())
        return;
    for (const DisplayRow &row : DisplayRows) {
        if (row.kind != DisplayKind::Alarms)
            continue;
        const quint16 word = session_->image().word(row.reg);
        for (int bit = 0; bit < AlarmBits; ++bit)
            bound_->alarms[std::size_t(bit)].first->setText(alarmText((word >> bit) & 1));
    }
}

void TForm1::ComboBox4Change(int item)
{
    if (!session_->chooseInputMode(item))
        showSettingCombos();
}

void TForm1::connectHandlers()
{
    connect(Button13, &QPushButton::clicked, this, &TForm1::Button13Click);
    connect(Button16, &QPushButton::clicked, this, &TForm1::Button16Click);
    connect(Button12, &QPushButton::clicked, this, &TForm1::Button12Click);

    // Enter in a combo's text must not add what was typed as a new item.
    for (QComboBox *combo : {ComboBox4, ComboBox5, ComboBox6, ComboBox7, HallPolar, PolePairNum})
        combo->setInsertPolicy(QComboBox::NoInsert);

    for (const EntryField &field : EntryFields) {
        const Entry entry = field.entry;
        FieldKeyFilter::install(bound_->entries[std::size_t(entry)],
                                [this, entry](char16_t key) { return EntryKeyPress(entry, key); });
    }
    for (const PolarityCombo &polarity : PolarityCombos) {
        const Polarity which = polarity.polarity;
        connect(bound_->polarity[std::size_t(which)], &QComboBox::activated, this,
                [this, which](int item) { SignalPolarityClick(which, item); });
    }
    connect(HallPolar, &QComboBox::activated, this, &TForm1::HallPolarSelect);
    connect(PolePairNum, &QComboBox::activated, this, &TForm1::PolePairNumSelect);

    // Completion would put an item's text into the field behind the user's back.
    ComboBox4->setCompleter(nullptr);
    connect(ComboBox4, &QComboBox::activated, this, &TForm1::ComboBox4Change);
    // A typed text selects the item it spells out exactly, or none.
    connect(ComboBox4->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &typed) {
        const int item = ComboBox4->findText(typed, Qt::MatchExactly);
        if (item != ComboBox4->currentIndex()) {
            const QSignalBlocker quiet(ComboBox4);
            const int cursor = ComboBox4->lineEdit()->cursorPosition();
            ComboBox4->setCurrentIndex(item);
            ComboBox4->setEditText(typed);
            ComboBox4->lineEdit()->setCursorPosition(cursor);
        }
        ComboBox4Change(item);
    });

    connectCommandHandlers();
}
