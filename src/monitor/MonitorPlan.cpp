#include "monitor/MonitorPlan.h"

#include "link/LineTiming.h"
#include "params/Conversions.h"

#include <QCoreApplication>

// The live registers lie in two runs: 0x8006..0x8010 (current, bus voltage, the two
// speeds, hall state, alarms) and 0x8027..0x802E (analog input, input states, PWM
// duty). Reading the gap between them costs bytes; a second request costs its own
// frames and silences. Which is faster depends on the rate.
const std::vector<MonitorPlan> &candidatePlans()
{
    static const std::vector<MonitorPlan> plans = {
        {{{RegFeedbackCurrent, RegAlarm - RegFeedbackCurrent + 1},
          {RegAnalogInputVoltage, RegPwmDuty - RegAnalogInputVoltage + 1}},
         0},
        {{{RegFeedbackCurrent, RegPwmDuty - RegFeedbackCurrent + 1}}, 0},
    };
    return plans;
}

MonitorPlan monitorPlan(quint32 baud)
{
    MonitorPlan best;
    for (MonitorPlan plan : candidatePlans()) {
        plan.sampleMs = 0;
        for (const LiveBlock &block : plan.blocks)
            plan.sampleMs += exchangeMs(baud, readLengths(block.count));
        if (best.blocks.empty() || plan.sampleMs < best.sampleMs)
            best = plan;
    }
    return best;
}

// clang-format off
const std::array<ChannelInfo, ChannelCount> Channels = {{
    {Channel::SpeedCommand,    QT_TRANSLATE_NOOP("Monitor", "给定速度"),      "rpm"},
    {Channel::SpeedActual,     QT_TRANSLATE_NOOP("Monitor", "反馈速度"),      "rpm"},
    {Channel::FeedbackCurrent, QT_TRANSLATE_NOOP("Monitor", "反馈电流"),      "A"},
    {Channel::BusVoltage,      QT_TRANSLATE_NOOP("Monitor", "母线电压"),      "V"},
    {Channel::AnalogInput,     QT_TRANSLATE_NOOP("Monitor", "模拟输入电压"),  "V"},
    {Channel::PwmDuty,         QT_TRANSLATE_NOOP("Monitor", "PWM输入占空比"), "%"},
}};
// clang-format on

QString channelName(int channel)
{
    return QCoreApplication::translate("Monitor", Channels[std::size_t(channel)].name);
}

QString channelUnit(int channel) { return QString::fromLatin1(Channels[std::size_t(channel)].unit); }

int channelDecimals(int channel) { return channel <= int(Channel::SpeedActual) ? 0 : 2; }

Sample sampleOf(const ParameterImage &live)
{
    Sample sample;
    const quint16 k = live.speedScale();
    const auto at = [&](Channel c) -> float & { return sample.values[std::size_t(c)]; };
    at(Channel::SpeedCommand) = float(CountToRpm(live.count(RegSpeedCommand), k));
    at(Channel::SpeedActual) = float(CountToRpm(live.count(RegSpeedActual), k));
    at(Channel::FeedbackCurrent) = float(live.signedWord(RegFeedbackCurrent) / 100.0);
    at(Channel::BusVoltage) = float(live.word(RegBusVoltage) / 100.0);
    at(Channel::AnalogInput) = float(live.word(RegAnalogInputVoltage) / 100.0);
    at(Channel::PwmDuty) = float(live.word(RegPwmDuty) / 327.68);
    sample.alarms = live.word(RegAlarm);
    sample.inputs = live.word(RegInputState);
    sample.hall = live.word(RegHallState);
    return sample;
}
