#pragma once
// The most recent lines of a log that arrives as new lines and continuations of
// the last one, up to a fixed count: the oldest go first. Each line keeps the time
// it began, for a record read later (the report) that must say when a frame went.
#include <QList>
#include <QStringList>
#include <QTime>

class RecentLines {
public:
    explicit RecentLines(int capacity) : capacity_(capacity) {}

    // A new line, or text that continues the last one (a new line when there is none).
    void add(const QString &text, bool newLine);
    // Oldest first.
    const QStringList &lines() const { return lines_; }
    // Oldest first, each as "hh:mm:ss.zzz  text".
    QStringList stamped() const;
    int capacity() const { return capacity_; }

private:
    int capacity_;
    QStringList lines_;
    QList<QTime> began_; // beside lines_, one each
};
