/*
 * Runs blocking request sequences over one libmodbus context and times each as a whole. open()
 * creates the context and close() frees it, so open() must have succeeded before anything is read
 * or written. Both timed sequences finish with readFull(), which refills the image that a caller
 * can read or pass back to download().
 */
#include "PeerMaster.h"

#include "commands/Download.h"
#include "commands/Unlock.h"

#include <modbus.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>

namespace {
using Clock = std::chrono::steady_clock;

double microseconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::micro>(to - from).count();
}
} // namespace

PeerMaster::~PeerMaster() { close(); }

void PeerMaster::open(const QString &device, int baud)
{
    // Frees the context of an earlier open(), so opening again does not leak it.
    close();
    const QByteArray path = device.toLocal8Bit();
    ctx_ = modbus_new_rtu(path.constData(), baud, 'N', 8, 1);
    if (!ctx_)
        throw std::runtime_error("modbus_new_rtu failed");
    modbus_set_slave(ctx_, 1);
    if (modbus_connect(ctx_) != 0) {
        // Copied before modbus_free, which may change errno.
        const std::string reason = modbus_strerror(errno);
        modbus_free(ctx_);
        // Cleared so that the destructor's close() does not free it again.
        ctx_ = nullptr;
        throw std::runtime_error(path.toStdString() + ": " + reason);
    }
}

void PeerMaster::close()
{
    if (!ctx_)
        return;
    modbus_close(ctx_);
    modbus_free(ctx_);
    ctx_ = nullptr;
}

bool PeerMaster::readFull()
{
    quint16 words[FullReadCount];
    // A short reply counts as a failure and leaves the image as it was.
    if (modbus_read_registers(ctx_, RegFirst, FullReadCount, words) != FullReadCount)
        return false;
    for (int i = 0; i < FullReadCount; ++i)
        image_.setWord(static_cast<quint16>(RegFirst + i), words[i]);
    return true;
}

double PeerMaster::fullRead()
{
    const auto start = Clock::now();
    const bool ok = readFull();
    const auto end = Clock::now();
    return ok ? microseconds(start, end) : -1;
}

double PeerMaster::download(const ParameterImage &parameters)
{
    const auto start = Clock::now();
    quint16 seed = 0;
    if (modbus_read_registers(ctx_, RegUnlockSeed, 1, &seed) != 1)
        return -1;
    // Computed from the seed just read, so that read has to precede the writes.
    const quint16 answer = unlockAnswer(seed);
    for (const DownloadRow &row : DownloadTable) {
        const quint16 value = row.source == DownloadRow::Source::Answer ? answer : parameters.word(row.reg);
        if (modbus_write_register(ctx_, row.reg, value) != 1)
            return -1;
    }
    const bool ok = readFull();
    const auto end = Clock::now();
    return ok ? microseconds(start, end) : -1;
}
