// The input-mode selector ComboBox4: rebuilt by the display, written on the user's choice.
#include "app/TForm1.h"
#include "link/Guarded.h"
#include "params/Registers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

void TForm1::BuildModeSelector(quint16 mask, quint8 code)
{
    const ModeSelectorItems built = modeSelector.BuildModeSelector(mask, code);
    const QSignalBlocker quiet(ComboBox4);
    // Every read rebuilds the list, nearly always with the items it has; refilling
    // the combo's model costs more than the rest of the display together.
    QStringList held;
    for (int i = 0; i < ComboBox4->count(); ++i)
        held << ComboBox4->itemText(i);
    if (held != built.items) {
        ComboBox4->clear();
        ComboBox4->addItems(built.items);
    }
    // As after a refill: the field shows the chosen item, or nothing.
    const QString shownText = built.chosen < 0 ? QString() : built.items[built.chosen];
    if (ComboBox4->currentIndex() == built.chosen && ComboBox4->currentText() == shownText)
        return;
    ComboBox4->setCurrentIndex(built.chosen);
    ComboBox4->setEditText(shownText);
}

void TForm1::ComboBox4Change(int item)
{
    runGuarded(*this, [&] {
        if (const auto code = modeSelector.codeForItem(item))
            link.ModbusSetSigReg(RegInputMode, *code);
    });
}

void TForm1::connectModeSelector()
{
    ComboBox4->setInsertPolicy(QComboBox::NoInsert);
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
}
