/*
 * Keeps a bounded log in two parallel lists, text and start time, which add() grows and trims
 * together.
 */
#include "session/RecentLines.h"

void RecentLines::add(const QString &text, bool newLine)
{
    if (!newLine && !lines_.isEmpty()) {
        lines_.last() += text;
        return;
    }
    // One removal is enough, since a call appends at most one line.
    lines_.append(text);
    began_.append(QTime::currentTime());
    if (lines_.size() > capacity_) {
        lines_.removeFirst();
        began_.removeFirst();
    }
}

QStringList RecentLines::stamped() const
{
    QStringList out;
    out.reserve(lines_.size());
    for (qsizetype i = 0; i < lines_.size(); ++i)
        out << began_[i].toString(QStringLiteral("HH:mm:ss.zzz")) + QStringLiteral("  ") + lines_[i];
    return out;
}
