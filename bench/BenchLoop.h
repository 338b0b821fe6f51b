#pragma once
// Letting the event loop run in a benchmark: for a while, or until a condition holds.
#include <QEventLoop>
#include <QTimer>

#include <chrono>

inline void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// False when timeoutMs passed first.
template <typename Cond>
bool runUntil(Cond cond, int timeoutMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        runFor(5);
    }
    return true;
}
