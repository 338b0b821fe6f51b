#pragma once
// The most recent lines of a log that arrives as new lines and continuations of
// the last one, up to a fixed count: the oldest go first.
#include <QStringList>

class RecentLines {
public:
    explicit RecentLines(int capacity) : capacity_(capacity) {}

    // A new line, or text that continues the last one (a new line when there is none).
    void add(const QString &text, bool newLine);
    // Oldest first.
    const QStringList &lines() const { return lines_; }
    int capacity() const { return capacity_; }

private:
    int capacity_;
    QStringList lines_;
};
