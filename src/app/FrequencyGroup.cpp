/*
 * Builds the frequency response controls, starts a FrequencyTest from them and shows its runs as
 * curves, a table and a bandwidth text. A start goes from the fields through plan() and refusal()
 * to start(); results come back by signals, which lead to paintState(), showTable() and
 * showRuns(). The runs stay in test_, and the plot is redrawn from them each time, so a language
 * change can rebuild it. Signals of the session adjust the upper frequency and the speed ranges.
 */
#include "app/FrequencyGroup.h"

#include "app/Prompts.h"
#include "session/DriveSession.h"
#include "session/FrequencyRunText.h"

#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <qcustomplot.h>

FrequencyGroup::FrequencyGroup(DriveSession &session, Prompts &prompts, QWidget *parent)
    : QGroupBox(parent)
    , session_(session)
    , prompts_(prompts)
    , test_(session)
{
    setObjectName(QStringLiteral("FreqGroup"));
    setTitle(tr("频率响应"));
    resize(736, 452);

    constexpr const char *context = "FrequencyGroup";
    const auto hzSpin = [this](const char *name, int x, double value) {
        auto *s = new QDoubleSpinBox(this);
        s->setObjectName(QLatin1String(name));
        s->setGeometry(x, 22, 66, 23);
        s->setDecimals(2);
        // The lower bound keeps frequencies above 0, which the plot's logarithmic axis could not
        // show.
        s->setRange(0.01, 1000);
        s->setValue(value);
        return s;
    };
    using namespace FrequencyRules;
    addCaption(this, context, QT_TR_NOOP("从 (Hz)"), {8, 24, 50, 19});
    FreqFrom = hzSpin("FreqFrom", 58, DefaultFromHz);
    addCaption(this, context, QT_TR_NOOP("到 (Hz)"), {132, 24, 50, 19});
    // Only a starting value: followLineRate(), called at the end of the constructor, replaces it
    // once the session has a usable rate.
    FreqTo = hzSpin("FreqTo", 182, defaultToHz(115200));
    FreqLineLimit = addTextLine(this, "FreqLineLimit", {252, 24, 120, 19});
    addCaption(this, context, QT_TR_NOOP("点数"), {376, 24, 40, 19});
    FreqPoints = addSpinBox(this, "FreqPoints", {416, 22, 48, 23}, MinPoints, MaxPoints, DefaultPoints);
    addCaption(this, context, QT_TR_NOOP("平均 (rpm)"), {470, 24, 70, 19});
    // Wide bounds here and for the amplitude, until limitSpeeds() narrows them after a full read
    // of the drive.
    FreqMean = addSpinBox(this, "FreqMean", {540, 22, 58, 23}, -100000, 100000, DefaultMeanRpm);
    addCaption(this, context, QT_TR_NOOP("幅值 (rpm)"), {602, 24, 84, 19});
    FreqAmplitude = addSpinBox(this, "FreqAmplitude", {686, 22, 46, 23}, 1, 100000, DefaultAmplitudeRpm);

    FreqStart = addButton(this, "FreqStart", context, QT_TR_NOOP("开始频率响应测试"), {8, 52, 150, 23});
    FreqAbort = addButton(this, "FreqAbort", context, QT_TR_NOOP("停止"), {166, 52, 80, 23});
    FreqStatus = addTextLine(this, "FreqStatus", {256, 55, 472, 17});

    // Gain on the left axis, phase on the right, against frequency on a log axis.
    FreqPlot = new QCustomPlot(this);
    FreqPlot->setObjectName(QStringLiteral("FreqPlot"));
    FreqPlot->setGeometry(8, 80, 720, 230);
    FreqPlot->xAxis->setScaleType(QCPAxis::stLogarithmic);
    FreqPlot->xAxis->setTicker(QSharedPointer<QCPAxisTickerLog>(new QCPAxisTickerLog));
    FreqPlot->xAxis->setLabel(tr("频率 (Hz)"));
    FreqPlot->yAxis->setLabel(tr("增益 (dB)"));
    FreqPlot->yAxis2->setLabel(tr("相位 (°)"));
    FreqPlot->yAxis2->setVisible(true);
    FreqPlot->legend->setVisible(false);
    FreqPlot->legend->setFont(QFont(font().family(), 8));
    // Bottom left: where a loop's gain and phase, both near 0 at low frequencies, are not.
    FreqPlot->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignBottom | Qt::AlignLeft);
    FreqPlot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);

    FreqTable = new QTableWidget(0, 4, this);
    FreqTable->setObjectName(QStringLiteral("FreqTable"));
    FreqTable->setGeometry(8, 316, 440, 128);
    FreqTable->setHorizontalHeaderLabels(frequencyTableHeader());
    FreqTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FreqTable->verticalHeader()->setVisible(false);
    FreqTable->verticalHeader()->setDefaultSectionSize(18);
    FreqTable->horizontalHeader()->setStretchLastSection(true);

    FreqResult = addTextLine(this, "FreqResult", {456, 316, 272, 60});
    FreqResult->setWordWrap(true);
    FreqResult->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FreqExport = addButton(this, "FreqExport", context, QT_TR_NOOP("导出…"), {456, 384, 90, 23});

    connect(FreqStart, &QPushButton::clicked, this, &FrequencyGroup::FreqStartClick);
    connect(FreqAbort, &QPushButton::clicked, this, &FrequencyGroup::FreqAbortClick);
    connect(FreqExport, &QPushButton::clicked, this, &FrequencyGroup::FreqExportClick);

    test_.setConfirmation([this](const QString &question) {
        // The answer is the index of the button, so only the first one starts the test. Cancelling
        // gives 1 and closing on a signal gives -1; both count as no.
        return prompts_.question(question, {tr("开始"), tr("取消")}) == 0;
    });
    connect(&test_, &FrequencyTest::phaseChanged, this, &FrequencyGroup::paintState);
    // Refills the table while the run is still going; the plot waits for runFinished.
    connect(&test_, &FrequencyTest::pointFinished, this, [this] {
        if (test_.current())
            showTable(*test_.current());
    });
    connect(&test_, &FrequencyTest::runFinished, this, [this] {
        // The colours must learn the new number of runs first, because showRuns() asks them for a
        // colour for each run.
        colours_.runFinished(test_.runs().size());
        showRuns();
    });
    connect(&session_, &DriveSession::fullReadApplied, this, &FrequencyGroup::limitSpeeds);
    connect(&session_, &DriveSession::chosenBaudTextChanged, this, &FrequencyGroup::followLineRate);
    connect(&session_, &DriveSession::portStateChanged, this, &FrequencyGroup::followLineRate);
    // Last, since both calls write to widgets made above.
    followLineRate();
    paintState();
}

