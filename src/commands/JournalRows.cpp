#include "commands/JournalRows.h"

#include "commands/Compare.h"
#include "commands/ParameterRows.h"
#include "params/WholeFile.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>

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

const QString Joint = QStringLiteral("、");

// The rows of the parameter table a change names, from its stored source captions;
// none when it names nothing this version knows (a row of an older version's
// database, a register no row names).
std::vector<const ParameterRow *> namedRows(const JournalChange &change)
{
    std::vector<const ParameterRow *> rows;
    if (change.captionSource.isEmpty())
        return rows;
    for (const QString &part : change.captionSource.split(Joint)) {
        const auto row = std::find_if(ParameterRows.begin(), ParameterRows.end(), [&](const ParameterRow &r) {
            return change.reg >= r.reg && change.reg < r.reg + r.words && part == QString::fromUtf8(r.caption);
        });
        if (row == ParameterRows.end())
            return {};
        rows.push_back(&*row);
    }
    return rows;
}

// A value of a change as the windows show it now. A word is shown again from its raw
// value, in the current language (a combo's item, a mode's name); a speed keeps the
// digits it was recorded with, at the drive's scale then.
QString shownValue(const JournalChange &change, const std::vector<const ParameterRow *> &rows, qint64 raw,
                   const QString &stored)
{
    if (rows.empty() || change.words != 1 || rows.front()->words != 1)
        return stored;
    ParameterImage image;
    image.setWord(change.reg, quint16(raw));
    QStringList texts;
    for (const ParameterRow *row : rows)
        texts << rowText(*row, image, 0);
    return texts.join(Joint);
}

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

QString journalCaption(const JournalChange &change)
{
    const std::vector<const ParameterRow *> rows = namedRows(change);
    if (rows.empty())
        return change.caption;
    QStringList captions;
    for (const ParameterRow *row : rows)
        captions << rowCaption(*row);
    return captions.join(Joint);
}

QStringList journalRowTexts(const JournalChange &change)
{
    const std::vector<const ParameterRow *> rows = namedRows(change);
    const QString before = change.beforeRaw ? shownValue(change, rows, *change.beforeRaw, change.beforeShown)
                                            : QStringLiteral("?");
    const QString after = shownValue(change, rows, change.afterRaw, change.afterShown);
    return {change.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), journalCaption(change),
            before + QStringLiteral(" → ") + after, journalSourceText(change.source),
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
