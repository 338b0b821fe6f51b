#include "cli/StopSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};
constexpr int StopSignalNumbers[] = {SIGINT, SIGTERM, SIGHUP};

void onSignal(int signal)
{
    const char byte = char(signal);
    (void)!::write(signalPipe[1], &byte, 1);
}

} // namespace

StopSignals::StopSignals(QObject *parent)
    : QObject(parent)
{
    if (::pipe(signalPipe) != 0)
        return;
    // A burst of signals must not block the handler on a full pipe.
    ::fcntl(signalPipe[1], F_SETFL, ::fcntl(signalPipe[1], F_GETFL) | O_NONBLOCK);
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        if (::read(signalPipe[0], &byte, 1) != 1 || received_ != 0)
            return;
        received_ = byte;
        emit stopRequested(received_);
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : StopSignalNumbers)
        ::sigaction(signal, &action, nullptr);
}

StopSignals::~StopSignals()
{
    // The program is ending, its records written: a signal now must not turn a
    // finished run into one killed by the signal.
    for (const int signal : StopSignalNumbers)
        std::signal(signal, SIG_IGN);
}