FrequencyPlan FrequencyGroup::plan() const
{
    FrequencyPlan p;
    p.fromHz = FreqFrom->value();
    p.toHz = FreqTo->value();
    p.points = FreqPoints->value();
    p.meanRpm = FreqMean->value();
    p.amplitudeRpm = FreqAmplitude->value();
    return p;
}

void FrequencyGroup::followLineRate()
{
    // The port's rate while it is open, the one chosen for it otherwise.
    bool ok = false;
    quint32 baud = session_.chosenBaudText().toUInt(&ok);
    // An open port's rate wins even when the chosen text is not a number. With the port closed and
    // no number, or with a rate of 0, the earlier limit stays.
    if (session_.portIsOpen())
        baud = session_.link().port().baudRate();
    else if (!ok)
        return;
    if (baud == 0)
        return;
    const double highest = defaultToHz(baud);
    FreqTo->setValue(highest);
    FreqLineLimit->setText(tr("线路上限 %1 Hz").arg(highest, 0, 'f', 1));
}

// Runs after each full read; without a known limit the present ranges stay. A spin box pulls its
// value into a new range, so with a limit of 3000 a mean of 3500 becomes 3000.
void FrequencyGroup::limitSpeeds()
{
    const std::optional<int> limit = speedLimitRpm(session_);
    if (!limit)
        return;
    FreqMean->setRange(-*limit, *limit);
    // A limit of 0 would put the maximum below the minimum of 1; std::max keeps the range valid at
    // 1 to 1.
    FreqAmplitude->setRange(1, std::max(1, *limit));
}

