/*
 * Runs a bus scan over a range of addresses and shows its progress and result. A start lends the
 * session's line to the dialog and hands the scan two callbacks: progress() moves the bar while
 * addresses are read, finished() gives the line back and keeps the result. The list and the state
 * line are both composed from that kept result, so a change of language can compose them again
 * without a new scan. A drive taken from the list leaves as addressChosen, and the dialog closes.
 */
#include "app/BusScanDialog.h"

#include "app/PageControls.h"
#include "params/Conversions.h"
#include "params/view/TranslatedTextView.h"
#include "session/DriveSession.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

namespace {

// The addresses a single Modbus slave can have; 0 is the broadcast, which no slave answers.
constexpr int FirstAddress = 1;
constexpr int LastAddress = 247;

QString addressList(const QList<int> &addresses)
{
    QStringList texts;
    for (const int address : addresses)
        texts << QString::number(address);
    return texts.join(QLatin1Char(','));
}

} // namespace

BusScanDialog::BusScanDialog(DriveSession &session, QWidget *parent)
    : QDialog(parent)
    , session_(session)
    , scan_(session.link())
{
    setObjectName(QStringLiteral("BusScanDialog"));
    setTranslatedText(this, "BusScanDialog", QT_TR_NOOP("扫描总线"));
    setFixedSize(420, 360);

    constexpr const char *context = "BusScanDialog";
    addCaption(this, context, QT_TR_NOOP("站号"), {12, 14, 40, 17});
    BusScanFrom = addSpinBox(this, "BusScanFrom", {56, 11, 64, 23}, FirstAddress, LastAddress, FirstAddress);
    auto *to = new QLabel(QStringLiteral("–"), this);
    to->setGeometry(126, 14, 12, 17);
    BusScanTo = addSpinBox(this, "BusScanTo", {140, 11, 64, 23}, FirstAddress, LastAddress, LastAddress);

    BusScanStart = addButton(this, "BusScanStart", context, QT_TR_NOOP("开始扫描"), {316, 11, 92, 23});
    BusScanStart->setDefault(true);

    BusScanProgress = new QProgressBar(this);
    BusScanProgress->setObjectName(QStringLiteral("BusScanProgress"));
    BusScanProgress->setGeometry(12, 42, 396, 16);
    BusScanProgress->setValue(0);

    BusScanState = addTextLine(this, "BusScanState", {12, 64, 396, 34});
    BusScanState->setWordWrap(true);

    BusScanList = new QListWidget(this);
    BusScanList->setObjectName(QStringLiteral("BusScanList"));
    BusScanList->setGeometry(12, 104, 396, 244);

    connect(BusScanStart, &QPushButton::clicked, this, &BusScanDialog::BusScanStartClick);
    connect(BusScanList, &QListWidget::itemDoubleClicked, this, &BusScanDialog::chosen);
    // Enter on a drive of the list takes it, as a double click does; left to the
    // dialog, it would press the default button and scan again.
    BusScanList->installEventFilter(this);
    showState();
}

// lend() gave the session a reference to this object, so the line is handed back here even if
// finished() never ran.
BusScanDialog::~BusScanDialog() { session_.returned(*this); }

QString BusScanDialog::borrowedText() const { return tr("总线扫描"); }

void BusScanDialog::BusScanStartClick()
{
    // One button starts and stops. A stop takes effect only when the read under way has ended, and
    // finished() then enables the button again.
    if (scan_.isRunning()) {
        scan_.stop();
        BusScanStart->setEnabled(false); // until the read that is out has ended
        return;
    }
    if (!session_.requirePortOpen())
        return;
    // The two ends may be entered in either order: 20 and 5 scan 5 to 20.
    first_ = std::min(BusScanFrom->value(), BusScanTo->value());
    last_ = std::max(BusScanFrom->value(), BusScanTo->value());
    result_ = {};
    BusScanList->clear();
    // One step for each address, 16 for 5 to 20. progress() sets the number of addresses already
    // done, so the bar is at 0 while address 5 is read and at 15 during the last one.
    BusScanProgress->setRange(0, last_ - first_ + 1);
    BusScanProgress->setValue(0);
    setTranslatedText(BusScanStart, "BusScanDialog", QT_TR_NOOP("停止"));
    BusScanFrom->setEnabled(false);
    BusScanTo->setEnabled(false);
    // Lent before the scan starts, so the session knows the holder of the line before a read goes
    // out.
    session_.lend(*this);
    scan_.start(
        first_, last_, [this](int address) { progress(address); },
        [this](const ScanResult &result) { finished(result); });
}

