#include "app/MonitorPage.h"

#include "ProgramVersion.h"
#include "app/Prompts.h"
#include "app/Shape.h"
#include "commands/ParameterRows.h"
#include "commands/Report.h"
#include "params/Conversions.h"
#include "params/SignalNames.h"
#include "params/view/TranslatedTextView.h"
#include "params/WholeFile.h"
#include "session/DriveSession.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QToolTip>
#include <QWheelEvent>
#include <qcustomplot.h>

#include <algorithm>
#include <optional>
#include <cmath>

namespace {

// An input lamp: lit while the input is high.
const QColor LevelHigh(255, 200, 0);
const QColor LevelLow(Qt::white);

// One colour per channel, in the order of Channels.
const std::array<QColor, ChannelCount> ChannelColors = {
    QColor(0, 0, 200), QColor(200, 0, 0), QColor(0, 140, 0), QColor(150, 0, 150), QColor(0, 140, 140),
    QColor(160, 110, 0),
};

// Speeds are whole rpm; currents, voltages and the duty have two decimals.
bool onSpeedAxis(int channel) { return channel <= int(Channel::SpeedActual); }

// The range of a value axis before it has a sample to fit: speeds either side of
// standstill, the rest from zero up.
const QCPRange SpeedAxisStart(-100, 100);
const QCPRange OtherAxisStart(0, 10);

// The trigger's two rows lie between the buttons and the plot; the channels' column
// beside the plot starts with it.
constexpr int PlotTop = 90;
constexpr int LeftColumnTop = PlotTop + 6;

// Graph points beyond PlotPoints are dropped in batches: QCustomPlot's container
// takes removals at the front cheaply, but not one per sample.
constexpr int PlotSlack = 4096;

QString channelName(int channel)
{
    return QCoreApplication::translate("Monitor", Channels[std::size_t(channel)].name);
}

QString channelUnit(int channel) { return QString::fromLatin1(Channels[std::size_t(channel)].unit); }

QString seconds3(double s) { return QString::number(s, 'f', 3); }

} // namespace

MonitorPage::MonitorPage(DriveSession &session, Prompts &prompts, QWidget *parent)
    : QWidget(parent)
    , session_(session)
    , prompts_(prompts)
    , saver_(session.monitor(), [this] { return csvMeta(); })
{
    setObjectName(QStringLiteral("TabSheet3"));
    setWindowTitle(tr("监视"));
    buildControls();
    buildTriggerRow();
    buildPlot();
    connectMonitor();
    connectTrigger();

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
    auto button = [this](const char *name, const char *source, QRect place) {
        auto *b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(place);
        setTranslatedText(b, "MonitorPage", source);
        return b;
    };
    MonitorStart = button("MonitorStart", QT_TR_NOOP("开始监视"), {8, 8, 90, 23});
    auto *periodLabel = new QLabel(this);
    setTranslatedText(periodLabel, "MonitorPage", QT_TR_NOOP("周期："));
    periodLabel->setGeometry(106, 12, 40, 15);
    MonitorPeriod = new QComboBox(this);
    MonitorPeriod->setObjectName(QStringLiteral("MonitorPeriod"));
    MonitorPeriod->setGeometry(146, 9, 80, 21);
    for (int ms : Periods)
        MonitorPeriod->addItem(ms == 0 ? tr("最快") : tr("%1 ms").arg(ms), ms);
    MonitorPeriod->setCurrentIndex(0);
    MonitorPause = button("MonitorPause", QT_TR_NOOP("暂停"), {236, 8, 60, 23});
    MonitorLatest = button("MonitorLatest", QT_TR_NOOP("回到最新"), {302, 8, 72, 23});
    MonitorClearMarkers = button("MonitorClearMarkers", QT_TR_NOOP("清除标记"), {380, 8, 72, 23});
    MonitorRecord = button("MonitorRecord", QT_TR_NOOP("记录到文件…"), {530, 8, 110, 23});
    MonitorExport = button("MonitorExport", QT_TR_NOOP("导出CSV…"), {648, 8, 110, 23});
    MonitorFit = button("MonitorFit", QT_TR_NOOP("适应窗口"), {458, 8, 66, 23});
    MonitorRecord->setEnabled(false); // a recording streams a run: there is none yet

    for (int c = 0; c < ChannelCount; ++c) {
        auto *box = new QCheckBox(QStringLiteral("%1 (%2)").arg(channelName(c), channelUnit(c)), this);
        box->setObjectName(QStringLiteral("MonitorChannel%1").arg(c));
        box->setGeometry(8, LeftColumnTop + 36 * c, 148, 18);
        box->setChecked(true);
        QPalette colored = box->palette();
        colored.setColor(QPalette::WindowText, ChannelColors[std::size_t(c)]);
        box->setPalette(colored);
        MonitorChannel[std::size_t(c)] = box;
        // The value under the checkbox's text, in the channel's colour.
        auto *value = new QLabel(this);
        value->setObjectName(QStringLiteral("MonitorValue%1").arg(c));
        value->setGeometry(28, LeftColumnTop + 36 * c + 18, 128, 15);
        value->setPalette(colored);
        MonitorValue[std::size_t(c)] = value;
    }

    MonitorStatus = new QLabel(this);
    MonitorStatus->setObjectName(QStringLiteral("MonitorStatus"));
    MonitorStatus->setGeometry(8, LeftColumnTop + 220, 148, 80);
    MonitorStatus->setWordWrap(true);
    MonitorStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette red = MonitorStatus->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    MonitorStatus->setPalette(red);

    // The strip under the plot: a lamp per alarm bit, then the input levels and the
    // hall state.
    auto lamp = [this](const QString &name, const char *caption, int x, int y) {
        auto *shape = new Shape(this);
        shape->setObjectName(name);
        shape->setGeometry(x, y + 1, 13, 13);
        auto *label = new QLabel(this);
        label->setGeometry(x + 16, y, 70, 15);
        setTranslatedText(label, SignalNamesContext, caption);
        return shape;
    };
    for (int bit = 0; bit < AlarmBits; ++bit)
        MonitorAlarmLamp[std::size_t(bit)] = lamp(QStringLiteral("MonitorAlarm%1").arg(bit),
                                                  alarmSource(bit), 164 + 85 * bit, 366);
    for (std::size_t i = 0; i < LevelBits.size(); ++i)
        MonitorLevelLamp[i] = lamp(QStringLiteral("MonitorLevel%1").arg(i), inputSource(LevelBits[i]), 164 + 85 * int(i), 388);
    MonitorHall = new QLabel(this);
    MonitorHall->setObjectName(QStringLiteral("MonitorHall"));
    MonitorHall->setGeometry(164 + 85 * 3, 388, 120, 15);

    MonitorMarkers = new QLabel(this);
    MonitorMarkers->setObjectName(QStringLiteral("MonitorMarkers"));
    MonitorMarkers->setGeometry(164, 408, 594, 32);
    MonitorMarkers->setWordWrap(true);
    MonitorMarkers->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    MonitorMarkers->setText(tr("右键单击曲线放置标记"));

    MonitorRate = new QLabel(this);
    MonitorRate->setObjectName(QStringLiteral("MonitorRate"));
    MonitorRate->setGeometry(164, 444, 594, 16);

    connect(MonitorStart, &QPushButton::clicked, this, &MonitorPage::MonitorStartClick);
    connect(MonitorPeriod, &QComboBox::activated, this, &MonitorPage::MonitorPeriodSelect);
    connect(MonitorRecord, &QPushButton::clicked, this, &MonitorPage::MonitorRecordClick);
    connect(MonitorExport, &QPushButton::clicked, this, &MonitorPage::MonitorExportClick);
    connect(MonitorPause, &QPushButton::clicked, this, &MonitorPage::MonitorPauseClick);
    connect(MonitorLatest, &QPushButton::clicked, this, &MonitorPage::MonitorLatestClick);
    connect(MonitorClearMarkers, &QPushButton::clicked, this, &MonitorPage::MonitorClearMarkersClick);
    connect(MonitorFit, &QPushButton::clicked, this, &MonitorPage::MonitorFitClick);
    // The line limit before a run follows the rate chosen for the port.
    connect(&session_, &DriveSession::chosenBaudTextChanged, this, &MonitorPage::paintRate);
}

