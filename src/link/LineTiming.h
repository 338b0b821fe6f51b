#pragma once
// How long an exchange takes on a real serial line: 8N1, ten bits a byte, and 3.5
// character times of silence before each frame (a fixed 1.75 ms above 19200 baud, as
// the Modbus serial-line guide has it). Used for the reply watchdog's periods, for the
// live monitor's plan and limit, and by the simulated drive to answer at a line's pace.
#include <QtGlobal>

double byteTimeMs(quint32 baud);
double frameGapMs(quint32 baud);

// Request and reply lengths in bytes of the requests this master sends.
struct FrameLengths {
    int request;
    int reply;
};
// A read of count registers, a single write, a write of count registers.
FrameLengths readLengths(int count);
FrameLengths writeSingleLengths();
FrameLengths writeMultipleLengths(int count);

// Both frames with the silence before each, in milliseconds.
double exchangeMs(quint32 baud, FrameLengths lengths);

// The drive's turnaround between request and reply is not on the wire; this much is
// allowed for it on top of the wire time.
constexpr int TurnaroundMarginMs = 100;

// The watchdog period for an exchange: at least `floorMs`, and at least the wire time
// plus the margin, so a slow line is never taken for a silent drive.
int watchdogPeriodMs(quint32 baud, FrameLengths lengths, int floorMs);
