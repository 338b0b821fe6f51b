/*
 * Converts a baud rate and frame lengths to milliseconds: byte time feeds the gap, both feed the
 * exchange, and that sets the watchdog period.
 */
#include "link/LineTiming.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double BitsPerByte = 10.0; // start, 8 data, stop
constexpr quint32 FixedGapAbove = 19200;
constexpr double FixedGapMs = 1.75;
} // namespace

double byteTimeMs(quint32 baud)
{
    // Baud 0 gives 0 instead of a division by zero.
    return baud == 0 ? 0.0 : BitsPerByte * 1000.0 / double(baud);
}

double frameGapMs(quint32 baud)
{
    return baud > FixedGapAbove ? FixedGapMs : 3.5 * byteTimeMs(baud);
}

FrameLengths readLengths(int count) { return {8, 5 + 2 * count}; }
FrameLengths writeSingleLengths() { return {8, 8}; }
FrameLengths writeMultipleLengths(int count) { return {9 + 2 * count, 8}; }

double exchangeMs(quint32 baud, FrameLengths lengths)
{
    return 2 * frameGapMs(baud) + (lengths.request + lengths.reply) * byteTimeMs(baud);
}

int watchdogPeriodMs(quint32 baud, FrameLengths lengths, int floorMs)
{
    // Rounded up: reading 55 registers at 9600 baud takes 135.4 ms, so 136, and the margin makes
    // 236 unless the floor is higher.
    const int wire = int(std::ceil(exchangeMs(baud, lengths)));
    return std::max(floorMs, wire + TurnaroundMarginMs);
}