void MonitorPage::buildPlot()
{
    MonitorPlot = new QCustomPlot(this);
    MonitorPlot->setObjectName(QStringLiteral("MonitorPlot"));
    MonitorPlot->setGeometry(160, PlotTop, 600, 362 - PlotTop);
    // Thin pens without antialiasing: the cheapest lines QPainter draws, and a trend
    // of thousands of points gains nothing from smoothing.
    MonitorPlot->setNotAntialiasedElements(QCP::aeAll);
    MonitorPlot->setPlottingHint(QCP::phFastPolylines, true);
    MonitorPlot->setPlottingHint(QCP::phCacheLabels, true);
    MonitorPlot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    // Drag moves the time axis only; the wheel zooms it, Ctrl+wheel the value axes
    // (plotWheel picks which before the axis rect sees the event).
    QCPAxisRect *rect = MonitorPlot->axisRect();
    rect->setRangeDrag(Qt::Horizontal);
    rect->setRangeZoom(Qt::Horizontal);
    rect->setRangeZoomAxes(QList<QCPAxis *>{MonitorPlot->xAxis}, QList<QCPAxis *>{});
    MonitorPlot->xAxis->setLabel(tr("时间 (s)"));

    // A value axis per unit: a current of 1.5 A drawn on the scale of a 50 % duty
    // would be a flat line on the floor. The first unit is on the left, the others
    // side by side on the right, each shown only while one of its channels is ticked.
    QStringList units;
    for (int c = 0; c < ChannelCount; ++c) {
        const QString unit = channelUnit(c);
        if (!units.contains(unit)) {
            units << unit;
            QCPAxis *axis = units.size() == 1 ? MonitorPlot->yAxis
                            : units.size() == 2 ? MonitorPlot->yAxis2
                                                : rect->addAxis(QCPAxis::atRight);
            axis->setLabel(unit);
            axis->setLabelColor(ChannelColors[std::size_t(c)]);
            unitAxes_.push_back(axis);
        }
        axisOf_[std::size_t(c)] = int(units.indexOf(unit));
    }
    axisZoomed_.assign(unitAxes_.size(), false);

    for (int c = 0; c < ChannelCount; ++c) {
        QCPGraph *graph = MonitorPlot->addGraph(MonitorPlot->xAxis, valueAxis(c));
        graph->setName(channelName(c));
        graph->setPen(QPen(ChannelColors[std::size_t(c)], 1));
        graph->setAntialiased(false);
        graph->setAdaptiveSampling(true);
        graphs_[std::size_t(c)] = graph;
        connect(MonitorChannel[std::size_t(c)], &QCheckBox::toggled, this, [this, c](bool on) {
            graphs_[std::size_t(c)]->setVisible(on && !frozen_);
            if (captureGraphs_[std::size_t(c)])
                captureGraphs_[std::size_t(c)]->setVisible(on && frozen_);
            showValueAxes();
            fitValueAxes();
            MonitorPlot->replot(QCustomPlot::rpQueuedReplot);
            ++replots_;
        });
    }
    for (QCPItemStraightLine *&marker : markers_) {
        marker = new QCPItemStraightLine(MonitorPlot);
        marker->setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
        marker->setVisible(false);
    }
    resetPlot();

    connect(MonitorPlot->xAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this, [this] {
        showFlagsInView();
        if (!movingView_)
            userMovedView();
    });
    connect(MonitorPlot, &QCustomPlot::mouseWheel, this, &MonitorPage::plotWheel);
    MonitorPlot->installEventFilter(this);
    connect(MonitorPlot, &QCustomPlot::mousePress, this, [this](QMouseEvent *event) {
        if (event->button() != Qt::RightButton)
            return;
        setMarker(nextMarker_, MonitorPlot->xAxis->pixelToCoord(event->position().x()));
        nextMarker_ = 1 - nextMarker_;
    });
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
}

// ---- Handlers ----

int MonitorPage::periodMs() const { return MonitorPeriod->currentData().toInt(); }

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
    resetPlot();
    MonitorStart->setText(tr("停止监视"));
    MonitorRecord->setEnabled(true);
    MonitorStatus->clear();
    runShown_ = true;
    rateTimer_.start();
    paintRate();
}

void MonitorPage::monitorStopped(const QString &reason)
{
    runShown_ = false;
    rateTimer_.stop();
    MonitorRecord->setText(tr("记录到文件…"));
    MonitorRecord->setEnabled(false);
    MonitorStart->setText(tr("开始监视"));
    MonitorStatus->setText(reason);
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
        MonitorRecord->setText(tr("记录到文件…"));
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
    MonitorRecord->setText(tr("停止记录"));
}

