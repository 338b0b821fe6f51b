// Questions about the drive's EEPROM: saving while the motor turns, and closing the
// window or the port while the drive holds changes that power-off would lose.
#include "app/TForm1.h"
#include "session/DriveSession.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

int TForm1::askQuestion(const QString &text, const QStringList &buttons)
{
    if (questionHook)
        return questionHook(text, buttons);
    QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(), text, QMessageBox::NoButton, this);
    QList<QAbstractButton *> added;
    for (int i = 0; i < buttons.size(); ++i) {
        const QMessageBox::ButtonRole role = i == 0 ? QMessageBox::AcceptRole
            : i == buttons.size() - 1              ? QMessageBox::RejectRole
                                                   : QMessageBox::DestructiveRole;
        added << box.addButton(buttons[i], role);
    }
    if (!added.isEmpty()) {
        box.setDefaultButton(qobject_cast<QPushButton *>(added.first()));
        box.setEscapeButton(added.last());
    }
    box.exec();
    return added.indexOf(box.clickedButton());
}

bool TForm1::unsavedChangesAllowClose(const std::function<void()> &closeNow)
{
    if (closeDecided_) { // the user answered already; this is the closing that followed
        closeDecided_ = false;
        return true;
    }
    if (savingToClose_) {
        if (session_->saveEepromPending())
            return false; // the save's answer closes
        // Another request took the save's place, or the port went: ask again.
        savingToClose_ = false;
    }
    if (!session_->eepromState().unsaved())
        return true;
    const int choice = askQuestion(tr("有参数尚未保存到EEPROM，断电后将丢失。"),
                                   {tr("保存后关闭"), tr("直接关闭"), tr("取消")});
    if (choice == 1)
        return true;
    if (choice != 0)
        return false;
    // No nested wait: the save's acknowledgement or its timeout closes, from the event
    // loop once the link has finished with the reply.
    savingToClose_ = true;
    const bool sent = session_->saveEeprom([this, closeNow](bool) {
        savingToClose_ = false;
        QTimer::singleShot(0, this, [this, closeNow] {
            closeDecided_ = true;
            closeNow();
            closeDecided_ = false;
        });
    });
    if (!sent)
        savingToClose_ = false; // the reason has been shown; the window stays
    return false;
}
