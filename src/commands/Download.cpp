/*
 * Writes the parameter image into the drive as a chain of acknowledged steps. start() submits the
 * seed read; its reply stores the unlock answer and sends row 0, and each later acknowledgement
 * runs DownloadStep through nextStep_ until position_ reaches DownloadRows and the full read is
 * requested. Between steps only position_ and answer_ change.
 */
#include "commands/Download.h"

#include "commands/Unlock.h"

#include <QCoreApplication>

namespace {
constexpr auto Answer = DownloadRow::Source::Answer;
constexpr auto Word = DownloadRow::Source::ImageWord;
} // namespace

// Registers the drive only reports, the seed, 0x8023, the torque setpoints and
// everything from 0x8031 up are left out although the file holds them.
const std::array<DownloadRow, DownloadRows> DownloadTable = {{
    {RegCommand, Answer},
    {RegCurrentGain, Word},
    {RegCurrentIntegral, Word},
    {RegPeakCurrent, Word},
    {RegContinuousCurrent, Word},
    {RegI2tTime, Word},
    {RegSpeedGain, Word},
    {RegSpeedIntegral, Word},
    {RegAlarm, Word},
    {RegAnalogFullSpeed, Word},
    {RegAnalogFullSpeed + 1, Word},
    {RegInternalSpeed, Word},
    {RegInternalSpeed + 1, Word},
    {RegMotorConfig, Word},
    {RegInputMode, Word},
    {RegSpeedLimit, Word},
    {RegSpeedLimit + 1, Word},
    {RegAccelTime, Word},
    {RegDecelTime, Word},
    {0x801B, Word},
    {0x801C, Word},
    {0x801D, Word},
    {0x801E, Word},
    {0x801F, Word},
    {0x8020, Word},
    {0x8021, Word},
    {0x8022, Word},
    {RegHeartbeat, Word},
    {RegSignalPolarity, Word},
    {RegSignalPolarity, Word},
    {RegThresholdSpeed, Word},
    {RegThresholdSpeed + 1, Word},
    {RegPwmFullTorque, Word},
    {RegPwmFullSpeed, Word},
    {RegPwmFullSpeed + 1, Word},
}};

// Both continuations capture this, so the object must outlive any request that still holds them.
// The note is built when its lambda is called, not here, so it counts the rows of that moment.
Download::Download(ModbusLink &link, const ParameterImage &image)
    : link_(link)
    , image_(image)
    , stepTimeout_(link.chainTimeout([this] { return interruptionNote(); }))
    , nextStep_{"DownloadStep", [this] { DownloadStep(); }}
{
}

void Download::start()
{
    link_.host().setGauge(0);
    position_ = 0;
    Request seed;
    seed.function = FnReadHolding;
    seed.address = RegUnlockSeed;
    seed.count = 1;
    seed.onReply = [this](const Reply &reply) { UnlockThenDownload(reply); };
    seed.ackName = "UnlockThenDownload";
    seed.onTimeout = stepTimeout_;
    link_.submit(std::move(seed));
}

// At position 12, row 11 still waits, so 11 rows (0 to 10) count. The wait for the seed, at
// position 0, gives 0 as well.
int Download::rowsAcknowledged() const
{
    // While row k - 1 waits for its echo, the position is k.
    return position_ > 0 ? position_ - 1 : 0;
}

QString Download::interruptionNote() const
{
    return QCoreApplication::translate("Download", "下载中断：已写入 %1/%2 项，驱动器参数不完整，请重新下载")
        .arg(rowsAcknowledged())
        .arg(DownloadRows);
}

void Download::UnlockThenDownload(const Reply &seed)
{
    // Must be stored before the step runs: row 0 of the table sends it.
    answer_ = unlockAnswer(seed.registerAt(0));
    DownloadStep();
}

void Download::DownloadStep()
{
    if (position_ >= DownloadRows) {
        link_.watchedFullRead(GaugeMaximum, link_.DoNothing);
        return;
    }
    // The value is taken now, not when the file was loaded.
    const DownloadRow &row = DownloadTable[static_cast<std::size_t>(position_)];
    const quint16 value = row.source == DownloadRow::Source::Answer ? answer_ : image_.word(row.reg);
    link_.ModbusSetSigReg(row.reg, static_cast<qint16>(value), nextStep_, stepTimeout_);
    // Advanced only after the write call returns, so a call that throws leaves the position on the
    // same row.
    const int k = ++position_;
    link_.host().logLine(QString::number(k) + QStringLiteral("  "));
    // The rows fill the gauge to 80: k = 1 gives 80 * 1 / 35 = 2, k = 35 gives 80, and the rest is
    // left to the full read. Multiplying first matters, as k / DownloadRows alone is 0 until the
    // last row.
    link_.host().setGauge((GaugeMaximum - 20) * k / DownloadRows);
}
