#include "params/SystemReason.h"

#include <QCoreApplication>
#include <QFileDevice>
#include <cerrno>

namespace {

struct SystemText {
    Q_DECLARE_TR_FUNCTIONS(SystemReason)
};

struct KnownReason {
    int code;
    const char *text;
};

// Compared by the system's own wording of each code: Qt gives a file's error as text
// only, in whatever language the C library speaks in this process.
const KnownReason Known[] = {
    {EROFS, QT_TRANSLATE_NOOP("SystemReason", "只读文件系统")},
    {ENOSPC, QT_TRANSLATE_NOOP("SystemReason", "磁盘空间不足")},
    {EDQUOT, QT_TRANSLATE_NOOP("SystemReason", "磁盘空间不足")},
    {EACCES, QT_TRANSLATE_NOOP("SystemReason", "权限不足")},
    {EPERM, QT_TRANSLATE_NOOP("SystemReason", "权限不足")},
    {ENOENT, QT_TRANSLATE_NOOP("SystemReason", "文件或目录不存在")},
};

} // namespace

QString systemReason(const QString &systemText)
{
    for (const KnownReason &reason : Known) {
        if (systemText == qt_error_string(reason.code))
            return SystemText::tr(reason.text);
    }
    return systemText;
}

QString systemReason(const QFileDevice &file)
{
    return systemReason(file.errorString());
}
