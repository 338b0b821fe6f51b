// The read button, the display of a full read, the entry fields, the setting combos
// and the input-mode selector: the rows of WindowFields bound to the window's
// controls by name once, and painted from the session's image.
#include "app/Shape.h"
#include "app/TForm1.h"
#include "app/TForm1Bindings.h"
#include "commands/ParameterRows.h"
#include "params/view/FieldKeyFilterView.h"
#include "params/ReadBack.h"
#include "params/view/TranslatedTextView.h"
#include "session/DriveSession.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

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

// The classes a row's controls have, in the row's order.
std::vector<const char *> controlClasses(const WindowField &row)
{
    switch (row.kind) {
    case ValueKind::InputMode:
    case ValueKind::HallArrangement:
    case ValueKind::PolePairs:
        return {"QComboBox"};
    case ValueKind::Polarity:
        return std::vector<const char *>(PolarityCombos.size(), "QComboBox");
    case ValueKind::InputLevel:
        return std::vector<const char *>(LevelBits.size(), "QLabel");
    case ValueKind::Alarms: {
        std::vector<const char *> classes;
        for (int bit = 0; bit < AlarmBits; ++bit)
            classes.insert(classes.end(), {"QLabel", "Shape"});
        return classes;
    }
    default:
        return {row.keyFilter ? "QLineEdit" : "QLabel"};
    }
}

// The alarm row's controls: the label and the lamp of each bit.
QLabel *alarmLabel(const std::vector<QWidget *> &controls, int bit)
{
    return static_cast<QLabel *>(controls[std::size_t(2 * bit)]);
}
Shape *alarmLamp(const std::vector<QWidget *> &controls, int bit)
{
    return static_cast<Shape *>(controls[std::size_t(2 * bit + 1)]);
}

QComboBox *combo(QWidget *control) { return static_cast<QComboBox *>(control); }

} // namespace

void TForm1::bindControls()
{
    bound_ = std::make_unique<Bindings>();
    for (const WindowField &row : WindowFields) {
        // A control the table names but the page lacks, holds twice or holds as another
        // kind is a fault of the build, in every build: better at start-up than as a
        // crash in the middle of a read. Only the page is searched: the mode dialogs
        // have controls of the same names.
        const std::vector<const char *> classes = controlClasses(row);
        if (row.controls.size() != classes.size())
            throw std::logic_error("a main window row of register " + std::to_string(row.reg) + " names "
                                   + std::to_string(row.controls.size()) + " controls, its kind fills "
                                   + std::to_string(classes.size()));
        std::vector<QWidget *> &controls = bound_->controls.emplace_back();
        for (std::size_t i = 0; i < classes.size(); ++i) {
            const QList<QWidget *> named = TabSheet1->findChildren<QWidget *>(QString::fromLatin1(row.controls[i]));
            if (named.size() != 1 || !named.front()->inherits(classes[i]))
                throw std::logic_error(std::string("main window lacks the one ") + classes[i] + ' ' + row.controls[i]);
            controls.push_back(named.front());
            if (auto *setting = qobject_cast<QComboBox *>(named.front()))
                bound_->settingCombos.emplace_back(setting, setting->currentText());
        }
    }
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
    for (const WindowField &row : WindowFields)
        if (qobject_cast<QComboBox *>(bound_->of(row).front()))
            paintDisplayRow(session_->image(), row);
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
    for (const WindowField &row : WindowFields)
        paintDisplayRow(image, row);
}

void TForm1::paintLiveValues(const ParameterImage &live)
{
    // Only what the drive measures and reports: the fields and the setting combos keep
    // what the user typed or chose, though a poll brings some of their registers too.
    for (const WindowField &row : WindowFields)
        if (row.live)
            paintDisplayRow(live, row);
}

void TForm1::paintDisplayRow(const ParameterImage &image, const WindowField &row)
{
    const std::vector<QWidget *> &controls = bound_->of(row);
    const quint16 word = image.word(row.reg);
    switch (row.kind) {
    case ValueKind::InputMode:
        BuildModeSelector();
        break;
    case ValueKind::HallArrangement:
        selectFromCode(combo(controls[0]), hallItemOf(word));
        break;
    case ValueKind::PolePairs:
        selectFromCode(combo(controls[0]), polePairItemOf(word));
        break;
    case ValueKind::Alarms:
        for (int bit = 0; bit < AlarmBits; ++bit) {
            const bool active = (word >> bit) & 1;
            alarmLabel(controls, bit)->setText(alarmText(active));
            alarmLamp(controls, bit)->setFillColor(active ? AlarmLampOn : AlarmLampOff);
        }
        break;
    case ValueKind::Polarity:
        for (const PolarityCombo &polarity : PolarityCombos)
            selectFromCode(combo(controls[std::size_t(polarity.bit)]), (word >> polarity.bit) & 1);
        break;
    case ValueKind::InputLevel:
        for (std::size_t i = 0; i < LevelBits.size(); ++i)
            static_cast<QLabel *>(controls[i])->setText(levelText((word >> LevelBits[i]) & 1));
        break;
    default:
        showText(controls[0], displayText(image, row));
        break;
    }
}

// ---- Editing ----

bool TForm1::EntryKeyPress(const WindowField &field, char16_t key)
{
    if (!field.keyFilter(key))
        return false;
    if (key == 13) {
        auto *edit = static_cast<QLineEdit *>(bound_->of(field).front());
        if (const std::optional<QString> shown = session_->enterField(field, edit->text()))
            edit->setText(*shown);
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
    for (const WindowField &row : WindowFields) {
        if (row.kind != ValueKind::Alarms)
            continue;
        const quint16 word = session_->image().word(row.reg);
        for (int bit = 0; bit < AlarmBits; ++bit)
            alarmLabel(bound_->of(row), bit)->setText(alarmText((word >> bit) & 1));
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

    for (const WindowField &row : WindowFields) {
        const std::vector<QWidget *> &controls = bound_->of(row);
        if (row.keyFilter)
            FieldKeyFilter::install(static_cast<QLineEdit *>(controls[0]),
                                    [this, &row](char16_t key) { return EntryKeyPress(row, key); });
        if (row.kind != ValueKind::Polarity)
            continue;
        for (const PolarityCombo &polarity : PolarityCombos) {
            const Polarity which = polarity.polarity;
            connect(combo(controls[std::size_t(polarity.bit)]), &QComboBox::activated, this,
                    [this, which](int item) { SignalPolarityClick(which, item); });
        }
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
