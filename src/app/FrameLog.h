#pragma once
// The frame log Memo1. The box sits beyond the right edge of the page, so nobody
// watches it while frames go out, and laying out a line of hexadecimal in a
// wrapping text box costs more than the Modbus transaction it records. Lines are
// therefore collected and put into the box together a moment after the first of
// them, when the burst of frames that produced them is over.
#include <QString>
#include <QTimer>

class QPlainTextEdit;

class FrameLog {
public:
    explicit FrameLog(QPlainTextEdit *box);

    void addLine(const QString &line);
    // Continues the last line, whether it is already in the box or not.
    void continueLine(const QString &text);
    // Puts what is collected into the box now.
    void flush();

    // How long collected lines wait at most before they reach the box.
    static constexpr int FlushDelayMs = 100;

private:
    QPlainTextEdit *box_;
    QString pending_;
    QTimer flushTimer_;
};
