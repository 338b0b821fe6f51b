/*
 * Builds the text for a port that failed to open, adding the system's reason and the access advice
 * on lines of their own.
 */
#include "link/SerialPort.h"

#include <QCoreApplication>

ECommsError ECommsError::opening(Reason reason, const QString &systemReason)
{
    QString message = QStringLiteral("Error opening serial port");
    // A blank port name arrives without a reason.
    if (!systemReason.isEmpty())
        message += QLatin1Char('\n') + systemReason;
    if (reason == Reason::PermissionDenied)
        message += QLatin1Char('\n')
            + QCoreApplication::translate("ECommsError",
                                          "当前用户无权使用串口：请将用户加入 dialout 组"
                                          "（sudo usermod -aG dialout 用户名），然后注销并重新登录。");
    return ECommsError(message, reason);
}
