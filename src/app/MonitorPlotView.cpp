#include "app/MonitorPlotView.h"

#include "app/CapturePicture.h"
#include "monitor/MonitorTool.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QWheelEvent>
#include <qcustomplot.h>

#include <algorithm>

namespace {

struct PageText {
    Q_DECLARE_TR_FUNCTIONS(MonitorPage)
};

// The range of a value axis before it has a sample to fit: speeds either side of
// standstill, the rest from zero up.
const QCPRange SpeedAxisStart(-100, 100);
const QCPRange OtherAxisStart(0, 10);

// Graph points beyond PlotPoints are dropped in batches: QCustomPlot's container
// takes removals at the front cheaply, but not one per sample.
constexpr int PlotSlack = 4096;

QString seconds3(double s) { return QString::number(s, 'f', 3); }

QCPRange toRange(AxisRange r) { return QCPRange(r.lower, r.upper); }

} // namespace

MonitorPlotView::MonitorPlotView(MonitorTool &tool, QWidget &page, QRect place)
    : QObject(&page)
    , tool_(tool)
{
    plot_ = new QCustomPlot(&page);
    plot_->setObjectName(QStringLiteral("MonitorPlot"));
    plot_->setGeometry(place);
    // Thin pens without antialiasing: the cheapest lines QPainter draws, and a trend
    // of thousands of points gains nothing from smoothing.
    plot_->setNotAntialiasedElements(QCP::aeAll);
    plot_->setPlottingHint(QCP::phFastPolylines, true);
    plot_->setPlottingHint(QCP::phCacheLabels, true);
    plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    // Drag moves the time axis only; the wheel zooms it, Ctrl+wheel the value axes
    // (plotWheel picks which before the axis rect sees the event).
    QCPAxisRect *rect = plot_->axisRect();
    rect->setRangeDrag(Qt::Horizontal);
    rect->setRangeZoom(Qt::Horizontal);
    rect->setRangeZoomAxes(QList<QCPAxis *>{plot_->xAxis}, QList<QCPAxis *>{});
    plot_->xAxis->setLabel(PageText::tr("时间 (s)"));

    // The first unit's axis on the left, the others side by side on the right, each
    // shown only while one of its channels is ticked.
    unitAxes_ = CapturePicture::addUnitAxes(*plot_);
    for (int c = 0; c < ChannelCount; ++c) {
        QCPGraph *graph = plot_->addGraph(plot_->xAxis, valueAxis(c));
        graph->setName(channelName(c));
        graph->setPen(QPen(CapturePicture::channelColor(c), 1));
        graph->setAntialiased(false);
        graph->setAdaptiveSampling(true);
        graphs_[std::size_t(c)] = graph;
    }
    for (QCPItemStraightLine *&marker : markers_) {
        marker = new QCPItemStraightLine(plot_);
        marker->setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
        marker->setVisible(false);
    }

    connect(&tool_, &MonitorTool::channelShownChanged, this, &MonitorPlotView::channelShownChanged);
    connect(&tool_, &MonitorTool::frozenChanged, this, &MonitorPlotView::frozenChanged);
    connect(&tool_, &MonitorTool::markersChanged, this, &MonitorPlotView::markersChanged);
    connect(plot_->xAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this, [this] {
        showFlagsInView();
        if (movingView_)
            return;
        // Whatever the user looks at stays put until "回到最新"; the zoom is kept.
        tool_.userMovedView(plot_->xAxis->range().size());
        // The values of the window the user now looks at; the move's own replot draws them.
        fitValueAxes();
    });
    connect(plot_, &QCustomPlot::mouseWheel, this, &MonitorPlotView::plotWheel);
    plot_->installEventFilter(this);
    connect(plot_, &QCustomPlot::mousePress, this, [this](QMouseEvent *event) {
        if (event->button() == Qt::RightButton)
            tool_.placeMarker(plot_->xAxis->pixelToCoord(event->position().x()));
    });
}

QCPAxis *MonitorPlotView::valueAxis(int channel) const
{
    return unitAxes_[std::size_t(MonitorTool::axisOf(channel))];
}

QSize MonitorPlotView::size() const { return plot_->size(); }

const std::array<QCPGraph *, ChannelCount> &MonitorPlotView::shownGraphs() const
{
    return tool_.frozen() ? captureGraphs_ : graphs_;
}

