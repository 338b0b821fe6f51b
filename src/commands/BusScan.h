#pragma once
// A scan of the bus: one read of the identity word at each address of a range, with
// a wait of a few character times instead of the usual reply timeout, then for each
// drive that answered a read of its type and revision. The reads are background
// requests of the link, so nothing else shares the line with them and no message is
// shown for a silent address; a bad CRC, a refusal or another address's reply is
// counted instead (on an RS-485 bus a wiring or termination fault shows there).
// Each read names its own address: the terminal number the user typed stays as it
// is, and the user's own requests may go between the scan's.
#include "link/ModbusLink.h"

#include <QList>
#include <functional>

struct ScanHit {
    int address = 0;
    quint16 identity = 0;    // RegCommand as read: the current-limit class in its high byte
    bool detailRead = false; // type and revision read too
    quint16 driveType = 0;
    quint16 revision = 0;
    quint8 currentLimitClass() const { return quint8(identity >> 8); }
};

struct ScanResult {
    QList<ScanHit> drives;
    QList<int> badCrc;       // addresses whose reply failed its CRC
    QList<int> refused;      // addresses that answered with an exception
    QList<int> otherAddress; // a valid reply from another address came instead
    bool complete = false;   // false: the port closed or the scan was stopped before the end
    bool stopped = false;    // stopped by its owner
    int lastAddress = 0;     // the last address read
};

class BusScan {
public:
    // Silence on the line beyond the exchange's wire time before an address counts as
    // empty, at the start of a scan: a drive starts its reply within a few
    // milliseconds. A USB adapter, a slow drive or a loaded PC can hold a reply back
    // longer; it then lands in a later read's wait, whole or cut, or comes cut in its
    // own. The scan takes any byte that is not the awaited reply as its sign: it
    // doubles the margin, up to MaxMarginMs, and goes back to the address that
    // answered late (the read before, whose wait ran out, or the address a whole
    // reply names), the type and revision read included.
    static constexpr int MarginMs = 3;
    static constexpr int MaxMarginMs = 128;
    // The wait for the identity read, and for the type and revision read, at a rate
    // with a margin.
    static int probePeriodMs(quint32 baud, int marginMs = MarginMs);
    static int detailPeriodMs(quint32 baud, int marginMs = MarginMs);

    explicit BusScan(ModbusLink &link) : link_(link) {}
    // A scan that still has a read out takes it back: its reply finds no scan.
    ~BusScan();
    BusScan(const BusScan &) = delete;
    BusScan &operator=(const BusScan &) = delete;

    // progress runs before each address is read; done once at the end.
    void start(int from, int to, std::function<void(int address)> progress,
               std::function<void(const ScanResult &)> done);
    bool isRunning() const { return running_; }
    // The margin the scan has come to.
    int marginMs() const { return marginMs_; }
    // Ends the scan after the read that is out: done follows with what was found.
    void stop() { stopping_ = running_; }
    // Ends the scan now: the read that is out is taken back (its reply, should it
    // come, runs nothing) and done follows at once with what was found.
    void abandon();

private:
    void probe();
    void detail();
    void next();
    // Whether the margin may still grow.
    bool canWiden() const { return marginMs_ < MaxMarginMs; }
    // Reads again from the address on, with twice the margin; what the addresses from
    // there on gave counts anew.
    void goBack(int address);
    // A read's reply or failure came with bytes that were not its reply: when the read
    // before it ran out of time, those are its reply, late. True when the scan has
    // gone back to that address.
    bool lateReplyOfTheReadBefore();
    void finish(bool complete);
    Request read(quint16 reg, quint16 count, int periodMs);

    ModbusLink &link_;
    bool running_ = false;
    bool stopping_ = false;
    int marginMs_ = MarginMs;
    quint64 ticket_ = 0; // the read out or waiting
    int from_ = 0;
    int address_ = 0;
    int to_ = 0;
    // The address of the read before the one out, when its wait ran out without its
    // reply; 0 otherwise.
    int missed_ = 0;
    // The last address was silent, and has been read once more to catch a reply that
    // would have come after the scan.
    bool lastReadAgain_ = false;
    ScanResult result_;
    std::function<void(int)> progress_;
    std::function<void(const ScanResult &)> done_;
};