void MonitorPage::recordingEnded(const QString &failure)
{
    if (failure.isEmpty())
        return;
    MonitorRecord->setText(tr("记录到文件…"));
    MonitorStatus->setText(failure);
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

void MonitorPage::MonitorPauseClick() { setFollowing(!following_); }
void MonitorPage::MonitorLatestClick() { setFollowing(true); }

void MonitorPage::MonitorClearMarkersClick()
{
    markerAt_ = {{-1, -1}};
    nextMarker_ = 0;
    for (QCPItemStraightLine *marker : markers_)
        marker->setVisible(false);
    paintMarkers();
    MonitorPlot->replot(QCustomPlot::rpQueuedReplot);
    ++replots_;
}

void MonitorPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange && MonitorRate) {
        setWindowTitle(tr("监视"));
        MonitorStart->setText(session_.monitor().isRunning() ? tr("停止监视") : tr("开始监视"));
        MonitorPause->setText(following_ ? tr("暂停") : tr("继续"));
        MonitorRecord->setText(recorder_.isOpen() ? tr("停止记录") : tr("记录到文件…"));
        for (int i = 0; i < MonitorPeriod->count(); ++i) {
            const int ms = MonitorPeriod->itemData(i).toInt();
            MonitorPeriod->setItemText(i, ms == 0 ? tr("最快") : tr("%1 ms").arg(ms));
        }
        for (int c = 0; c < ChannelCount; ++c)
            MonitorChannel[std::size_t(c)]->setText(QStringLiteral("%1 (%2)").arg(channelName(c), channelUnit(c)));
        MonitorPlot->xAxis->setLabel(tr("时间 (s)"));
        MonitorPlot->replot(QCustomPlot::rpQueuedReplot);
        paintMarkers();
        paintRate();
        retranslateTrigger();
    }
    QWidget::changeEvent(event);
}

void MonitorPage::setFollowing(bool follow)
{
    if (follow && frozen_)
        freeze(nullptr); // the live plot again
    following_ = follow;
    MonitorPause->setText(follow ? tr("暂停") : tr("继续"));
    if (follow) {
        plotDirty_ = true;
        requestFrame();
    }
}

void MonitorPage::userMovedView()
{
    // Whatever the user looks at stays put until "回到最新"; the zoom is kept.
    spanSeconds_ = std::max(0.01, MonitorPlot->xAxis->range().size());
    if (following_)
        setFollowing(false);
    // The values of the window the user now looks at; the move's own replot draws them.
    fitValueAxes();
}

void MonitorPage::MonitorFitClick()
{
    axisZoomed_.assign(unitAxes_.size(), false);
    fitValueAxes();
    MonitorPlot->replot(QCustomPlot::rpQueuedReplot);
    ++replots_;
}

void MonitorPage::plotWheel(QWheelEvent *event)
{
    QCPAxisRect *rect = MonitorPlot->axisRect();
    if (!(event->modifiers() & Qt::ControlModifier)) {
        rect->setRangeZoom(Qt::Horizontal);
        rect->setRangeZoomAxes(QList<QCPAxis *>{MonitorPlot->xAxis}, QList<QCPAxis *>{});
        return;
    }
    // Over a value axis of its own: that axis; over the plot: every shown one, each
    // about its value at the mouse.
    QList<QCPAxis *> zoomed;
    for (QCPAxis *axis : unitAxes_)
        if (axis->visible() && axis->selectTest(event->position(), false) >= 0)
            zoomed = {axis};
    if (zoomed.isEmpty())
        for (QCPAxis *axis : unitAxes_)
            if (axis->visible())
                zoomed << axis;
    for (std::size_t a = 0; a < unitAxes_.size(); ++a)
        if (zoomed.contains(unitAxes_[a]))
            axisZoomed_[a] = true;
    rect->setRangeZoom(Qt::Vertical);
    rect->setRangeZoomAxes(QList<QCPAxis *>{}, zoomed);
}

// ---- Markers ----

void MonitorPage::setMarker(int which, double seconds)
{
    if (which < 0 || which > 1)
        return;
    markerAt_[std::size_t(which)] = seconds;
    QCPItemStraightLine *marker = markers_[std::size_t(which)];
    marker->point1->setCoords(seconds, 0);
    marker->point2->setCoords(seconds, 1);
    marker->setVisible(true);
    paintMarkers();
    MonitorPlot->replot(QCustomPlot::rpQueuedReplot);
    ++replots_;
}

void MonitorPage::paintMarkers()
{
    if (markerAt_[0] < 0 && markerAt_[1] < 0) {
        MonitorMarkers->setText(tr("右键单击曲线放置标记"));
        return;
    }
    // The value a channel had at a time: its sample at or just before it.
    auto valueAt = [this](int c, double t, double &value) {
        const QSharedPointer<QCPGraphDataContainer> data = shownGraphs()[std::size_t(c)]->data();
        if (data->isEmpty())
            return false;
        auto it = data->findEnd(t, false); // first point after t
        if (it != data->constBegin())
            --it;
        value = it->value;
        return true;
    };
    QStringList parts;
    for (int m = 0; m < 2; ++m)
        if (markerAt_[std::size_t(m)] >= 0)
            parts << tr("标记%1 %2 s").arg(m + 1).arg(seconds3(markerAt_[std::size_t(m)]));
    if (markerAt_[0] >= 0 && markerAt_[1] >= 0) {
        parts << tr("Δt %1 s").arg(seconds3(markerAt_[1] - markerAt_[0]));
        for (int c = 0; c < ChannelCount; ++c) {
            double a = 0, b = 0;
            if (!shownGraphs()[std::size_t(c)]->visible() || !valueAt(c, markerAt_[0], a) || !valueAt(c, markerAt_[1], b))
                continue;
            parts << QStringLiteral("Δ%1 %2 %3")
                         .arg(channelName(c), QString::number(b - a, 'f', onSpeedAxis(c) ? 0 : 2), channelUnit(c));
        }
    }
    MonitorMarkers->setText(parts.join(QStringLiteral("  ")));
}

// ---- Samples and frames ----

void MonitorPage::resetPlot()
{
    for (QCPGraph *graph : graphs_)
        graph->data()->clear();
    for (QCPItemText *flag : flags_)
        MonitorPlot->removeItem(flag);
    flags_.clear();
    flagsMade_ = 0;
    hasSample_ = false;
    spanSeconds_ = DefaultSpanSeconds;
    movingView_ = true;
    MonitorPlot->xAxis->setRange(0, spanSeconds_);
    for (QCPAxis *axis : unitAxes_)
        axis->setRange(axis == MonitorPlot->yAxis ? SpeedAxisStart : OtherAxisStart);
    axisZoomed_.assign(unitAxes_.size(), false);
    movingView_ = false;
    showValueAxes();
    setFollowing(true);
    MonitorClearMarkersClick();
}

void MonitorPage::showValueAxes()
{
    std::vector<bool> shown(unitAxes_.size(), false);
    for (int c = 0; c < ChannelCount; ++c)
        if (MonitorChannel[std::size_t(c)]->isChecked())
            shown[std::size_t(axisOf_[std::size_t(c)])] = true;
    for (std::size_t a = 0; a < unitAxes_.size(); ++a)
        unitAxes_[a]->setVisible(shown[a]);
}

