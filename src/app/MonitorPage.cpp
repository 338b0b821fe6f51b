#include "app/MonitorPage.h"

#include "ProgramVersion.h"
#include "app/Prompts.h"
#include "app/Shape.h"
#include "commands/ParameterRows.h"
#include "params/Conversions.h"
#include "params/TranslatedTextView.h"
#include "session/DriveSession.h"

#include <QCheckBox>
#include <QComboBox>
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

// The captions of the alarm lamps, by RegAlarm bit, as the main page names them.
const std::array<const char *, AlarmBits> AlarmNames = {
    QT_TRANSLATE_NOOP("MonitorPage", "短路"),         QT_TRANSLATE_NOOP("MonitorPage", "霍尔值异常"),
    QT_TRANSLATE_NOOP("MonitorPage", "霍尔相位异常"), QT_TRANSLATE_NOOP("MonitorPage", "过流"),
    QT_TRANSLATE_NOOP("MonitorPage", "母线电压过低"), QT_TRANSLATE_NOOP("MonitorPage", "母线电压过高"),
    QT_TRANSLATE_NOOP("MonitorPage", "软件禁能"),
};
// The captions of the input lamps, in the order of LevelBits.
const std::array<const char *, LevelBits.size()> LevelNames = {
    QT_TRANSLATE_NOOP("MonitorPage", "使能信号"),
    QT_TRANSLATE_NOOP("MonitorPage", "刹车信号"),
    QT_TRANSLATE_NOOP("MonitorPage", "方向信号"),
};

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
{
    setObjectName(QStringLiteral("TabSheet3"));
    setWindowTitle(tr("监视"));
    buildControls();
    buildPlot();
    connectMonitor();

    frame_.setSingleShot(true);
    connect(&frame_, &QTimer::timeout, this, &MonitorPage::frameDue);
    rateTimer_.setInterval(500);
    connect(&rateTimer_, &QTimer::timeout, this, &MonitorPage::paintRate);
    paintRate();
}

MonitorPage::~MonitorPage() = default;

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
        box->setGeometry(8, 44 + 36 * c, 148, 18);
        box->setChecked(true);
        QPalette colored = box->palette();
        colored.setColor(QPalette::WindowText, ChannelColors[std::size_t(c)]);
        box->setPalette(colored);
        MonitorChannel[std::size_t(c)] = box;
        // The value under the checkbox's text, in the channel's colour.
        auto *value = new QLabel(this);
        value->setObjectName(QStringLiteral("MonitorValue%1").arg(c));
        value->setGeometry(28, 44 + 36 * c + 18, 128, 15);
        value->setPalette(colored);
        MonitorValue[std::size_t(c)] = value;
    }

    MonitorStatus = new QLabel(this);
    MonitorStatus->setObjectName(QStringLiteral("MonitorStatus"));
    MonitorStatus->setGeometry(8, 264, 148, 80);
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
        setTranslatedText(label, "MonitorPage", caption);
        return shape;
    };
    for (int bit = 0; bit < AlarmBits; ++bit)
        MonitorAlarmLamp[std::size_t(bit)] = lamp(QStringLiteral("MonitorAlarm%1").arg(bit),
                                                  AlarmNames[std::size_t(bit)], 164 + 85 * bit, 366);
    for (std::size_t i = 0; i < LevelBits.size(); ++i)
        MonitorLevelLamp[i] = lamp(QStringLiteral("MonitorLevel%1").arg(i), LevelNames[i], 164 + 85 * int(i), 388);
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
    MonitorPlot->setGeometry(160, 38, 600, 324);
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
        connect(MonitorChannel[std::size_t(c)], &QCheckBox::toggled, this, [this, graph](bool on) {
            graph->setVisible(on);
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
    }
    QWidget::changeEvent(event);
}

void MonitorPage::setFollowing(bool follow)
{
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
        const QSharedPointer<QCPGraphDataContainer> data = graphs_[std::size_t(c)]->data();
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
            if (!graphs_[std::size_t(c)]->visible() || !valueAt(c, markerAt_[0], a) || !valueAt(c, markerAt_[1], b))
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
        bool any = false;
        QCPRange values;
        for (int c = 0; c < ChannelCount; ++c) {
            const QCPGraph *graph = graphs_[std::size_t(c)];
            if (std::size_t(axisOf_[std::size_t(c)]) != a || !graph->visible())
                continue;
            bool found = false;
            const QCPRange range = graph->data()->valueRange(found, QCP::sdBoth, window);
            if (!found)
                continue;
            if (!any)
                values = range;
            else
                values.expand(range);
            any = true;
        }
        if (any)
            unitAxes_[a]->setRange(fittedRange(values.lower, values.upper));
    }
}

void MonitorPage::sampleArrived(const Sample &sample)
{
    if (!runShown_)
        monitorStarted(); // a run started without the button (the benchmark, a test)
    for (int c = 0; c < ChannelCount; ++c) {
        QCPGraph *graph = graphs_[std::size_t(c)];
        graph->addData(sample.seconds, double(sample.values[std::size_t(c)]));
        const int count = graph->dataCount();
        if (count > PlotPoints + PlotSlack)
            graph->data()->removeBefore(graph->data()->at(count - PlotPoints)->key);
    }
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
    flag->setText(QString::number(flags_.size() + 1));
    QFont small = flag->font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    flag->setFont(small);
    flag->setPadding(QMargins(2, 0, 2, 0));
    flag->setPen(QPen(Qt::darkGray));
    flag->setBrush(QColor(255, 235, 120));
    QStringList tip{tr("写入 %1 s").arg(seconds3(seconds))};
    tip += writtenLines(address, values, known);
    flag->setProperty("toolTip", tip.join(QLatin1Char('\n')));
    flags_.push_back(flag);
    MonitorPlot->replot(QCustomPlot::rpQueuedReplot);
    ++replots_;
}

bool MonitorPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != MonitorPlot || event->type() != QEvent::ToolTip)
        return QWidget::eventFilter(watched, event);
    const auto *help = static_cast<QHelpEvent *>(event);
    for (QCPItemText *flag : flags_) {
        const double distance = flag->selectTest(help->pos(), false);
        if (MonitorPlot->xAxis->range().contains(flag->position->key()) && distance >= 0 &&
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
