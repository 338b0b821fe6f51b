#pragma once
// A plain libmodbus RTU master: blocking calls, no event loop, no display. It
// performs the same request sequences as the program, as the yardstick.
#include "params/ParameterImage.h"

#include <QString>

struct _modbus;

class PeerMaster {
public:
    PeerMaster() = default;
    ~PeerMaster();
    PeerMaster(const PeerMaster &) = delete;
    PeerMaster &operator=(const PeerMaster &) = delete;

    // Throws std::runtime_error when the device cannot be opened.
    void open(const QString &device, int baud = 9600);
    void close();
    // The connection, for a yardstick of requests of its own (monitor polls, step polls).
    _modbus *context() const { return ctx_; }

    // Microseconds per sequence, negative when a request failed.
    double fullRead();
    double download(const ParameterImage &parameters);

    const ParameterImage &image() const { return image_; }

private:
    bool readFull();

    _modbus *ctx_ = nullptr;
    ParameterImage image_;
};
