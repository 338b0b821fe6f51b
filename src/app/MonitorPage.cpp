#include "app/MonitorPage.h"

#include "ProgramVersion.h"
#include "app/CaptureListView.h"
#include "app/CapturePicture.h"
#include "app/MonitorReadouts.h"
#include "app/MonitorTriggerRow.h"
#include "app/Prompts.h"
#include "app/WriteFlagText.h"
#include "params/Conversions.h"
#include "params/view/TranslatedTextView.h"
#include "session/DriveSession.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>
#include <cmath>

namespace {

// The trigger's two rows lie between the buttons and the plot; the channels' column
// beside the plot starts with it.
constexpr int TriggerRowTop = 36;
constexpr int CaptureRowTop = 62;
constexpr int PlotTop = 90;
constexpr int LeftColumnTop = PlotTop + 6;

} // namespace

MonitorPage::MonitorPage(DriveSession &session, Prompts &prompts, QWidget *parent)
    : QWidget(parent)
    , session_(session)
    , prompts_(prompts)
    , saver_(session.monitor(), [this] { return csvMeta(); })
{
    setObjectName(QStringLiteral("TabSheet3"));
    setWindowTitle(tr("监视"));
    connect(&tool_, &MonitorTool::followingChanged, this, &MonitorPage::followingChanged);
    connect(&tool_, &MonitorTool::markersChanged, this, &MonitorPage::paintMarkers);
    buildControls();
    buildStrip();
    triggerRow_ = new MonitorTriggerRow(*this, TriggerRowTop);
    captures_ = new CaptureListView(tool_, session_.monitor(), saver_, [this] { return plot_->size(); }, prompts_,
                                    *this, CaptureRowTop);
    paintTrigger();
    plot_ = new MonitorPlotView(tool_, *this, QRect(160, PlotTop, 600, 362 - PlotTop));
    plot_->reset();
    connectMonitor();

    frame_.setSingleShot(true);
    connect(&frame_, &QTimer::timeout, this, &MonitorPage::frameDue);
    rateTimer_.setInterval(500);
    connect(&rateTimer_, &QTimer::timeout, this, &MonitorPage::paintRate);
    paintRate();
}

MonitorPage::~MonitorPage()
{
    if (lent_)
        session_.returned(*this);
}

void MonitorPage::buildControls()
{
    auto button = [this](const char *name, const char *source, QRect place, void (MonitorPage::*handler)()) {
        auto *b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(place);
        setTranslatedText(b, "MonitorPage", source);
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    start_ = button("MonitorStart", QT_TR_NOOP("开始监视"), {8, 8, 90, 23}, &MonitorPage::MonitorStartClick);
    auto *periodLabel = new QLabel(this);
    setTranslatedText(periodLabel, "MonitorPage", QT_TR_NOOP("周期："));
    periodLabel->setGeometry(106, 12, 40, 15);
    period_ = new QComboBox(this);
    period_->setObjectName(QStringLiteral("MonitorPeriod"));
    period_->setGeometry(146, 9, 80, 21);
    for (int ms : Periods)
        period_->addItem(ms == 0 ? tr("最快") : tr("%1 ms").arg(ms), ms);
    period_->setCurrentIndex(0);
    pause_ = button("MonitorPause", QT_TR_NOOP("暂停"), {236, 8, 60, 23}, &MonitorPage::MonitorPauseClick);
    button("MonitorLatest", QT_TR_NOOP("回到最新"), {302, 8, 72, 23}, &MonitorPage::MonitorLatestClick);
    button("MonitorClearMarkers", QT_TR_NOOP("清除标记"), {380, 8, 72, 23}, &MonitorPage::MonitorClearMarkersClick);
    record_ = button("MonitorRecord", QT_TR_NOOP("记录到文件…"), {530, 8, 110, 23}, &MonitorPage::MonitorRecordClick);
    button("MonitorExport", QT_TR_NOOP("导出CSV…"), {648, 8, 110, 23}, &MonitorPage::MonitorExportClick);
    button("MonitorFit", QT_TR_NOOP("适应窗口"), {458, 8, 66, 23}, &MonitorPage::MonitorFitClick);
    record_->setEnabled(false); // a recording streams a run: there is none yet
    connect(period_, &QComboBox::activated, this, &MonitorPage::MonitorPeriodSelect);

    channels_ = new MonitorChannelColumn(tool_, *this, LeftColumnTop);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("MonitorStatus"));
    status_->setGeometry(8, LeftColumnTop + 220, 148, 80);
    status_->setWordWrap(true);
    status_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette red = status_->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    status_->setPalette(red);
}