namespace {

// The values of the shown graphs on one value axis, within a window of keys (all of
// them for an empty one); nothing when none of them has a value there.
std::optional<QCPRange> shownValues(const std::array<QCPGraph *, ChannelCount> &graphs, const QCPAxis *axis,
                                    const QCPRange &keys = QCPRange())
{
    std::optional<QCPRange> values;
    for (const QCPGraph *graph : graphs) {
        if (graph->valueAxis() != axis || !graph->visible())
            continue;
        bool found = false;
        const QCPRange range = graph->data()->valueRange(found, QCP::sdBoth, keys);
        if (!found)
            continue;
        if (values)
            values->expand(range);
        else
            values = range;
    }
    return values;
}

} // namespace

QCPRange MonitorPage::fittedRange(double low, double high)
{
    const double headroom = (high - low) * 0.05;
    low -= headroom;
    high += headroom;
    // Noise on a steady value is not to fill the plot's height.
    const double middle = (low + high) / 2;
    const double least = std::max(std::abs(middle) * 0.01, 1.0);
    if (middle - low < least) {
        low = middle - least;
        high = middle + least;
    }
    return QCPRange(low, high);
}

void MonitorPage::fitValueAxes()
{
    // Only the samples in the window count: the values of minutes ago must not
    // squeeze what is shown now against a frame.
    const QCPRange window = MonitorPlot->xAxis->range();
    for (std::size_t a = 0; a < unitAxes_.size(); ++a) {
        if (!unitAxes_[a]->visible() || axisZoomed_[a])
            continue;
        if (const auto values = shownValues(shownGraphs(), unitAxes_[a], window))
            unitAxes_[a]->setRange(fittedRange(values->lower, values->upper));
    }
}

void MonitorPage::sampleArrived(const Sample &sample)
{
    if (!runShown_)
        monitorStarted(); // a run started without the button (the benchmark, a test)
    bool trimmed = false;
    for (int c = 0; c < ChannelCount; ++c) {
        QCPGraph *graph = graphs_[std::size_t(c)];
        graph->addData(sample.seconds, double(sample.values[std::size_t(c)]));
        const int count = graph->dataCount();
        if (count > PlotPoints + PlotSlack) {
            graph->data()->removeBefore(graph->data()->at(count - PlotPoints)->key);
            trimmed = true;
        }
    }
    if (trimmed)
        dropFlagsBefore(graphs_[0]->data()->constBegin()->key);
    if (recorder_.isOpen())
        recordingEnded(recorder_.append(sample));
    lastSample_ = sample;
    hasSample_ = true;
    mainDirty_ = true;
    if (following_)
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
            paintStrip(lastSample_);
            paintValues(lastSample_);
            mainDirty_ = false;
            mainPainted_.start();
        } else {
            frame_.start(int(LiveValuesEveryMs - since)); // the last sample is shown in any case
        }
    }
    if (!plotDirty_ || !isVisible())
        return; // drawn when the page is shown again
    plotDirty_ = false;
    if (hasSample_) {
        movingView_ = true;
        if (following_) {
            const double last = lastSample_.seconds;
            if (last <= spanSeconds_)
                MonitorPlot->xAxis->setRange(0, spanSeconds_);
            else
                MonitorPlot->xAxis->setRange(last - spanSeconds_, last);
        }
        fitValueAxes();
        movingView_ = false;
    }
    MonitorPlot->replot(QCustomPlot::rpQueuedReplot);
    ++replots_;
}

void MonitorPage::paintStrip(const Sample &sample)
{
    for (int bit = 0; bit < AlarmBits; ++bit)
        MonitorAlarmLamp[std::size_t(bit)]->setFillColor((sample.alarms >> bit) & 1 ? AlarmLampOn : AlarmLampOff);
    for (std::size_t i = 0; i < LevelBits.size(); ++i)
        MonitorLevelLamp[i]->setFillColor((sample.inputs >> LevelBits[i]) & 1 ? LevelHigh : LevelLow);
    const QString hall = tr("霍尔信号 %1").arg(BitDigits(sample.hall, 2, 0));
    if (MonitorHall->text() != hall)
        MonitorHall->setText(hall);
}

void MonitorPage::paintValues(const Sample &sample)
{
    for (int c = 0; c < ChannelCount; ++c) {
        const QString text = QStringLiteral("%1 %2").arg(
            QString::number(double(sample.values[std::size_t(c)]), 'f', onSpeedAxis(c) ? 0 : 2), channelUnit(c));
        QLabel *label = MonitorValue[std::size_t(c)];
        if (label->text() != text)
            label->setText(text);
    }
}

// ---- Write flags ----

QStringList MonitorPage::writtenLines(quint16 address, const std::vector<quint16> &values, bool known) const
{
    const auto end = quint32(address) + quint32(values.size());
    const ParameterImage &before = session_.image(); // the image commits after this
    ParameterImage written = before;
    if (known)
        for (std::size_t i = 0; i < values.size(); ++i)
            written.setWord(quint16(address + i), values[i]);
    const quint16 k = shownSpeedScale(written);
    const auto line = [](const QString &caption, const QString &value, const QString &unit) {
        return unit.isEmpty() ? QStringLiteral("%1 = %2").arg(caption, value)
                              : QStringLiteral("%1 = %2 %3").arg(caption, value, unit);
    };
    // The rows the write touches; of rows sharing a register (the polarity bits) those
    // it changed, unless it changed none of them.
    std::vector<const ParameterRow *> touched;
    for (const ParameterRow &row : ParameterRows)
        if (row.reg < end && quint32(row.reg) + row.words > address)
            touched.push_back(&row);
    std::vector<const ParameterRow *> changed;
    for (const ParameterRow *row : touched)
        if (rowDiffers(*row, before, written))
            changed.push_back(row);
    if (!changed.empty())
        touched = changed;
    QStringList lines;
    for (const ParameterRow *row : touched) {
        QString value;
        if (!known)
            value = QStringLiteral("?");
        else if (row->reg == RegCommand || row->reg == RegAlarm)
            value = HexForm(written.word(row->reg)); // a command word, not what reading it means
        else
            value = rowText(*row, written, k);
        lines << line(rowCaption(*row), value, rowUnit(*row));
    }
    if (lines.isEmpty())
        for (std::size_t i = 0; i < values.size(); ++i)
            lines << line(tr("寄存器 %1").arg(HexForm(quint16(address + i))),
                          known ? HexForm(values[i]) : QStringLiteral("?"), QString());
    return lines;
}

