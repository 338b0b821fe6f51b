#pragma once
// What the pages of the instruments make alike. Captions, spin boxes, buttons and
// painted lines at their places of the design, each named control under its object
// name (the tools page, the bus scan, the step test, "自动整定", "频率响应"); and for
// the plotted runs: the colours of the runs kept, the key to their line styles, the
// speed fields' range, the figures saved beside a picture of the plot.
#include <QColor>
#include <QRect>
#include <QString>

#include <deque>
#include <optional>
#include <vector>

class DriveSession;
class Prompts;
class QCustomPlot;
class QLabel;
class QPushButton;
class QSpinBox;
class QWidget;

// A caption: source translated in context, and again on a change of language.
QLabel *addCaption(QWidget *parent, const char *context, const char *source, QRect geometry);
// A line the page paints (a state, a result), empty until then.
QLabel *addTextLine(QWidget *parent, const char *name, QRect geometry);
QSpinBox *addSpinBox(QWidget *parent, const char *name, QRect geometry, int low, int high, int value);
QPushButton *addButton(QWidget *parent, const char *name, const char *context, const char *source, QRect geometry);

// The colours of the runs a page keeps, the oldest first: a run keeps the colour it was
// drawn in while it is kept, and a new run takes the next of eight.
class RunColours {
public:
    // The colour the run under way is drawn in.
    QColor next() const { return colour(next_); }
    // The run under way has finished; runsKept is how many the test keeps now that the
    // oldest may have gone.
    void runFinished(std::size_t runsKept);
    // The colour of the i-th run kept.
    QColor of(std::size_t run) const { return colour(kept_[run]); }

private:
    static QColor colour(int index);
    int next_ = 0;
    std::deque<int> kept_;
};

// A key to the line styles every run is drawn in: per style a grey graph without data,
// named (translated) and on the left or the right value axis, after the runs in the
// legend, which then shows. A key already there goes, so that the new one follows the
// latest run.
struct LineStyleKey {
    QString name;
    Qt::PenStyle style;
    bool rightAxis;
};
void addLineStyleKey(QCustomPlot &plot, const std::vector<LineStyleKey> &keys);

// The speed fields' range: ±the drive's speed limit in rpm (at most 100000), once a
// full read has given the limit and the speed scale.
std::optional<int> speedLimitRpm(const DriveSession &session);

// An instrument's refusal to start, shown in a box: true when there was one (nothing
// starts then), false when refused is empty.
bool showRefusal(Prompts &prompts, const QString &refused);

// Saves csv and a picture of plot under the name chosen, as ".csv" and ".png": a name
// typed with either ending names both, and neither file is written over the other.
// Returns what failed, empty when both were written.
QString saveWithPicture(const QString &chosen, const QByteArray &csv, QCustomPlot &plot);
