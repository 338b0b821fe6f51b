#pragma once
// A link host that records what the link asked of it.
#include "link/LinkHost.h"

#include <QStringList>
#include <functional>

class RecordingHost : public LinkHost {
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
        if (log.isEmpty())
            log << QString();
        log.last() += text;
    }
    void fullReadArrived() override
    {
        ++displays;
        if (onDisplay)
            onDisplay();
    }

    QString terminalNumber = QStringLiteral("1");
    QStringList messages;
    QList<int> gaugeHistory;
    int gaugeValue = 0;
    QStringList log;
    int displays = 0;
    std::function<void(const QString &)> onMessage; // runs "inside" the modal box
    std::function<void()> onDisplay;
};
