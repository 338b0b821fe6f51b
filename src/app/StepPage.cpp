#include "app/StepPage.h"

#include "app/FrequencyGroup.h"
#include "app/PageControls.h"
#include "app/Prompts.h"
#include "app/TuneGroup.h"
#include "params/WindowFields.h"
#include "session/DriveSession.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <qcustomplot.h>

StepPage::StepPage(DriveSession &session, Prompts &prompts, QWidget *parent)
    : QWidget(parent)
    , session_(session)
    , prompts_(prompts)
    , test_(session)
{
    setObjectName(QStringLiteral("TabSheet5"));
    setWindowTitle(tr("调试"));

    constexpr const char *context = "StepPage";
    addCaption(this, context, QT_TR_NOOP("起始 (rpm)"), {12, 14, 76, 19});
    StepFrom = addSpinBox(this, "StepFrom", {90, 12, 64, 23}, -100000, 100000, 0);
    addCaption(this, context, QT_TR_NOOP("目标 (rpm)"), {166, 14, 76, 19});
    StepTo = addSpinBox(this, "StepTo", {244, 12, 64, 23}, -100000, 100000, 1000);
    addCaption(this, context, QT_TR_NOOP("保持 (ms)"), {320, 14, 76, 19});
    StepHold = addSpinBox(this, "StepHold", {398, 12, 64, 23}, StepTest::MinHoldMs, StepTest::MaxHoldMs, 1000);
    addCaption(this, context, QT_TR_NOOP("心跳 (ms)"), {474, 14, 100, 19});
    StepHeartbeat = addSpinBox(this, "StepHeartbeat", {576, 12, 64, 23}, 0, StepTest::MaxHeartbeatMs, 500);

    StepStart = addButton(this, "StepStart", context, QT_TR_NOOP("开始阶跃测试"), {12, 40, 140, 23});
    StepAbort = addButton(this, "StepAbort", context, QT_TR_NOOP("停止"), {160, 40, 80, 23});
    StepStatus = addTextLine(this, "StepStatus", {250, 43, 262, 17});

    StepPlot = new QCustomPlot(this);
    StepPlot->setObjectName(QStringLiteral("StepPlot"));
    StepPlot->setGeometry(12, 68, 736, 164);
    StepPlot->xAxis->setLabel(tr("阶跃后时间 (ms)"));
    StepPlot->yAxis->setLabel(QStringLiteral("rpm"));
    StepPlot->yAxis2->setLabel(QStringLiteral("A"));
    StepPlot->yAxis2->setVisible(true);
    StepPlot->legend->setVisible(false); // until there is a run to name
    StepPlot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);

    // Two rows per run, the step up and the step back (the run's time, gains and state
    // on the first), under a header of two lines: every figure of both steps without
    // scrolling sideways.
    StepRuns = new QTableWidget(0, int(stepRunHeader().size()), this);
    StepRuns->setObjectName(QStringLiteral("StepRuns"));
    StepRuns->setGeometry(12, 236, 736, 110);
    StepRuns->setHorizontalHeaderLabels(stepRunHeader());
    StepRuns->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StepRuns->setSelectionBehavior(QAbstractItemView::SelectRows);
    StepRuns->setSelectionMode(QAbstractItemView::SingleSelection);
    StepRuns->setWordWrap(false);
    StepRuns->verticalHeader()->setVisible(false);
    StepRuns->verticalHeader()->setDefaultSectionSize(18);
    StepRuns->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    StepRuns->horizontalHeader()->setStretchLastSection(true);

    StepApply = addButton(this, "StepApply", context, QT_TR_NOOP("应用此组增益"), {520, 40, 140, 23});
    StepExport = addButton(this, "StepExport", context, QT_TR_NOOP("导出…"), {668, 40, 80, 23});

    // The automatic tuning, whose runs are this page's step tests.
    tune_ = new TuneGroup(session_, test_, prompts_, this);
    tune_->setGeometry(12, 348, 736, 118);

    connect(StepStart, &QPushButton::clicked, this, &StepPage::StepStartClick);
    connect(StepAbort, &QPushButton::clicked, this, &StepPage::StepAbortClick);
    connect(StepApply, &QPushButton::clicked, this, &StepPage::StepApplyClick);
    connect(StepExport, &QPushButton::clicked, this, &StepPage::StepExportClick);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &StepPage::StepAbortClick);
    // The frequency response below the step test; Esc stops whichever runs.
    frequency_ = new FrequencyGroup(session, prompts, this);
    connect(escape, &QShortcut::activated, frequency_, &FrequencyGroup::FreqAbortClick);

    // The question comes once the drive's values are read: it names what the drive
    // returns to at the end.
    test_.setConfirmation([this](const QString &question) {
        return prompts_.question(question, {tr("开始"), tr("取消")}) == 0;
    });
    connect(&test_, &StepTest::phaseChanged, this, [this] {
        if (test_.phase() == StepTest::Phase::Preparing && !live_.actual)
            startLiveGraphs();
        paintState();
    });
    connect(&test_, &StepTest::sampleArrived, this, &StepPage::addSample);
    connect(&test_, &StepTest::runFinished, this, &StepPage::runFinished);
    connect(&session_, &DriveSession::fullReadApplied, this, &StepPage::limitSpeeds);
    connect(&tune_->tuning(), &SpeedTuning::stateChanged, this, &StepPage::paintState);
    connect(StepRuns, &QTableWidget::itemSelectionChanged, this, &StepPage::paintState);
    // StepApply writes its second gain once the drive has taken the first.
    connect(&session_, &DriveSession::writeAcknowledged, this, [this](quint16 address, const std::vector<quint16> &, bool) {
        if (!applyPending_.empty() && address == windowField(applyPending_.front().first).reg) {
            applyPending_.erase(applyPending_.begin());
            sendApplyStep();
        }
    });
    connect(&session_, &DriveSession::messageRequested, this, [this] { applyPending_.clear(); });
    paintState();
    stackGroups();
}

