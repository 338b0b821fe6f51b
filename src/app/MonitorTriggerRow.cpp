/*
 * Lets the user compose a trigger and shows how far it has got. The combos carry enum values,
 * channels or bit numbers as item data, which settings() casts back into a TriggerSettings. The
 * chosen source drives the rest: fillChannels() rebuilds the channel list and hides what does not
 * apply, then passes on to the handler that gives the level its unit. paint() takes the monitor's
 * state and locks the controls while the trigger is armed.
 */
#include "app/MonitorTriggerRow.h"

#include "monitor/LiveMonitor.h"
#include "params/SignalNames.h"
#include "params/WindowFields.h"
#include "params/view/TranslatedTextView.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

// The context must equal the one in the QT_TRANSLATE_NOOP tables below, or tr() would not find
// their texts.
struct PageText {
    Q_DECLARE_TR_FUNCTIONS(MonitorPage)
};

// The combos' items, in the order of their enums.
const char *const Sources[] = {QT_TRANSLATE_NOOP("MonitorPage", "任一报警"), QT_TRANSLATE_NOOP("MonitorPage", "报警位…"),
                               QT_TRANSLATE_NOOP("MonitorPage", "输入变化…"), QT_TRANSLATE_NOOP("MonitorPage", "通道越限…")};
const char *const Edges[] = {QT_TRANSLATE_NOOP("MonitorPage", "上升"), QT_TRANSLATE_NOOP("MonitorPage", "下降"),
                             QT_TRANSLATE_NOOP("MonitorPage", "任一")};
const char *const Modes[] = {QT_TRANSLATE_NOOP("MonitorPage", "单次"), QT_TRANSLATE_NOOP("MonitorPage", "连续")};

} // namespace

MonitorTriggerRow::MonitorTriggerRow(QWidget &page, int top)
    : QObject(&page)
{
    auto combo = [&page](const char *name, QRect place, const auto &items) {
        auto *c = new QComboBox(&page);
        c->setObjectName(QString::fromLatin1(name));
        c->setGeometry(place);
        int value = 0;
        // Each item's data is its place in the table, and settings() casts that number to the
        // enum, so a table and its enum must be reordered together.
        for (const char *item : items)
            c->addItem(PageText::tr(item), value++);
        return c;
    };
    auto spin = [&page](const char *name, QRect place, double low, double high, double value) {
        auto *s = new QDoubleSpinBox(&page);
        s->setObjectName(QString::fromLatin1(name));
        s->setGeometry(place);
        // The range comes before the value because a spin box clamps a value to the range it has
        // at that moment.
        s->setRange(low, high);
        s->setDecimals(1);
        s->setSingleStep(0.5);
        s->setSuffix(QStringLiteral(" s"));
        s->setValue(value);
        return s;
    };
    auto label = [&page](const char *source, QRect place) {
        auto *l = new QLabel(&page);
        setTranslatedText(l, "MonitorPage", source);
        l->setGeometry(place);
    };
    source_ = combo("TriggerSource", {8, top, 96, 21}, Sources);
    // Starts empty, with fillChannels() supplying the items; the list's type is spelled out
    // because a bare {} cannot be deduced for an auto parameter.
    channel_ = combo("TriggerChannel", {108, top, 150, 21}, std::initializer_list<const char *>{});
    edge_ = combo("TriggerEdge", {262, top, 64, 21}, Edges);
    level_ = new QDoubleSpinBox(&page);
    level_->setObjectName(QStringLiteral("TriggerLevel"));
    level_->setGeometry(330, top, 66, 21);
    level_->setRange(-100000, 100000);
    label(QT_TRANSLATE_NOOP("MonitorPage", "触发前"), {400, top + 3, 34, 15});
    pre_ = spin("TriggerPre", {436, top, 50, 21}, 0, TriggerSettings::MaxPreSeconds, 2);
    label(QT_TRANSLATE_NOOP("MonitorPage", "触发后"), {490, top + 3, 34, 15});
    post_ = spin("TriggerPost", {526, top, 50, 21}, TriggerSettings::MinPostSeconds, TriggerSettings::MaxPostSeconds, 3);
    mode_ = combo("TriggerMode", {580, top, 88, 21}, Modes);
    arm_ = new QPushButton(&page);
    arm_->setObjectName(QStringLiteral("TriggerArm"));
    arm_->setGeometry(672, top - 1, 88, 23);
    status_ = new QLabel(&page);
    status_->setObjectName(QStringLiteral("TriggerStatus"));
    status_->setGeometry(8, top + 29, 330, 15);

    // Brings the row into the state of the source combo's first item before the user has touched
    // anything.
    fillChannels();
    // activated comes from the user's choice and not from setCurrentIndex() or clear(), so
    // refilling the channel combo does not set off its own handler.
    connect(source_, &QComboBox::activated, this, &MonitorTriggerRow::fillChannels);
    connect(channel_, &QComboBox::activated, this, [this] {
        // A level in the channel's own unit and resolution.
        const int c = channel_->currentData().toInt();
        if (source_->currentData().toInt() == int(TriggerSource::ChannelLevel)) {
            level_->setDecimals(channelDecimals(c));
            level_->setSuffix(QLatin1Char(' ') + channelUnit(c));
        }
    });
    connect(arm_, &QPushButton::clicked, this, &MonitorTriggerRow::armClicked);
}

