/*
 * Lets the user set up, start, stop and apply an automatic tuning, which tuning_ carries out with
 * the session and a step test shared with the rest of the program. A start turns the fields into a
 * plan, shows a refusal if there is one, and otherwise hands the plan over; the confirmation comes
 * later through a callback. State changes of the tuning and phase changes of the step test lead to
 * paintState, which derives the buttons and texts afresh. After a successful apply the drive is
 * read again.
 */
#include "app/TuneGroup.h"

#include "app/PageControls.h"
#include "app/Prompts.h"
#include "session/DriveSession.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

TuneGroup::TuneGroup(DriveSession &session, StepTest &test, Prompts &prompts, QWidget *parent)
    : QGroupBox(parent)
    , session_(session)
    , test_(test)
    , prompts_(prompts)
    , tuning_(session, test)
{
    setObjectName(QStringLiteral("TuneGroup"));
    setTitle(tr("自动整定"));

    constexpr const char *context = "TuneGroup";
    const auto text = [this](const char *name, QRect geometry) {
        QLabel *line = addTextLine(this, name, geometry);
        line->setWordWrap(true); // a long reason is cut at the label's end, not over its neighbours
        return line;
    };
    // A default plan supplies the starting values, so the fields agree with the plan's own
    // defaults without repeating the numbers here.
    const TuningPlan defaults;
    addCaption(this, context, QT_TR_NOOP("转速 (rpm)"), {8, 20, 80, 19});
    // A wide first range for speed and step; limitSpeeds narrows both.
    TuneSpeed = addSpinBox(this, "TuneSpeed", {90, 18, 70, 23}, -100000, 100000, defaults.speedRpm);
    addCaption(this, context, QT_TR_NOOP("阶跃 (rpm)"), {170, 20, 80, 19});
    TuneStep = addSpinBox(this, "TuneStep", {252, 18, 70, 23}, -100000, 100000, defaults.stepRpm);
    addCaption(this, context, QT_TR_NOOP("目标上升时间 (ms)"), {332, 20, 134, 19});
    // The spin box holds whole numbers, so the cast cuts any fraction of the default.
    TuneRise = addSpinBox(this, "TuneRise", {468, 18, 64, 23}, SpeedTuning::MinRiseMs, SpeedTuning::MaxRiseMs,
                          int(defaults.target.riseMs));
    addCaption(this, context, QT_TR_NOOP("超调上限 (%)"), {542, 20, 118, 19});
    TuneOvershoot = addSpinBox(this, "TuneOvershoot", {662, 18, 64, 23}, 0, SpeedTuning::MaxOvershootPercent,
                               int(defaults.target.overshootPercent));
    addCaption(this, context, QT_TR_NOOP("最多运行次数"), {8, 48, 80, 19});
    TuneRuns = addSpinBox(this, "TuneRuns", {90, 46, 70, 23}, SpeedTuning::MinRuns, SpeedTuning::MaxRuns,
                          defaults.maxRuns);
    TuneStart = addButton(this, "TuneStart", context, QT_TR_NOOP("开始自动整定"), {170, 46, 140, 23});
    TuneAbort = addButton(this, "TuneAbort", context, QT_TR_NOOP("停止"), {318, 46, 80, 23});
    TuneStatus = text("TuneStatus", {406, 48, 320, 19});
    TuneIdentified = text("TuneIdentified", {8, 74, 560, 19});
    TuneApply = addButton(this, "TuneApply", context, QT_TR_NOOP("应用整定结果"), {576, 72, 150, 23});
    TuneResult = text("TuneResult", {8, 95, 718, 19});

    connect(TuneStart, &QPushButton::clicked, this, &TuneGroup::TuneStartClick);
    // Wrapped so that TuneAbortClick runs with its default reason; clicked carries a bool, which
    // cannot serve as the QString.
    connect(TuneAbort, &QPushButton::clicked, this, [this] { TuneAbortClick(); });
    connect(TuneApply, &QPushButton::clicked, this, &TuneGroup::TuneApplyClick);
    // The question comes once the drive's values are read, as the step test's does.
    tuning_.setConfirmation([this](const QString &question) {
        // True, meaning the run may go on, only for button 0.
        return prompts_.question(question, {tr("开始"), tr("取消")}) == 0;
    });
    connect(&tuning_, &SpeedTuning::stateChanged, this, &TuneGroup::paintState);
    // The step test is watched too, because Start and Apply are blocked while it runs, even when
    // this group did not start it.
    connect(&test_, &StepTest::phaseChanged, this, &TuneGroup::paintState);
    paintState();
}

TuningPlan TuneGroup::plan() const
{
    // Starts from the defaults, so whatever has no field on the page keeps its default value.
    TuningPlan p;
    p.speedRpm = TuneSpeed->value();
    p.stepRpm = TuneStep->value();
    p.target.riseMs = TuneRise->value();
    p.target.overshootPercent = TuneOvershoot->value();
    p.maxRuns = TuneRuns->value();
    return p;
}

// Allows both directions: a limit of 3000 gives -3000 to 3000, and a field holding 4000 is pulled
// to 3000 by the spin box. The limit must not be negative, or the range would be reversed.
void TuneGroup::limitSpeeds(int limit)
{
    TuneSpeed->setRange(-limit, limit);
    TuneStep->setRange(-limit, limit);
}

void TuneGroup::TuneStartClick()
{
    // Checked here as well as through the disabled button, since the method can also be called
    // directly and the step test serves only one run at a time.
    if (tuning_.isRunning() || test_.isRunning())
        return;
    const TuningPlan p = plan();
    // A plan that is refused has its reason shown and never reaches start.
    if (showRefusal(prompts_, tuning_.refusal(p)))
        return;
    // The drive is read first; the question follows with what it held.
    tuning_.start(p);
}

void TuneGroup::TuneAbortClick(const QString &why) { tuning_.abort(why); }

void TuneGroup::TuneApplyClick()
{
    // Both gains taken and read back: the window's fields show the drive's values.
    tuning_.apply([this](bool ok) {
        // Read again only on success; after a failure the window's fields are left as they were.
        if (ok)
            session_.readAll();
    });
}

void TuneGroup::paintState()
{
    // Applying is named separately so that the fields, Start and Apply stay locked while the gains
    // are written, even if isRunning covers only the run itself.
    const bool busy = tuning_.isRunning() || tuning_.state() == SpeedTuning::State::Applying;
    TuneStart->setEnabled(!busy && !test_.isRunning());
    TuneAbort->setEnabled(tuning_.isRunning());
    // Needs a result as well as an idle drive, so it stays off until a tuning has produced one.
    TuneApply->setEnabled(!busy && !test_.isRunning() && tuning_.result());
    // The fields are locked only by the tuning itself; during a plain step test the next plan can
    // still be prepared.
    for (QSpinBox *field : {TuneSpeed, TuneStep, TuneRise, TuneOvershoot, TuneRuns})
        field->setEnabled(!busy);
    TuneStatus->setText(tuning_.status());
    TuneIdentified->setText(tuning_.identifiedText());
    TuneResult->setText(tuning_.resultText());
}

void TuneGroup::changeEvent(QEvent *event)
{
    // TuneStatus is null until the constructor makes it, and paintState would use it.
    if (event->type() == QEvent::LanguageChange && TuneStatus) {
        setTitle(tr("自动整定"));
        // The three text lines are fetched from tuning_ again, so they can follow the new
        // language.
        paintState();
    }
    QGroupBox::changeEvent(event);
}
