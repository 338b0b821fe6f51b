/*
 * Saves the parameter image to a file and loads it back, reporting each failure as a finished
 * message. Loading narrows down step by step, from the path's existence and kind to its size and
 * then the bytes read, and touches the image only after the last check.
 */
#include "commands/ParameterFile.h"

#include "params/SystemReason.h"
#include "params/WholeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

struct FileText {
    Q_DECLARE_TR_FUNCTIONS(ParameterFile)
};

QString failure(const char *what, const QString &fileName, const QString &reason)
{
    // what is a variable, which the translation tools cannot read, so the callers mark their
    // literals with QT_TRANSLATE_NOOP under the same context.
    return FileText::tr(what).arg(QDir::toNativeSeparators(fileName), reason);
}

} // namespace

QString writeParameterFile(const ParameterImage &image, const QString &fileName)
{
    const char *const what = QT_TRANSLATE_NOOP("ParameterFile", "参数文件 %1 保存失败：%2");
    const QString reason = writeWholeFile(image.toFileBytes(), fileName);
    return reason.isEmpty() ? QString() : failure(what, fileName, reason);
}

QString readParameterFile(ParameterImage &image, const QString &fileName)
{
    const char *const what = QT_TRANSLATE_NOOP("ParameterFile", "参数文件 %1 装载失败：%2");
    // Looked at before it is opened: opening a FIFO or a device would wait for a
    // writer, and a file of another size is not a parameter set of this drive.
    const QFileInfo info(fileName);
    // Goes first because isFile() is also false for a missing path, which would then be reported
    // as not a regular file.
    if (!info.exists())
        return failure(what, fileName, FileText::tr("文件不存在"));
    if (!info.isFile())
        return failure(what, fileName, FileText::tr("不是普通文件"));
    if (info.size() != ParameterImage::FileSize)
        return failure(what, fileName,
                       FileText::tr("文件长度为 %1 字节，参数文件应为 %2 字节").arg(info.size()).arg(ParameterImage::FileSize));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return failure(what, fileName, systemReason(file));
    const QByteArray bytes = file.read(ParameterImage::FileSize);
    // The file may shrink between the size check and the read. A short read without a device error
    // is reported as truncation, since there would be no system reason to show.
    if (bytes.size() != ParameterImage::FileSize)
        return failure(what, fileName, file.error() != QFileDevice::NoError ? systemReason(file)
                                                                           : FileText::tr("文件在读取时被截短"));
    image.overlayFileBytes(bytes);
    return {};
}
