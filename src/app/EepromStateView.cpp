/*
 * Keeps a label's mark and tooltip in step with the session's unsaved state. changed() sets the
 * mark directly but leaves the list to listTimer_, with listStale_ noting that it is owed. The
 * timer, a hover, a journal change and a retranslation all end in paintList(), which settles the
 * debt.
 */
#include "app/EepromStateView.h"

#include "session/DriveSession.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>

EepromStateView::EepromStateView(QLabel &label, const DriveSession &session, QObject *parent)
    : QObject(parent)
    , label_(label)
    , session_(session)
{
    listTimer_.setSingleShot(true);
    listTimer_.setInterval(ListDelayMs);
    connect(&listTimer_, &QTimer::timeout, this, &EepromStateView::paintList);
    // Lets eventFilter() see the tooltip request before the label answers it.
    label_.installEventFilter(this);
    retranslate();
}

void EepromStateView::changed()
{
    const bool unsaved = session_.eepromState().unsaved();
    if (unsaved != markShown_) {
        markShown_ = unsaved;
        label_.setText(unsaved ? QCoreApplication::translate("TForm1", "未保存") : QString());
    }
    if (!unsaved) { // nothing to list: no reason to wait
        listTimer_.stop();
        paintList();
        return;
    }
    listStale_ = true;
    // A running timer is not restarted, so steady changes cannot put the list off: changes at 0,
    // 40 and 90 ms share one rebuild at 100 ms.
    if (!listTimer_.isActive())
        listTimer_.start();
}

void EepromStateView::journalChanged()
{
    listTimer_.stop();
    paintList();
}

void EepromStateView::retranslate()
{
    // Set to the opposite of the state, so that changed() finds a difference and sets the text.
    markShown_ = !session_.eepromState().unsaved(); // the mark again, in the new language
    changed();
    if (listStale_) {
        listTimer_.stop();
        paintList();
    }
}

bool EepromStateView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &label_ && event->type() == QEvent::ToolTip && listStale_) {
        listTimer_.stop();
        paintList();
    }
    // The event goes on, so the label shows the tooltip just rebuilt.
    return QObject::eventFilter(watched, event);
}

void EepromStateView::paintList()
{
    listStale_ = false;
    QString tip;
    if (session_.eepromState().unsaved())
        tip = QCoreApplication::translate("TForm1", "以下参数尚未保存到EEPROM：") + QLatin1Char('\n')
            + session_.unsavedChanges().join(QLatin1Char('\n'));
    // The journal's records of these changes wait while another program holds its
    // database: said here too, not only on the page "工具".
    if (const Journal *journal = session_.journal(); journal && journal->busy() && journal->waiting() > 0) {
        if (!tip.isEmpty())
            tip += QStringLiteral("\n\n");
        tip += QCoreApplication::translate("TForm1", "修改记录暂未写入：数据库被其他程序占用，%1 项记录保存在内存中，解除占用后自动写入")
                   .arg(journal->waiting());
    }
    if (label_.toolTip() != tip)
        label_.setToolTip(tip);
}
