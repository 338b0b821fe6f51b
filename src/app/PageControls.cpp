/*
 * Creates the small controls that instrument pages share and handles the colours, legend key,
 * speed range and saving of their plotted runs. The add functions hand the new widget to its
 * parent, which deletes it, and return it for the page to connect or paint. Failures and refusals
 * travel as strings in which empty means success.
 */
#include "app/PageControls.h"

#include "app/Prompts.h"
#include "params/Conversions.h"
#include "params/view/TranslatedTextView.h"
#include "params/WholeFile.h"
#include "session/DriveSession.h"

#include <QBuffer>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <qcustomplot.h>

#include <array>
#include <cmath>

QLabel *addCaption(QWidget *parent, const char *context, const char *source, QRect geometry)
{
    auto *label = new QLabel(parent);
    label->setGeometry(geometry);
    setTranslatedText(label, context, source);
    return label;
}

QLabel *addTextLine(QWidget *parent, const char *name, QRect geometry)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    return label;
}

QSpinBox *addSpinBox(QWidget *parent, const char *name, QRect geometry, int low, int high, int value)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    spin->setGeometry(geometry);
    spin->setRange(low, high);
    spin->setValue(value);
    return spin;
}

QPushButton *addButton(QWidget *parent, const char *name, const char *context, const char *source, QRect geometry)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    setTranslatedText(button, context, source);
    return button;
}

// Wraps round after eight, so with more than eight runs kept two of them share a colour.
QColor RunColours::colour(int index)
{
    static const std::array<QColor, 8> colours = {
        QColor(0, 90, 200), QColor(220, 60, 30), QColor(30, 150, 60), QColor(150, 60, 170),
        QColor(230, 150, 0), QColor(0, 160, 170), QColor(120, 90, 40), QColor(90, 90, 90),
    };
    return colours[std::size_t(index) % colours.size()];
}

// Call once per finished run, so that kept_ stays in step with the runs of the test. After nine
// runs with three kept it holds 6, 7, 0 and the next run is drawn in 1.
void RunColours::runFinished(std::size_t runsKept)
{
    kept_.push_back(next_);
    next_ = (next_ + 1) % 8;
    while (kept_.size() > runsKept)
        kept_.pop_front();
}

void addLineStyleKey(QCustomPlot &plot, const std::vector<LineStyleKey> &keys)
{
    // Counts down because removing a graph shifts the indices after it. Only graphs marked with
    // the property go; on a run's graph it is unset and reads as false.
    for (int g = plot.graphCount(); g-- > 0;)
        if (plot.graph(g)->property("styleKey").toBool())
            plot.removeGraph(g);
    for (const LineStyleKey &key : keys) {
        QCPGraph *graph = plot.addGraph(plot.xAxis, key.rightAxis ? plot.yAxis2 : plot.yAxis);
        graph->setPen(QPen(Qt::darkGray, 1, key.style));
        graph->setName(key.name);
        graph->setProperty("styleKey", true);
    }
    // Nothing is replotted here; the key appears with the caller's next replot.
    plot.legend->setVisible(true);
}

// Without valid data or with a scale of 0 there is no range, and the conversion is not reached.
std::optional<int> speedLimitRpm(const DriveSession &session)
{
    const ParameterImage &image = session.image();
    if (!session.displayValid() || image.speedScale() == 0)
        return std::nullopt;
    // The minimum is taken in 64 bits before the cast, so the int receives at most 100000. The
    // sign is dropped because callers use the limit both ways.
    return int(std::min<qint64>(100000, std::abs(CountToRpm(image.count(RegSpeedLimit), image.speedScale()))));
}

QString saveWithPicture(const QString &chosen, const QByteArray &csv, QCustomPlot &plot)
{
    QString base = chosen;
    // Endings are matched in either case, so "run.PNG" gives run.csv and run.png.
    for (const QString &ending : {QStringLiteral(".csv"), QStringLiteral(".png")})
        if (base.endsWith(ending, Qt::CaseInsensitive))
            base.chop(ending.size());
    QString failure = writeWholeFile(csv, base + QStringLiteral(".csv"));
    // The picture is made only after the figures were written; if the picture then fails, the csv
    // stays on disk and the failure is returned.
    if (failure.isEmpty()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        plot.toPixmap(plot.width(), plot.height()).save(&buffer, "PNG");
        failure = writeWholeFile(png, base + QStringLiteral(".png"));
    }
    return failure;
}

bool showRefusal(Prompts &prompts, const QString &refused)
{
    if (refused.isEmpty())
        return false;
    prompts.message(refused);
    return true;
}
