#include "commands/JournalRows.h"

#include "commands/Compare.h"
#include "params/WholeFile.h"

#include <QCoreApplication>
#include <QDir>

namespace {

struct JournalText {
    Q_DECLARE_TR_FUNCTIONS(JournalRows)
};

// The sources the session stores, in their original language.
const char *const Sources[] = {
    QT_TRANSLATE_NOOP("JournalRows", "输入框"),
    QT_TRANSLATE_NOOP("JournalRows", "配置对话框"),
    QT_TRANSLATE_NOOP("JournalRows", "撤销"),
    QT_TRANSLATE_NOOP("JournalRows", "命令行"),
    QT_TRANSLATE_NOOP("JournalRows", "阶跃测试"),
};
const char *const DownloadPrefix = QT_TRANSLATE_NOOP("JournalRows", "下载 %1");

} // namespace

QStringList journalHeader()
{
    return {JournalText::tr("时间"), JournalText::tr("参数"), JournalText::tr("修改前 → 修改后"),
            JournalText::tr("来源"), JournalText::tr("已保存")};
}

QString journalSourceText(const QString &stored)
{
    for (const char *source : Sources)
        if (stored == QString::fromUtf8(source))
            return JournalText::tr(source);
    const QString download = QString::fromUtf8(DownloadPrefix).arg(QString());
    if (stored.startsWith(download))
        return JournalText::tr(DownloadPrefix).arg(stored.mid(download.size()));
    return stored;
}

QString journalDownloadSource(const QString &fileName) { return QString::fromUtf8(DownloadPrefix).arg(fileName); }

QStringList journalRowTexts(const JournalChange &change)
{
    const QString before = change.beforeRaw ? change.beforeShown : QStringLiteral("?");
    return {change.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), change.caption,
            before + QStringLiteral(" → ") + change.afterShown, journalSourceText(change.source),
            change.saved ? JournalText::tr("是") : JournalText::tr("否")};
}

QByteArray journalCsv(const QList<JournalChange> &changes)
{
    QList<QStringList> rows{journalHeader()};
    for (const JournalChange &change : changes)
        rows << journalRowTexts(change);
    return csvDocument(rows);
}

QString saveJournalCsv(const QList<JournalChange> &changes, const QString &fileName)
{
    const QString reason = writeWholeFile(journalCsv(changes), fileName);
    return reason.isEmpty()
        ? QString()
        : JournalText::tr("修改记录 %1 保存失败：%2").arg(QDir::toNativeSeparators(fileName), reason);
}