// Rebuilds the channel list for the current source and keeps the selection if the list is of the
// same kind as before. A row from another list means nothing here: going from alarm bit 5 to a
// channel level selects the feedback current, not channel 5. An input list newly shown stays on
// its first entry, which a combo selects by itself when filled from empty.
void MonitorTriggerRow::fillChannels()
{
    const auto source = TriggerSource(source_->currentData().toInt());
    // Read before clear(), which resets the current index to -1.
    const int kept = channel_->currentIndex();
    // The combo remembers in a property which source filled it. The count is checked too, since a
    // property not yet set reads as 0 and could pass for a source.
    const bool sameList = channel_->property("source").toInt() == int(source) && channel_->count() > 0;
    channel_->clear();
    switch (source) {
    case TriggerSource::AlarmBit:
        for (int bit = 0; bit < AlarmBits; ++bit)
            channel_->addItem(alarmName(bit), bit);
        break;
    case TriggerSource::InputBit:
        for (std::size_t i = 0; i < LevelBits.size(); ++i)
            channel_->addItem(inputName(LevelBits[i]), LevelBits[i]);
        break;
    case TriggerSource::ChannelLevel:
        for (int c = 0; c < ChannelCount; ++c)
            channel_->addItem(channelName(c), c);
        break;
    case TriggerSource::AnyAlarm:
        break;
    }
    channel_->setProperty("source", int(source));
    // The over-current bit and the feedback current are what a trip is looked for in.
    if (sameList && kept >= 0 && kept < channel_->count())
        channel_->setCurrentIndex(kept);
    else if (source == TriggerSource::AlarmBit)
        channel_->setCurrentIndex(3);
    else if (source == TriggerSource::ChannelLevel)
        channel_->setCurrentIndex(int(Channel::FeedbackCurrent));
    const bool channel = source != TriggerSource::AnyAlarm;
    const bool edge = source == TriggerSource::InputBit || source == TriggerSource::ChannelLevel;
    const bool level = source == TriggerSource::ChannelLevel;
    channel_->setVisible(channel);
    edge_->setVisible(edge);
    level_->setVisible(level);
    // Selecting by code does not emit activated, so it is sent by hand to give the level the
    // decimals and suffix of the channel now selected.
    if (level)
        emit channel_->activated(channel_->currentIndex()); // the level's unit
}

// setItemText() leaves the item data and the selection as they are. The channel list is refilled
// instead, and since its source is unchanged the selected row survives; the arm button and the
// status follow at the next paint().
void MonitorTriggerRow::retranslate()
{
    for (int i = 0; i < source_->count(); ++i)
        source_->setItemText(i, PageText::tr(Sources[i]));
    for (int i = 0; i < edge_->count(); ++i)
        edge_->setItemText(i, PageText::tr(Edges[i]));
    for (int i = 0; i < mode_->count(); ++i)
        mode_->setItemText(i, PageText::tr(Modes[i]));
    fillChannels();
}

// Only one of channel and bit is filled in, by source, and the other keeps its default. Edge and
// level are read even while hidden, so they count only for the sources that use them. For an input
// the bit is the LevelBits entry, not the row in the combo.
TriggerSettings MonitorTriggerRow::settings() const
{
    TriggerSettings s;
    s.source = TriggerSource(source_->currentData().toInt());
    if (s.source == TriggerSource::ChannelLevel)
        s.channel = channel_->currentData().toInt();
    else if (s.source != TriggerSource::AnyAlarm)
        s.bit = channel_->currentData().toInt();
    s.edge = TriggerEdge(edge_->currentData().toInt());
    s.level = level_->value();
    s.preSeconds = pre_->value();
    s.postSeconds = post_->value();
    s.mode = TriggerMode(mode_->currentData().toInt());
    return s;
}

void MonitorTriggerRow::paint(const LiveMonitor &monitor, const QString &note)
{
    const MonitorTrigger &trigger = monitor.trigger();
    const bool armed = trigger.armed();
    arm_->setText(armed ? PageText::tr("取消触发") : PageText::tr("准备触发"));
    // Only enabled or disabled here; which of them are visible remains fillChannels()'s decision.
    for (QWidget *setting : std::initializer_list<QWidget *>{source_, channel_, edge_, level_, pre_, post_, mode_})
        setting->setEnabled(!armed);
    QString text;
    // A capture under way is asked for first, so its countdown takes precedence over both the
    // waiting text and the note.
    if (const Capture *c = trigger.pending()) {
        // Seconds until the window after the trigger is full, on the run's clock: triggered at
        // 12.0 with 3.0 s after it, at 13.4 there are 1.6 left. Below zero it is shown as 0.0.
        const double left = c->zeroSeconds + c->trigger.postSeconds - monitor.runSeconds();
        // One arg() call with three strings replaces all places in a single pass, so a percent
        // sign inside the cause is not taken for a placeholder.
        text = PageText::tr("触发于 %1（%2），%3 s 后完成")
                   .arg(QDateTime::fromMSecsSinceEpoch(c->zeroWallMs).toString(QStringLiteral("hh:mm:ss.zzz")), c->cause,
                        QString::number(std::max(0.0, left), 'f', 1));
    } else if (armed) {
        text = PageText::tr("等待触发…");
        if (!note.isEmpty())
            text += QStringLiteral("  ") + note;
    } else {
        text = note;
    }
    if (status_->text() != text)
        status_->setText(text);
    // The label is 330 pixels wide, so a longer status can be read in full here.
    status_->setToolTip(text);
}
