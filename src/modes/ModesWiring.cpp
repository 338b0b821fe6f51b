// Input-mode selector and mode dialogs: handlers are connected here.
#include "app/TForm1.h"
#include "modes/TForm3.h"
#include "modes/TForm4.h"
#include "modes/TForm5.h"
#include "modes/TForm7.h"
#include "modes/TForm8.h"
#include "modes/TForm9.h"

#include <QComboBox>
#include <QPushButton>

void TForm1::connectModes()
{
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
}

void TForm1::Button2Click()
{
    if (!readBack.DisplayValid)
        return;
    const int item = ComboBox4->currentIndex();
    if (!modeSelector.codeForItem(item))
        return; // nothing selected, or a typed text
    // The dialog of each entry of InputModeTable; the last entry is never offered.
    const std::array<ModeDialog *, 7> dialogOfEntry = {Form9, Form8, Form7, Form5, Form4, Form3, nullptr};
    const int entry = modeSelector.OfferedModes[static_cast<std::size_t>(item)].entry;
    if (entry < 0 || entry >= int(dialogOfEntry.size()) || !dialogOfEntry[static_cast<std::size_t>(entry)])
        return;
    dialogOfEntry[static_cast<std::size_t>(entry)]->showFromImage();
}
