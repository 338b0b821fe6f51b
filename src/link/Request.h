#pragma once
// One request to the drive and what becomes of it: the frame it sends, the lane it
// waits in, what its acknowledgement commits, and who is told about its reply, its
// timeout or its end without either.
#include "link/ModbusFrames.h"

#include <QString>
#include <functional>
#include <vector>

// The user's requests (buttons, Enter, dialogs, downloads, commands) go out at once.
// Background requests (the live monitor's polls) go only while the line is idle and
// no user request waits, and never share the line with another request.
enum class Lane { User, Background };

// A parameterless step run on a reply or a timeout: the link's catalogue and the
// chains of the areas are made of them. The name is for debugging.
struct Continuation {
    Continuation() = default;
    Continuation(const char *name, std::function<void()> run, std::function<QString()> note = {})
        : name(name), run(std::move(run)), note(std::move(note))
    {
    }

    const char *name = "DoNothing";
    std::function<void()> run;
    // For a chain's timeout: what the user is told besides the reason when the chain
    // breaks off ("下载中断：已写入 3/35 项..."). Empty for the catalogue.
    std::function<QString()> note;
};

// A complete reply frame that passed its checks, handed to the request it answers.
// It points into the link's reply buffer: valid only while the handler runs.
class Reply {
public:
    explicit Reply(const quint8 *frame) : frame_(frame) {}

    quint8 slave() const { return frame_[0]; }
    quint8 function() const { return frame_[1]; }
    // A refusal's exception code.
    quint8 exceptionCode() const { return frame_[2]; }
    // A read's registers.
    int registerCount() const { return function() == FnReadHolding ? frame_[2] / 2 : 0; }
    quint16 registerAt(int i) const { return word(3 + 2 * i); }
    // A write's echo: the register written (the first one for a 16), and the value
    // written (06) or the number of registers (16).
    quint16 echoAddress() const { return word(2); }
    quint16 echoField() const { return word(4); }

private:
    quint16 word(int at) const { return static_cast<quint16>(frame_[at] << 8 | frame_[at + 1]); }
    const quint8 *frame_;
};

// Why a background request ended without its reply.
struct LinkFailure {
    // OtherSlave: no reply of ours, but a whole, valid reply frame from another
    // slave address (two drives on the bus, or one set to another number).
    enum class Kind { NoReply, Refused, BadCrc, OtherSlave };
    Kind kind = Kind::NoReply;
    QString text; // the refusal's meaning and code; empty otherwise
    quint8 code = 0; // the refusal's exception code
    quint8 otherAddress = 0; // OtherSlave: the address that replied
};

// A request of this function is no Modbus frame: the low bytes of its values go out
// as they are, with no address, no CRC, no log line, and no reply awaited.
constexpr quint8 RawBytes = 0;

struct Request {
    quint8 function = FnReadHolding;
    quint16 address = 0;
    quint16 count = 0;            // registers read (03) or written (16)
    std::vector<quint16> values;  // what a write sends: one word (06) or count words (16)
    Lane lane = Lane::User;
    // A watched read of the whole block: from the first one on, every request's
    // watchdog period is at least WatchedReadPeriodMs.
    bool watched = false;
    // Every request is answered by its own reply. The senders of the window keep the
    // drive's documented habit for two user requests back to back: sent while an
    // earlier user request is still out, this request takes its acknowledgement over,
    // and whichever of the two replies comes first runs this one's (ModbusLink has the
    // rule). A request whose requester reads or awaits its own answer (a save, a block
    // read, an instrument's step) leaves it off.
    bool takesOver = false;
    // A wait of its own instead of the link's period, when above 0: the bus scan
    // gives each silent address only a few character times.
    int periodMs = 0;

    // Runs on the reply before onReply: what the requester stores of an acknowledged
    // write (the session's staged values). A late reply after a chain's timeout runs
    // this alone; a refusal takes it away.
    std::function<void()> onCommit;
    const char *commitName = "DoNothing"; // for tests and debugging

    // Runs on the reply, after the commit. May submit the next request of a chain.
    std::function<void(const Reply &)> onReply;
    const char *ackName = "DoNothing"; // for tests and debugging
    // A user request's timeout: it decides what is shown and what a late reply runs.
    Continuation onTimeout;
    // A background request that ended without its reply (no messages are shown).
    std::function<void(const LinkFailure &)> onFailure;
    // The frame has gone out on the line.
    std::function<void()> onSent;
    // Neither answered nor timed out: the port closed while it waited or was out.
    std::function<void()> onDropped;

    // The drive asked: 0 for the terminal number's, which the link sets when the
    // request is submitted. A bus scan names each address itself, so the terminal
    // number the user typed is never touched.
    quint8 slave = 0;
};

// What tells the reply to a request from every other frame: the slave asked, the
// function, and what the reply carries back of the request (a read's byte count, a
// write's echoed register and value or quantity). A refusal names the slave and the
// function with its high bit set, nothing more.
struct ReplyShape {
    quint8 slave = 0;
    quint8 function = 0;
    quint16 address = 0;
    quint16 field = 0; // registers read (03) or written (16), the value written (06)

    static ReplyShape of(const Request &request)
    {
        const quint16 field = request.function == FnWriteSingle && !request.values.empty() ? request.values.front()
                                                                                            : request.count;
        return {request.slave, request.function, request.address, field};
    }
    // frame: a complete frame whose CRC has been checked.
    bool matches(const quint8 *frame) const
    {
        const auto word = [frame](int at) { return quint16(frame[at] << 8 | frame[at + 1]); };
        if (frame[0] != slave)
            return false;
        if (frame[1] == (function | FnExceptionBit))
            return true;
        if (frame[1] != function)
            return false;
        if (function == FnReadHolding)
            return frame[2] == 2 * field;
        return word(2) == address && word(4) == field;
    }
    bool operator==(const ReplyShape &other) const
    {
        return slave == other.slave && function == other.function && address == other.address && field == other.field;
    }
};

// An acknowledgement that only runs a continuation.
inline std::function<void(const Reply &)> runOnReply(Continuation step)
{
    if (!step.run)
        return {};
    return [run = std::move(step.run)](const Reply &) { run(); };
}
