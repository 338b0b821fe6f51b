#pragma once
// What the protocol core needs from the main window, and nothing more. The window
// implements it; tests record it.
#include <QString>

class WindowServices {
public:
    virtual ~WindowServices() = default;

    // Modal message box; returns when the user has closed it. The event loop keeps
    // running meanwhile, so received bytes and watchdog ticks may be handled inside.
    virtual void showMessage(const QString &text) = 0;

    // Progress gauge Gauge1, 0..100.
    virtual void setGauge(int value) = 0;
    virtual int gauge() const = 0;

    // Text of the terminal-number field Edit1, read before every request.
    virtual QString terminalNumberText() const = 0;

    // Frame log Memo1: add a new line, or continue the last line.
    virtual void logLine(const QString &line) = 0;
    virtual void logAppend(const QString &text) = 0;

    // ServoPrarDisplay: a full read has just been copied into the image.
    virtual void displayFullRead() = 0;
};
