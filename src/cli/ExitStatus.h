#pragma once
// The command line's exit statuses, the same for every command: what a script or a
// production line branches on. With several drives the worst of them is the program's.
#include <QString>

enum class ExitStatus : int {
    Success = 0,     // done; for compare: no difference
    Differs = 1,     // the drive differs or refused (differences, a failed verify, an exception)
    UsageOrFile = 2, // bad usage, a file that cannot be read or written
    PortFailed = 3,  // the port cannot be opened (or went away)
    NoReply = 4,     // no reply, or a garbled one
};

// Higher is worse.
inline ExitStatus worse(ExitStatus a, ExitStatus b) { return int(a) >= int(b) ? a : b; }

// What one of the session's messages says about the drive it was shown for: a timeout
// or a garbled reply, a port that would not open or went away, or else a refusal.
ExitStatus statusOfMessage(const QString &text);