void FrequencyGroup::FreqStartClick()
{
    if (test_.isRunning())
        return;
    const FrequencyPlan p = plan();
    // Checked before the table is cleared, so a refused plan leaves the last rows standing.
    if (showRefusal(prompts_, test_.refusal(p)))
        return;
    FreqTable->setRowCount(0);
    test_.start(p);
}

void FrequencyGroup::FreqAbortClick() { test_.abort(); }

// A run does not go on once the group is hidden. Unlike the stop button, this passes abort() a
// reason.
void FrequencyGroup::hideEvent(QHideEvent *event)
{
    test_.abort(tr("离开了页面"));
    QGroupBox::hideEvent(event);
}

// Adds four graphs per run: gain and phase, each with one graph for the points that count and one
// for the spoiled ones. All four share the run's colour, and only the counted gain graph stays in
// the legend, giving one entry per run.
void FrequencyGroup::addRunGraphs(const FrequencyRun &run, const QColor &c)
{
    struct Pair {
        QCPGraph *counted;
        QCPGraph *spoiled;
    };
    const auto pair = [&](QCPAxis *y, Qt::PenStyle style, bool named) {
        Pair p;
        p.counted = FreqPlot->addGraph(FreqPlot->xAxis, y);
        p.counted->setPen(QPen(c, 1.5, style));
        p.counted->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, c, c, 6));
        // QCustomPlot puts each new graph into the legend by itself, so the others have to be
        // taken out.
        if (named)
            p.counted->setName(frequencyRunLegend(run));
        else
            p.counted->removeFromLegend();
        // A point the fundamental explains too little of: drawn hollow, out of the line.
        p.spoiled = FreqPlot->addGraph(FreqPlot->xAxis, y);
        p.spoiled->setLineStyle(QCPGraph::lsNone);
        p.spoiled->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(c, 1.5), Qt::NoBrush, 7));
        p.spoiled->removeFromLegend();
        return p;
    };
    const Pair gain = pair(FreqPlot->yAxis, Qt::SolidLine, true);
    const Pair phase = pair(FreqPlot->yAxis2, Qt::DashLine, false);
    for (const FrequencyMeasurement &m : run.measurements) {
        const FrequencyPoint &p = m.point;
        // Points not measured are left out of the curves, and the line joins their neighbours. A
        // counted point at 10 Hz with -3 dB and -45° goes into gain.counted as (10, -3) and into
        // phase.counted as (10, -45).
        if (p.status != FrequencyPoint::Status::Measured)
            continue;
        (p.counts() ? gain.counted : gain.spoiled)->addData(p.hz, p.gainDb);
        (p.counts() ? phase.counted : phase.spoiled)->addData(p.hz, p.phaseDeg);
    }
}

// Gain and phase of a run have the same colour, so the key has to say what the line styles mean.
void FrequencyGroup::addStyleKey()
{
    addLineStyleKey(*FreqPlot, {{tr("实线：增益 (dB，左轴)"), Qt::SolidLine, false},
                                {tr("虚线：相位 (°，右轴)"), Qt::DashLine, true}});
}

