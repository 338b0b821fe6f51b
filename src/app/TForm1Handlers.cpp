// The mode configuration button, drive commands, parameter files and the download:
// the buttons' handlers. The work is the session's; the handlers pick the file or
// the dialog.
#include "app/TForm1.h"
#include "modes/view/TForm3.h"
#include "modes/view/TForm4.h"
#include "modes/view/TForm5.h"
#include "modes/view/TForm7.h"
#include "modes/view/TForm8.h"
#include "modes/view/TForm9.h"
#include "session/DriveSession.h"

#include <QComboBox>
#include <QPushButton>
#include <utility>

void TForm1::connectCommandHandlers()
{
    const std::pair<QPushButton *, void (TForm1::*)()> handlers[] = {
        {Button2, &TForm1::Button2Click},   {Button17, &TForm1::Button17Click}, {Button4, &TForm1::Button4Click},
        {Button5, &TForm1::Button5Click},   {Button3, &TForm1::Button3Click},   {Button1, &TForm1::Button1Click},
        {Button6, &TForm1::Button6Click},   {RESET, &TForm1::RESETClick},       {Button15, &TForm1::Button15Click},
        {Button11, &TForm1::Button11Click},
    };
    for (const auto &[button, handler] : handlers)
        connect(button, &QPushButton::clicked, this, handler);
}

void TForm1::Button2Click()
{
    if (!session_->displayValid())
        return;
    // The dialog of each entry of InputModeTable; the last entry is never offered.
    const std::array<ModeDialog *, 7> dialogOfEntry = {Form9, Form8, Form7, Form5, Form4, Form3, nullptr};
    const std::optional<int> entry = session_->modeSelector().entryForItem(ComboBox4->currentIndex());
    if (!entry || !dialogOfEntry[static_cast<std::size_t>(*entry)])
        return; // nothing selected, or a typed text
    dialogOfEntry[static_cast<std::size_t>(*entry)]->showFromImage();
}

void TForm1::Button17Click()
{
    // Saving while the motor turns can harm it: the last read decides, and the user.
    if (session_->motorTurning()
        && prompts_.question(tr("电机正在运转，保存EEPROM前请先停机。仍要保存吗？"), {tr("保存"), tr("取消")}) != 0)
        return;
    session_->sendCommand(DriveCommand::SaveEeprom);
}
void TForm1::Button4Click() { session_->sendCommand(DriveCommand::SoftwareDisable); }
void TForm1::Button5Click() { session_->sendCommand(DriveCommand::SoftwareEnable); }
void TForm1::Button3Click() { session_->sendCommand(DriveCommand::ClearAlarms); }
void TForm1::Button1Click() { session_->sendCommand(DriveCommand::RestoreDefaults); }
void TForm1::Button6Click() { session_->unlock(); }
void TForm1::RESETClick() { session_->resetByte(); }

void TForm1::Button15Click()
{
    // Refused before the dialog: the user picks no name for a file that is not written.
    if (!session_->requireParameterSet())
        return;
    const QString fileName = prompts_.fileToSave(ParameterFileToSave);
    if (!fileName.isEmpty())
        session_->SaveParameterFile(fileName);
}

bool TForm1::LoadBinFileToServoPra(const QString &fileName) { return session_->loadParameterFile(fileName); }

void TForm1::Button11Click()
{
    // A download needs the drive: nothing is loaded while the port is closed.
    if (!session_->requirePortOpen())
        return;
    const QString fileName = prompts_.fileToOpen(ParameterFileToOpen);
    if (fileName.isEmpty() || !LoadBinFileToServoPra(fileName))
        return;
    session_->startDownload();
}
