#pragma once
// What the live monitor reads and how: the live registers merged into as few block
// reads as give the highest rate on the line, and the channels it shows.
#include "params/ParameterImage.h"

#include <QString>
#include <QtGlobal>
#include <array>
#include <vector>

struct LiveBlock {
    quint16 address;
    quint16 count;
};

// The requests of one sample and what they take on the wire.
struct MonitorPlan {
    std::vector<LiveBlock> blocks;
    double sampleMs = 0; // all its exchanges on the wire, silences included

    // Samples per second the line can carry with this plan.
    double lineLimit() const { return sampleMs > 0 ? 1000.0 / sampleMs : 0; }
};

// The candidate plans, in one table: the live registers as two blocks (0x8006..0x8010
// and 0x8027..0x802E) or as one (0x8006..0x802E).
const std::vector<MonitorPlan> &candidatePlans();
// The faster candidate at this baud rate, its sampleMs computed for it.
MonitorPlan monitorPlan(quint32 baud);

// The plotted channels, in the order of their columns.
enum class Channel { SpeedCommand, SpeedActual, FeedbackCurrent, BusVoltage, AnalogInput, PwmDuty };
constexpr int ChannelCount = 6;

struct ChannelInfo {
    Channel channel;
    const char *name; // "给定速度"
    const char *unit; // "rpm"
};
extern const std::array<ChannelInfo, ChannelCount> Channels;
// A channel's name in the program's language, and its unit.
QString channelName(int channel);
QString channelUnit(int channel);
// Decimals a channel's value is shown with: speeds are whole rpm, the rest have two.
int channelDecimals(int channel);

// One sample: the channels' values in their units, and the state words.
struct Sample {
    qint64 wallMs = 0;   // milliseconds since the epoch, for the record
    double seconds = 0;  // since the monitor started
    std::array<float, ChannelCount> values{};
    quint16 alarms = 0;  // RegAlarm
    quint16 inputs = 0;  // RegInputState
    quint16 hall = 0;    // RegHallState
};

// The channels' values from the live registers (speeds at the image's K).
Sample sampleOf(const ParameterImage &live);
