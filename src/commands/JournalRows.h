#pragma once
// The change journal's rows as the engineer reads them, the same on the tools page,
// in its CSV export and in the commissioning report: the time, the caption, "before
// → after", where the write came from and whether a save kept it.
#include "journal/Journal.h"

#include <QList>
#include <QString>
#include <QStringList>

// The column headers.
QStringList journalHeader();
// The caption of a change in the current language; as it was recorded when the
// change names no row this version knows.
QString journalCaption(const JournalChange &change);
// One change: time (local), caption, before → after, source, saved, in the current
// language whatever the language it was recorded in.
QStringList journalRowTexts(const JournalChange &change);
// The stored source ("下载 <file>" keeps its file name) in the current language.
QString journalSourceText(const QString &stored);
// The source stored for the writes of a download of fileName ("下载 <file>").
QString journalDownloadSource(const QString &fileName);
// The changes as CSV (UTF-8 with a byte-order mark, CRLF), the header first.
QByteArray journalCsv(const QList<JournalChange> &changes);
// Writes the CSV through a temporary file; empty on success, otherwise the message.
QString saveJournalCsv(const QList<JournalChange> &changes, const QString &fileName);
