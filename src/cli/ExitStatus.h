#pragma once
// The command line's exit statuses, the same for every command: what a script or a
// production line branches on. With several drives the worst of them is the program's.
//
// The status goes beside the message: where the command line produces it (a refused
// file, a value out of range, a signal), and from the kind of the session's notices.
#include "params/Notice.h"

#include <QString>

enum class ExitStatus : int {
    Success = 0,     // done; for compare: no difference
    Differs = 1,     // the drive differs or refused (differences, a failed verify, an exception)
    UsageOrFile = 2, // bad usage or input, a file that cannot be read or written or is refused
    PortFailed = 3,  // the port cannot be opened (or went away)
    NoReply = 4,     // no reply, or a garbled one
    // Ended by a signal: 128 + the signal's number, as shells report it (129 SIGHUP,
    // 130 SIGINT, 143 SIGTERM). Above every other status: a run cut short is never
    // reported as done.
    SignalBase = 128,
};

inline ExitStatus interruptedBy(int signal) { return ExitStatus(int(ExitStatus::SignalBase) + signal); }
inline bool isInterrupted(ExitStatus status) { return int(status) > int(ExitStatus::SignalBase); }

// Higher is worse.
inline ExitStatus worse(ExitStatus a, ExitStatus b) { return int(a) >= int(b) ? a : b; }

// The status's name in a JSON record: "success", "differs", "usage-or-file",
// "port-failed", "no-reply", "interrupted".
QString statusName(ExitStatus status);
// The name of a drive of a list that was never tried: the run stopped before it
// (a signal, the port gone); its status says why.
QString notTriedName();

// What one of the session's notices says about the drive it was shown for: a timeout
// or a garbled reply, a port that would not open or went away, or else a refusal.
ExitStatus statusOf(Notice::Kind kind);
