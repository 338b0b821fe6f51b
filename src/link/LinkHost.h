#pragma once
// What the link needs from whoever owns it (the drive session; in tests a recorder):
// where messages, the gauge and the frame log go, and where the values the drive
// reports are kept. What an acknowledgement commits is its requester's.
#include "link/Request.h"
#include "params/Notice.h"

#include <QString>
#include <vector>

class LinkHost {
public:
    virtual ~LinkHost() = default;

    // A modal message; returns when the user has closed it. The event loop keeps
    // running meanwhile, so received bytes and watchdog ticks may be handled inside.
    virtual void showMessage(const Notice &notice) = 0;

    // Progress gauge, 0..100.
    virtual void setGauge(int value) = 0;
    virtual int gauge() const = 0;

    // Frame log: add a new line, or continue the last line.
    virtual void logLine(const QString &line) = 0;
    virtual void logAppend(const QString &text) = 0;

    // A full read of registers 0x8000..0x8036 has arrived, whichever request it
    // answers; the acknowledgement runs after this returns.
    virtual void fullReadArrived(const Reply &reply) = 0;

    // The drive echoed a write to registers from address on: it has applied it. Runs
    // before the acknowledgement. values are what was written, or zeros with known
    // false when the echo matched no request this link remembers.
    virtual void writeEchoed(quint16 address, const std::vector<quint16> &values, bool known)
    {
        (void)address;
        (void)values;
        (void)known;
    }
};
