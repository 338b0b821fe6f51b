// Questions about the drive's EEPROM: saving while the motor turns, and closing the
// window or the port while the drive holds changes that power-off would lose.
#include "app/TForm1.h"
#include "session/DriveSession.h"

#include <QTimer>

QString TForm1::unsavedQuestion() { return tr("有参数尚未保存到EEPROM，断电后将丢失。"); }

bool TForm1::everythingGivenBack(const QString &why, const std::function<void()> &closeNow)
{
    if (givingBack_)
        return false; // the give-back under way closes when it ends
    if (!session_->anythingBorrowed())
        return true;
    givingBack_ = true;
    session_->giveBackAll(why, [this, closeNow](const DriveSession::GivenBack &back) {
        // From the event loop: the borrower that ended last is still inside its reply.
        QTimer::singleShot(0, this, [this, closeNow, back] {
            givingBack_ = false;
            restoredForClose_ = back.restored;
            notRestoredForClose_ = back.notRestored;
            closeNow();
            restoredForClose_.clear();
            notRestoredForClose_.clear();
        });
    });
    return false;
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
    // With the port closed nothing can be saved: the question was asked at the port's
    // close (once per connection), or the port went away and the answer could not help.
    if (!session_->portIsOpen() || !session_->eepromState().unsaved())
        return true;
    QString question = unsavedQuestion();
    if (!notRestoredForClose_.isEmpty()) {
        // The drive still holds a test's values: a save would keep them.
        question += QLatin1Char('\n')
            + tr("未能写回原值：%1。驱动器仍保持测试写入的值，保存会把它们存入EEPROM，因此不提供保存。")
                  .arg(notRestoredForClose_.join(tr("、")));
        return prompts_.question(question, {tr("直接关闭"), tr("取消")}) == 0;
    }
    if (!restoredForClose_.isEmpty())
        question += QLatin1Char('\n')
            + tr("已先结束并写回原值：%1。保存的是测试前的参数，不含测试写入的值。").arg(restoredForClose_.join(tr("、")));
    const int choice = prompts_.question(question, {tr("保存后关闭"), tr("直接关闭"), tr("取消")});
    if (choice == 1)
        return true;
    if (choice != 0)
        return false;
    // No nested wait: the save's acknowledgement or its timeout closes, from the event
    // loop once the link has finished with the reply.
    savingToClose_ = true;
    const bool sent = session_->saveEeprom([this, closeNow](bool acknowledged) {
        savingToClose_ = false;
        if (!acknowledged) {
            // "通信超时" has been shown; the changes are still only in the drive's RAM,
            // so nothing closes: the user may try again or close without saving.
            prompts_.message(tr("保存EEPROM失败，参数尚未保存"));
            return;
        }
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
