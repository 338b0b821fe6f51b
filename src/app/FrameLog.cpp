#include "app/FrameLog.h"

#include <QPlainTextEdit>
#include <QTextCursor>

FrameLog::FrameLog(QPlainTextEdit *box) : box_(box)
{
    flushTimer_.setSingleShot(true);
    flushTimer_.setInterval(FlushDelayMs);
    QObject::connect(&flushTimer_, &QTimer::timeout, box_, [this] { flush(); });
}

void FrameLog::addLine(const QString &line)
{
    // A new line starts after whatever is there, except in an empty box.
    if (!pending_.isEmpty() || !box_->document()->isEmpty())
        pending_ += QLatin1Char('\n');
    continueLine(line);
}

void FrameLog::continueLine(const QString &text)
{
    pending_ += text;
    // Not restarted by later lines: a steady stream of frames still shows.
    if (!flushTimer_.isActive())
        flushTimer_.start();
}

void FrameLog::flush()
{
    flushTimer_.stop();
    if (pending_.isEmpty())
        return;
    QTextCursor cursor = box_->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(pending_); // each '\n' starts a new paragraph
    box_->setTextCursor(cursor);
    pending_.clear();
}
