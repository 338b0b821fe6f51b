/*
 * Turns the newest monitor sample into checkbox rows, value labels and lamps placed at fixed spots
 * on the page. The constructors build the widgets once, indexed by channel or bit, and each
 * paint() then changes only texts and fill colours. Ticks travel the other way, from a checkbox
 * straight to the tool, whose shown state is read only while the column is built.
 */
#include "app/MonitorReadouts.h"

#include "app/CapturePicture.h"
#include "app/Shape.h"
#include "monitor/MonitorTool.h"
#include "params/Conversions.h"
#include "params/SignalNames.h"
#include "params/view/TranslatedTextView.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>

namespace {

struct PageText {
    Q_DECLARE_TR_FUNCTIONS(MonitorPage)
};

// An input lamp: lit while the input is high.
const QColor LevelHigh(255, 200, 0);
const QColor LevelLow(Qt::white);

QString channelCaption(int channel) { return QStringLiteral("%1 (%2)").arg(channelName(channel), channelUnit(channel)); }

} // namespace

MonitorChannelColumn::MonitorChannelColumn(MonitorTool &tool, QWidget &page, int top)
    : QObject(&page)
{
    for (int c = 0; c < ChannelCount; ++c) {
        auto *box = new QCheckBox(channelCaption(c), &page);
        box->setObjectName(QStringLiteral("MonitorChannel%1").arg(c));
        box->setGeometry(8, top + 36 * c, 148, 18);
        // Set before the connect below, so that taking over the tool's state does not call back
        // into the tool.
        box->setChecked(tool.channelShown(c));
        QPalette colored = box->palette();
        colored.setColor(QPalette::WindowText, CapturePicture::channelColor(c));
        box->setPalette(colored);
        // The tool is the connection's context object, so the captured reference is not used once
        // the tool is gone.
        connect(box, &QCheckBox::toggled, &tool, [&tool, c](bool on) { tool.setChannelShown(c, on); });
        boxes_[std::size_t(c)] = box;
        // The value under the checkbox's text, in the channel's colour.
        auto *value = new QLabel(&page);
        value->setObjectName(QStringLiteral("MonitorValue%1").arg(c));
        value->setGeometry(28, top + 36 * c + 18, 128, 15);
        value->setPalette(colored);
        values_[std::size_t(c)] = value;
    }
}

void MonitorChannelColumn::paint(const Sample &sample)
{
    for (int c = 0; c < ChannelCount; ++c) {
        const QString text = QStringLiteral("%1 %2").arg(
            QString::number(double(sample.values[std::size_t(c)]), 'f', channelDecimals(c)), channelUnit(c));
        QLabel *label = values_[std::size_t(c)];
        // Compared after rounding to the channel's decimals, so a change too small to show leaves
        // the label alone.
        if (label->text() != text)
            label->setText(text);
    }
}

// The value labels are left out because paint() composes their unit anew with each sample.
void MonitorChannelColumn::retranslate()
{
    for (int c = 0; c < ChannelCount; ++c)
        boxes_[std::size_t(c)]->setText(channelCaption(c));
}

MonitorLampStrip::MonitorLampStrip(QWidget &page, int top)
    : QObject(&page)
{
    auto lamp = [&page](const QString &name, const char *caption, int x, int y) {
        auto *shape = new Shape(&page);
        shape->setObjectName(name);
        shape->setGeometry(x, y + 1, 13, 13);
        auto *label = new QLabel(&page);
        label->setGeometry(x + 16, y, 70, 15);
        setTranslatedText(label, SignalNamesContext, caption);
        return shape;
    };
    for (int bit = 0; bit < AlarmBits; ++bit)
        alarms_[std::size_t(bit)] = lamp(QStringLiteral("MonitorAlarm%1").arg(bit), alarmSource(bit), 164 + 85 * bit, top);
    for (std::size_t i = 0; i < LevelBits.size(); ++i)
        levels_[i] = lamp(QStringLiteral("MonitorLevel%1").arg(i), inputSource(LevelBits[i]), 164 + 85 * int(i), top + 22);
    hall_ = new QLabel(&page);
    hall_->setObjectName(QStringLiteral("MonitorHall"));
    // This is the fourth 85-pixel column, x = 419, so a level lamp at i = 3 would land on it.
    hall_->setGeometry(164 + 85 * 3, top + 22, 120, 15);
}

void MonitorLampStrip::paint(const Sample &sample)
{
    for (int bit = 0; bit < AlarmBits; ++bit)
        alarms_[std::size_t(bit)]->setFillColor((sample.alarms >> bit) & 1 ? AlarmLampOn : AlarmLampOff);
    // i is the lamp's place in the row, LevelBits[i] the bit it reads from the input word; the two
    // need not be equal.
    for (std::size_t i = 0; i < LevelBits.size(); ++i)
        levels_[i]->setFillColor((sample.inputs >> LevelBits[i]) & 1 ? LevelHigh : LevelLow);
    // Translated on each paint, so a new language shows with the next sample and the strip needs
    // no retranslate().
    const QString hall = PageText::tr("霍尔信号 %1").arg(BitDigits(sample.hall, 2, 0));
    if (hall_->text() != hall)
        hall_->setText(hall);
}
