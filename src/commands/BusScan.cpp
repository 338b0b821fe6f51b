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
    missed_ = 0;
    lastReadAgain_ = false;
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
        if (lateReplyOfTheReadBefore())
            return;
        missed_ = 0;
        ScanHit hit;
        hit.address = address_;
        hit.identity = reply.registerAt(0);
        result_.drives << hit;
        detail();
    };
    request.onFailure = [this](const LinkFailure &failure) {
        const bool passed = failure.otherAddress >= from_ && failure.otherAddress < address_;
        if (failure.kind == LinkFailure::Kind::OtherSlave && passed && canWiden()) {
            // A whole reply names the address that answered late.
            goBack(failure.otherAddress);
            return;
        }
        if (lateReplyOfTheReadBefore())
            return;
        if (failure.kind == LinkFailure::Kind::NoReply && link_.foreignBytes() > 0 && canWiden()) {
            // Bytes, but no whole frame in time: this address's own reply, late or cut.
            goBack(address_);
            return;
        }
        missed_ = address_;
        switch (failure.kind) {
        case LinkFailure::Kind::NoReply:
            if (address_ == to_ && !lastReadAgain_ && !stopping_) {
                // Nothing after the last address would show its late reply: it is read
                // once more, and a reply of its first read lands in this one's wait.
                lastReadAgain_ = true;
                probe();
                return;
            }
            break;
        case LinkFailure::Kind::BadCrc:
            result_.badCrc << address_;
            break;
        case LinkFailure::Kind::Refused:
            missed_ = 0; // a refusal is a reply
            result_.refused << address_;
            break;
        case LinkFailure::Kind::OtherSlave:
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
    request.onFailure = [this](const LinkFailure &failure) {
        if (failure.kind != LinkFailure::Kind::Refused && canWiden()) {
            // The drive answered its identity read: a silent or garbled detail read is
            // its reply, late or cut. Read again, both, with a wider margin.
            goBack(address_);
            return;
        }
        missed_ = failure.kind == LinkFailure::Kind::Refused ? 0 : address_;
        next();
    };
    ticket_ = link_.submit(std::move(request));
}

bool BusScan::lateReplyOfTheReadBefore()
{
    if (link_.foreignBytes() == 0 || missed_ == 0 || !canWiden())
        return false;
    goBack(missed_);
    return true;
}

void BusScan::goBack(int address)
{
    marginMs_ = std::min(2 * marginMs_, MaxMarginMs);
    for (QList<int> *list : {&result_.badCrc, &result_.refused, &result_.otherAddress})
        list->removeIf([address](int a) { return a >= address; });
    result_.drives.removeIf([address](const ScanHit &hit) { return hit.address >= address; });
    address_ = address;
    missed_ = 0;
    probe();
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
