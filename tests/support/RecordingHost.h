#pragma once
// A link host that records what the link asked of it, and keeps what the drive
// reported in an image, as the session does.
#include "link/LinkHost.h"
#include "params/ParameterImage.h"

#include <QStringList>
#include <functional>

class RecordingHost : public LinkHost {
public:
    explicit RecordingHost(ParameterImage &image) : image(image) {}

    void showMessage(const Notice &notice) override
    {
        messages << notice.text;
        notices << notice;
        if (onMessage)
            onMessage(notice.text);
    }
    void setGauge(int value) override
    {
        gaugeValue = value;
        gaugeHistory << value;
    }
    int gauge() const override { return gaugeValue; }
    void logLine(const QString &line) override { log << line; }
    void logAppend(const QString &text) override
    {
        if (log.isEmpty())
            log << QString();
        log.last() += text;
    }
    void fullReadArrived(const Reply &reply) override
    {
        for (int i = 0; i < FullReadCount; ++i)
            image.setWord(static_cast<quint16>(RegFirst + i), reply.registerAt(i));
        ++displays;
        if (onDisplay)
            onDisplay();
    }

    ParameterImage &image;
    QStringList messages;
    QList<Notice> notices; // the same, typed
    QList<int> gaugeHistory;
    int gaugeValue = 0;
    QStringList log;
    int displays = 0;
    std::function<void(const QString &)> onMessage; // runs "inside" the modal box
    std::function<void()> onDisplay;
};
