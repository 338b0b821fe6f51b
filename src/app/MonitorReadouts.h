#pragma once
// What the monitor page reads out beside and under its plot: the channels' column (a
// checkbox per channel, in its colour, that shows or hides it, and its latest value
// under it) and the strip of lamps (a lamp per alarm bit, the input levels, the hall
// state). Both follow the samples at the pace of the main page's live values.
#include "monitor/MonitorPlan.h"
#include "params/WindowFields.h"

#include <QObject>
#include <array>

class MonitorTool;
class QCheckBox;
class QLabel;
class QWidget;
class Shape;

class MonitorChannelColumn : public QObject {
    Q_OBJECT
public:
    // Its controls on the page, from the top y down; a box ticked or not tells the tool.
    MonitorChannelColumn(MonitorTool &tool, QWidget &page, int top);
    void paint(const Sample &sample);
    void retranslate();

private:
    std::array<QCheckBox *, ChannelCount> boxes_{};
    std::array<QLabel *, ChannelCount> values_{};
};

class MonitorLampStrip : public QObject {
    Q_OBJECT
public:
    // Its lamps on the page, their row at the top y.
    MonitorLampStrip(QWidget &page, int top);
    void paint(const Sample &sample);

private:
    std::array<Shape *, AlarmBits> alarms_{};           // by RegAlarm bit
    std::array<Shape *, LevelBits.size()> levels_{};    // by LevelBits row
    QLabel *hall_ = nullptr;
};