void MonitorPage::buildStrip()
{
    // Under the plot: the lamps, what the markers measure, and the rate.
    strip_ = new MonitorLampStrip(*this, 366);
    auto label = [this](const char *name, QRect place) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(place);
        return l;
    };
    markers_ = label("MonitorMarkers", {164, 408, 594, 32});
    markers_->setWordWrap(true);
    markers_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    markers_->setText(tr("右键单击曲线放置标记"));
    rate_ = label("MonitorRate", {164, 444, 594, 16});
    // The line limit before a run follows the rate chosen for the port.
    connect(&session_, &DriveSession::chosenBaudTextChanged, this, &MonitorPage::paintRate);
}

void MonitorPage::connectMonitor()
{
    LiveMonitor &monitor = session_.monitor();
    connect(&monitor, &LiveMonitor::sampleArrived, this, &MonitorPage::sampleArrived);
    connect(&monitor, &LiveMonitor::stopped, this, &MonitorPage::monitorStopped);
    connect(&session_, &DriveSession::writeAcknowledged, this, &MonitorPage::flagWrite);
    connect(&monitor, &LiveMonitor::pollSent, this, [this] {
        if (frameWaiting_) {
            frameWaiting_ = false;
            paintFrame();
        }
    });

    // The trigger's status and the captures' work.
    connect(&monitor, &LiveMonitor::triggerStateChanged, this, &MonitorPage::paintTrigger);
    connect(&monitor, &LiveMonitor::triggered, this, [this] {
        captures_->clearNote();
        paintTrigger();
        noteCaptureWork();
    });
    connect(&monitor, &LiveMonitor::triggerStateChanged, this, &MonitorPage::noteCaptureWork);
    connect(&monitor, &LiveMonitor::captureCompleted, this, &MonitorPage::noteCaptureWork);
    connect(&monitor, &LiveMonitor::stopped, this, &MonitorPage::noteCaptureWork);
    connect(captures_, &CaptureListView::changed, this, &MonitorPage::paintTrigger);
    connect(captures_, &CaptureListView::changed, this, &MonitorPage::noteCaptureWork);
    connect(triggerRow_, &MonitorTriggerRow::armClicked, this, &MonitorPage::TriggerArmClick);
    // The time left of a capture under way counts down with the rate.
    connect(&rateTimer_, &QTimer::timeout, this, &MonitorPage::paintTrigger);
}

// ---- Handlers ----

int MonitorPage::periodMs() const { return period_->currentData().toInt(); }

QString MonitorPage::periodText() const
{
    return runPeriodMs_ == 0 ? tr("最快") : tr("%1 ms").arg(runPeriodMs_);
}

void MonitorPage::MonitorPeriodSelect()
{
    // A running monitor takes the new period from its next poll on.
    if (!session_.monitor().isRunning())
        return;
    session_.monitor().setPeriod(periodMs());
    runPeriodMs_ = session_.monitor().periodMs();
}

void MonitorPage::MonitorStartClick()
{
    if (session_.monitor().isRunning()) {
        session_.stopMonitor();
        return;
    }
    // The session refuses a closed port with its message.
    if (session_.startMonitor(periodMs()))
        monitorStarted();
}

void MonitorPage::monitorStarted()
{
    runStart_ = QDateTime::currentDateTime();
    runPeriodMs_ = session_.monitor().periodMs();
    plot_->reset();
    start_->setText(tr("停止监视"));
    record_->setEnabled(true);
    status_->clear();
    runShown_ = true;
    rateTimer_.start();
    paintRate();
}

void MonitorPage::monitorStopped(const QString &reason)
{
    runShown_ = false;
    rateTimer_.stop();
    record_->setText(tr("记录到文件…"));
    record_->setEnabled(false);
    start_->setText(tr("开始监视"));
    status_->setText(reason);
    recordingEnded(recorder_.close()); // the last rows
    paintRate();
    requestFrame(); // the last samples still to draw
}

QString MonitorPage::csvFile(const QString &caption)
{
    FileChoice choice;
    choice.caption = caption;
    choice.filter = QStringLiteral("*.csv");
    return prompts_.fileToSave(choice);
}