void MonitorPage::flagWrite(quint16 address, const std::vector<quint16> &values, bool known)
{
    const LiveMonitor &monitor = session_.monitor();
    if (!monitor.isRunning() || !runShown_)
        return;
    const double seconds = monitor.runSeconds();
    // A numbered flag standing on the time axis; the plot clips it with the window.
    auto *flag = new QCPItemText(MonitorPlot);
    flag->position->setTypeX(QCPItemPosition::ptPlotCoords);
    flag->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
    flag->position->setAxes(MonitorPlot->xAxis, MonitorPlot->yAxis);
    flag->position->setCoords(seconds, 1);
    flag->setPositionAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    flag->setText(QString::number(++flagsMade_));
    // The program's font is sized in pixels: a point size of it reads as -1.
    QFont small = flag->font();
    if (small.pixelSize() > 0)
        small.setPixelSize(std::max(1, small.pixelSize() * 4 / 5));
    else
        small.setPointSizeF(small.pointSizeF() * 0.8);
    flag->setFont(small);
    flag->setPadding(QMargins(2, 0, 2, 0));
    flag->setPen(QPen(Qt::darkGray));
    flag->setBrush(QColor(255, 235, 120));
    QStringList tip{tr("写入 %1 s").arg(seconds3(seconds))};
    tip += writtenLines(address, values, known);
    flag->setProperty("toolTip", tip.join(QLatin1Char('\n')));
    flag->setVisible(flagShown(seconds));
    flags_.push_back(flag);
    MonitorPlot->replot(QCustomPlot::rpQueuedReplot);
    ++replots_;
}

bool MonitorPage::flagShown(double seconds) const
{
    // Every flag that is shown lays its text out on each replot, wherever it stands:
    // a long run with many writes would otherwise spend its replots on flags nobody
    // sees. A little beyond each edge, so that a flag cut by one is still drawn.
    const QCPRange range = MonitorPlot->xAxis->range();
    const double margin = range.size() * 0.05;
    return !frozen_ && seconds >= range.lower - margin && seconds <= range.upper + margin;
}

void MonitorPage::showFlagsInView()
{
    for (QCPItemText *flag : flags_)
        flag->setVisible(flagShown(flag->position->key()));
}

void MonitorPage::dropFlagsBefore(double seconds)
{
    const auto kept = std::find_if(flags_.begin(), flags_.end(),
                                   [seconds](const QCPItemText *flag) { return flag->position->key() >= seconds; });
    for (auto it = flags_.begin(); it != kept; ++it)
        MonitorPlot->removeItem(*it);
    flags_.erase(flags_.begin(), kept);
}

bool MonitorPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != MonitorPlot || event->type() != QEvent::ToolTip)
        return QWidget::eventFilter(watched, event);
    const auto *help = static_cast<QHelpEvent *>(event);
    for (QCPItemText *flag : flags_) {
        const double distance = flag->selectTest(help->pos(), false);
        if (flag->visible() && MonitorPlot->xAxis->range().contains(flag->position->key()) && distance >= 0 &&
            distance < MonitorPlot->selectionTolerance()) {
            QToolTip::showText(help->globalPos(), flag->property("toolTip").toString(), MonitorPlot);
            return true;
        }
    }
    QToolTip::hideText();
    event->ignore();
    return true;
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
    if (MonitorRate->text() != text)
        MonitorRate->setText(text);
}

// ---- Trigger and captures ----

void MonitorPage::buildTriggerRow()
{
    auto combo = [this](const char *name, QRect place) {
        auto *c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setGeometry(place);
        return c;
    };
    auto spin = [this](const char *name, QRect place, double low, double high, double value) {
        auto *s = new QDoubleSpinBox(this);
        s->setObjectName(QString::fromLatin1(name));
        s->setGeometry(place);
        s->setRange(low, high);
        s->setDecimals(1);
        s->setSingleStep(0.5);
        s->setSuffix(QStringLiteral(" s"));
        s->setValue(value);
        return s;
    };
    auto label = [this](const char *source, QRect place) {
        auto *l = new QLabel(this);
        setTranslatedText(l, "MonitorPage", source);
        l->setGeometry(place);
        return l;
    };
    constexpr int Row1 = 36;
    constexpr int Row2 = 62;
    TriggerSource = combo("TriggerSource", {8, Row1, 96, 21});
    TriggerSource->addItem(tr("任一报警"), int(::TriggerSource::AnyAlarm));
    TriggerSource->addItem(tr("报警位…"), int(::TriggerSource::AlarmBit));
    TriggerSource->addItem(tr("输入变化…"), int(::TriggerSource::InputBit));
    TriggerSource->addItem(tr("通道越限…"), int(::TriggerSource::ChannelLevel));
    TriggerChannel = combo("TriggerChannel", {108, Row1, 150, 21});
    TriggerEdge = combo("TriggerEdge", {262, Row1, 64, 21});
    TriggerEdge->addItem(tr("上升"), int(::TriggerEdge::Rising));
    TriggerEdge->addItem(tr("下降"), int(::TriggerEdge::Falling));
    TriggerEdge->addItem(tr("任一"), int(::TriggerEdge::Either));
    TriggerLevel = new QDoubleSpinBox(this);
    TriggerLevel->setObjectName(QStringLiteral("TriggerLevel"));
    TriggerLevel->setGeometry(330, Row1, 66, 21);
    TriggerLevel->setRange(-100000, 100000);
    label(QT_TR_NOOP("触发前"), {400, Row1 + 3, 34, 15});
    TriggerPre = spin("TriggerPre", {436, Row1, 50, 21}, 0, TriggerSettings::MaxPreSeconds, 2);
    label(QT_TR_NOOP("触发后"), {490, Row1 + 3, 34, 15});
    TriggerPost = spin("TriggerPost", {526, Row1, 50, 21}, TriggerSettings::MinPostSeconds,
                       TriggerSettings::MaxPostSeconds, 3);
    TriggerMode = combo("TriggerMode", {580, Row1, 88, 21});
    TriggerMode->addItem(tr("单次"), int(::TriggerMode::Single));
    TriggerMode->addItem(tr("连续"), int(::TriggerMode::Continuous));
    TriggerArm = new QPushButton(this);
    TriggerArm->setObjectName(QStringLiteral("TriggerArm"));
    TriggerArm->setGeometry(672, Row1 - 1, 88, 23);

    TriggerStatus = new QLabel(this);
    TriggerStatus->setObjectName(QStringLiteral("TriggerStatus"));
    TriggerStatus->setGeometry(8, Row2 + 3, 330, 15);
    CaptureFolder = new QPushButton(this);
    CaptureFolder->setObjectName(QStringLiteral("CaptureFolder"));
    CaptureFolder->setGeometry(342, Row2 - 1, 84, 23);
    setTranslatedText(CaptureFolder, "MonitorPage", QT_TR_NOOP("保存位置…"));
    CaptureList = combo("CaptureList", {430, Row2, 246, 21});
    CaptureList->setPlaceholderText(tr("触发记录"));
    CaptureSaveAs = new QPushButton(this);
    CaptureSaveAs->setObjectName(QStringLiteral("CaptureSaveAs"));
    CaptureSaveAs->setGeometry(680, Row2 - 1, 80, 23);
    setTranslatedText(CaptureSaveAs, "MonitorPage", QT_TR_NOOP("另存为…"));

    fillTriggerChannels();
    paintTrigger();
    connect(TriggerSource, &QComboBox::activated, this, &MonitorPage::TriggerSourceSelect);
    connect(TriggerChannel, &QComboBox::activated, this, [this] {
        // A level in the channel's own unit and resolution.
        const int c = TriggerChannel->currentData().toInt();
        if (TriggerSource->currentData().toInt() == int(::TriggerSource::ChannelLevel)) {
            TriggerLevel->setDecimals(onSpeedAxis(c) ? 0 : 2);
            TriggerLevel->setSuffix(QLatin1Char(' ') + channelUnit(c));
        }
    });
    connect(TriggerArm, &QPushButton::clicked, this, &MonitorPage::TriggerArmClick);
    connect(CaptureFolder, &QPushButton::clicked, this, &MonitorPage::CaptureFolderClick);
    connect(CaptureList, &QComboBox::activated, this, &MonitorPage::CaptureListSelect);
    connect(CaptureSaveAs, &QPushButton::clicked, this, &MonitorPage::CaptureSaveAsClick);
}