void BusScanDialog::progress(int address)
{
    // Stored first, because showState() reads it.
    address_ = address;
    BusScanProgress->setValue(address - first_);
    showState();
}

void BusScanDialog::finished(const ScanResult &result)
{
    session_.returned(*this);
    result_ = result;
    // A scan that was stopped or cut off leaves the bar where it got to.
    if (result.complete)
        BusScanProgress->setValue(BusScanProgress->maximum());
    showDrives();
    setTranslatedText(BusScanStart, "BusScanDialog", QT_TR_NOOP("开始扫描"));
    BusScanStart->setEnabled(true);
    BusScanFrom->setEnabled(true);
    BusScanTo->setEnabled(true);
    showState();
}

void BusScanDialog::showDrives()
{
    BusScanList->clear();
    for (const ScanHit &hit : result_.drives) {
        const QString text = hit.detailRead
            ? tr("站号 %1：类型 %2，电流等级 %3，版本 %4")
                  .arg(hit.address)
                  .arg(HexForm(hit.driveType))
                  .arg(hit.currentLimitClass())
                  .arg(HexForm(hit.revision))
            : tr("站号 %1：电流等级 %2（类型与版本未读出）").arg(hit.address).arg(hit.currentLimitClass());
        auto *item = new QListWidgetItem(text, BusScanList);
        // The address travels with the item as a number, so chosen() need not take it out of a
        // translated text.
        item->setData(Qt::UserRole, hit.address);
    }
}

void BusScanDialog::showState()
{
    QString text;
    if (scan_.isRunning()) {
        // In a scan of 5 to 20, address 7 shows as 3/16.
        text = tr("正在扫描站号 %1（%2/%3）…").arg(address_).arg(address_ - first_ + 1).arg(last_ - first_ + 1);
    } else if (last_ == 0) {
        // last_ is 0 only until the first scan starts, since no address is below 1.
        text = tr("选择站号范围，按“开始扫描”。");
    } else {
        const int found = int(result_.drives.size());
        // What is neither complete nor stopped by the user was ended by the port closing.
        if (result_.complete)
            text = tr("扫描完成，找到 %1 台驱动器").arg(found);
        else if (result_.stopped)
            text = tr("扫描已停止于站号 %1，找到 %2 台驱动器").arg(result_.lastAddress).arg(found);
        else
            text = tr("串口已关闭，扫描未完成，找到 %1 台驱动器").arg(found);
        // A garbled reply or another address's points at the wiring; a refusal at a drive.
        const struct {
            // Only marked for translation here. The tr() in the loop below looks it up at each
            // call, so it follows the current language.
            const char *label;
            const QList<int> &addresses;
        } faults[] = {{QT_TR_NOOP("校验错"), result_.badCrc},
                      {QT_TR_NOOP("异常应答"), result_.refused},
                      {QT_TR_NOOP("其他站号应答"), result_.otherAddress}};
        for (const auto &fault : faults)
            if (!fault.addresses.isEmpty())
                text += tr("；%1：%2").arg(tr(fault.label), addressList(fault.addresses));
        if (found > 0)
            text += tr("。双击一台驱动器，设为终端号。");
    }
    BusScanState->setText(text);
}

void BusScanDialog::chosen(QListWidgetItem *item)
{
    // Sent before accept(), while the item is still in the list.
    emit addressChosen(item->data(Qt::UserRole).toInt());
    accept();
}

bool BusScanDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == BusScanList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        QListWidgetItem *item = BusScanList->currentItem();
        // The current item can be unselected, for example when the list merely has the focus.
        // Enter then goes on to the dialog and its default button.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && item && item->isSelected()) {
            chosen(item);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void BusScanDialog::done(int result)
{
    // accept() and reject() both end here, so the scan is stopped however the dialog closes.
    scan_.stop();
    QDialog::done(result);
}

void BusScanDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslateControls(this);
        // These texts hold values and were put together with tr(), so they are composed again from
        // result_.
        showDrives();
        showState();
    }
    QDialog::changeEvent(event);
}