// The groups run on the page's step test: they go before it does.
StepPage::~StepPage()
{
    delete frequency_;
    delete tune_;
}

void StepPage::stackGroups()
{
    // The step test fills the window's page; the groups below it are scrolled to.
    // Everything made on the page so far moves onto one tall sheet, at the same place.
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("StepSheet"));
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        child->setParent(sheet);
    constexpr int GroupsTop = 474; // below the automatic tuning's group
    frequency_->move(12, GroupsTop);
    sheet->setFixedSize(SheetWidth, GroupsTop + frequency_->height() + 8);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("StepScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(sheet);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

StepPlan StepPage::plan() const
{
    return StepPlan{StepFrom->value(), StepTo->value(), StepHold->value(), StepHeartbeat->value()};
}

void StepPage::limitSpeeds()
{
    const std::optional<int> limit = speedLimitRpm(session_);
    if (!limit)
        return;
    for (QSpinBox *speed : {StepFrom, StepTo})
        speed->setRange(-*limit, *limit);
    tune_->limitSpeeds(*limit);
}

void StepPage::StepStartClick()
{
    if (test_.isRunning())
        return;
    const StepPlan p = plan();
    if (showRefusal(prompts_, test_.refusal(p)))
        return;
    // The drive is read first; the question follows with what it held.
    test_.start(p);
}

void StepPage::startLiveGraphs()
{
    // The run under way in a colour of its own, drawn as its samples come, the key
    // after it.
    live_ = addRunGraphs(*test_.current(), colours_.next());
    addStyleKey();
    StepPlot->xAxis->setRange(0, 2.0 * test_.current()->plan.holdMs);
    StepPlot->replot();
}

void StepPage::StepAbortClick()
{
    // Esc and 停止 end a tuning as they end a step test.
    tune_->TuneAbortClick();
    test_.abort();
}

void StepPage::hideEvent(QHideEvent *event)
{
    tune_->TuneAbortClick(tr("离开了页面"));
    test_.abort(tr("离开了页面"));
    QWidget::hideEvent(event);
}

StepPage::RunGraphs StepPage::addRunGraphs(const StepRun &run, const QColor &c)
{
    RunGraphs graphs;
    graphs.actual = StepPlot->addGraph(StepPlot->xAxis, StepPlot->yAxis);
    graphs.actual->setPen(QPen(c, 1.5));
    graphs.actual->setName(stepRunLegend(run));
    // The speed command as the drive reports it (0x800A): a drive that ramps its
    // setpoint anyway shows the ramp here.
    graphs.command = StepPlot->addGraph(StepPlot->xAxis, StepPlot->yAxis);
    graphs.command->setPen(QPen(c, 1, Qt::DashLine));
    graphs.command->removeFromLegend();
    graphs.current = StepPlot->addGraph(StepPlot->xAxis, StepPlot->yAxis2);
    graphs.current->setPen(QPen(c.lighter(140), 1, Qt::DotLine));
    graphs.current->removeFromLegend();
    // The step back is drawn after the hold, on the same time axis.
    for (const StepResponse *response : {&run.up, &run.back}) {
        const double offset = response == &run.up ? 0 : run.plan.holdMs;
        for (const StepSample &s : response->samples) {
            graphs.actual->addData(offset + s.ms, s.actual);
            graphs.command->addData(offset + s.ms, s.setpoint);
            graphs.current->addData(offset + s.ms, s.current);
        }
    }
    return graphs;
}

void StepPage::addStyleKey()
{
    // What the dashed and the dotted lines of every run are.
    addLineStyleKey(*StepPlot, {{tr("虚线：驱动器报告的速度指令 (0x800A)"), Qt::DashLine, false},
                                {tr("点线：电流 (A，右轴)"), Qt::DotLine, true}});
}

void StepPage::addSample(bool back, const StepSample &sample)
{
    if (!live_.actual)
        return;
    const double x = (back ? double(test_.current()->plan.holdMs) : 0.0) + sample.ms;
    live_.actual->addData(x, sample.actual);
    live_.command->addData(x, sample.setpoint);
    live_.current->addData(x, sample.current);
    StepPlot->replot(QCustomPlot::rpQueuedReplot);
}

void StepPage::runFinished()
{
    // The run keeps the colour it was drawn in; the oldest run's goes with it.
    live_ = {};
    colours_.runFinished(test_.runs().size());
    showRuns();
}

void StepPage::showRuns()
{
    StepPlot->clearGraphs();
    StepRuns->setRowCount(0);
    std::size_t i = 0;
    for (const StepRun &run : test_.runs()) {
        const QColor colour = colours_.of(i);
        addRunGraphs(run, colour);
        for (const QStringList &cells : stepRunRows(run)) {
            const int row = StepRuns->rowCount();
            StepRuns->insertRow(row);
            for (int c = 0; c < cells.size(); ++c) {
                auto *item = new QTableWidgetItem(cells[c]);
                item->setForeground(colour);
                StepRuns->setItem(row, c, item);
            }
        }
        ++i;
    }
    if (!test_.runs().empty())
        addStyleKey();
    else
        StepPlot->legend->setVisible(false);
    StepPlot->rescaleAxes();
    StepPlot->replot();
    if (StepRuns->rowCount() > 0)
        StepRuns->selectRow(StepRuns->rowCount() - StepRunRows);
    paintState();
}

void StepPage::paintState()
{
    // A tuning between two of its runs holds the page as a run does.
    const bool running = test_.isRunning() || tune_->tuning().isRunning()
        || tune_->tuning().state() == SpeedTuning::State::Applying;
    StepStart->setEnabled(!running);
    StepAbort->setEnabled(running);
    for (QSpinBox *field : {StepFrom, StepTo, StepHold, StepHeartbeat})
        field->setEnabled(!running);
    StepApply->setEnabled(!running && runOfRow(StepRuns->currentRow()) >= 0);
    StepExport->setEnabled(!running && !test_.runs().empty());
    StepStatus->setText(test_.status());
}

void StepPage::StepApplyClick()
{
    const int chosen = runOfRow(StepRuns->currentRow());
    if (test_.isRunning() || chosen < 0 || std::size_t(chosen) >= test_.runs().size())
        return;
    const StepRun &run = test_.runs()[std::size_t(chosen)];
    applyPending_ = {{"Vp", run.vp}, {"Vi", run.vi}};
    sendApplyStep();
}

void StepPage::sendApplyStep()
{
    if (applyPending_.empty()) {
        // Both taken: the drive's values, read back, fill the window's fields.
        session_.readAll();
        return;
    }
    const auto &[name, value] = applyPending_.front();
    // As typing the value into its field and pressing Enter would.
    session_.enterField(windowField(name), QString::number(value));
}

void StepPage::StepExportClick()
{
    if (test_.runs().empty())
        return;
    FileChoice choice;
    choice.filter = QStringLiteral("*.csv");
    const QString chosen = prompts_.fileToSave(choice);
    if (chosen.isEmpty())
        return;
    // The figures and the plot.
    const QString failure = saveWithPicture(chosen, stepRunsCsv(test_.runs()), *StepPlot);
    if (!failure.isEmpty())
        prompts_.message(failure);
}

void StepPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange && StepRuns) {
        setWindowTitle(tr("调试"));
        StepPlot->xAxis->setLabel(tr("阶跃后时间 (ms)"));
        StepRuns->setHorizontalHeaderLabels(stepRunHeader());
        // The cells of the runs kept say "完成" or "已中止" in the new language; while a
        // run is drawn, its graphs stay as they are.
        if (!test_.isRunning())
            showRuns();
    }
    QWidget::changeEvent(event);
}