void MonitorPage::connectTrigger()
{
    LiveMonitor &monitor = session_.monitor();
    connect(&monitor, &LiveMonitor::triggerStateChanged, this, &MonitorPage::paintTrigger);
    connect(&monitor, &LiveMonitor::triggered, this, [this] {
        triggerNote_.clear();
        paintTrigger();
        noteCaptureWork();
    });
    connect(&monitor, &LiveMonitor::triggerStateChanged, this, &MonitorPage::noteCaptureWork);
    connect(&monitor, &LiveMonitor::captureCompleted, this, &MonitorPage::noteCaptureWork);
    connect(&monitor, &LiveMonitor::stopped, this, &MonitorPage::noteCaptureWork);
    connect(&saver_, &CaptureSaver::saved, this, &MonitorPage::captureSaved);
    connect(&saver_, &CaptureSaver::saveFailed, this, &MonitorPage::captureFailed);
    // The time left of a capture under way counts down with the rate.
    connect(&rateTimer_, &QTimer::timeout, this, &MonitorPage::paintTrigger);
}

void MonitorPage::fillTriggerChannels()
{
    const auto source = ::TriggerSource(TriggerSource->currentData().toInt());
    const int kept = TriggerChannel->currentIndex();
    const bool sameList = TriggerChannel->property("source").toInt() == int(source) && TriggerChannel->count() > 0;
    TriggerChannel->clear();
    switch (source) {
    case ::TriggerSource::AlarmBit:
        for (int bit = 0; bit < AlarmBits; ++bit)
            TriggerChannel->addItem(alarmName(bit), bit);
        break;
    case ::TriggerSource::InputBit:
        for (std::size_t i = 0; i < LevelBits.size(); ++i)
            TriggerChannel->addItem(inputName(LevelBits[i]), LevelBits[i]);
        break;
    case ::TriggerSource::ChannelLevel:
        for (int c = 0; c < ChannelCount; ++c)
            TriggerChannel->addItem(channelName(c), c);
        break;
    case ::TriggerSource::AnyAlarm:
        break;
    }
    TriggerChannel->setProperty("source", int(source));
    // The over-current bit and the feedback current are what a trip is looked for in.
    if (sameList && kept >= 0 && kept < TriggerChannel->count())
        TriggerChannel->setCurrentIndex(kept);
    else if (source == ::TriggerSource::AlarmBit)
        TriggerChannel->setCurrentIndex(3);
    else if (source == ::TriggerSource::ChannelLevel)
        TriggerChannel->setCurrentIndex(int(Channel::FeedbackCurrent));
    const bool channel = source != ::TriggerSource::AnyAlarm;
    const bool edge = source == ::TriggerSource::InputBit || source == ::TriggerSource::ChannelLevel;
    const bool level = source == ::TriggerSource::ChannelLevel;
    TriggerChannel->setVisible(channel);
    TriggerEdge->setVisible(edge);
    TriggerLevel->setVisible(level);
    if (level)
        emit TriggerChannel->activated(TriggerChannel->currentIndex()); // the level's unit
}

void MonitorPage::TriggerSourceSelect() { fillTriggerChannels(); }

void MonitorPage::retranslateTrigger()
{
    const char *const sources[] = {QT_TR_NOOP("任一报警"), QT_TR_NOOP("报警位…"), QT_TR_NOOP("输入变化…"),
                                   QT_TR_NOOP("通道越限…")};
    for (int i = 0; i < TriggerSource->count(); ++i)
        TriggerSource->setItemText(i, tr(sources[i]));
    const char *const edges[] = {QT_TR_NOOP("上升"), QT_TR_NOOP("下降"), QT_TR_NOOP("任一")};
    for (int i = 0; i < TriggerEdge->count(); ++i)
        TriggerEdge->setItemText(i, tr(edges[i]));
    const char *const modes[] = {QT_TR_NOOP("单次"), QT_TR_NOOP("连续")};
    for (int i = 0; i < TriggerMode->count(); ++i)
        TriggerMode->setItemText(i, tr(modes[i]));
    CaptureList->setPlaceholderText(tr("触发记录"));
    fillTriggerChannels();
    paintTrigger();
}

TriggerSettings MonitorPage::triggerSettings() const
{
    TriggerSettings s;
    s.source = ::TriggerSource(TriggerSource->currentData().toInt());
    if (s.source == ::TriggerSource::ChannelLevel)
        s.channel = TriggerChannel->currentData().toInt();
    else if (s.source != ::TriggerSource::AnyAlarm)
        s.bit = TriggerChannel->currentData().toInt();
    s.edge = ::TriggerEdge(TriggerEdge->currentData().toInt());
    s.level = TriggerLevel->value();
    s.preSeconds = TriggerPre->value();
    s.postSeconds = TriggerPost->value();
    s.mode = ::TriggerMode(TriggerMode->currentData().toInt());
    return s;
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
    triggerNote_.clear();
    monitor.armTrigger(triggerSettings());
}

void MonitorPage::paintTrigger()
{
    const MonitorTrigger &trigger = session_.monitor().trigger();
    const bool armed = trigger.armed();
    TriggerArm->setText(armed ? tr("取消触发") : tr("准备触发"));
    for (QWidget *setting : std::initializer_list<QWidget *>{TriggerSource, TriggerChannel, TriggerEdge, TriggerLevel,
                                                              TriggerPre, TriggerPost, TriggerMode})
        setting->setEnabled(!armed);
    QString text;
    if (const Capture *c = trigger.pending()) {
        const double left = c->zeroSeconds + c->trigger.postSeconds - session_.monitor().runSeconds();
        text = tr("触发于 %1（%2），%3 s 后完成")
                   .arg(QDateTime::fromMSecsSinceEpoch(c->zeroWallMs).toString(QStringLiteral("hh:mm:ss.zzz")), c->cause,
                        QString::number(std::max(0.0, left), 'f', 1));
    } else if (armed) {
        text = tr("等待触发…");
        if (!triggerNote_.isEmpty())
            text += QStringLiteral("  ") + triggerNote_;
    } else {
        text = triggerNote_;
    }
    if (TriggerStatus->text() != text)
        TriggerStatus->setText(text);
    TriggerStatus->setToolTip(text);
    CaptureSaveAs->setEnabled(CaptureList->currentIndex() >= 0);
}