// Rebuilds all rows, so it serves a run in progress as well as a finished one. Points not measured
// get a row too, though they are missing from the plot.
void FrequencyGroup::showTable(const FrequencyRun &run)
{
    FreqTable->setRowCount(0);
    for (const FrequencyMeasurement &m : run.measurements) {
        const int row = FreqTable->rowCount();
        FreqTable->insertRow(row);
        const QStringList cells = frequencyTableRow(m.point);
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (m.point.status == FrequencyPoint::Status::Measured && !m.point.counts())
                item->setForeground(Qt::gray); // spoiled: hollow in the plot
            // The table takes ownership of the item, and setRowCount(0) deletes it on the next
            // rebuild.
            FreqTable->setItem(row, c, item);
        }
    }
}

// Clears the graphs and draws every run again, so nothing piles up from earlier calls. The table
// and the bandwidth show the latest run only.
void FrequencyGroup::showRuns()
{
    FreqPlot->clearGraphs();
    std::size_t i = 0;
    for (const FrequencyRun &run : test_.runs())
        addRunGraphs(run, colours_.of(i++));
    if (!test_.runs().empty()) {
        addStyleKey();
        const FrequencyRun &last = test_.runs().back();
        showTable(last);
        FreqResult->setText(bandwidthText(last.bandwidth));
    } else {
        FreqPlot->legend->setVisible(false);
        FreqResult->clear();
    }
    // Fits the axes to the data exactly; the margins below widen that result, so it has to come
    // first.
    FreqPlot->rescaleAxes();
    // A little room either side on the log axis.
    const QCPRange x = FreqPlot->xAxis->range();
    // Dividing and multiplying by the same factor gives equal margins on a log scale: 10 to 500 Hz
    // becomes about 8.3 to 600. The check keeps out an empty range and bounds at or below 0.
    if (x.lower > 0 && x.upper > x.lower)
        FreqPlot->xAxis->setRange(x.lower / 1.2, x.upper * 1.2);
    // Widens around the middle: -20 to 0 dB becomes -21.5 to 1.5.
    FreqPlot->yAxis->scaleRange(1.15);
    FreqPlot->yAxis2->scaleRange(1.15);
    FreqPlot->replot();
    paintState();
}

// Derives every control's state from test_ alone, so it can be called at any time. The fields are
// locked during a run, and export needs a finished run.
void FrequencyGroup::paintState()
{
    const bool running = test_.isRunning();
    FreqStart->setEnabled(!running);
    FreqAbort->setEnabled(running);
    for (QWidget *field : std::initializer_list<QWidget *>{FreqFrom, FreqTo, FreqPoints, FreqMean, FreqAmplitude})
        field->setEnabled(!running);
    FreqExport->setEnabled(!running && !test_.runs().empty());
    FreqStatus->setText(test_.status());
}

void FrequencyGroup::FreqExportClick()
{
    // back() below needs at least one run.
    if (test_.runs().empty())
        return;
    FileChoice choice;
    choice.filter = QStringLiteral("*.csv");
    const QString chosen = prompts_.fileToSave(choice);
    if (chosen.isEmpty())
        return;
    // The latest run's table and the plot.
    const QString failure = saveWithPicture(chosen, frequencyRunCsv(test_.runs().back()), *FreqPlot);
    if (!failure.isEmpty())
        prompts_.message(failure);
}

void FrequencyGroup::changeEvent(QEvent *event)
{
    // Such an event may come before the widgets exist. FreqTable is made after FreqPlot, so
    // testing it covers both.
    if (event->type() == QEvent::LanguageChange && FreqTable) {
        setTitle(tr("频率响应"));
        FreqPlot->xAxis->setLabel(tr("频率 (Hz)"));
        FreqPlot->yAxis->setLabel(tr("增益 (dB)"));
        FreqPlot->yAxis2->setLabel(tr("相位 (°)"));
        FreqTable->setHorizontalHeaderLabels(frequencyTableHeader());
        // Writes the line limit's text again in the new language.
        followLineRate();
        // During a run, showRuns() would replace the rows of the run in progress with those of the
        // last finished one.
        if (!test_.isRunning())
            showRuns();
    }
    QGroupBox::changeEvent(event);
}
