/*
 * Requests land in public fields for a test to read; a message or display request then runs the
 * test's callback, if set, before returning to the caller.
 */
#pragma once
// Window services that record what the core asked of the window.
#include "link/WindowServices.h"

#include <QStringList>
#include <functional>

class RecordingWindow : public WindowServices {
public:
    void showMessage(const QString &text) override
    {
        messages << text;
        if (onMessage)
            onMessage(text);
    }
    void setGauge(int value) override
    {
        gaugeValue = value;
        gaugeHistory << value;
    }
    int gauge() const override { return gaugeValue; }
    QString terminalNumberText() const override { return terminalNumber; }
    void logLine(const QString &line) override { log << line; }
    void logAppend(const QString &text) override
    {
        // last() needs a non-empty list, so appending "ab" then "c" to an empty log leaves one
        // line, "abc".
        if (log.isEmpty())
            log << QString();
        log.last() += text;
    }
    void displayFullRead() override
    {
        // Counted first, so onDisplay sees this display included.
        ++displays;
        if (onDisplay)
            onDisplay();
    }

    QString terminalNumber = QStringLiteral("1");
    QStringList messages;
    // Repeats are kept: setting 5 twice adds two entries.
    QList<int> gaugeHistory;
    int gaugeValue = 0;
    QStringList log;
    int displays = 0;
    std::function<void(const QString &)> onMessage; // runs "inside" the modal box
    std::function<void()> onDisplay;
};
