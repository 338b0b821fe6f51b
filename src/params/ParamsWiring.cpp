// Read-back, display and main-window editing: the read button, the display of a
// full read, the entry fields and the setting combos of the main window.
#include "app/Shape.h"
#include "app/TForm1.h"
#include "link/Guarded.h"
#include "params/EntryFields.h"
#include "params/FieldKeyFilter.h"
#include "params/SettingCombos.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

const QColor LampOn(255, 0, 0);
const QColor LampOff(0, 128, 0);

// The display's tables name their controls; the names are looked up once per window
// (a search of the whole widget tree each time costs more than the display itself).
template <typename Control>
Control *control(TForm1 *window, const char *name)
{
    QWidget *&found = window->displayedControls[name];
    if (!found)
        found = window->findChild<QWidget *>(QString::fromLatin1(name));
    Q_ASSERT_X(qobject_cast<Control *>(found), "control", name);
    return static_cast<Control *>(found);
}

// Value labels and entry fields alike. A field that already shows the text is left
// alone: QLineEdit redoes its layout and repaints even for the same text, and the
// caret of an engineer typing there stays where it is.
void showText(TForm1 *window, const char *name, const QString &text)
{
    QWidget *widget = control<QWidget>(window, name);
    if (auto *field = qobject_cast<QLineEdit *>(widget)) {
        if (field->text() != text)
            field->setText(text);
    } else if (auto *label = qobject_cast<QLabel *>(widget))
        label->setText(text);
}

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

// Enter in a combo's text must not add what was typed as a new item.
void keepItemsFixed(QComboBox *combo)
{
    combo->setInsertPolicy(QComboBox::NoInsert);
}

} // namespace

void TForm1::connectParams()
{
    connect(Button12, &QPushButton::clicked, this, &TForm1::Button12Click);

    for (const EntryField &entry : EntryFields) {
        QLineEdit *field = control<QLineEdit>(this, entry.name);
        FieldKeyFilter::install(field, [this, &entry](char16_t key) { return EntryKeyPress(entry, key); });
    }

    for (const PolarityCombo &polarity : PolarityCombos) {
        QComboBox *combo = control<QComboBox>(this, polarity.name);
        keepItemsFixed(combo);
        connect(combo, &QComboBox::activated, this, [this, &polarity](int item) { SignalPolarityClick(polarity, item); });
    }
    keepItemsFixed(HallPolar);
    keepItemsFixed(PolePairNum);
    connect(HallPolar, &QComboBox::activated, this, &TForm1::HallPolarSelect);
    connect(PolePairNum, &QComboBox::activated, this, &TForm1::PolePairNumSelect);
    connectModeSelector();
}

void TForm1::Button12Click()
{
    runGuarded(*this, [this] {
        if (!portIsOpen()) {
            showMessage(tr("请连接伺服驱动器，并选择与之相连的串口打开!"));
            return;
        }
        link.startWatchedFullRead(50);
        // A short pause on this thread before the continuations go in: no reply can be
        // handled during it, since replies arrive as events on this thread.
        options_.sleep(20);
        link.AckContinuation = link.GaugeFull;
        link.TimeoutContinuation = link.ReadRetry;
    });
}

void TForm1::ServoPrarDisplay()
{
    if (readBack.acceptFullRead(image, *this))
        ServoReadWriteData_PrarDisplay();
    else
        eec->setText(QStringLiteral("1"));
}

void TForm1::ServoReadWriteData_PrarDisplay()
{
    for (const DisplayRow &row : DisplayRows) {
        const quint16 word = image.word(row.reg);
        switch (row.kind) {
        case DisplayKind::ModeSelector:
            BuildModeSelector(OfferedModeMask, static_cast<quint8>(word & 0xFF));
            break;
        case DisplayKind::HallArrangement:
            selectFromCode(HallPolar, hallItemOf(word));
            break;
        case DisplayKind::PolePairs:
            selectFromCode(PolePairNum, polePairItemOf(word));
            break;
        case DisplayKind::Alarms:
            for (const AlarmRow &alarm : AlarmRows) {
                const bool active = (word >> alarm.bit) & 1;
                control<QLabel>(this, alarm.label)->setText(alarmText(active));
                control<Shape>(this, alarm.lamp)->setFillColor(active ? LampOn : LampOff);
            }
            break;
        case DisplayKind::Polarity:
            for (const PolarityCombo &polarity : PolarityCombos)
                selectFromCode(control<QComboBox>(this, polarity.name), (word >> polarity.bit) & 1);
            break;
        case DisplayKind::InputLevels:
            for (const LevelRow &level : LevelRows)
                control<QLabel>(this, level.label)->setText(levelText((word >> level.bit) & 1));
            break;
        default:
            showText(this, row.control, displayText(image, row));
            break;
        }
    }
}

bool TForm1::EntryKeyPress(const EntryField &field, char16_t key)
{
    if (!keyFilterOf(field)(key))
        return false;
    if (key == 13)
        runGuarded(*this, [&] { writeEntryField(link, field, control<QLineEdit>(this, field.name)->text()); });
    return true;
}

void TForm1::SignalPolarityClick(const PolarityCombo &combo, int item)
{
    runGuarded(*this, [&] { writePolarity(link, combo.bit, item); });
}

void TForm1::HallPolarSelect()
{
    runGuarded(*this, [this] {
        link.ModbusSetSigReg(RegMotorConfig, static_cast<qint16>(motorConfigWord(HallPolar->currentIndex(), PolePairNum->currentIndex())));
    });
}

void TForm1::PolePairNumSelect()
{
    HallPolarSelect(); // one word from both combos, whichever changed
}
