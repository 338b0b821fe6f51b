/*
 * Turns a capture into a picture: drawn on a QCustomPlot, rendered to PNG bytes, then written
 * beside the CSV or handed to the report. saveBeside() and addCapturesTo() both go through png(),
 * which runs draw() on a plot that lives only for that call. draw() builds the picture from
 * addUnitAxes(), fill(), shownValues() and fittedRange(), in that order, since each step needs
 * what the one before it set up. Nothing is kept between calls.
 */
#include "app/CapturePicture.h"

#include "commands/Report.h"
#include "monitor/LiveMonitor.h"
#include "params/WholeFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <qcustomplot.h>

namespace {

// CapturePicture is no QObject, so this supplies tr(), looking texts up under the context
// MonitorPage.
struct PageText {
    Q_DECLARE_TR_FUNCTIONS(MonitorPage)
};

// Indexed by channel number, 0 to ChannelCount - 1. If ChannelCount grew past these six, the
// missing entries would be invalid default colours, with no compile error.
const std::array<QColor, ChannelCount> ChannelColors = {
    QColor(0, 0, 200), QColor(200, 0, 0), QColor(0, 140, 0), QColor(150, 0, 150), QColor(0, 140, 140),
    QColor(160, 110, 0),
};

} // namespace

QColor CapturePicture::channelColor(int channel) { return ChannelColors[std::size_t(channel)]; }

// The position in the returned vector is the axis number that MonitorTool::axisOf() gives, so
// callers can index it directly. Call it once per plot: a second call would add the axes from
// number 2 on again.
std::vector<QCPAxis *> CapturePicture::addUnitAxes(QCustomPlot &plot)
{
    std::vector<QCPAxis *> axes;
    for (int a = 0; a < MonitorTool::axisCount(); ++a) {
        // A plot already has yAxis and yAxis2; only further units need an axis added. yAxis2
        // starts hidden in a new plot, so the caller must show it, as draw() does.
        QCPAxis *axis = a == 0 ? plot.yAxis : a == 1 ? plot.yAxis2 : plot.axisRect()->addAxis(QCPAxis::atRight);
        const int first = MonitorTool::axisChannel(a);
        axis->setLabel(channelUnit(first));
        axis->setLabelColor(channelColor(first));
        axes.push_back(axis);
    }
    return axes;
}

void CapturePicture::fill(const Capture &capture, const Graphs &graphs)
{
    for (int c = 0; c < ChannelCount; ++c) {
        QVector<double> keys, values;
        keys.reserve(int(capture.samples.size()));
        values.reserve(int(capture.samples.size()));
        for (const Sample &s : capture.samples) {
            // With zeroSeconds 12.5, a sample taken at 12.3 s gets the key -0.2, left of the
            // trigger.
            keys << s.seconds - capture.zeroSeconds;
            values << double(s.values[std::size_t(c)]);
        }
        // This replaces what the graph held. The true promises keys in ascending order, so
        // QCustomPlot skips sorting; samples out of time order would break its searches by key.
        graphs[std::size_t(c)]->setData(keys, values, true);
    }
}

std::optional<QCPRange> CapturePicture::shownValues(const Graphs &graphs, const QCPAxis *axis, const QCPRange &keys)
{
    std::optional<QCPRange> values;
    for (const QCPGraph *graph : graphs) {
        if (graph->valueAxis() != axis || !graph->visible())
            continue;
        // Stays false when the graph has no usable value within the keys; such a graph must not
        // stretch the range.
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

QCPRange CapturePicture::fittedRange(double low, double high)
{
    const AxisRange fitted = MonitorTool::fittedRange(low, high);
    return QCPRange(fitted.lower, fitted.upper);
}

// Expects a fresh plot: axes, graphs, line and title row are added without clearing anything, so a
// second call would stack them.
void CapturePicture::draw(QCustomPlot &plot, const Capture &capture, const Shown &shown)
{
    plot.setNotAntialiasedElements(QCP::aeAll);
    plot.xAxis->setLabel(PageText::tr("触发后时间 (s)"));
    const std::vector<QCPAxis *> axes = addUnitAxes(plot);
    Graphs graphs{};
    for (int c = 0; c < ChannelCount; ++c) {
        QCPGraph *graph = plot.addGraph(plot.xAxis, axes[std::size_t(MonitorTool::axisOf(c))]);
        graph->setPen(QPen(channelColor(c), 1));
        graph->setName(channelName(c));
        // A channel not shown still gets its graph, hidden, so that the index in graphs stays the
        // channel number.
        graph->setVisible(shown[std::size_t(c)]);
        graphs[std::size_t(c)] = graph;
    }
    fill(capture, graphs);
    const AxisRange window = MonitorTool::captureWindow(capture);
    plot.xAxis->setRange(window.lower, window.upper);
    // Has to follow fill(), as the ranges come from the graphs' data. An axis whose channels are
    // all hidden or empty is hidden too.
    for (QCPAxis *axis : axes) {
        const auto values = shownValues(graphs, axis, QCPRange());
        axis->setVisible(values.has_value());
        if (values)
            axis->setRange(fittedRange(values->lower, values->upper));
    }
    // The plot owns the item. Two points at key 0 with different values give only the direction, a
    // vertical line running the full height.
    auto *zero = new QCPItemStraightLine(&plot);
    zero->setPen(QPen(Qt::red, 1, Qt::DashLine));
    zero->point1->setCoords(0, 0);
    zero->point2->setCoords(0, 1);
    // Pushes the axes down to row 1, leaving cell (0, 0) free for the title.
    plot.plotLayout()->insertRow(0);
    auto *title = new QCPTextElement(&plot, QStringLiteral("%1  %2").arg(
        QDateTime::fromMSecsSinceEpoch(capture.zeroWallMs).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")), capture.cause));
    title->setObjectName(QStringLiteral("CaptureTitle"));
    plot.plotLayout()->addElement(0, 0, title);
}

QByteArray CapturePicture::png(const Capture &capture, QSize size, const Shown &shown)
{
    // A plot of its own: the page's may be showing something else, and the file
    // should not depend on what the user looks at.
    QCustomPlot plot;
    plot.resize(size);
    draw(plot, capture, shown);
    const QPixmap image = plot.toPixmap(plot.width(), plot.height());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

QString CapturePicture::saveBeside(const Capture &capture, const QString &csvPath, QSize size, const Shown &shown)
{
    // "run.CSV" gives "run.png", while "run.txt" keeps its suffix and gives "run.txt.png".
    const QString base = csvPath.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) ? csvPath.chopped(4) : csvPath;
    const QString path = base + QStringLiteral(".png");
    const QByteArray bytes = png(capture, size, shown);
    const QString failure = bytes.isEmpty() ? PageText::tr("无法生成图片") : writeWholeFile(bytes, path);
    if (failure.isEmpty())
        return {};
    return PageText::tr("图片 %1 保存失败：%2").arg(QDir::toNativeSeparators(path), failure);
}

void CapturePicture::addCapturesTo(ReportInputs &in, const LiveMonitor &monitor)
{
    for (const std::shared_ptr<const Capture> &c : monitor.captures())
        in.captures << ReportCapture{QDateTime::fromMSecsSinceEpoch(c->zeroWallMs), c->cause, c->trigger.describe(),
                                     int(c->samplesBefore()), int(c->samplesAfter())};
    // The last capture in the list is taken as the newest. Without captures, newestCapturePng is
    // left as it was.
    if (!monitor.captures().empty()) {
        Shown all;
        all.fill(true);
        in.newestCapturePng = png(*monitor.captures().back(), QSize(600, 324), all);
    }
}