void MonitorPlotView::replot()
{
    plot_->replot(QCustomPlot::rpQueuedReplot);
    ++replots_;
}

void MonitorPlotView::fitAll()
{
    tool_.fitAxes();
    fitValueAxes();
    replot();
}

void MonitorPlotView::retranslate()
{
    plot_->xAxis->setLabel(PageText::tr("时间 (s)"));
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void MonitorPlotView::reset()
{
    for (QCPGraph *graph : graphs_)
        graph->data()->clear();
    for (QCPItemText *flag : flags_)
        plot_->removeItem(flag);
    flags_.clear();
    hasSample_ = false;
    movingView_ = true;
    plot_->xAxis->setRange(0, MonitorTool::DefaultSpanSeconds);
    for (QCPAxis *axis : unitAxes_)
        axis->setRange(axis == plot_->yAxis ? SpeedAxisStart : OtherAxisStart);
    movingView_ = false;
    showValueAxes();
    tool_.startRun();
}

void MonitorPlotView::addSample(const Sample &sample)
{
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
    if (trimmed) {
        // The flags older than the plot's oldest point go with it.
        const int dropped = tool_.dropFlagsBefore(graphs_[0]->data()->constBegin()->key);
        for (int i = 0; i < dropped; ++i)
            plot_->removeItem(flags_[std::size_t(i)]);
        flags_.erase(flags_.begin(), flags_.begin() + dropped);
    }
    lastSeconds_ = sample.seconds;
    hasSample_ = true;
}

void MonitorPlotView::paintFrame()
{
    if (hasSample_) {
        movingView_ = true;
        if (tool_.following())
            plot_->xAxis->setRange(toRange(tool_.followedWindow(lastSeconds_)));
        fitValueAxes();
        movingView_ = false;
    }
    replot();
}

void MonitorPlotView::channelShownChanged(int channel)
{
    const bool on = tool_.channelShown(channel);
    const bool frozen = tool_.frozen() != nullptr;
    graphs_[std::size_t(channel)]->setVisible(on && !frozen);
    if (captureGraphs_[std::size_t(channel)])
        captureGraphs_[std::size_t(channel)]->setVisible(on && frozen);
    showValueAxes();
    fitValueAxes();
    replot();
}

void MonitorPlotView::showValueAxes()
{
    for (std::size_t a = 0; a < unitAxes_.size(); ++a)
        unitAxes_[a]->setVisible(tool_.axisShown(int(a)));
}

void MonitorPlotView::fitValueAxes()
{
    // Only the samples in the window count: the values of minutes ago must not
    // squeeze what is shown now against a frame.
    const QCPRange window = plot_->xAxis->range();
    for (std::size_t a = 0; a < unitAxes_.size(); ++a) {
        if (!unitAxes_[a]->visible() || tool_.axisZoomed(int(a)))
            continue;
        if (const auto values = CapturePicture::shownValues(shownGraphs(), unitAxes_[a], window))
            unitAxes_[a]->setRange(CapturePicture::fittedRange(values->lower, values->upper));
    }
}

void MonitorPlotView::frozenChanged()
{
    if (!captureGraphs_[0]) {
        for (int c = 0; c < ChannelCount; ++c) {
            QCPGraph *graph = plot_->addGraph(plot_->xAxis, valueAxis(c));
            graph->setPen(QPen(CapturePicture::channelColor(c), 1));
            graph->setAntialiased(false);
            captureGraphs_[std::size_t(c)] = graph;
        }
        zeroLine_ = new QCPItemStraightLine(plot_);
        zeroLine_->setPen(QPen(Qt::red, 1, Qt::DashLine));
        zeroLine_->point1->setCoords(0, 0);
        zeroLine_->point2->setCoords(0, 1);
    }
    const bool frozen = tool_.frozen() != nullptr;
    for (int c = 0; c < ChannelCount; ++c) {
        const bool ticked = tool_.channelShown(c);
        graphs_[std::size_t(c)]->setVisible(ticked && !frozen);
        captureGraphs_[std::size_t(c)]->setVisible(ticked && frozen);
    }
    zeroLine_->setVisible(frozen);
    showFlagsInView();
    movingView_ = true;
    if (frozen) {
        CapturePicture::fill(*tool_.frozen(), captureGraphs_);
        plot_->xAxis->setRange(toRange(MonitorTool::captureWindow(*tool_.frozen())));
    } else {
        for (QCPGraph *graph : captureGraphs_)
            graph->data()->clear();
        if (!hasSample_)
            plot_->xAxis->setRange(0, tool_.spanSeconds());
    }
    movingView_ = false;
    fitValueAxes();
    replot();
}

void MonitorPlotView::markersChanged()
{
    for (std::size_t m = 0; m < markers_.size(); ++m) {
        const double at = tool_.markers()[m];
        markers_[m]->setVisible(at >= 0);
        markers_[m]->point1->setCoords(at, 0);
        markers_[m]->point2->setCoords(at, 1);
    }
    replot();
}

QString MonitorPlotView::markersText() const
{
    const std::array<double, 2> &at = tool_.markers();
    if (at[0] < 0 && at[1] < 0)
        return PageText::tr("右键单击曲线放置标记");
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
        if (at[std::size_t(m)] >= 0)
            parts << PageText::tr("标记%1 %2 s").arg(m + 1).arg(seconds3(at[std::size_t(m)]));
    if (at[0] >= 0 && at[1] >= 0) {
        parts << PageText::tr("Δt %1 s").arg(seconds3(at[1] - at[0]));
        for (int c = 0; c < ChannelCount; ++c) {
            double a = 0, b = 0;
            if (!shownGraphs()[std::size_t(c)]->visible() || !valueAt(c, at[0], a) || !valueAt(c, at[1], b))
                continue;
            parts << QStringLiteral("Δ%1 %2 %3")
                         .arg(channelName(c), QString::number(b - a, 'f', channelDecimals(c)), channelUnit(c));
        }
    }
    return parts.join(QStringLiteral("  "));
}

void MonitorPlotView::plotWheel(QWheelEvent *event)
{
    QCPAxisRect *rect = plot_->axisRect();
    if (!(event->modifiers() & Qt::ControlModifier)) {
        rect->setRangeZoom(Qt::Horizontal);
        rect->setRangeZoomAxes(QList<QCPAxis *>{plot_->xAxis}, QList<QCPAxis *>{});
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
    std::vector<int> indices;
    for (std::size_t a = 0; a < unitAxes_.size(); ++a)
        if (zoomed.contains(unitAxes_[a]))
            indices.push_back(int(a));
    tool_.zoomAxes(indices);
    rect->setRangeZoom(Qt::Vertical);
    rect->setRangeZoomAxes(QList<QCPAxis *>{}, zoomed);
}

// ---- Write flags ----

void MonitorPlotView::addFlag(double seconds, const QString &text)
{
    const MonitorTool::WriteFlag &made = tool_.addFlag(seconds, text);
    // A numbered flag standing on the time axis; the plot clips it with the window.
    auto *flag = new QCPItemText(plot_);
    flag->position->setTypeX(QCPItemPosition::ptPlotCoords);
    flag->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
    flag->position->setAxes(plot_->xAxis, plot_->yAxis);
    flag->position->setCoords(seconds, 1);
    flag->setPositionAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    flag->setText(QString::number(made.number));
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
    flag->setProperty("toolTip", made.text);
    const QCPRange view = plot_->xAxis->range();
    flag->setVisible(tool_.flagShown(seconds, {view.lower, view.upper}));
    flags_.push_back(flag);
    replot();
}

void MonitorPlotView::showFlagsInView()
{
    const QCPRange view = plot_->xAxis->range();
    for (QCPItemText *flag : flags_)
        flag->setVisible(tool_.flagShown(flag->position->key(), {view.lower, view.upper}));
}

bool MonitorPlotView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != plot_ || event->type() != QEvent::ToolTip)
        return QObject::eventFilter(watched, event);
    const auto *help = static_cast<QHelpEvent *>(event);
    for (QCPItemText *flag : flags_) {
        const double distance = flag->selectTest(help->pos(), false);
        if (flag->visible() && plot_->xAxis->range().contains(flag->position->key()) && distance >= 0 &&
            distance < plot_->selectionTolerance()) {
            QToolTip::showText(help->globalPos(), flag->property("toolTip").toString(), plot_);
            return true;
        }
    }
    QToolTip::hideText();
    event->ignore();
    return true;
}
