#pragma once
// Ctrl+C (SIGINT), SIGTERM and SIGHUP as an event of the Qt event loop: the handler
// only writes a byte to a pipe, and the run learns of it between two events, never
// inside one. The first signal stops the run; later ones change nothing, so the
// records of a run that is ending are written whatever the number of signals (as
// `timeout` sends them). SIGKILL remains for a program that does not end.
#include <QObject>

class QSocketNotifier;

class StopSignals : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

    // The first signal's number, 0 while none has come.
    int received() const { return received_; }

signals:
    void stopRequested(int signal);

private:
    QSocketNotifier *notifier_ = nullptr;
    int received_ = 0;
};
