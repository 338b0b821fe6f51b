#include "session/RecentLines.h"

void RecentLines::add(const QString &text, bool newLine)
{
    if (!newLine && !lines_.isEmpty()) {
        lines_.last() += text;
        return;
    }
    lines_.append(text);
    if (lines_.size() > capacity_)
        lines_.removeFirst();
}
