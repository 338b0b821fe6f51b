#include "commands/BusScan.h"

#include "link/LineTiming.h"

#include <cmath>

namespace {
// The type and revision with everything between them: one read, 39 registers.
constexpr quint16 DetailCount = RegRevision - RegDriveType + 1;

// From the request's first byte on the wire to the reply's last: the request, the
// silence the drive keeps before it answers, and the reply. The silence before the
// request is over by the time it is sent.
int replyDueMs(quint32 baud, FrameLengths lengths)
{
    return int(std::ceil(exchangeMs(baud, lengths) - frameGapMs(baud)));
}
} // namespace

BusScan::~BusScan()
{
    if (running_)
        link_.cancel(ticket_);
}

int BusScan::probePeriodMs(quint32 baud, int marginMs)
{
    return replyDueMs(baud, readLengths(1)) + marginMs;
}

int BusScan::detailPeriodMs(quint32 baud, int marginMs)
{
    return replyDueMs(baud, readLengths(DetailCount)) + marginMs;
}

void BusScan::start(int from, int to, std::function<void(int)> progress, std::function<void(const ScanResult &)> done)
{
    result_ = {};
    from_ = from;
    address_ = from;
    to_ = to;
    progress_ = std::move(progress);
    done_ = std::move(done);
    running_ = true;
    stopping_ = false;
    marginMs_ = MarginMs;
    probe();
}

Request BusScan::read(quint16 reg, quint16 count, int periodMs)
{
    Request request;
    request.function = FnReadHolding;
    request.address = reg;
    request.count = count;
    request.lane = Lane::Background;
    request.slave = quint8(address_);
    request.periodMs = periodMs;
    request.onDropped = [this] { finish(false); };
    return request;
}

void BusScan::probe()
{
    if (address_ > to_ || stopping_) {
        result_.stopped = stopping_;
        finish(!stopping_);
        return;
    }
    if (progress_)
        progress_(address_);
    result_.lastAddress = address_;
    // The first exchange after the port opens is the slowest (the adapter, the program
    // warming up): the first address gets the link's usual wait, so that a drive there
    // is not missed and its late reply not taken for the next address's.
    Request request = read(RegCommand, 1, address_ == from_ ? 0 : probePeriodMs(link_.port().baudRate(), marginMs_));
    request.onReply = [this](const Reply &reply) {
        ScanHit hit;
        hit.address = address_;
        hit.identity = reply.registerAt(0);
        result_.drives << hit;
        detail();
    };
    request.onFailure = [this](const LinkFailure &failure) {
        switch (failure.kind) {
        case LinkFailure::Kind::NoReply:
            break;
        case LinkFailure::Kind::BadCrc:
            // Part of a late reply of the address before, cut by this read's start,
            // looks the same as a garbled one: that address is read again first.
            if (answeredLate(address_ - 1))
                return;
            result_.badCrc << address_;
            break;
        case LinkFailure::Kind::Refused:
            result_.refused << address_;
            break;
        case LinkFailure::Kind::OtherSlave:
            if (answeredLate(failure.otherAddress))
                return;
            result_.otherAddress << address_;
            break;
        }
        next();
    };
    ticket_ = link_.submit(std::move(request));
}

void BusScan::detail()
{
    Request request = read(RegDriveType, DetailCount, detailPeriodMs(link_.port().baudRate(), marginMs_));
    request.onReply = [this](const Reply &reply) {
        ScanHit &hit = result_.drives.last();
        hit.detailRead = true;
        hit.driveType = reply.registerAt(0);
        hit.revision = reply.registerAt(DetailCount - 1);
        next();
    };
    request.onFailure = [this](const LinkFailure &) { next(); };
    ticket_ = link_.submit(std::move(request));
}

bool BusScan::answeredLate(int address)
{
    const bool passed = address >= from_ && address < address_;
    if (!passed || marginMs_ >= MaxMarginMs)
        return false;
    for (const ScanHit &hit : result_.drives)
        if (hit.address == address)
            return false; // it answered in time: this is no late reply of it
    marginMs_ = std::min(2 * marginMs_, MaxMarginMs);
    // The addresses from there on are read again: what they gave counts anew.
    for (QList<int> *list : {&result_.badCrc, &result_.refused, &result_.otherAddress})
        list->removeIf([address](int a) { return a >= address; });
    address_ = address;
    probe();
    return true;
}

void BusScan::next()
{
    ++address_;
    probe();
}

void BusScan::abandon()
{
    if (!running_)
        return;
    link_.cancel(ticket_);
    result_.stopped = true;
    finish(false);
}

void BusScan::finish(bool complete)
{
    if (!running_)
        return;
    running_ = false;
    result_.complete = complete;
    if (done_)
        done_(result_);
}
