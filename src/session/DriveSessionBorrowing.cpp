// What instruments borrow of the drive and the line, and giving it all back before
// the port or the program closes.
#include "session/DriveSession.h"

#include <algorithm>

namespace {

bool listed(const std::vector<Borrower *> &borrowers, const Borrower *borrower)
{
    return std::find(borrowers.begin(), borrowers.end(), borrower) != borrowers.end();
}

} // namespace

void DriveSession::forgetEepromMarks(const std::vector<quint16> &regs)
{
    bool changed = false;
    for (quint16 reg : regs) {
        if (eeprom_.noted(reg)) {
            eeprom_.forget(reg);
            changed = true;
        }
    }
    if (changed)
        emit eepromStateChanged();
}

void DriveSession::lend(Borrower &borrower)
{
    if (listed(borrowers_, &borrower))
        return;
    borrowers_.push_back(&borrower);
    if (!givingBack())
        return;
    // A close waits for everything to come back: what starts meanwhile ends at once,
    // once the event loop is back from whatever started it.
    Borrower *const late = &borrower;
    QTimer::singleShot(0, this, [this, late] {
        if (givingBack() && listed(borrowers_, late))
            late->giveBack(giveBackWhy_);
    });
}

void DriveSession::returned(Borrower &borrower, bool restored)
{
    const auto it = std::find(borrowers_.begin(), borrowers_.end(), &borrower);
    if (it == borrowers_.end())
        return;
    if (givingBack() && borrower.holdsDriveRegisters())
        (restored ? givenBack_.restored : givenBack_.notRestored) << borrower.borrowedText();
    borrowers_.erase(it);
    if (givingBack() && borrowers_.empty() && !askingAll_)
        finishGiveBack();
}

QStringList DriveSession::borrowedTexts() const
{
    QStringList texts;
    for (const Borrower *borrower : borrowers_)
        texts << borrower->borrowedText();
    return texts;
}

void DriveSession::giveBackAll(const QString &why, std::function<void(const GivenBack &)> done)
{
    giveBackDone_.push_back(std::move(done));
    if (giveBackDone_.size() > 1)
        return; // the one under way answers this one too
    giveBackWhy_ = why;
    givenBack_ = {};
    giveBackLimit_.start(options_.giveBackLimitMs);
    // Each one in turn; one that gives back at once leaves the list while it is walked.
    askingAll_ = true;
    const std::vector<Borrower *> asked = borrowers_;
    for (Borrower *borrower : asked)
        if (listed(borrowers_, borrower))
            borrower->giveBack(why);
    askingAll_ = false;
    if (givingBack() && borrowers_.empty())
        finishGiveBack();
}

void DriveSession::giveBackTimedOut()
{
    // What has not come back by now is taken as lost; its borrower may still say so
    // later, to nobody.
    for (const Borrower *borrower : borrowers_)
        if (borrower->holdsDriveRegisters())
            givenBack_.notRestored << borrower->borrowedText();
    finishGiveBack();
}

void DriveSession::finishGiveBack()
{
    giveBackLimit_.stop();
    const GivenBack result = givenBack_;
    const auto done = std::move(giveBackDone_);
    giveBackDone_.clear();
    givenBack_ = {};
    for (const auto &d : done)
        if (d)
            d(result);
}
