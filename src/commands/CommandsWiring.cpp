// Drive commands, parameter files and the download: the buttons' handlers. The
// work is done by the core (DriveCommands, ParameterFile, Download); the handlers
// only pick the file and report what went wrong.
#include "app/TForm1.h"
#include "commands/ParameterFile.h"
#include "link/Guarded.h"

#include <QFileDialog>
#include <QPushButton>
#include <utility>

namespace {

// send() throws when the terminal number is not an integer, and an exception must not leave a Qt
// slot, so the handlers call it through runGuarded.
void sendCommand(TForm1 &window, DriveCommand command)
{
    runGuarded(window, [&] { window.commands.send(command); });
}

// The test seam when set, otherwise the modal dialog. Empty when cancelled.
QString chosenFile(const std::function<QString()> &seam, QFileDialog *dialog)
{
    if (seam)
        return seam();
    if (dialog->exec() != QDialog::Accepted)
        return {};
    // value(0) yields an empty string when the list is empty, which the callers treat like a
    // cancel.
    return dialog->selectedFiles().value(0);
}

} // namespace

void TForm1::connectCommands()
{
    // Pairing by member pointer makes a misspelled handler a compile error. Call this once: a
    // second call would connect the buttons again, and one click would then run its handler twice.
    const std::pair<QPushButton *, void (TForm1::*)()> handlers[] = {
        {Button17, &TForm1::Button17Click}, {Button4, &TForm1::Button4Click},   {Button5, &TForm1::Button5Click},
        {Button3, &TForm1::Button3Click},   {Button1, &TForm1::Button1Click},   {Button6, &TForm1::Button6Click},
        {RESET, &TForm1::RESETClick},       {Button15, &TForm1::Button15Click}, {Button11, &TForm1::Button11Click},
    };
    for (const auto &[button, handler] : handlers)
        connect(button, &QPushButton::clicked, this, handler);
}

void TForm1::Button17Click() { sendCommand(*this, DriveCommand::SaveEeprom); }
void TForm1::Button4Click() { sendCommand(*this, DriveCommand::SoftwareDisable); }
void TForm1::Button5Click() { sendCommand(*this, DriveCommand::SoftwareEnable); }
void TForm1::Button3Click() { sendCommand(*this, DriveCommand::ClearAlarms); }
void TForm1::Button1Click() { sendCommand(*this, DriveCommand::RestoreDefaults); }
void TForm1::Button6Click() { runGuarded(*this, [this] { commands.unlock(); }); }
// Called without the guard: the raw byte carries no terminal address, so no number has to be
// converted first.
void TForm1::RESETClick() { commands.resetByte(); }

void TForm1::Button15Click()
{
    const QString fileName = chosenFile(chooseSaveFile, SaveDialog1);
    if (fileName.isEmpty())
        return;
    const QString failure = SaveParameterFile(image, fileName);
    if (!failure.isEmpty())
        showMessage(failure);
}

bool TForm1::LoadBinFileToServoPra(const QString &fileName)
{
    const QString failure = loadParameterFile(image, fileName);
    if (failure.isEmpty())
        return true;
    showMessage(failure);
    return false;
}

void TForm1::Button11Click()
{
    const QString fileName = chosenFile(chooseOpenFile, OpenDialog1);
    // The load runs only for a chosen file, since || stops at an empty name. A failed load has
    // already shown its message, so the handler just leaves and nothing is sent.
    if (fileName.isEmpty() || !LoadBinFileToServoPra(fileName))
        return;
    // start() only submits the seed read; the rows follow from the acknowledgements, after the
    // load has finished.
    runGuarded(*this, [this] { download.start(); });
}