namespace {

// The plot's picture beside a capture's CSV: the same name, ".png".
QString pngBeside(const QString &csvPath)
{
    const QString base = csvPath.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) ? csvPath.chopped(4) : csvPath;
    return base + QStringLiteral(".png");
}

} // namespace

void MonitorPage::setCaptureFolder(const QString &folder) { saver_.setFolder(folder); }

void MonitorPage::CaptureFolderClick()
{
    const QString folder = prompts_.folderToUse(tr("触发记录的保存位置"), saver_.folder());
    if (!folder.isEmpty())
        saver_.setFolder(folder);
}

void MonitorPage::captureSaved(const std::shared_ptr<const Capture> &capture, const QString &csvPath)
{
    const QString png = pngBeside(csvPath);
    const QString failure = saveCapturePng(*capture, png);
    triggerNote_ = failure.isEmpty() ? tr("已保存 %1").arg(QFileInfo(csvPath).completeBaseName())
                                     : tr("图片 %1 保存失败：%2").arg(QDir::toNativeSeparators(png), failure);
    saveFailureShown_ = false; // the folder takes files again: a new failure is news
    addCaptureEntry(capture, csvPath);
    noteCaptureWork();
}

void MonitorPage::captureFailed(const std::shared_ptr<const Capture> &capture, const QString &message)
{
    // The capture stays in the list, marked unsaved, to be saved elsewhere with "另存为…".
    triggerNote_ = message;
    addCaptureEntry(capture, QString());
    noteCaptureWork();
    // The first failure in a row gets a box with the whole reason: the status line is
    // short, and a capture that only lives in memory is lost with the program.
    if (!saveFailureShown_) {
        saveFailureShown_ = true;
        prompts_.message(message + QLatin1Char('\n') + tr("触发记录仍在内存中，可用“另存为…”保存到别处。"));
    }
}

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

int MonitorPage::unsavedCaptures() const
{
    return int(std::count_if(entries_.begin(), entries_.end(), [](const CaptureEntry &e) { return e.csvPath.isEmpty(); }));
}

bool MonitorPage::unsavedCapturesAllowClose()
{
    const int unsaved = unsavedCaptures();
    if (unsaved == 0)
        return true;
    const int choice = prompts_.question(tr("有 %1 个触发记录未能保存，关闭后将丢失。").arg(unsaved),
                                         {tr("保存…"), tr("直接关闭"), tr("取消")});
    if (choice == 1)
        return true;
    if (choice != 0)
        return false;
    const QString folder = prompts_.folderToUse(tr("触发记录的保存位置"), saver_.folder());
    if (folder.isEmpty())
        return false;
    QStringList failures;
    for (CaptureEntry &entry : entries_) {
        if (!entry.csvPath.isEmpty())
            continue;
        const QString path = QDir(folder).filePath(captureBaseName(*entry.capture) + QStringLiteral(".csv"));
        QString failure = saveCaptureCsv(*entry.capture, saver_.meta(), path);
        if (failure.isEmpty()) {
            entry.csvPath = path;
            const QString png = pngBeside(path);
            const QString pngFailure = saveCapturePng(*entry.capture, png);
            if (!pngFailure.isEmpty())
                failure = tr("图片 %1 保存失败：%2").arg(QDir::toNativeSeparators(png), pngFailure);
        }
        if (!failure.isEmpty())
            failures << failure;
    }
    for (int i = 0; i < CaptureList->count() && i < int(entries_.size()); ++i)
        CaptureList->setItemText(i, captureItemText(entries_[std::size_t(i)]));
    if (failures.isEmpty())
        return true;
    prompts_.message(failures.join(QLatin1Char('\n')));
    // A capture whose CSV could not be written keeps the window open, to be tried
    // elsewhere; a picture alone does not.
    return unsavedCaptures() == 0;
}

void MonitorPage::addCaptureEntry(const std::shared_ptr<const Capture> &capture, const QString &csvPath)
{
    // The list holds what the monitor still keeps in memory.
    const auto &kept = session_.monitor().captures();
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const CaptureEntry &e) { return std::find(kept.begin(), kept.end(), e.capture) == kept.end(); }),
                   entries_.end());
    entries_.push_back({capture, csvPath});
    const int shown = CaptureList->currentIndex();
    const std::shared_ptr<const Capture> chosen = shown >= 0 && shown < int(entries_.size()) ? frozen_ : nullptr;
    CaptureList->clear();
    for (const CaptureEntry &entry : entries_)
        CaptureList->addItem(captureItemText(entry));
    CaptureList->setCurrentIndex(-1);
    for (std::size_t i = 0; chosen && i < entries_.size(); ++i)
        if (entries_[i].capture == chosen)
            CaptureList->setCurrentIndex(int(i));
    paintTrigger();
}

QString MonitorPage::captureItemText(const CaptureEntry &entry) const
{
    const Capture &c = *entry.capture;
    QString text = tr("%1  %2  前 %3 / 后 %4")
                       .arg(QDateTime::fromMSecsSinceEpoch(c.zeroWallMs).toString(QStringLiteral("hh:mm:ss.zzz")), c.cause)
                       .arg(c.samplesBefore())
                       .arg(c.samplesAfter());
    if (entry.csvPath.isEmpty())
        text += tr("（未保存）");
    return text;
}

void MonitorPage::CaptureListSelect()
{
    const int i = CaptureList->currentIndex();
    if (i < 0 || i >= int(entries_.size()))
        return;
    freeze(entries_[std::size_t(i)].capture);
    paintTrigger();
}

void MonitorPage::CaptureSaveAsClick()
{
    const int i = CaptureList->currentIndex();
    if (i < 0 || i >= int(entries_.size()))
        return;
    CaptureEntry &entry = entries_[std::size_t(i)];
    FileChoice choice;
    choice.caption = tr("另存触发记录");
    choice.filter = QStringLiteral("*.csv");
    const QString path = prompts_.fileToSave(choice);
    if (path.isEmpty())
        return;
    QString failure = saveCaptureCsv(*entry.capture, saver_.meta(), path);
    if (failure.isEmpty()) {
        const QString png = pngBeside(path);
        const QString pngFailure = saveCapturePng(*entry.capture, png);
        if (!pngFailure.isEmpty())
            failure = tr("图片 %1 保存失败：%2").arg(QDir::toNativeSeparators(png), pngFailure);
        entry.csvPath = path;
        CaptureList->setItemText(i, captureItemText(entry));
    }
    if (!failure.isEmpty())
        prompts_.message(failure);
}