CsvMeta MonitorPage::csvMeta() const
{
    CsvMeta meta;
    meta.program = QStringLiteral(ESP_PROGRAM_NAME " " ESP_VERSION);
    meta.port = session_.port().commName();
    meta.baud = session_.port().baudRate();
    meta.slave = session_.slaveAddress();
    meta.driveType = HexForm(session_.image().word(RegDriveType));
    meta.start = runStart_;
    meta.period = periodText();
    return meta;
}

void MonitorPage::MonitorRecordClick()
{
    if (recorder_.isOpen()) {
        recordingEnded(recorder_.close());
        record_->setText(tr("记录到文件…"));
        return;
    }
    if (!session_.monitor().isRunning())
        return;
    const QString path = csvFile(tr("记录到文件"));
    if (path.isEmpty())
        return;
    const QString failure = recorder_.open(path, csvMeta());
    if (!failure.isEmpty()) {
        prompts_.message(failure);
        return;
    }
    record_->setText(tr("停止记录"));
}

void MonitorPage::recordingEnded(const QString &failure)
{
    if (failure.isEmpty())
        return;
    record_->setText(tr("记录到文件…"));
    status_->setText(failure);
    // Not from inside the sample's delivery: the box's own event loop would run the
    // monitor's next poll while the link is still handing out this one's reply.
    QMetaObject::invokeMethod(this, [this, failure] { prompts_.message(failure); }, Qt::QueuedConnection);
}

void MonitorPage::MonitorExportClick()
{
    // Said before the file dialog: a file with a head and no row helps nobody.
    if (session_.monitor().ring().size() == 0) {
        prompts_.message(tr("没有可导出的监视数据"));
        return;
    }
    const QString path = csvFile(tr("导出CSV"));
    if (path.isEmpty())
        return;
    const QString failure = exportCsv(path, csvMeta(), session_.monitor().ring());
    if (!failure.isEmpty())
        prompts_.message(failure);
}

void MonitorPage::MonitorPauseClick() { tool_.setFollowing(!tool_.following()); }
void MonitorPage::MonitorLatestClick() { tool_.setFollowing(true); }
void MonitorPage::MonitorClearMarkersClick() { tool_.clearMarkers(); }
void MonitorPage::MonitorFitClick() { plot_->fitAll(); }

void MonitorPage::followingChanged(bool follow)
{
    pause_->setText(follow ? tr("暂停") : tr("继续"));
    if (follow) {
        plotDirty_ = true;
        requestFrame();
    }
}

void MonitorPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange && plot_) {
        setWindowTitle(tr("监视"));
        start_->setText(session_.monitor().isRunning() ? tr("停止监视") : tr("开始监视"));
        pause_->setText(tool_.following() ? tr("暂停") : tr("继续"));
        record_->setText(recorder_.isOpen() ? tr("停止记录") : tr("记录到文件…"));
        for (int i = 0; i < period_->count(); ++i) {
            const int ms = period_->itemData(i).toInt();
            period_->setItemText(i, ms == 0 ? tr("最快") : tr("%1 ms").arg(ms));
        }
        channels_->retranslate();
        plot_->retranslate();
        paintMarkers();
        paintRate();
        triggerRow_->retranslate();
        captures_->retranslate();
        paintTrigger();
    }
    QWidget::changeEvent(event);
}

void MonitorPage::paintMarkers()
{
    if (plot_)
        markers_->setText(plot_->markersText());
}

// ---- Samples and frames ----

void MonitorPage::sampleArrived(const Sample &sample)
{
    if (!runShown_)
        monitorStarted(); // a run started without the button (the benchmark, a test)
    plot_->addSample(sample);
    if (recorder_.isOpen())
        recordingEnded(recorder_.append(sample));
    lastSample_ = sample;
    mainDirty_ = true;
    if (tool_.following())
        plotDirty_ = true;
    requestFrame();
}

void MonitorPage::requestFrame()
{
    if (frame_.isActive())
        return;
    const QScreen *shownOn = screen();
    const double hz = shownOn && shownOn->refreshRate() > 1 ? shownOn->refreshRate() : 60.0;
    frame_.start(std::max(1, int(std::ceil(1000.0 / hz))));
}

void MonitorPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Samples that came while the page was hidden are drawn now.
    plotDirty_ = true;
    requestFrame();
}

