/*
 * Turns exit statuses into the fixed words of the JSON records, and the kinds of session notices
 * into exit statuses.
 */
#include "cli/ExitStatus.h"

QString statusName(ExitStatus status)
{
    // Tested before the switch because 128 plus a signal number has no enumerator: 130 would
    // otherwise come out as "unknown".
    if (isInterrupted(status))
        return QStringLiteral("interrupted");
    switch (status) {
    case ExitStatus::Success:
        return QStringLiteral("success");
    case ExitStatus::Differs:
        return QStringLiteral("differs");
    case ExitStatus::UsageOrFile:
        return QStringLiteral("usage-or-file");
    case ExitStatus::PortFailed:
        return QStringLiteral("port-failed");
    case ExitStatus::NoReply:
        return QStringLiteral("no-reply");
    // Bare SignalBase (128) lands here too, since isInterrupted takes only values above it.
    default:
        return QStringLiteral("unknown");
    }
}

QString notTriedName() { return QStringLiteral("not-tried"); }

ExitStatus statusOf(Notice::Kind kind)
{
    switch (kind) {
    case Notice::Kind::NoAnswer:
    case Notice::Kind::BadFrame:
        return ExitStatus::NoReply;
    case Notice::Kind::PortFailed:
    case Notice::Kind::PortLost:
        return ExitStatus::PortFailed;
    // Listed without a default, so these kinds share the final return.
    case Notice::Kind::Refused:
    case Notice::Kind::NotOpen:
    case Notice::Kind::Exception:
    case Notice::Kind::FileFailed:
        break;
    }
    return ExitStatus::Differs;
}