namespace {

// A capture's channels as graphs on a plot whose value axes are set up, one per unit:
// time zero at 0.
void fillCaptureGraphs(const Capture &capture, const std::array<QCPGraph *, ChannelCount> &graphs)
{
    for (int c = 0; c < ChannelCount; ++c) {
        QVector<double> keys, values;
        keys.reserve(int(capture.samples.size()));
        values.reserve(int(capture.samples.size()));
        for (const Sample &s : capture.samples) {
            keys << s.seconds - capture.zeroSeconds;
            values << double(s.values[std::size_t(c)]);
        }
        graphs[std::size_t(c)]->setData(keys, values, true);
    }
}

QCPRange captureWindow(const Capture &capture)
{
    const double from = -capture.trigger.preSeconds;
    const double to = capture.trigger.postSeconds;
    return QCPRange(from, to > from ? to : from + 1);
}

} // namespace

void MonitorPage::freeze(std::shared_ptr<const Capture> capture)
{
    frozen_ = std::move(capture);
    if (!captureGraphs_[0]) {
        for (int c = 0; c < ChannelCount; ++c) {
            QCPGraph *graph = MonitorPlot->addGraph(MonitorPlot->xAxis, valueAxis(c));
            graph->setPen(QPen(ChannelColors[std::size_t(c)], 1));
            graph->setAntialiased(false);
            captureGraphs_[std::size_t(c)] = graph;
        }
        zeroLine_ = new QCPItemStraightLine(MonitorPlot);
        zeroLine_->setPen(QPen(Qt::red, 1, Qt::DashLine));
        zeroLine_->point1->setCoords(0, 0);
        zeroLine_->point2->setCoords(0, 1);
    }
    const bool frozen = frozen_ != nullptr;
    for (int c = 0; c < ChannelCount; ++c) {
        const bool ticked = MonitorChannel[std::size_t(c)]->isChecked();
        graphs_[std::size_t(c)]->setVisible(ticked && !frozen);
        captureGraphs_[std::size_t(c)]->setVisible(ticked && frozen);
    }
    zeroLine_->setVisible(frozen);
    showFlagsInView();
    MonitorClearMarkersClick(); // markers of the other time axis mean nothing here
    if (frozen) {
        fillCaptureGraphs(*frozen_, captureGraphs_);
        following_ = false;
        MonitorPause->setText(tr("继续"));
        movingView_ = true;
        MonitorPlot->xAxis->setRange(captureWindow(*frozen_));
        movingView_ = false;
    } else {
        for (QCPGraph *graph : captureGraphs_)
            graph->data()->clear();
        CaptureList->setCurrentIndex(-1);
        movingView_ = true;
        if (!hasSample_)
            MonitorPlot->xAxis->setRange(0, spanSeconds_);
        movingView_ = false;
    }
    fitValueAxes();
    MonitorPlot->replot(QCustomPlot::rpQueuedReplot);
    ++replots_;
}

QString MonitorPage::saveCapturePng(const Capture &capture, const QString &path) const
{
    std::array<bool, ChannelCount> shown{};
    for (int c = 0; c < ChannelCount; ++c)
        shown[std::size_t(c)] = MonitorChannel[std::size_t(c)]->isChecked();
    const QByteArray png = capturePng(capture, MonitorPlot->size(), shown);
    if (png.isEmpty())
        return tr("无法生成图片");
    return writeWholeFile(png, path);
}

QByteArray MonitorPage::capturePng(const Capture &capture, QSize size, const std::array<bool, ChannelCount> &shown)
{
    // A plot of its own, as the page draws the capture: the live one may be showing
    // something else, and the file should not depend on what the user looks at.
    QCustomPlot plot;
    plot.resize(size);
    drawCapture(plot, capture, shown);
    const QPixmap image = plot.toPixmap(plot.width(), plot.height());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

void MonitorPage::drawCapture(QCustomPlot &plot, const Capture &capture, const std::array<bool, ChannelCount> &shown)
{
    plot.setNotAntialiasedElements(QCP::aeAll);
    plot.xAxis->setLabel(tr("触发后时间 (s)"));
    std::vector<QCPAxis *> axes;
    QStringList units;
    std::array<QCPGraph *, ChannelCount> graphs{};
    for (int c = 0; c < ChannelCount; ++c) {
        const QString unit = channelUnit(c);
        if (!units.contains(unit)) {
            units << unit;
            QCPAxis *axis = units.size() == 1 ? plot.yAxis
                            : units.size() == 2 ? plot.yAxis2
                                                : plot.axisRect()->addAxis(QCPAxis::atRight);
            axis->setVisible(true);
            axis->setLabel(unit);
            axis->setLabelColor(ChannelColors[std::size_t(c)]);
            axes.push_back(axis);
        }
        QCPGraph *graph = plot.addGraph(plot.xAxis, axes[std::size_t(units.indexOf(unit))]);
        graph->setPen(QPen(ChannelColors[std::size_t(c)], 1));
        graph->setName(channelName(c));
        graph->setVisible(shown[std::size_t(c)]);
        graphs[std::size_t(c)] = graph;
    }
    fillCaptureGraphs(capture, graphs);
    plot.xAxis->setRange(captureWindow(capture));
    for (std::size_t a = 0; a < axes.size(); ++a) {
        const auto values = shownValues(graphs, axes[a]);
        axes[a]->setVisible(values.has_value());
        if (values)
            axes[a]->setRange(fittedRange(values->lower, values->upper));
    }
    auto *zero = new QCPItemStraightLine(&plot);
    zero->setPen(QPen(Qt::red, 1, Qt::DashLine));
    zero->point1->setCoords(0, 0);
    zero->point2->setCoords(0, 1);
    // The title in a row of its own above the axes: inside them it would cover the
    // curves that reach the top.
    plot.plotLayout()->insertRow(0);
    auto *title = new QCPTextElement(&plot, QStringLiteral("%1  %2").arg(
        QDateTime::fromMSecsSinceEpoch(capture.zeroWallMs).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")), capture.cause));
    title->setObjectName(QStringLiteral("CaptureTitle"));
    plot.plotLayout()->addElement(0, 0, title);
}

void MonitorPage::addCapturesTo(ReportInputs &in, const LiveMonitor &monitor)
{
    for (const std::shared_ptr<const Capture> &c : monitor.captures())
        in.captures << ReportCapture{QDateTime::fromMSecsSinceEpoch(c->zeroWallMs), c->cause, c->trigger.describe(),
                                     int(c->samplesBefore()), int(c->samplesAfter())};
    if (!monitor.captures().empty()) {
        std::array<bool, ChannelCount> all;
        all.fill(true);
        in.newestCapturePng = capturePng(*monitor.captures().back(), QSize(600, 324), all);
    }
}