void MonitorPage::frameDue()
{
    // Polling back to back, the line is never idle: a frame drawn just before a reply
    // comes delays the next poll by the drawing time. It is drawn while the poll in
    // flight still has its wire time ahead, or else right after the next poll has
    // gone out; held no longer than FrameHoldMs.
    const LiveMonitor &monitor = session_.monitor();
    const bool backToBack = monitor.isRunning() && monitor.periodMs() == 0;
    if (backToBack && monitor.lineBusyAheadMs() < FrameDrawMs) {
        if (!frameWaiting_) {
            frameWaiting_ = true;
            frameHeld_.start();
        }
        if (frameHeld_.elapsed() < FrameHoldMs) {
            frame_.start(FrameHoldMs - int(frameHeld_.elapsed()));
            return;
        }
    }
    paintFrame();
}

void MonitorPage::paintFrame()
{
    frameWaiting_ = false;
    frame_.stop();
    if (mainDirty_) {
        const qint64 since = mainPainted_.isValid() ? mainPainted_.elapsed() : LiveValuesEveryMs;
        if (since >= LiveValuesEveryMs) {
            emit liveValuesDue();
            strip_->paint(lastSample_);
            channels_->paint(lastSample_);
            mainDirty_ = false;
            mainPainted_.start();
        } else {
            frame_.start(int(LiveValuesEveryMs - since)); // the last sample is shown in any case
        }
    }
    if (!plotDirty_ || !isVisible())
        return; // drawn when the page is shown again
    plotDirty_ = false;
    plot_->paintFrame();
}

void MonitorPage::flagWrite(quint16 address, const std::vector<quint16> &values, bool known)
{
    const LiveMonitor &monitor = session_.monitor();
    if (!monitor.isRunning() || !runShown_)
        return;
    const double seconds = monitor.runSeconds();
    plot_->addFlag(seconds, writeFlagText(seconds, session_.image(), address, values, known));
}

void MonitorPage::paintRate()
{
    const LiveMonitor &monitor = session_.monitor();
    double limit = monitor.plan().lineLimit();
    if (!monitor.isRunning() && monitor.samples() == 0) {
        // Before a run: the limit at the rate the port opens (or is open) at.
        const quint32 baud = session_.portIsOpen() ? session_.port().baudRate() : session_.chosenBaudText().toUInt();
        limit = baud > 0 ? monitorPlan(baud).lineLimit() : 0;
    }
    const double rate = monitor.isRunning() ? monitor.rate() : 0;
    const QString text = tr("%1 次/秒（线路极限 %2）  丢失 %3")
                             .arg(rate, 0, 'f', 1)
                             .arg(limit, 0, 'f', 1)
                             .arg(monitor.missed());
    if (rate_->text() != text)
        rate_->setText(text);
}

// ---- Trigger and captures ----

TriggerSettings MonitorPage::triggerSettings() const { return triggerRow_->settings(); }

void MonitorPage::paintTrigger()
{
    triggerRow_->paint(session_.monitor(), captures_->note());
    captures_->paintSaveAs();
}

void MonitorPage::TriggerArmClick()
{
    LiveMonitor &monitor = session_.monitor();
    if (monitor.trigger().armed()) {
        monitor.disarmTrigger();
        return;
    }
    if (!monitor.isRunning()) {
        // The monitor starts for the trigger when it can: the port open and a drive read.
        if (!session_.portIsOpen()) {
            session_.requirePortOpen(); // says so
            return;
        }
        if (!session_.displayValid()) {
            prompts_.message(QCoreApplication::translate("DriveSession", "请先读取驱动器参数"));
            return;
        }
        if (!session_.startMonitor(periodMs()))
            return;
        monitorStarted();
    }
    captures_->clearNote();
    monitor.armTrigger(triggerSettings());
}

void MonitorPage::setCaptureFolder(const QString &folder) { saver_.setFolder(folder); }

bool MonitorPage::unsavedCapturesAllowClose() { return captures_->unsavedAllowClose(); }

QString MonitorPage::borrowedText() const { return tr("触发记录的保存"); }

void MonitorPage::noteCaptureWork()
{
    const bool busy = session_.monitor().trigger().pending() || saver_.writing();
    if (busy == lent_)
        return;
    lent_ = busy;
    if (busy)
        session_.lend(*this);
    else
        session_.returned(*this);
}

void MonitorPage::giveBack(const QString &)
{
    // The capture under way keeps what it has (marked cut short), and whatever is
    // still to be written is written now.
    if (session_.monitor().trigger().pending())
        session_.stopMonitor();
    saver_.flush();
    noteCaptureWork();
}
