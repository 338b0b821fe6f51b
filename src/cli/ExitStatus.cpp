#include "cli/ExitStatus.h"

#include <QCoreApplication>

QString statusName(ExitStatus status)
{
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
    default:
        return QStringLiteral("unknown");
    }
}

QString notTriedName() { return QStringLiteral("not-tried"); }

ExitStatus statusOfMessage(const QString &text)
{
    // The link's and the session's own texts, translated as they are when shown, so a
    // translation of the messages cannot change the status.
    struct Prefix {
        const char *context;
        const char *source;
        ExitStatus status;
    };
    static const Prefix prefixes[] = {
        {"ModbusLink", "通信超时", ExitStatus::NoReply},
        {"ModbusLink", "返回帧格式错误!", ExitStatus::NoReply},
        {"ModbusLink", "接收校验错", ExitStatus::NoReply},
        {nullptr, "Error opening serial port", ExitStatus::PortFailed},
        {"DriveSession", "串口已断开：%1", ExitStatus::PortFailed},
    };
    for (const Prefix &prefix : prefixes) {
        QString head = prefix.context ? QCoreApplication::translate(prefix.context, prefix.source)
                                      : QString::fromUtf8(prefix.source);
        head = head.section(QStringLiteral("%1"), 0, 0);
        if (text.startsWith(head))
            return prefix.status;
    }
    return ExitStatus::Differs;
}
